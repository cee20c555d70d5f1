/*
 * Fills the table of GMime function pointers that the mail code calls through.
 */
#include "mail/gmimebibliothek.h"

#include "common/programmmodul.h"

namespace gmimebibliothek {

const Funktionen& gmime()
{
    // If loading throws, the static stays uninitialised and the next call tries again.
    static const Funktionen funktionen = [] {
        QLibrary& bibliothek = programmmodul::Systembibliothek(
            {"gmime-3.0", 0, "libgmime-3.0-0"}, QStringLiteral("das Lesen und Schreiben von Mails"));
        Funktionen f{};
#define ABLAVO_GMIME_AUFLOESEN(name) programmmodul::Aufloesen(bibliothek, f.name, #name);
        ABLAVO_GMIME_FUNKTIONEN(ABLAVO_GMIME_AUFLOESEN)
#undef ABLAVO_GMIME_AUFLOESEN
        return f;
    }();
    return funktionen;
}

} // namespace gmimebibliothek
