#pragma once

#include "tirvo/suchbefehle.h"

#include <QString>

class TDM;

// The side-file templates and the statement texts kept in the settings row einstellungen. The searches always run
// the delivered statements (suchbefehle.h); the stored statement texts serve the trial in the window
// "SQL Select-Befehle für TIRVO".
namespace tirvo {


// Side-file templates used while the settings row holds none: the record lines TIRVO reads for a contract or a
// customer; <@TIRVOIDNR@> is replaced by the hand-over.
inline constexpr auto StandardIniInhaltVertrag = "TABLENAME=VERTRAG\r\nTIRVOIDNR=<@TIRVOIDNR@>";
inline constexpr auto StandardIniInhaltKunde = "TABLENAME=KUNDE\r\nTIRVOIDNR=<@TIRVOIDNR@>";

// The five memo columns of the settings row einstellungen.
struct SelectEinstellungen
{
    QString SelectKunde;
    QString SelectVertrag;
    QString SelectKFZVertrag;
    QString IniInhaltVertrag;
    QString IniInhaltKunde;
};

// The row as stored (NULL as empty text). Throws DatenbankFehler.
SelectEinstellungen SelectEinstellungenLesen(TDM& dm);
// The stored texts, each empty one replaced by its delivered statement or template.
SelectEinstellungen MitStandardwerten(SelectEinstellungen e);
// Writes the five columns into the single row (a row is added when the table is empty). Throws DatenbankFehler.
void SelectEinstellungenSpeichern(TDM& dm, const SelectEinstellungen& e);

// The trial of a stored statement: its first SUCHTEXT replaced by the entered value. The value goes in as the
// content of a literal (quotes doubled), as every typed text does.
QString ProbeBefehl(const QString& befehl, const QString& wert);
inline constexpr auto MeldungOhneTirvoidnr =
    "Der Select-Befehl ist ungültig, weil das Feld TIRVOIDNR nicht enthalten ist!";
inline constexpr auto MeldungOhneHistorie =
    "Der Selectbefehl sollte IS_HISTORIE=0 als Einschränkung enthalten, damit nur aktuelle Daten gelistet werden!";
bool ProbeHatTirvoidnr(const QString& befehl);
bool ProbeHatHistorie(const QString& befehl);

// The status line under a result list: "Keine Treffer!", "Ein Treffer!", else the count and " Treffer!".
QString TrefferText(qsizetype anzahl);

} // namespace tirvo
