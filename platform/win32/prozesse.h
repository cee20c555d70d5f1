#pragma once

#include <string>
#include <vector>

// Running programs and their windows on Windows.
namespace win32 {

struct Prozess
{
    unsigned long pid = 0;
    std::wstring programmDatei; // full path; empty when the process cannot be queried
};

std::vector<Prozess> LaufendeProzesse();

// Full path of the program file of the process that owns the first top-level window whose class name contains
// `klasse` and whose caption contains one of `titelTeile` (tried in this order; an empty list accepts any caption).
std::wstring ProgrammDateiZuFenster(const std::wstring& klasse, const std::vector<std::wstring>& titelTeile);

} // namespace win32
