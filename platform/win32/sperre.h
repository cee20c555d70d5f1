#pragma once

#include <string>

// "In use" marker of a shared file on Windows: an exclusive try tells whether anyone else holds it, then a shared
// hold for the whole run. Windows drops the lock of a process that ends, also of one that was killed.
namespace win32 {

struct Sperre
{
    void* handle = nullptr;
    bool warAllein = false;
};

// 0 on success, else the Windows error code of opening the marker.
unsigned long SperreBelegen(const std::wstring& pfad, Sperre& sperre);
void SperreFreigeben(Sperre& sperre);

} // namespace win32
