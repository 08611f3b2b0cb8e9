#pragma once
// Base64 (RFC 4648, standard alphabet, '=' padding, no line breaks): how
// binary arrays travel inside XML files such as the VTK frames.
#include <string>

// Appends the encoding of `bytes` to `out`: 4 characters per 3 bytes, the
// last group padded.
void appendBase64(std::string& out, const std::string& bytes);
