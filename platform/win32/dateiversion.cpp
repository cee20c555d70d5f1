/*
 * Reads the fixed version block from a file's resources and formats its four numbers as text; any
 * failing step gives an empty string.
 */
#include "dateiversion.h"

#include <windows.h>

#include <vector>

namespace win32 {

std::wstring Dateiversion(const std::wstring& datei)
{
    DWORD griff = 0;
    const DWORD groesse = GetFileVersionInfoSizeW(datei.c_str(), &griff);
    if (groesse == 0)
        return {};
    std::vector<unsigned char> block(groesse);
    if (!GetFileVersionInfoW(datei.c_str(), 0, groesse, block.data()))
        return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT laenge = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &laenge) || !info ||
        laenge < sizeof(VS_FIXEDFILEINFO))
        return {};
    // Each 32-bit half packs two 16-bit numbers: 0x00020001 and 0x0003000A become 2.1.3.10. `info`
    // points into `block`, which must therefore still be alive here.
    return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L'.' + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
           L'.' + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L'.' + std::to_wstring(LOWORD(info->dwFileVersionLS));
}

} // namespace win32
