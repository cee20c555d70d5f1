#include "sperre.h"

#include <windows.h>

namespace win32 {

unsigned long SperreBelegen(const std::wstring& pfad, Sperre& sperre)
{
    SperreFreigeben(sperre);
    HANDLE h = CreateFileW(pfad.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    OVERLAPPED ov{};
    sperre.warAllein = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov) != 0;
    if (sperre.warAllein)
        UnlockFileEx(h, 0, 1, 0, &ov);
    // Windows cannot downgrade in place; the short gap only lets a racing start believe it is alone too.
    OVERLAPPED geteilt{};
    LockFileEx(h, 0, 0, 1, 0, &geteilt);
    sperre.handle = h;
    return 0;
}

void SperreFreigeben(Sperre& sperre)
{
    if (sperre.handle) {
        CloseHandle(static_cast<HANDLE>(sperre.handle));
        sperre.handle = nullptr;
    }
}

} // namespace win32
