#pragma once

#include <QLibrary>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <stdexcept>

// Program modules: the parts that alone need a heavy library (text recognition, PDF page tools, …) live in a
// library of their own beside the program (ablavo_<name>.so / .dll), loaded the first time they are needed,
// so that the libraries they bring stay off the program's start. A module hands out one table of functions.
namespace programmmodul {

// A module that is missing or does not fit this program (an incomplete installation); the text is German.
class ModulFehler final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The table of module `name`, loaded on first use and kept for the program's life; thread-safe. `groesse` is
// the table's size as this program knows it: a module built for another version is refused.
const void* Tabelle(const char* name, std::size_t groesse);

template <class T> const T& Laden(const char* name)
{
    return *static_cast<const T*>(Tabelle(name, sizeof(T)));
}

// A library of the system whose C functions a file calls through a table of its own, loaded on first use and
// kept: its name and major version elsewhere, its file name on Windows. `zweck` says in German what it is
// needed for; ModulFehler when it is missing.
struct Bibliotheksname
{
    const char* name;
    int version;
    const char* windows;
};
QLibrary& Systembibliothek(const Bibliotheksname& name, const QString& zweck);

// The function `name` of `bibliothek` into `funktion`; ModulFehler when the library lacks it.
QFunctionPointer Funktion(QLibrary& bibliothek, const char* name);
template <class F> void Aufloesen(QLibrary& bibliothek, F& funktion, const char* name)
{
    funktion = reinterpret_cast<F>(Funktion(bibliothek, name));
}

} // namespace programmmodul

// In the module: hands out `tabelle` (a constant table of functions) to the program.
#define ABLAVO_PROGRAMMMODUL(tabelle)                                                                        \
    extern "C" Q_DECL_EXPORT const void* ablavo_modultabelle(std::size_t* groesse)                           \
    {                                                                                                        \
        *groesse = sizeof(tabelle);                                                                          \
        return &tabelle;                                                                                     \
    }
