#pragma once

#include <QString>

class TDM;

// The delivered select statements of the searches and the side-file templates kept in the settings row
// einstellungen. The searches always run the delivered statements; the stored statement texts serve the trial
// in the window "SQL Select-Befehle für TIRVO".
namespace tirvo {

// SUCHTEXT, @STATUS@ and @VNR@ are filled by suchtext.h. The texts are exact, doubled blanks included.
inline constexpr auto KundeSelect =
    "select VERTRAG.TIRVOIDNR, VERTRAG.KEY, VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES,VERTRAG.KEY, "
    "VERTRAG.RISIKO, VERTRAG.TYP, VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, "
    "KUNDE.ZUORDNUNG  from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where VERTRAG.KEY='SUCHTEXT' and "
    "VERTRAG.IS_HISTORIE=0 @STATUS@ @VNR@";
inline constexpr auto VertragSelect =
    "select VERTRAG.TIRVOIDNR, VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES, VERTRAG.KEY, VERTRAG.TYP, "
    "VERTRAG.RISIKO,  VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, "
    "KUNDE.ZUORDNUNG from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where (VNR like 'SUCHTEXT%' or "
    "VNR_NORM like 'SUCHTEXT%') and VERTRAG.IS_HISTORIE=0 @STATUS@";
inline constexpr auto KfzSelect =
    "select VERTRAG.TIRVOIDNR, KFZ102,VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES, VERTRAG.KEY,  VERTRAG.TYP, "
    "VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, KUNDE.ZUORDNUNG from (VT_KFZ "
    "left join VERTRAG on VT_KFZ.KEY=VERTRAG.TIRVOIDNR) left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where KFZ102 "
    "like 'SUCHTEXT%' and VERTRAG.IS_HISTORIE=0";
inline constexpr auto GesellschaftSelect =
    "select TIRVOIDNR, GSNAME, GS_NAME1, GS_NAME2, GS_NAME3, GS_STR, GS_ORT, GS_PLZ from GESELL where STATUS='AKTIV' "
    "and lower(GSNAME) like 'SUCHTEXT%' ";

// The first entry of the status drop-downs: no status condition.
inline constexpr auto AlleStati = "Alle Stati";

// Side-file templates used while the settings row holds none: the record lines TIRVO reads for a contract or a
// customer; <@TIRVOIDNR@> is replaced by the hand-over.
inline constexpr auto StandardIniInhaltVertrag = "TABLENAME=VERTRAG\r\nTIRVOIDNR=<@TIRVOIDNR@>";
inline constexpr auto StandardIniInhaltKunde = "TABLENAME=KUNDE\r\nTIRVOIDNR=<@TIRVOIDNR@>";

QString KundeSelectString();
QString VertragSelectString();
QString KfzSelectString();
QString GesellschaftSelectString();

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
