/*
 * Turns a list of district codes into table rows that pair each correct code with a spelling under
 * which it may be written, first the codes themselves, then the umlaut-free spellings, with one
 * set of used spellings keeping the second column unique.
 */
#include "settings/kennzeichenliste.h"

#include "platform/windows1252.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

KennzeichenImport KennzeichenAusText(const QString& text)
{
    KennzeichenImport ergebnis;
    QSet<QString> codes;
    static const QRegularExpression zeilenende(QStringLiteral("\r\n|\r|\n"));
    for (const QString& zeile : text.split(zeilenende)) {
        const QString code = zeile.trimmed().section(QLatin1Char(' '), 0, 0);
        // An empty line would otherwise become an empty code that matches nothing but clutters the table.
        if (code.isEmpty() || codes.contains(code))
            continue;
        codes.insert(code);
        ergebnis.zeilen.append({code, code});
        ++ergebnis.codes;
    }

    // The sorted copy decides who gets a contested spelling: AÖ and ÄO both lead to AO, and AÖ
    // sorts first. It also lets the loop append to ergebnis.zeilen without changing the list it
    // walks.
    QList<KennzeichenZeile> sortiert = ergebnis.zeilen;
    std::stable_sort(sortiert.begin(), sortiert.end(),
                     [](const KennzeichenZeile& a, const KennzeichenZeile& b) { return a.kennzfalsch < b.kennzfalsch; });
    // Starting from all real codes keeps a variant from taking over an existing one: with FÜ and
    // FU both listed, FÜ gets only FUE.
    QSet<QString> schreibweisen = codes;
    static const struct
    {
        char16_t umlaut;
        const char* lang;
        const char* kurz;
    } ersatz[] = {{u'Ä', "AE", "A"}, {u'Ö', "OE", "O"}, {u'Ü', "UE", "U"}};
    for (const KennzeichenZeile& z : sortiert) {
        for (const auto& e : ersatz) {
            if (!z.kennz.contains(QChar(e.umlaut)))
                continue;
            for (const char* schreibung : {e.lang, e.kurz}) {
                const QString variante = QString(z.kennz).replace(QChar(e.umlaut), QString::fromLatin1(schreibung));
                if (schreibweisen.contains(variante))
                    continue;
                schreibweisen.insert(variante);
                ergebnis.zeilen.append({z.kennz, variante});
                ++ergebnis.varianten;
            }
        }
    }
    return ergebnis;
}

KennzeichenImport KennzeichenlisteAusgeliefert()
{
    QFile datei(QStringLiteral(":/settings/daten/kfz-unterscheidungszeichen.txt"));
    // An unreadable resource gives an import with no rows and both counts 0.
    if (!datei.open(QIODevice::ReadOnly))
        return {};
    return KennzeichenAusText(windows1252::Dekodieren(datei.readAll()));
}
