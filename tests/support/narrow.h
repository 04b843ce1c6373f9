// Text for failure messages and paths: each unit of a wide or UTF-16 string
// cut to one byte, which keeps the ASCII texts of the program, its tests and
// their paths as they are. Platform-free, so the native tests use it too.
#pragma once

#include <string>

template <typename Char>
std::string Narrow(const Char* text) {
    std::string out;
    for (; *text != Char(0); ++text) out.push_back(static_cast<char>(*text));
    return out;
}

template <typename Char>
std::string Narrow(const std::basic_string<Char>& text) {
    return Narrow(text.c_str());
}
