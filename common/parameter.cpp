/*
 * Cuts a command line into parameters: ParameterListe calls SplitParamStr with one running
 * position until an empty parameter comes back.
 */
#include "common/parameter.h"

QString SplitParamStr(QStringView zeile, qsizetype& pos)
{
    const qsizetype laenge = zeile.size();
    // Past the end this yields NUL, which stops every loop below, so looking one character ahead
    // needs no bounds check.
    auto zeichen = [&](qsizetype i) -> char16_t { return i < laenge ? zeile[i].unicode() : u'\0'; };
    if (pos < 0)
        pos = 0;

    for (;;) {
        while (zeichen(pos) != u'\0' && zeichen(pos) <= u' ')
            ++pos;
        if (zeichen(pos) == u'"' && zeichen(pos + 1) == u'"')
            pos += 2;
        else
            break;
    }

    QString parameter;
    while (zeichen(pos) > u' ') {
        // Quotes may open inside a word: a"b c"d gives ab cd. An unclosed quote runs to the end.
        if (zeichen(pos) == u'"') {
            ++pos;
            while (zeichen(pos) != u'\0' && zeichen(pos) != u'"')
                parameter += QChar(zeichen(pos++));
            if (zeichen(pos) == u'"')
                ++pos;
        } else {
            parameter += QChar(zeichen(pos++));
        }
    }
    return parameter;
}

QStringList ParameterListe(QStringView zeile)
{
    QStringList liste;
    qsizetype pos = 0;
    for (;;) {
        QString p = SplitParamStr(zeile, pos);
        if (p.isEmpty())
            break;
        liste << p;
    }
    return liste;
}
