#pragma once

#include "platform/dateisperre.h"
#include "platform/geheimnisse.h"
#include "settings/jetsql.h"

#include <QSqlDatabase>
#include <QThreadPool>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>

// A database statement failed. Carries the German text with the database layer's own message; the program's
// top level shows it to the user instead of ending.
class DatenbankFehler : public std::runtime_error
{
public:
    explicit DatenbankFehler(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& Text() const { return m_text; }

private:
    QString m_text;
};

// Where the shared settings live: the SQLite file beside the program, or a Firebird database named by the file
// "Einstellungsserver.ini" in the program folder (several workstations sharing one server).
struct EinstellungsOrt
{
    EinstellungsBackend backend = EinstellungsBackend::SQLite;
    QString datei;      // SQLite file, or the database path on the server
    QString server;     // Firebird only
    int port = 3050;    // Firebird only
    QString benutzer;   // Firebird only
    QString kennwort;   // Firebird only; never stored in the configuration file

    static EinstellungsOrt AusProgrammordner();
};

// A column the program relies on, with its type in Jet SQL.
struct Spalte
{
    const char* name;
    const char* typ;
};

// The data module: owns the settings database connection and the process-wide values.
class TDM final
{
public:
    static constexpr auto sVersion = "03.710";
    // The update check of the maker's server; the per-user value "UpdateCheckURL" names another.
    static constexpr auto sUpdateCheckURL = "https://update.kestrova.de/Download/updatea.php";
    static constexpr auto sBereitstellungsDatum = "15.01.2018";
    static constexpr auto DatenbankDatei = "AblavoTIRVO.db";
    static constexpr auto SperrDatei = "AblavoTIRVO.ldb";
    static constexpr auto ServerKonfiguration = "Einstellungsserver.ini";
    static constexpr auto SchluesselDatei = "AblavoTIRVO.key";

    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // The creation steps: lock marker, connection, start parameters. Returns false with a German text that
    // names the database and carries the database's error; nothing half-created stays behind.
    bool Erzeugen(const QStringList& programmParameter, QString* fehler);

    QSqlDatabase DBConnMain() const;
    EinstellungsBackend Backend() const { return m_ort.backend; }

    // Statements as the program writes them (Jet SQL); DDL is translated for the backend. Both throw
    // DatenbankFehler.
    void Ausfuehren(const QString& jetSql, const QVariantList& parameter = {});
    QSqlQuery Abfrage(const QString& sql, const QVariantList& parameter = {});
    // Case-insensitive, as the Jet engine compared names.
    bool TabelleExistiert(const QString& tabelle) const;
    bool SpalteExistiert(const QString& tabelle, const QString& spalte) const;
    // Adds the columns the table lacks. Throws DatenbankFehler naming the table when that fails.
    void SpaltenErgaenzen(const QString& tabelle, std::initializer_list<Spalte> spalten);
    // Creates a missing table from its Jet DDL, then writes its first rows; throws DatenbankFehler naming it.
    void TabelleAnlegen(const QString& tabelle, const QStringList& jetDdl, const std::function<void()>& ersteZeilen);

    // Firebird backend: how many other running programs have the settings database open. Throws DatenbankFehler.
    int AndereProgrammeAngemeldet();
    // The name under which the program marks its attachments to a Firebird settings database.
    static constexpr auto ProgrammKennung = "ABLAVOTIRVO_PROGRAMM";

    // The installation key that seals the secrets of the shared settings. Its file lies in the program folder,
    // beside the SQLite database or beside Einstellungsserver.ini, and travels with them.
    geheimnisse::Siegel Siegel() const;

    QString TempPfad();
    QString NeuerTempdateiname(QString ext);
    void SetPC();
    // Counts a handed-over document for this workstation. A lock of another program is waited for on a worker
    // thread with a connection of its own, within the bounds below, while the calling thread goes on handling its
    // events (the window repaints; `Wartehinweis` shows that it waits). Throws DatenbankFehler naming the database.
    void DateiZaehlen();
    // Runs `arbeit` later on that worker thread with its connection, without waiting: for writes whose loss loses
    // no document (a lesson of the proposals), so that a lock of another program never holds the window. What it
    // throws is dropped. The data module's end waits for what is still queued.
    void NebenbeiAusfuehren(std::function<void(QSqlDatabase&)> arbeit);
    // Shown while a wait on the settings database lasts longer than a moment, and cleared (empty text) after it.
    std::function<void(const QString&)> Wartehinweis;
    // Computer name, user name and identifier of this workstation.
    void ComputerdatenErmitteln();

    QString ConnStr;
    bool MitDateinameGestartet = false;
    bool AlleAusloggen = false;
    bool FoxitBenutzen = false;
    QStringList FensterEinstellungen;
    QString PCName;
    QString PCUserName;
    QString PCID;
    QString ProgDatenPfad;
    int iAutoUpdate = 0;

private:
    bool verbinden(QString* fehler);
    bool neueDatenbankAnlegen(QString* fehler);
    // Creates the installed tables that are missing (with their first rows) and adds missing columns.
    void installierteTabellenPruefen();
    void ersteZeilenSchreiben(const QString& tabelle);
    QStringList spaltennamen(const QString& tabelle) const;
    DatenbankFehler tabellenFehler(const QString& tabelle, const QString& ursache) const;
    void tempOrdnerAufraeumen();
    // Runs `arbeit` on a worker thread with a connection of its own (a clone of the main one), showing the
    // Wartehinweis while it lasts; `arbeit` gets the database's name for its messages.
    std::optional<DatenbankFehler> aufEigenerVerbindung(
        const std::function<std::optional<DatenbankFehler>(QSqlDatabase&, const QString&)>& arbeit);
    QString hintergrundVerbindung() const;
    void hintergrundBereitstellen();
    // On the worker thread: its connection, a clone of the main one, opened on first use.
    std::function<QSqlDatabase()> hintergrundDatenbank() const;

    EinstellungsOrt m_ort;
    QString m_verbindungsName;
    QString m_tempPfad;
    Dateisperre m_sperre;
    std::unique_ptr<QThreadPool> m_hintergrund; // the thread of aufEigenerVerbindung, with its connection
};

// The one data module of the running program.
extern TDM* DM;

// The computer's identifier: the same across starts of one machine, different between machines.
QString ErmittlePCID();

struct MaskEditStand
{
    QString text;
    int cursor = 0;
};
// Completes a two-digit year (DD.MM.YY) while the user types; see the date field of the assignment form.
MaskEditStand MaskEditCheckJahr(const MaskEditStand& stand);
