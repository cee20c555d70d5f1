#pragma once

#include <QByteArray>
#include <QString>

// Windows code page 1252, the character set of the files TIRVO reads and of text files written on the agencies'
// computers. Qt 6 has only Latin-1 built in, which differs in 0x80-0x9F.
namespace windows1252 {

QString Dekodieren(const QByteArray& bytes);
// Characters outside the code page become '?'.
QByteArray Kodieren(const QString& text);
bool Darstellbar(QChar zeichen);

} // namespace windows1252
