#pragma once
// How deep the keys of a TOML text reach, found by a scan of the text
// before it is parsed. The TOML library builds (and destroys) a table per
// part of a dotted key by recursion, so a key of tens of thousands of parts
// ("[a.a.a...]", "a.a...b = 1") overflows the stack; a parameter file can be
// refused long before that, since no parameter's key is deeper than a few
// parts.
//
// A key's depth counts the parts of its table header, of the key itself
// and of the keys of the inline tables it lies in: "[a]\nb.c = 1" and
// "a = {b = {c = 1}}" both reach depth 3.
#include <string>

// False with `line` and `column` (from 1) at the first key deeper than
// `most` parts. Text that is not TOML is scanned as far as it goes; the
// parser then says what is wrong with it.
bool keysWithinDepth(const std::string& text, int most, int& line, int& column);
