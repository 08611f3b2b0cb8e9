#pragma once
// Console prompts for a model parameter: "name? [current] : ", one line read
// from standard input. An empty line or the end of input keeps the current
// value; otherwise the line's leading number is taken (0 when it has none).

void readIntParameter(const char* name, int& value);
void readFloatParameter(const char* name, float& value);

// The number at the start of a line, after leading white space: a decimal
// integer with an optional sign, clamped to the int range; 0 when the line
// does not start with one.
int parseLeadingInt(const char* line);

// The same for a decimal number with optional fraction and exponent
// ("-1.5e3"), narrowed to float and clamped to the finite float range.
// Hexadecimal, "inf" and "nan" are not numbers here (they give 0, or the
// leading 0 of "0x...").
float parseLeadingFloat(const char* line);
