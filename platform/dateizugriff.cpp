/*
 * Copies an open file through a buffer of 4 MiB until a read yields nothing, and returns 0 or the
 * first error number.
 */
#include "platform/dateizugriff.h"

#include <QByteArray>

namespace dateizugriff {

int BlockweiseKopieren(Datei ein, Datei aus, const Kopierschritte& schritte, qint64& kopiert, bool& beiQuelle)
{
    constexpr qsizetype Block = 4 * 1024 * 1024;
    beiQuelle = false;
    QByteArray puffer(Block, Qt::Uninitialized);
    for (;;) {
        qint64 n = 0;
        if (const int nr = Lesen(ein, puffer.data(), puffer.size(), n)) {
            beiQuelle = true;
            return nr;
        }
        if (n == 0)
            return 0;
        if (const int nr = schritte.vorBlock ? schritte.vorBlock() : 0)
            return nr;
        if (const int nr = Schreiben(aus, puffer.constData(), n))
            return nr;
        // Counted only after a successful write, and added to the caller's value, which is not
        // reset here.
        kopiert += n;
        if (schritte.nachBlock)
            schritte.nachBlock(n);
    }
}

} // namespace dateizugriff
