/*
 * Turns typed search text into SQL for contracts, plates, insurers and customers, returning the
 * text without running it. Input is first adapted to the comparison (letter case, then * to %),
 * then quoted, and only then set into a template or appended as a condition. The quoting comes
 * last because it must see the final text, and it must happen once: a second pass would double the
 * quotes again.
 */
#include "tirvo/suchtext.h"

#include "common/standardproceduren.h"
#include "tirvo/selectbefehle.h"

namespace tirvo {

QString SqlLiteralInhalt(const QString& text)
{
    QString inhalt = text;
    // The driver passes the statement as a C string: a NUL would end it inside the literal.
    inhalt.remove(QChar(u'\0'));
    // Each quote becomes two, so a text of one single quote yields the literal '''' in SqlLiteral.
    inhalt.replace(QLatin1Char('\''), QLatin1String("''"));
    return inhalt;
}

QString SqlLiteral(const QString& text)
{
    return QLatin1Char('\'') + SqlLiteralInhalt(text) + QLatin1Char('\'');
}

QString SuchmusterInhalt(const QString& getippt)
{
    QString muster = getippt;
    muster.replace(QLatin1Char('*'), QLatin1Char('%'));
    return SqlLiteralInhalt(muster);
}

QString PraefixBedingung(const QString& ausdruck, const QString& getippt)
{
    return ausdruck + QLatin1String(" like '") + SuchmusterInhalt(getippt) + QLatin1String("%'");
}

QString PlatzhalterEinsetzen(const QString& vorlage, const QList<Platzhalter>& platzhalter)
{
    // One flag per entry of platzhalter; a spent entry is passed over, and later occurrences of
    // its name are copied as plain text.
    QList<bool> verbraucht(platzhalter.size(), false);
    QString ergebnis;
    ergebnis.reserve(vorlage.size() + 64);
    qsizetype i = 0;
    while (i < vorlage.size()) {
        qsizetype treffer = -1;
        for (qsizetype p = 0; p < platzhalter.size(); ++p) {
            const Platzhalter& ph = platzhalter.at(p);
            // Skipping empty names guarantees that each match moves i forward, which is what ends
            // the loop.
            if (ph.name.isEmpty() || verbraucht.at(p))
                continue;
            if (QStringView(vorlage).mid(i).startsWith(ph.name)) {
                treffer = p;
                break;
            }
        }
        if (treffer < 0) {
            ergebnis += vorlage.at(i);
            ++i;
            continue;
        }
        const Platzhalter& ph = platzhalter.at(treffer);
        ergebnis += ph.wert;
        // Moves past the name in the template, not past the value, whose length plays no part in
        // the scan.
        i += ph.name.size();
        if (!ph.alle)
            verbraucht[treffer] = true;
    }
    return ergebnis;
}

QString StatusBedingung(const QString& status)
{
    // An empty result removes @STATUS@ from the template, so contracts of any status are found.
    if (status.isEmpty() || status == QLatin1String(AlleStati))
        return {};
    return QLatin1String("and VERTRAG.STATUS=") + SqlLiteral(status) + QLatin1Char(' ');
}

QString VertragSuche(const QString& getippt, const QString& status)
{
    // The typed number is set into both comparisons of the template, the status only once.
    return PlatzhalterEinsetzen(VertragSelectString(),
                                {{QStringLiteral("SUCHTEXT"), SuchmusterInhalt(getippt), true},
                                 {QStringLiteral("@STATUS@"), StatusBedingung(status)}});
}

QString KfzSuche(const QString& getippt)
{
    return PlatzhalterEinsetzen(KfzSelectString(), {{QStringLiteral("SUCHTEXT"), SuchmusterInhalt(MachGross(getippt))}});
}

QString GesellschaftSuche(const QString& getippt)
{
    return PlatzhalterEinsetzen(GesellschaftSelectString(),
                                {{QStringLiteral("SUCHTEXT"), SuchmusterInhalt(MachKlein(getippt))}});
}

QString KundeVertraegeSuche(const QString& kundeId, const QString& status, const QString& vnrFilter, int vnrAbZeichen)
{
    QString vnr;
    // The length test uses the filter as typed, before stars are translated or quotes doubled.
    if (vnrFilter.size() >= vnrAbZeichen)
        vnr = QLatin1String("and VERTRAG.VNR like '") + SuchmusterInhalt(vnrFilter) + QLatin1String("%' ");
    return PlatzhalterEinsetzen(KundeSelectString(), {{QStringLiteral("SUCHTEXT"), SqlLiteralInhalt(kundeId)},
                                                      {QStringLiteral("@STATUS@"), StatusBedingung(status)},
                                                      {QStringLiteral("@VNR@"), vnr}});
}

QString KundeVertraegeAlle(const QString& kundeId)
{
    // The name must match the template to the letter, including the blank in the middle.
    return PlatzhalterEinsetzen(KundeSelectString(), {{QStringLiteral("SUCHTEXT"), SqlLiteralInhalt(kundeId)},
                                                      {QStringLiteral("@STATUS@ @VNR@"), QString()}});
}

QString KundenSuche(const QString& name, const QString& plz, const QString& ort)
{
    QString sql = QStringLiteral("select TIRVOIDNR, VNAME, VORNAME, NACHNAME, VN_PLZ, VN_ORT, VN_STR, KLASSE from KUNDE "
                                 "where IS_HISTORIE=0");
    // Both sides are put into lower case: "Mei" gives lower(VNAME) like 'mei%'. The postal code
    // below is compared as typed.
    if (!name.isEmpty())
        sql += QLatin1String(" and ") + PraefixBedingung(QStringLiteral("lower(VNAME)"), MachKlein(name));
    if (!plz.isEmpty())
        sql += QLatin1String(" and ") + PraefixBedingung(QStringLiteral("VN_PLZ"), plz);
    if (!ort.isEmpty())
        sql += QLatin1String(" and ") + PraefixBedingung(QStringLiteral("lower(VN_ORT)"), MachKlein(ort));
    return sql;
}

} // namespace tirvo
