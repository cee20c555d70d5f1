#include "common/encode64.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace encode64 {

namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

namespace {
// The two characters for every 12 bits, as the 16 bits they take in memory (first character in the low byte,
// which is where a little-endian store puts it).
struct Paartabelle
{
    std::uint16_t paar[4096];
    constexpr Paartabelle() : paar()
    {
        for (int i = 0; i < 4096; ++i)
            paar[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(Alphabet[i >> 6])
                                                 | static_cast<unsigned char>(Alphabet[i & 63]) << 8);
    }
};
constexpr Paartabelle Paare;

// Six bytes, read as the top 48 bits of a big-endian 64-bit word, give eight characters.
inline std::uint64_t achtZeichen(const unsigned char* ein)
{
    std::uint64_t w;
    std::memcpy(&w, ein, 8);
    if constexpr (std::endian::native == std::endian::little)
        w = __builtin_bswap64(w);
    const std::uint64_t z = std::uint64_t{Paare.paar[(w >> 52) & 4095]} | std::uint64_t{Paare.paar[(w >> 40) & 4095]} << 16
                          | std::uint64_t{Paare.paar[(w >> 28) & 4095]} << 32
                          | std::uint64_t{Paare.paar[(w >> 16) & 4095]} << 48;
    if constexpr (std::endian::native == std::endian::little)
        return z;
    else
        return __builtin_bswap64(z);
}
} // namespace

qint64 Kodieren(const char* daten, qint64 laenge, char* ziel)
{
    const auto* ein = reinterpret_cast<const unsigned char*>(daten);
    char* aus = ziel;
    qint64 i = 0;
    // Twelve bytes per step in two 8-byte reads (each uses 6 of them; the second read ends 2 bytes past the
    // step, hence the margin).
    for (; i + 14 <= laenge; i += 12) {
        const std::uint64_t a = achtZeichen(ein + i);
        const std::uint64_t b = achtZeichen(ein + i + 6);
        std::memcpy(aus, &a, 8);
        std::memcpy(aus + 8, &b, 8);
        aus += 16;
    }
    for (; i + 3 <= laenge; i += 3) {
        const unsigned v = (unsigned{ein[i]} << 16) | (unsigned{ein[i + 1]} << 8) | ein[i + 2];
        *aus++ = Alphabet[v >> 18];
        *aus++ = Alphabet[(v >> 12) & 63];
        *aus++ = Alphabet[(v >> 6) & 63];
        *aus++ = Alphabet[v & 63];
    }
    const qint64 rest = laenge - i;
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
