/*
 * Reads, completes and writes the texts of one settings row, and prepares the trial of a stored
 * statement with a typed value. Reading hands the row over as it is; filling in defaults is a
 * separate step on a copy. Saving writes exactly what it is given, so defaults filled in
 * beforehand are stored too. The trial functions only build or inspect text and run nothing.
 */
#include "tirvo/selectbefehle.h"

#include "settings/dm.h"

#include <QSqlRecord>

namespace tirvo {

SelectEinstellungen SelectEinstellungenLesen(TDM& dm)
{
    QSqlQuery q = dm.Abfrage(QStringLiteral("select * from einstellungen "));
    SelectEinstellungen e;
    if (!q.next())
        return e;
    // Looks a column up by name because select * promises no order. A column the table lacks gives
    // an empty text, just as an empty one does.
    const auto spalte = [&q](const char* name) {
        const int i = q.record().indexOf(QLatin1String(name));
        return i < 0 ? QString() : q.value(i).toString();
    };
    e.SelectKunde = spalte("SelectKunde");
    e.SelectVertrag = spalte("SelectVertrag");
    e.SelectKFZVertrag = spalte("SelectKFZVertrag");
    e.IniInhaltVertrag = spalte("IniInhaltVertrag");
    e.IniInhaltKunde = spalte("IniInhaltKunde");
    return e;
}

SelectEinstellungen MitStandardwerten(SelectEinstellungen e)
{
    const auto vorgabe = [](QString& wert, const char* standard) {
        // Trimmed for the test only: a text of mere blanks or line breaks gets the default, any
        // other keeps its white space.
        if (wert.trimmed().isEmpty())
            wert = QString::fromLatin1(standard);
    };
    vorgabe(e.SelectKunde, KundeSelect);
    vorgabe(e.SelectVertrag, VertragSelect);
    vorgabe(e.SelectKFZVertrag, KfzSelect);
    vorgabe(e.IniInhaltVertrag, StandardIniInhaltVertrag);
    vorgabe(e.IniInhaltKunde, StandardIniInhaltKunde);
    return e;
}

void SelectEinstellungenSpeichern(TDM& dm, const SelectEinstellungen& e)
{
    // The order must match the question marks of both statements below.
    const QVariantList werte{e.SelectKunde, e.SelectVertrag, e.SelectKFZVertrag, e.IniInhaltVertrag, e.IniInhaltKunde};
    QSqlQuery q = dm.Abfrage(QStringLiteral("select count(*) from einstellungen"));
    if (q.next() && q.value(0).toInt() > 0)
        dm.Ausfuehren(QStringLiteral("update einstellungen set SelectKunde=?, SelectVertrag=?, SelectKFZVertrag=?, "
                                     "IniInhaltVertrag=?, IniInhaltKunde=?"),
                      werte);
    else
        dm.Ausfuehren(QStringLiteral("insert into einstellungen (SelectKunde, SelectVertrag, SelectKFZVertrag, "
                                     "IniInhaltVertrag, IniInhaltKunde) values (?, ?, ?, ?, ?)"),
                      werte);
}

QString ProbeBefehl(const QString& befehl, const QString& wert)
{
    // The value is quoted but not turned into a pattern: O'Neil goes in as O''Neil, and a typed *
    // stays a star.
    return PlatzhalterEinsetzen(befehl, {{QStringLiteral("SUCHTEXT"), SqlLiteralInhalt(wert)}});
}

bool ProbeHatTirvoidnr(const QString& befehl)
{
    return befehl.contains(QLatin1String("TIRVOIDNR"));
}

bool ProbeHatHistorie(const QString& befehl)
{
    return befehl.contains(QLatin1String("IS_HISTORIE"));
}

QString TrefferText(qsizetype anzahl)
{
    if (anzahl == 0)
        return QStringLiteral("Keine Treffer!");
    if (anzahl == 1)
        return QStringLiteral("Ein Treffer!");
    return QString::number(anzahl) + QStringLiteral(" Treffer!");
}

} // namespace tirvo
