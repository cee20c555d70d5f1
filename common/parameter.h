#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Splitting a command line into its parameters.

// The next parameter of a command line, from position pos on; pos moves behind it. Blanks, control characters
// and pairs of double quotes before it are skipped; double quotes open and close stretches in which blanks belong
// to the parameter; the quotes themselves are dropped. At the end of the text (or at a NUL) the parameter is empty.
QString SplitParamStr(QStringView zeile, qsizetype& pos);
// All parameters of a command line, the program path first.
QStringList ParameterListe(QStringView zeile);
