#pragma once

#include <string>

namespace win32 {

// major.minor.release.build of the file's fixed version information, empty when it has none.
std::wstring Dateiversion(const std::wstring& datei);

} // namespace win32
