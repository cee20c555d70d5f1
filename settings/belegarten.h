#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TDM;

// The document types offered by the assignment form (table belegarten) and their take-over from the subject and
// title lists of TIRVO.
namespace belegarten {

inline constexpr auto MeldungNichtsGefunden =
    "Es wurden keine Einträge in TIRVO gefunden. Es kann also nicht übernommen werden.";
inline constexpr auto MeldungFehler = "Werte konnten nicht geladen werden. Ist die TIRVO-Verbindung eingerichtet?";

// The subjects, then the titles, each ordered by name, neither merged nor de-duplicated. Throws DatenbankFehler.
QStringList TirvoEintraege(const QSqlDatabase& tirvo);

// The confirmation text: every entry up to 20, else the count and the first 20.
QString UebernahmeFrage(const QStringList& eintraege);

// Inserts every entry that no row carries yet (letter case aside), in list order; returns how many.
int Einfuegen(TDM& dm, const QStringList& eintraege);

// The whole take-over with its question and messages. Returns the number inserted, or -1 when nothing was
// inserted because the list was empty, the user declined or an error stopped it.
int AusTirvoUebernehmen(TDM& dm, const QSqlDatabase& tirvo);

} // namespace belegarten
