#pragma once

#include <QString>
#include <QStringList>

// The lists "SQL Direkt" keeps in the settings database: source and target connection strings and saved
// statements. A connection string's passwords are stored sealed with the installation key; an older row in
// clear is still read and is sealed when it is saved again. Errors throw DatenbankFehler.
namespace sqldirekt {

inline constexpr auto Quellverbindungen = "connectionlist";
inline constexpr auto Zielverbindungen = "connectionlistdest";

// The strings in clear, in stored order; a missing table gives none.
QStringList VerbindungenLesen(const QString& tabelle);
// Appends every string the table lacks (compared ignoring letter case); creates the table on first use. Rows
// still in clear whose string is among them are sealed.
void VerbindungenErgaenzen(const QString& tabelle, const QStringList& verbindungen);
// Deletes the rows of that string.
void VerbindungEntfernen(const QString& tabelle, const QString& verbindung);

// Saved statements; a missing table gives none.
QStringList AbfragenLesen();
// Appends every statement the table lacks (compared ignoring letter case).
void AbfragenSpeichern(const QStringList& abfragen);

// ZielDB of the per-user values, its passwords sealed.
QString ZielDBLesen();
void ZielDBSchreiben(const QString& verbindung);

} // namespace sqldirekt
