#pragma once

#include <QList>
#include <QString>

// Rows of a district code table (kennz = the correct code, kennzfalsch = the code as it may be written).
struct KennzeichenZeile
{
    QString kennz;
    QString kennzfalsch;
};

struct KennzeichenImport
{
    QList<KennzeichenZeile> zeilen;
    int codes = 0;
    int varianten = 0;
};

// Builds the table from a list with one code per line (the code, then blanks and the district): one row per
// code, then per code with an umlaut the spellings with AE/A, OE/O, UE/U that are not yet present.
KennzeichenImport KennzeichenAusText(const QString& text);

// The list delivered with the program (Windows-1252 text).
KennzeichenImport KennzeichenlisteAusgeliefert();
