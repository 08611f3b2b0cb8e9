#pragma once
// A state row written as text: numbers separated by blanks, as in
// "0 116 93 155 236 973 5178".

// values[k] = the k-th number of text, read as a float (strtof) and widened;
// once the text is used up, or at a token that is not a number, that entry
// and every later one are 0. n <= 0 does nothing.
void init(double* values, int n, const char* text);
