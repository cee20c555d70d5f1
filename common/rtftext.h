#pragma once

#include <QByteArray>
#include <QString>

// The plain text of an RTF document (the version history beside the program): paragraphs, tabs, code-page
// characters (\'hh, Windows-1252) and Unicode characters (\uN) are kept; formatting, font and colour tables,
// pictures and other destinations are dropped. Not RTF text at all: the bytes are taken as Windows-1252 text.
QString RtfZuText(const QByteArray& rtf);
