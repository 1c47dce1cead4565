// Texts as a script on a Japanese system hands them to glyphkiln: code page
// 932 bytes, converted with the system's own tables.
#pragma once

#include <cstddef>
#include <string>

// Throws std::runtime_error when utf8 is malformed or a character has no
// code page 932 form. characters receives the number of code points.
std::string utf8_to_cp932(const std::string& utf8, std::size_t* characters);
