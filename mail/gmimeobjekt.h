#pragma once

#include <utility>

// GMime's types by name only: its headers (and glib's) stay out of every file that includes Qt's, whose
// "signals" keyword glib uses as a name.
typedef struct _GMimeObject GMimeObject;
typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeStream GMimeStream;
typedef struct _GMimeParser GMimeParser;

void GObjektReferenz(void* objekt);
void GObjektFreigeben(void* objekt);

// Ownership of GMime's reference-counted objects: one reference per holder, given back when the holder goes.
template <typename T>
class GObjekt
{
public:
    GObjekt() = default;
    // Takes over a reference the caller owns (the result of a *_new or construct call).
    static GObjekt uebernehmen(T* objekt)
    {
        GObjekt o;
        o.m_objekt = objekt;
        return o;
    }
    // Adds a reference of its own to an object someone else owns (a child of a multipart, a header's message).
    static GObjekt teilen(T* objekt)
    {
        if (objekt)
            GObjektReferenz(objekt);
        return uebernehmen(objekt);
    }
    GObjekt(const GObjekt& andere) : m_objekt(andere.m_objekt)
    {
        if (m_objekt)
            GObjektReferenz(m_objekt);
    }
    GObjekt(GObjekt&& andere) noexcept : m_objekt(std::exchange(andere.m_objekt, nullptr)) {}
    GObjekt& operator=(GObjekt andere) noexcept
    {
        std::swap(m_objekt, andere.m_objekt);
        return *this;
    }
    ~GObjekt()
    {
        if (m_objekt)
            GObjektFreigeben(m_objekt);
    }
    T* get() const { return m_objekt; }
    explicit operator bool() const { return m_objekt != nullptr; }

private:
    T* m_objekt = nullptr;
};

// GMime's global tables, set up once for the process before the first message is read.
void GMimeStarten();
