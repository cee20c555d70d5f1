/*
 * Encodes bytes as Base64 text without line breaks and without "=" at the end. Both Encode64
 * functions make room with Laenge and let Kodieren write straight into the text, once for a byte
 * array and block by block for a stream.
 */
#include "assignment/encode64.h"

#include <cstring>

namespace encode64 {

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

namespace {
// Two characters for every 12 bits: two look-ups per 3 bytes.
struct Paartabelle
{
    char paar[4096][2];
    constexpr Paartabelle() : paar()
    {
        for (int i = 0; i < 4096; ++i) {
            paar[i][0] = Alphabet[i >> 6];
            paar[i][1] = Alphabet[i & 63];
        }
    }
};
// Computed at compile time, so there is no start-up cost and no order of initialisation to mind.
constexpr Paartabelle Paare;
} // namespace

// `ziel` needs room for 4 characters per 3 bytes, plus 2 for one byte left over or 3 for two. No
// terminating zero is written; the return value is the number of characters.
qint64 Kodieren(const char* daten, qint64 laenge, char* ziel)
{
    // Unsigned, as a negative char would spill its sign into the upper bits of v.
    const auto* ein = reinterpret_cast<const unsigned char*>(daten);
    char* aus = ziel;
    qint64 i = 0;
    for (; i + 3 <= laenge; i += 3) {
        // "Man" is 0x4D616E: the upper half 0x4D6 gives "TW", the lower half 0x16E gives "Fu".
        const unsigned v = (unsigned{ein[i]} << 16) | (unsigned{ein[i + 1]} << 8) | ein[i + 2];
        std::memcpy(aus, Paare.paar[v >> 12], 2);
        std::memcpy(aus + 2, Paare.paar[v & 4095], 2);
        aus += 4;
    }
    const qint64 rest = laenge - i;
    // The missing bits are filled with zeros: a single "M" becomes "TQ".
    if (rest == 1) {
        const unsigned v = unsigned{ein[i]} << 16;
        *aus++ = Alphabet[(v >> 18) & 63];
        *aus++ = Alphabet[(v >> 12) & 63];
    } else if (rest == 2) {
        const unsigned v = (unsigned{ein[i]} << 16) | (unsigned{ein[i + 1]} << 8);
        *aus++ = Alphabet[(v >> 18) & 63];
        *aus++ = Alphabet[(v >> 12) & 63];
        *aus++ = Alphabet[(v >> 6) & 63];
    }
    return aus - ziel;
}

} // namespace encode64

QByteArray Encode64(const QByteArray& bytes)
{
    QByteArray text(static_cast<qsizetype>(encode64::Laenge(bytes.size())), Qt::Uninitialized);
    encode64::Kodieren(bytes.constData(), bytes.size(), text.data());
    return text;
}

QByteArray Encode64(QIODevice& strom)
{
    // Blocks of a multiple of 3 bytes, so that only the stream's end can leave bits over. A short read in the
    // middle (a pipe, a socket) is topped up before it is encoded.
    constexpr qint64 Block = 3 * 64 * 1024;
    QByteArray text;
    QByteArray puffer(static_cast<qsizetype>(Block), Qt::Uninitialized);
    qint64 gefuellt = 0;
    for (;;) {
        const qint64 n = strom.read(puffer.data() + gefuellt, Block - gefuellt);
        if (n > 0)
            gefuellt += n;
        // An empty read is not yet the end: a pipe or socket may still deliver, so this waits
        // without a time limit. A device that cannot wait, such as a file, returns false at once.
        const bool ende = n <= 0 && !strom.waitForReadyRead(-1);
        if (gefuellt == Block || (ende && gefuellt > 0)) {
            const qsizetype alt = text.size();
            text.resize(alt + static_cast<qsizetype>(encode64::Laenge(gefuellt)));
            encode64::Kodieren(puffer.constData(), gefuellt, text.data() + alt);
            gefuellt = 0;
        }
        if (ende)
            return text;
    }
}
