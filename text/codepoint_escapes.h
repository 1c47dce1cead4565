// Code-point escapes: "{" + 1..6 hex digits + "}" inside a UTF-16 text.
//
// Text is a std::wstring holding one UTF-16 code unit per wchar_t on every
// build (wchar_t is 16 bits on Windows and 32 bits elsewhere), so the same
// regular expression and the same code serve both.
#pragma once

#include <string>

// Replaces every escape by the UTF-16 units of its code point and writes one
// trace line "16, <escape>" per escape to the standard output, flushed per line.
// Throws only std::bad_alloc, when memory runs out.
std::wstring expand_codepoint_escapes(std::wstring text);

// The replacement of one matched escape (braces included): 0, 1 or 2 units.
std::wstring decode_escape(const std::wstring& escape);
