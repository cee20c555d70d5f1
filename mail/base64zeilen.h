#pragma once

#include <QIODevice>

// The Base64 of a mail's attachment: lines of 76 characters, each ending in CR LF, the last one shorter and filled up
// with "="; no line at all for no content. Byte for byte what GMime writes for a base64 part in CR LF format.
namespace base64zeilen {

constexpr qint64 BytesJeZeile = 57;

// Characters for `bytes` bytes.
constexpr qint64 Laenge(qint64 bytes)
{
    return (bytes + 2) / 3 * 4 + 2 * ((bytes + BytesJeZeile - 1) / BytesJeZeile);
}

// Encodes `laenge` bytes into `ziel` (room for Laenge(laenge) characters); returns the characters written. Only the
// last block of a content may have a length that is not a multiple of 57.
qint64 Kodieren(const char* daten, qint64 laenge, char* ziel);

// Writes the lines for everything `quelle` (a file, a buffer) still delivers to `ziel`, one block at a time, so that
// memory stays flat for any size. false when reading or writing fails.
bool Schreiben(QIODevice& quelle, QIODevice& ziel);

} // namespace base64zeilen
