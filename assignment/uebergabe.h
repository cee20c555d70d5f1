#pragma once

#include "assignment/dateiname.h"

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

// Everything one hand-over into the TIRVO inbox needs from the assignment form. The form fills it from its
// controls when "Datei an TIRVO übergeben" is pressed; `Uebergeben` does the rest and calls back into the form
// through `UebergabeFenster` for what only the window can do.

// The assignment radio group on the three contract pages.
enum class Zuordnungsart { Vertrag, Kunde };

// The target radio group: "Verzeichnis:", "XML", "XML+Termin".
enum class UebergabeZiel { Verzeichnis, XML, XMLTermin };

// " Termin zu ".
enum class TerminZu { KeineWahl, Vertrag, Kunde };

// "Art des Termins".
enum class TerminArt { Termin, Aufgabe, VorgangNeu };

// The appointment panel " Termin setzen ".
struct Terminangaben
{
    bool panelOffen = false;       // the panel is open (appointment panel rule)
    bool xmlTerminAktiv = true;    // the radio button "XML+Termin" is enabled
    QString von;                   // "Von"
    QString fuer;                  // "Für"
    TerminZu terminZu = TerminZu::KeineWahl;
    TerminArt art = TerminArt::Termin;
    QDate datum;                   // "Datum"
    QDate enddatum;                // "Enddatum"
    QString grund;                 // "Grund"
    QString info;                  // "Info", lines separated by CR LF or LF
    QString prio = QStringLiteral("3.Normal"); // "Prioritaet", the text as shown
    bool alarm = false;            // group "Alarm": tick box
    QDate alarmDatum;
    QTime alarmZeit;
};

struct Uebergabedaten
{
    // Page and assignment.
    tSeite seite = tSeite::spKundeVertrag;
    Zuordnungsart zuordnung = Zuordnungsart::Vertrag;
    UebergabeZiel ziel = UebergabeZiel::Verzeichnis;

    // The selected rows (empty records where nothing is selected). `vertrag` is the selected row of the open
    // page's contract list: the plate row on "Kfz-Kennzeichen", the contract row on "Vertragsnummer", the
    // customer's contract row on "Kunde / Vertrag". It needs at least TIRVOIDNR, KEY, ZUORDNUNG, NACHNAME,
    // VORNAME, VNAME, GES; all its columns serve as mail placeholders.
    QSqlRecord vertrag;
    QSqlRecord kunde;        // selected customer row on "Kunde / Vertrag" (TIRVOIDNR, ...)
    QSqlRecord gesellschaft; // "Gesellschaft" (TIRVOIDNR)
    QSqlRecord schaden;      // "Schaden" (TIRVOIDNR)
    QSqlRecord vorgang;      // "Vorgang" (NUMMER)

    // The document.
    QString fileName;            // `FileName`; the host may replace it in `VorBelegzuordnung`
    QString belegdatumText;      // the date field's text as shown (a blank means incomplete)
    QDate belegdatum;            // the document date
    bool mitBelegdatum = false;  // `MitBelegdatum`: the copy's last-write time := document date 00:00
    QString nameFeld;            // the name field's text, already cleaned by `GueltigerDateiname`
    QString dateinameAufbau;     // `DateinameAufbau`, to see whether it uses "<@belegart"
    QString belegart;            // "Belegart auswählen:", empty when none is chosen

    // Target directory.
    bool mehrereZielverzeichnisse = false; // "Mehrere Zielverzeichnisse benutzen"
    QString zielverzeichnis;     // the chosen row's `verzeichnis`, empty when none is chosen
    QString tirvoExpPfad;        // `TirvoExpPfad` of the logged-in user

    // Side file.
    QString iniInhaltVertrag;    // side file template `IniInhaltVertrag`
    QString iniInhaltKunde;      // side file template `IniInhaltKunde`
    QString zugriff;             // the text of "Zugriff": ticked rights joined by "; "
    QString dokTyp;              // "TIRVO Dokumententyp:"
    QString ordner = QStringLiteral("Standardordner"); // "TIRVO Ordner:"

    // Options.
    bool quelldateiLoeschen = false; // "Quelldatei löschen"
    bool maskeLeeren = false;        // "Maske leeren"
    bool emailSenden = false;        // "Email senden"

    // For deleting the source: the file of the selected list entry, and the scan case.
    QString listenDatei;             // path of the selected file list entry
    bool scanModus = false;          // `ZuordnungsTyp` == ztScan
    bool letzteSeiteTIF = true;      // `LetzteSeiteTIF`
    bool speichernAlsPDF = false;    // "Speichern als" is "PDF" (scan window)

    Terminangaben termin;

    // Set by a completed hand-over: the file that reached the inbox (the copy, or the envelope).
    QString uebergebeneDatei;
};

// What only the window can do. Every member may stay empty; an empty one does nothing (or, for
// `vorBelegzuordnung`, lets the hand-over go on).
struct UebergabeFenster
{
    std::function<void(bool)> knopfAktivieren;          // enable/disable "Datei an TIRVO übergeben"
    std::function<void()> belegdatumFokussieren;         // focus to the date field
    std::function<void()> verzeichnisseAufklappen;       // drop down the directory list
    std::function<void()> belegartenAufklappen;          // drop down the document type list
    // Raises `VorBelegzuordnung`; false: the host cancelled. The host may change `fileName`.
    std::function<bool(QString& fileName)> vorBelegzuordnung;
    // After `vorBelegzuordnung`: whether the whole scan file goes (the host decides it there).
    std::function<bool()> letzteSeiteTIF;
    std::function<void()> dateiVerbergen;                // raise `DateiVerbergen`
    std::function<void()> eintragEntfernen;              // take the selected entry off the list (+ page reset)
    std::function<void()> dateilisteChange;              // file list selection (scan: part handed over)
    std::function<void()> seiteZuruecksetzen;            // the page reset of the record search
    std::function<void()> maskeLeeren;                   // `MaskeLeeren`
    // Mail dispatch to the sales partner of the handed-over document (the form sends only while the dispatch
    // settings have it on).
    std::function<void(const Uebergabedaten&, const QString& neuerName)> mailVersenden;
    std::function<void()> dateiZaehlen;                  // the hand-over counter; default DM->DateiZaehlen()
    std::function<void(int ms)> warten;                  // waits with the window responsive; default Wait(ms)
    std::function<void()> ereignisseVerarbeiten;         // pending events; default processEvents
    std::function<qint64()> uhr;                         // milliseconds since 1970; default the system clock
    std::function<void(const QString&)> statusZeigen;    // the form's status line; an empty text hides it
};

enum class UebergabeErgebnis {
    Uebergeben,     // document (and side file, or envelope) complete in the inbox
    Abgebrochen,    // refused by a check or cancelled by the host; nothing written
    Fehlgeschlagen, // a write failed; nothing partial left, source kept (message shown)
};

// The hand-over of "Datei an TIRVO übergeben". Messages go through meldungen(). A chosen "XML" target becomes
// an envelope only for the assignment "Vertrag" on the three contract pages; otherwise a copy with side file.
// The chosen one of several target directories (and its TIRVOXML) is created when missing; an empty name field
// is refused. A source changed within the last seconds is waited for until it is quiet (a scanner program may
// still be writing it); a source that changes while it is copied is not handed over. Document and side file (or
// envelope) appear under their final names only when complete, and the source is deleted only after that.
UebergabeErgebnis Uebergeben(Uebergabedaten& daten, const UebergabeFenster& fenster);

// "Datei auslassen": takes the entry off the list. "Datei löschen": deletes the source (rounds, message).
// The form sets `LetzteSeiteTIF` before calling either.
void DateiAuslassen(const UebergabeFenster& fenster);
void DateiLoeschen(const Uebergabedaten& daten, const UebergabeFenster& fenster);
