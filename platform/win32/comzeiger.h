#pragma once

// Holds one reference of a COM object and releases it at the end of the scope.
namespace win32 {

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
