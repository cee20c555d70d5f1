/*
 * Takes names from TIRVO's registry table into Ablavo's table belegarten. AusTirvoUebernehmen runs
 * the steps in order: read the names, ask the user, insert what is new, report the count. Nothing
 * is written before the user agrees. Database errors travel as DatenbankFehler and become a
 * message in that last function, so the other functions need no error results.
 */
#include "settings/belegarten.h"

#include "platform/meldungen.h"
#include "settings/dm.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace belegarten {
namespace {

// Appends to `liste` instead of replacing it, which lets two queries build one list. A closed
// connection is caught before exec and ends in the same exception as a failed query.
void namenLesen(const QSqlDatabase& tirvo, const QString& sql, QStringList& liste)
{
    QSqlQuery q(tirvo);
    q.setForwardOnly(true);
    if (!tirvo.isOpen() || !q.exec(sql))
        throw DatenbankFehler(QStringLiteral("Fehler in der TIRVO-Datenbank:\n%1\n\n%2").arg(q.lastError().text(), sql));
    while (q.next())
        liste.append(q.value(0).toString());
}

} // namespace

QStringList TirvoEintraege(const QSqlDatabase& tirvo)
{
    QStringList liste;
    namenLesen(tirvo,
               QStringLiteral("select \"NAME\" from registry where mainkey like 'TABELLEN/BRIEF/BETREFF/%' order by \"NAME\""),
               liste);
    namenLesen(tirvo, QStringLiteral("select \"NAME\" from registry where mainkey like 'TABELLEN/DMS/TITEL%' order by \"NAME\""),
               liste);
    return liste;
}

QString UebernahmeFrage(const QStringList& eintraege)
{
    QString text = QStringLiteral("Sollen die folgenden Werte als Belegarten in Ablavo übernommen werden?");
    // Exactly 20 entries are still listed in full; with 21 the text gives the count and leaves out
    // the last one. The loop below can therefore index 0 to 19 without a further check.
    if (eintraege.size() <= 20)
        return text + QStringLiteral("\n\n") + eintraege.join(QLatin1Char('\n'));
    text += QStringLiteral("\nEs wurden %1 Einträge gefunden. Die ersten 20 sind:\n\n").arg(eintraege.size());
    for (qsizetype i = 0; i < 20; ++i)
        text += eintraege[i] + QLatin1Char('\n');
    return text;
}

int Einfuegen(TDM& dm, const QStringList& eintraege)
{
    // Letter case is compared here: the embedded database folds only ASCII letters.
    QSet<QString> vorhanden;
    QSqlQuery q = dm.Abfrage(QStringLiteral("select Belegart from belegarten"));
    while (q.next())
        vorhanden.insert(q.value(0).toString().toCaseFolded());
    int anzahl = 0;
    for (const QString& eintrag : eintraege) {
        const QString schluessel = eintrag.toCaseFolded();
        if (vorhanden.contains(schluessel))
            continue;
        dm.Ausfuehren(QStringLiteral("insert into belegarten (Belegart) values (?)"), {eintrag});
        // Adding the key at once also catches repeats within `eintraege`: with "Rechnung" and
        // "RECHNUNG" in the list, the first is inserted and the second skipped.
        vorhanden.insert(schluessel);
        ++anzahl;
    }
    return anzahl;
}

// A result of 0 differs from -1: the user agreed, but every entry was already there.
int AusTirvoUebernehmen(TDM& dm, const QSqlDatabase& tirvo)
{
    try {
        const QStringList eintraege = TirvoEintraege(tirvo);
        if (eintraege.isEmpty()) {
            meldungen().Information(QString::fromUtf8(MeldungNichtsGefunden));
            return -1;
        }
        // No and Cancel have the same effect.
        if (meldungen().Frage(UebernahmeFrage(eintraege), Knopf::Ja | Knopf::Nein | Knopf::Abbrechen) != Knopf::Ja)
            return -1;
        const int anzahl = Einfuegen(dm, eintraege);
        meldungen().Information(QStringLiteral("Es wurden %1 Belegarten übernommen.").arg(anzahl));
        return anzahl;
    } catch (const DatenbankFehler&) {
        meldungen().Information(QString::fromUtf8(MeldungFehler));
        return -1;
    }
}

} // namespace belegarten
