#pragma once

#include <windows.h>

#include <objbase.h>

namespace win32 {

// COM for the calling thread, for as long as the object lives.
class ComBereich
{
public:
    ComBereich() : m_init(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComBereich()
    {
        if (SUCCEEDED(m_init))
            CoUninitialize();
    }
    ComBereich(const ComBereich&) = delete;
    ComBereich& operator=(const ComBereich&) = delete;

private:
    HRESULT m_init;
};

// Holds one reference of a COM object and releases it at the end of the scope.
template<typename T>
class ComZeiger
{
public:
    ComZeiger() = default;
    ~ComZeiger()
    {
        if (m_p)
            m_p->Release();
    }
    ComZeiger(const ComZeiger&) = delete;
    ComZeiger& operator=(const ComZeiger&) = delete;
    T* operator->() const { return m_p; }
    T* get() const { return m_p; }
    // Where a call that hands out an object writes it.
    T** adresse() { return &m_p; }
    void** ausgabe() { return reinterpret_cast<void**>(&m_p); }

private:
    T* m_p = nullptr;
};

} // namespace win32
