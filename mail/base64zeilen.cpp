#include "mail/base64zeilen.h"

#include "common/encode64.h"

#include <QByteArray>

#include <algorithm>

namespace base64zeilen {

qint64 Kodieren(const char* daten, qint64 laenge, char* ziel)
{
    char* aus = ziel;
    for (qint64 i = 0; i < laenge; i += BytesJeZeile) {
        const qint64 zeile = std::min(BytesJeZeile, laenge - i);
        aus += encode64::Kodieren(daten + i, zeile, aus);
        for (qint64 fuellung = (3 - zeile % 3) % 3; fuellung > 0; --fuellung)
            *aus++ = '=';
        *aus++ = '\r';
        *aus++ = '\n';
    }
    return aus - ziel;
}

bool Schreiben(QIODevice& quelle, QIODevice& ziel)
{
    // Whole lines per block, so that only the content's end gives a short line; a short read in the middle is
    // topped up first. The block's text fits the processor's cache while it goes out.
    constexpr qint64 Block = BytesJeZeile * 4096;
    QByteArray ein(static_cast<qsizetype>(Block), Qt::Uninitialized);
    QByteArray text(static_cast<qsizetype>(Laenge(Block)), Qt::Uninitialized);
    qint64 gefuellt = 0;
    for (;;) {
        const qint64 n = quelle.read(ein.data() + gefuellt, Block - gefuellt);
        if (n < 0)
            return false;
        gefuellt += n;
        if (gefuellt == Block || (n == 0 && gefuellt > 0)) {
            const qint64 zeichen = Kodieren(ein.constData(), gefuellt, text.data());
            if (ziel.write(text.constData(), zeichen) != zeichen)
                return false;
            gefuellt = 0;
        }
        if (n == 0)
            return true;
    }
}

} // namespace base64zeilen
