#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Anmeldestand;
class TDM;

// The second stage of the start, run once by the main window's start timer when the window is on screen.
// The windows and the other parts come in through StartUmgebung; the order of the steps and their rules live
// here.
namespace startablauf {

inline constexpr auto MeldungKeineVerbindung =
    "Es konnte keine Verbindung zur TIRVO-Datenbank hergestellt werden. Im Bitte tragen Sie im folgenden Fenster "
    "die notwendigen Daten ein bzw. installieren Sie den notwendigen ODBC-Treiber.";
inline constexpr auto MeldungProgrammEnde =
    "Die Verbindung konnte nicht erfolgreich geprüft werden! Das Programm wird beendet.";
inline constexpr int HilfeKeineVerbindung = 1000;
inline constexpr auto Wartetext = "Die Verbindung zur TIRVO-Datenbank wird aufgebaut. Bitte warten ...";

inline constexpr const char* ErsteDokumententypen[] = {
    "",       "ANGEBOT", "ANTRAG",   "BESTÄTIGUNG", "KÜNDIGUNGSBESTÄTIGUNG", "LETZTER_NACHTRAG",
    "POLICE", "SCHADENMELDUNG", "STÖRFALL", "VORABINFORMATIONEN"};

// "nv" among the parameters, in exactly this letter case, skips the TIRVO connection check.
bool VerbindungspruefungAus(const QStringList& parameter);

// Adds the row that switches TIRVO's automatic assignment on, unless TIRVO has a "SYSTEM/DMS" row of any name.
// Returns whether a row was added. Throws DatenbankFehler.
bool AutozuordnungSicherstellen(const QSqlDatabase& tirvo, const QDateTime& jetzt);

// Creates dokumententypen and benutzer with their first rows when they are missing, and adds the columns an
// existing one lacks. Throws DatenbankFehler naming the table that cannot be made whole.
void EinstellungstabellenAnlegen(TDM& dm, const QString& tirvoExpPfad);

// The caption after the login: the caption so far, " Angemeldet als " and the name.
QString AngemeldetTitel(const QString& titel, const QString& loginName);

class StartUmgebung
{
public:
    virtual ~StartUmgebung() = default;
    // Loads the version history when the file exists and shows or hides its menu item.
    virtual void VersionshistorieLaden() = 0;
    virtual void WartepanelZeigen() = 0;
    // Hides the wait panel and gives it back to its own window.
    virtual void WartepanelVerbergen() = 0;
    virtual void OberflaecheZeichnen() = 0;
    virtual bool CheckTIRVOConn() = 0;
    virtual QSqlDatabase TIRVOConn() = 0;
    virtual void VerbindungsfensterModal() = 0;
    // The program's own command line through the second-start road.
    virtual void EigeneDateienUebernehmen() = 0;
    virtual QString TirvoExpPfad() = 0;
    // The login dialog, modal; true for OK.
    virtual bool Anmeldedialog() = 0;
    // Clears the logged-in user's inbox of what hand-overs that were cut off (a kill, a crash, a power cut)
    // left behind, and undoes a pair they left half renamed.
    virtual void EingangAufraeumen() = 0;
    virtual QString Titel() = 0;
    virtual void TitelSetzen(const QString& titel) = 0;
    // The saved state of "Einstellungsbuttons im Zuordnungsbereich zeigen".
    virtual void EinstellButtonsAnwenden(bool zeigen) = 0;
    virtual void SuchtabZeigen() = 0;
};

enum class Ergebnis { Angemeldet, KeineVerbindung, NichtAngemeldet, EinstellungenFehlerhaft };

// The timer's steps in their order. On any result but Angemeldet the caller ends the program (exit code 0)
// without running anything more; EinstellungenFehlerhaft has shown the message naming the table.
Ergebnis NachDemAnzeigen(StartUmgebung& umgebung, TDM& dm, Anmeldestand& anmeldung, const QStringList& parameter);

} // namespace startablauf
