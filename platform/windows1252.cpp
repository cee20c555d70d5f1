/*
 * Converts text between QString and single bytes through one shared table for 0x80 to 0x9F;
 * outside that range a byte and its UTF-16 unit have the same value. Encoding and the test for
 * representable characters use the same lookup, so they agree on what fits.
 */
#include "platform/windows1252.h"

#include <array>

namespace windows1252 {
namespace {

// 0x80-0x9F; 0 marks the five unassigned positions, which decode to the C1 control of the same value.
constexpr std::array<char16_t, 32> Mitte = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int kodiere(char16_t c)
{
    // Zero has to be settled here, because the table search below would match it to an unassigned
    // entry.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (Mitte[static_cast<size_t>(i)] == c)
            return 0x80 + i;
    }
    // U+0081 passes as 0x81, but U+0080 gives -1 because byte 0x80 already stands for U+20AC.
    if (c >= 0x80 && c <= 0x9F && Mitte[c - 0x80] == 0)
        return c;
    return -1;
}

} // namespace

QString Dekodieren(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (u >= 0x80 && u <= 0x9F && Mitte[u - 0x80] != 0)
            text.append(QChar(Mitte[u - 0x80]));
        else
            text.append(QChar(static_cast<char16_t>(u)));
    }
    return text;
}

QByteArray Kodieren(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
    for (const QChar c : text) {
        const int k = kodiere(c.unicode());
        bytes.append(k < 0 ? '?' : static_cast<char>(k));
    }
    return bytes;
}

bool Darstellbar(QChar zeichen)
{
    return kodiere(zeichen.unicode()) >= 0;
}

} // namespace windows1252
