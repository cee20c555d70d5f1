#pragma once

#include <QByteArray>
#include <QIODevice>

// Base64 as TIRVO reads it: the standard alphabet, no "=" fill characters, no line breaks. The bits left at the
// end are filled up with zero bits to one last character (1 byte gives 2 characters, 2 bytes 3, 3 bytes 4).

// The Base64 text of everything `strom` still delivers.
QByteArray Encode64(QIODevice& strom);
QByteArray Encode64(const QByteArray& bytes);

namespace encode64 {

// Characters for `laenge` bytes.
constexpr qint64 Laenge(qint64 bytes) { return (bytes * 4 + 2) / 3; }

// Encodes `laenge` bytes into `ziel` (room for Laenge(laenge) characters); returns the characters written. Only
// the last block of a stream may have a length that is not a multiple of 3. (The mail's Base64 is this text with
// its "=" fill added.)
qint64 Kodieren(const char* daten, qint64 laenge, char* ziel);

} // namespace encode64
