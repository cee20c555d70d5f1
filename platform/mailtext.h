#pragma once

#include <QByteArray>
#include <QString>

// Text of mails as they arrive from outside: the program's own charset step (not the MIME library's, which turns
// € „ “ of mails labelled ISO-8859-1 into control characters and drops bytes it cannot read), RFC 2047 encoded
// words and RFC 2231 parameters. Nothing here ever drops a byte: what cannot be read in the declared charset is
// read as Windows-1252.
namespace mailtext {

// Decodes `bytes` in `charset`: ISO-8859-1 (and its aliases) as Windows-1252, UTF-8 with invalid bytes read as
// Windows-1252, any other charset the system knows through the system's converter; an empty or unknown charset as
// UTF-8 when the bytes are valid UTF-8, else as Windows-1252.
QString Dekodieren(const QByteArray& bytes, const QByteArray& charset);
// The same for text without a declared charset (header values, names in a drop).
QString OhneZeichensatz(const QByteArray& bytes);

// Decodes the RFC 2047 encoded words in a header value. White space between two adjacent encoded words is
// dropped, as the standard says; a no-break space is no white space, which lets a caller keep a blank there.
QString KopfDekodieren(const QString& wert);

// The value of parameter `name` of a structured header value ("attachment; filename*0*=..."): quoted strings,
// RFC 2231 charsets, percent escapes and continuations, and encoded words inside quotes. Empty when absent.
QString Parameter(const QString& kopfwert, const QString& name);

// A raw header value with its line folds removed (a line break followed by white space).
QByteArray Entfalten(const QByteArray& rohwert);

} // namespace mailtext
