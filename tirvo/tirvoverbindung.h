#pragma once

#include "platform/geheimnisse.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Connection data of the TIRVO database: the stored row of `tirvoconn`, the connection strings built from it, and
// opening the connection `TIRVOConn` from what such a string carries (server, port, database path, client library,
// password) on the Firebird client, or an agency's own string through ODBC.
namespace tirvo {

inline constexpr auto StandardIP = "192.168.000.000";
inline constexpr auto StandardDBPfad = "C:\\ProgramData\\Tarvisoft\\TIRVO\\FBEmbed\\DB0.FDB";
inline constexpr auto StandardPort = "3050";
inline constexpr auto TIRVO4ProgrammDatei = "TIRVOWIN.EXE";
// Per-user values: the installation's default password, further program names of a running TIRVO (";"-separated;
// file names or full paths), and how long a connection attempt may take.
inline constexpr auto RegStandardpasswort = "TIRVOStandardpasswort";
inline constexpr auto RegTIRVOProgramme = "TIRVOProgramme";
inline constexpr auto RegVerbindungsfrist = "TIRVOVerbindungsfrist";

// The database server's factory-set administrator password, unless the installation sets another.
QString Standardpasswort();
int VerbindungsfristMs();

// The standard template (placeholders SERVERIP, PORT, SERVERDBPFAD, GDS32PFAD) and the embedded one (SERVERDBPFAD,
// VENDORLIB), each carrying the default password.
QString TIRVOBasisConnStr();
QString TIRVOEmbeddedConnStr();

struct ConnStrWerte
{
    bool tirvo5 = false;
    QString vendorLib;  // cleared unless an embedded client library is used
    QString tirvoOrdner; // folder of the TIRVO program (its client library lies there)
    QString passwort;
    QString port;
    QString ip;
    QString pfad;
};

// The connection string of the connection data; `werte.vendorLib` is cleared for the server templates. Values are
// put in one pass, so a value that happens to contain a placeholder's name or the default password stays intact.
QString VerbindungsstringBauen(ConnStrWerte& werte);

// The stored row of `tirvoconn` (the own string as kept, its password sealed); all empty without a row.
struct GespeicherteVerbindung
{
    QString ip, pfad, port, tirvover, vendorlib, dbpw, eigener;
};
GespeicherteVerbindung GespeicherteVerbindungLesen();

// The string with every password value (Password=, PWD=) replaced by asterisks, whole by the grammar of
// connection strings (quoted and braced values): for status lines, messages and the window.
QString PasswortVerdeckt(const QString& connStr);
// An own connection string as the shared settings keep it: every password value sealed, the rest as written.
std::optional<QString> PasswortVersiegeln(const QString& connStr, geheimnisse::Siegel& siegel, QString* fehler);
// The stored string with its sealed password values opened again; an older string in clear stays as it is.
std::optional<QString> PasswortOeffnen(const QString& connStr, const geheimnisse::Siegel& siegel, QString* fehler);

// What a connection string carries.
struct Verbindungsziel
{
    bool odbc = false;      // an own string for the ODBC driver manager
    QString odbcString;
    QString server;         // empty: the database file is opened embedded
    int port = 3050;
    QString portText; // a port that is no number, as written
    QString datenbank;
    QString benutzer;
    QString passwort;
    QString clientBibliothek;
};

// name=value pairs separated by ";"; values in quotes or braces may hold ";" (a doubled closing mark stands for one).
QList<std::pair<QString, QString>> ConnStrTeile(const QString& connStr);
// A string whose Driver is the Firebird one (directly or in Extended Properties) is opened on the Firebird client;
// anything else goes to the ODBC driver manager.
Verbindungsziel VerbindungszielAus(const QString& connStr);

// Opens `TIRVOConn`. Never waits longer than `fristMs`: a server is first asked for a TCP connection on its port.
// false with a German text (the driver's message included, never the password) in *fehler.
bool TIRVOConnVerbinden(const Verbindungsziel& ziel, int fristMs, QString* fehler);
void TIRVOConnTrennen();
bool TIRVOConnVerbunden();

// Is host:port reachable within fristMs? The caller's event loop keeps running meanwhile.
bool TcpErreichbar(const QString& host, quint16 port, int fristMs);

// Finds the running TIRVO program. On Linux: a process whose program file is TIRVOWIN.EXE (under Wine) or one of
// the programs named in the value TIRVOProgramme; procOrdner for tests.
bool GetTIRVOExePath(QString& ExePath, const QString& procOrdner = QStringLiteral("/proc"));

// The reverse lookup of an IPv4 address (a host name is looked up forward); never longer than fristMs.
bool NameAufloesbar(const QString& ipText, int fristMs);

// Are the Firebird client library and the Qt driver on it present? Lines for the status list in *zeilen.
bool FirebirdTreiberVorhanden(QStringList* zeilen);
// The driver installer offered when it lies beside the program.
QString TreiberInstallationsdatei();

} // namespace tirvo

// The fields of the connection window and the steps behind its buttons; the window only mirrors these values.
class TIRVOVerbindung final : public QObject
{
    Q_OBJECT
public:
    struct Felder
    {
        QString ip = QStringLiteral("192.168.1.1");
        QString port = QStringLiteral("3050");
        QString passwort;
        QString pfad = QStringLiteral("C:\\Tarvisoft\\TIRVO4\\database\\DB0.FDB");
        bool tirvo5 = false;
        QString eigenerString;
        bool eigeneVerbindung = false; // tab "Eigene ODBC-Verbindung verwenden"
        QString expPfad = QStringLiteral("C:\\TIRVOScan");
    };
    enum class Zugriff { ServerNichtErreichbar, Verbunden, NichtVerbunden };

    explicit TIRVOVerbindung(QObject* parent = nullptr);

    Felder felder;
    QString TIRVOConnectionString;
    QString VendorLib;
    bool TIRVO5 = false;
    QStringList status;

    // Chooses among several databases of the TIRVO settings file: index, or nothing for cancel.
    std::function<std::optional<int>(const QStringList&)> DatenbankWaehlen;
    // Process table that GetTIRVOExePath reads (tests).
    QString procOrdner = QStringLiteral("/proc");

    bool CheckTIRVOConn(bool NeuSuchen);
    bool Ping(const QString& ip);
    bool CheckFirebirdDriver();
    Zugriff ZugriffTesten();
    // false (the user told why) when the data were not saved.
    bool EinstellungenSpeichern();
    // The search button: CheckTIRVOConn anew with its closing message.
    bool VerbindungNeuErmitteln();
    void StatusLeeren();

signals:
    void StatusZeile(const QString& zeile);
    void StatusGeleert();
    void FelderGeaendert();

private:
    void zeile(const QString& text);
    void spaltenErgaenzen();
    bool einstellungsdateiLesen(const QString& ini, const QString& tirvoOrdner, bool& geaendert);
    QString bauen(bool tirvo5, const QString& passwort);
    QString passwortLaden(const QString& dbpw);
    QString eigenenStringLaden(const QString& gespeichert);
    void siegelFehler(const QString& fehler);
    // Are the stored secrets sealed with this workstation's key? Asks before a missing key is made anew.
    bool siegelPasst(const geheimnisse::Siegel& siegel, const QString& dbpw, const QString& eigener);

    // Width of the columns dbpw and connstreigen.
    static constexpr qsizetype SpaltenBreite = 255;

    QString m_tirvoOrdner;
};
