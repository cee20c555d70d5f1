/*
 * Finds, tests, opens and stores the connection to the TIRVO database. CheckTIRVOConn loads the
 * stored row, searches the running program's settings file if the row is not enough, builds a
 * connection string, takes it apart again with VerbindungszielAus and opens the result through
 * TIRVOConnVerbinden; ZugriffTesten does the same from the current fields without searching or
 * saving. The object's fields, VendorLib and TIRVOConnectionString carry the state between these
 * calls. Passwords are sealed on the way into the row, opened on the way out and masked in the
 * status lines.
 */
#include "tirvo/tirvoverbindung.h"

#include "common/warten.h"

#include "platform/programmordner.h"
#include "platform/prozesse.h"
#include "platform/registry.h"
#include "platform/meldungen.h"
#include "settings/dm.h"
#include "tirvo/tirvoconn.h"
#include "tirvo/tirvoini.h"
#include "tirvo/vorwaermung.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpSocket>
#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>


namespace tirvo {

namespace {

const QString Verdeckt = QStringLiteral("*****");

QString verbindungsName()
{
    return QString::fromLatin1(VerbindungsName);
}

// The separator follows the folder's own style: "/opt/t" is joined with "/", "C:\t" with a
// backslash, and a folder with both kinds or neither also gets a backslash. An empty folder gives
// a backslash and the file name.
QString mitTrenner(const QString& ordner, const QString& datei)
{
    if (ordner.isEmpty())
        return QStringLiteral("\\") + datei;
    const bool unix = ordner.contains(QLatin1Char('/')) && !ordner.contains(QLatin1Char('\\'));
    const QChar trenner = unix ? QLatin1Char('/') : QLatin1Char('\\');
    return ordner.endsWith(trenner) ? ordner + datei : ordner + trenner + datei;
}

QString ohnePasswort(QString text, const QString& passwort)
{
    // An empty search text would match between all characters and fill the text with masks.
    if (!passwort.isEmpty())
        text.replace(passwort, Verdeckt);
    return text;
}

// Firebird's syntax host/port:path or host:path; a single letter before ":" is a drive.
void dbnameZerlegen(const QString& dbname, Verbindungsziel& ziel)
{
    // "srv/3051:C:\d\x.fdb" gives server "srv", port 3051 and the path "C:\d\x.fdb";
    // "srv:/d/x.fdb" gets port 3050. "C:\d\x.fdb" does not match, since the part before the colon
    // needs two characters, and is taken as a local file with an empty server.
    static const QRegularExpression muster(QStringLiteral("^([^:/\\\\]{2,})(?:/([^:]*))?:(.+)$"));
    const QRegularExpressionMatch m = muster.match(dbname.trimmed());
    if (!m.hasMatch()) {
        ziel.server.clear();
        ziel.datenbank = dbname.trimmed();
        return;
    }
    ziel.server = m.captured(1).trimmed();
    bool zahl = true;
    ziel.port = m.captured(2).isEmpty() ? 3050 : m.captured(2).trimmed().toInt(&zahl);
    // A port that is not a number becomes -1, which TIRVOConnVerbinden rejects; the text as typed
    // is kept for its message.
    if (!zahl) {
        ziel.port = -1;
        ziel.portText = m.captured(2);
    }
    ziel.datenbank = m.captured(3);
}

// The first piece with this name wins. A missing name and an empty value look the same here; hat()
// tells them apart.
QString wert(const QList<std::pair<QString, QString>>& teile, const QString& name)
{
    for (const auto& [schluessel, w] : teile) {
        if (schluessel.compare(name, Qt::CaseInsensitive) == 0)
            return w;
    }
    return {};
}

bool hat(const QList<std::pair<QString, QString>>& teile, const QString& name)
{
    return std::any_of(teile.cbegin(), teile.cend(),
                       [&](const auto& t) { return t.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// A server that accepts the TCP connection may still never answer the database protocol, and the client library
// would wait minutes for it. A throw-away connection on a thread of its own asks first; if it has not come back
// within the time limit it is left to finish by itself.
bool ServerAntwortet(const Verbindungsziel& ziel, int fristMs)
{
    // Each probe needs a name of its own, because an earlier one that was left behind may still be
    // registered under its name.
    static std::atomic<int> zaehler{0};
    // Shared between this function and the thread: if the wait ends first, the thread still writes
    // to a living flag. For the same reason the lambda captures by value and not by reference.
    auto fertig = std::make_shared<std::atomic<bool>>(false);
    const QString name = QStringLiteral("TIRVOConnProbe%1").arg(zaehler++);
    std::thread([ziel, name, fertig] {
        {
            // A Qt connection may be used only on the thread that created it, so it is added,
            // opened and removed in here. The inner block destroys the handle before
            // removeDatabase runs.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setHostName(ziel.server);
            db.setPort(ziel.port);
            db.setDatabaseName(ziel.datenbank);
            db.setUserName(ziel.benutzer);
            db.setPassword(ziel.passwort);
            db.open(); // an answer of any kind, also a refusal, means the server speaks
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        fertig->store(true);
    }).detach();
    return WartenBis([&] { return fertig->load(); }, fristMs);
}

} // namespace

// Read from the registry at each call. EinstellungenSpeichern stores an empty password when the
// field equals this value, and passwortLaden turns the empty one back into it, so changing the
// registry value also changes what such a row means.
QString Standardpasswort()
{
    return registry::LeseString(QString::fromLatin1(RegStandardpasswort), QStringLiteral("masterkey"));
}

int VerbindungsfristMs()
{
    // Zero and negative values fall back to 5000, so that callers get a usable time limit.
    const int ms = registry::LeseInteger(QString::fromLatin1(RegVerbindungsfrist), 5000);
    return ms > 0 ? ms : 5000;
}

// A template with the placeholders SERVERIP, PORT, SERVERDBPFAD and GDS32PFAD.
// VerbindungsstringBauen writes the same layout with real values and does not start from this
// text, so a change to the layout has to be made in both.
QString TIRVOBasisConnStr()
{
    const QString pw = Standardpasswort();
    return QStringLiteral("Provider=MSDASQL.1;Password=") + pw +
           QStringLiteral(";Persist Security Info=True;User ID=SYSDBA;Extended Properties=\"Driver=Firebird/"
                          "InterBase(r) driver;Dbname=SERVERIP/PORT:SERVERDBPFAD;CHARSET=ISO8859_1;PWD=") +
           pw + QStringLiteral(";UID=SYSDBA;Client=GDS32PFAD;\"");
}

QString TIRVOEmbeddedConnStr()
{
    return QStringLiteral("Driver=Firebird/InterBase(r) driver;Dbname=SERVERDBPFAD;CHARSET=NONE;PWD=") +
           Standardpasswort() + QStringLiteral(";UID=SYSDBA;Client=VENDORLIB;");
}

// Changes its argument: vendorLib stays set for an embedded library and is cleared for the
// standard string. The caller has to take it back, as bauen does.
QString VerbindungsstringBauen(ConnStrWerte& werte)
{
    const QString standard = Standardpasswort();
    // The first occurrence of the default password is the Password property (standard) or PWD (embedded); the
    // standard template's PWD keeps the default password.
    const QString p = werte.passwort;
    // The embedded form names a file without host or port and is chosen only when tirvo5 is off;
    // with tirvo5 on, even an fbembed library leads to the standard string.
    if (!werte.tirvo5 && werte.vendorLib.toLower().contains(QLatin1String("fbembed."))) {
        return QStringLiteral("Driver=Firebird/InterBase(r) driver;Dbname=") + werte.pfad +
               QStringLiteral(";CHARSET=NONE;PWD=") + p + QStringLiteral(";UID=SYSDBA;Client=") + werte.vendorLib +
               QLatin1Char(';');
    }
    const QString client =
        mitTrenner(werte.tirvoOrdner, werte.tirvo5 ? QStringLiteral("fbclient.dll") : QStringLiteral("GDS32.dll"));
    // The standard string takes its client library from tirvoOrdner, so the vendor library no
    // longer applies and must not be saved with it.
    werte.vendorLib.clear();
    return QStringLiteral("Provider=MSDASQL.1;Password=") + p +
           QStringLiteral(";Persist Security Info=True;User ID=SYSDBA;Extended Properties=\"Driver=Firebird/"
                          "InterBase(r) driver;Dbname=") +
           werte.ip + QLatin1Char('/') + werte.port + QLatin1Char(':') + werte.pfad +
           QStringLiteral(";CHARSET=ISO8859_1;PWD=") + standard + QStringLiteral(";UID=SYSDBA;Client=") + client +
           QStringLiteral(";\"");
}

namespace {

// One name=value piece of a connection string with the place of its value as written (quotes or braces included,
// up to the ";" that ends it).
struct ConnStrStueck
{
    QString name;
    // The value without its enclosing marks and with doubled marks reduced to one, so it can
    // differ from the text between anfang and ende.
    QString wert;
    // anfang is the place right after "=", leading blanks included; ende is the place of the ";"
    // or the length of the string. Replacing that range leaves the name and the ";" untouched.
    qsizetype anfang = 0;
    qsizetype ende = 0;
};

// A quoted ("…" or '…', the quote doubled inside) or braced ({…}, "}}" inside) value ends at its closing mark;
// a value is quoted only when the mark is its first character. Anything after the closing mark up to ";" belongs
// to the piece.
QList<ConnStrStueck> connStrStuecke(const QString& s)
{
    // In PWD="a;b";UID=x the first piece has anfang 4 and ende 9, the value a;b, and the next
    // search starts at 10. The ";" at 6 is passed over because the value is read mark by mark
    // first.
    QList<ConnStrStueck> stuecke;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype gleich = s.indexOf(QLatin1Char('='), i);
        const qsizetype semikolon = s.indexOf(QLatin1Char(';'), i);
        // In "abc;PWD=x" the ";" at 3 comes before the "=" at 7, so "abc" is skipped. Without this
        // check the name would become "abc;PWD" and the password would not be recognised.
        if (gleich < 0 || (semikolon >= 0 && semikolon < gleich)) {
            // a piece without "=": skipped
            if (semikolon < 0)
                break;
            i = semikolon + 1;
            continue;
        }
        ConnStrStueck stueck;
        stueck.name = s.mid(i, gleich - i).trimmed();
        stueck.anfang = gleich + 1;
        qsizetype pos = stueck.anfang;
        while (pos < n && s.at(pos) == QLatin1Char(' '))
            ++pos;
        const QChar erstes = pos < n ? s.at(pos) : QChar();
        if (erstes == QLatin1Char('"') || erstes == QLatin1Char('\'') || erstes == QLatin1Char('{')) {
            const QChar schluss = erstes == QLatin1Char('{') ? QLatin1Char('}') : erstes;
            ++pos;
            while (pos < n) {
                if (s.at(pos) == schluss) {
                    // Two closing marks in a row stand for one character of the value: "a""b" in
                    // quotes is read as a"b. If the closing mark is missing, the value runs to the
                    // end of the string.
                    if (pos + 1 < n && s.at(pos + 1) == schluss) {
                        stueck.wert += schluss;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                stueck.wert += s.at(pos++);
            }
            // The search starts behind the closing mark, so that a ";" inside the quotes does not
            // end the piece.
            const qsizetype naechstes = s.indexOf(QLatin1Char(';'), pos);
            stueck.ende = naechstes < 0 ? n : naechstes;
        } else {
            const qsizetype naechstes = s.indexOf(QLatin1Char(';'), pos);
            stueck.ende = naechstes < 0 ? n : naechstes;
            stueck.wert = s.mid(pos, stueck.ende - pos);
        }
        i = stueck.ende + 1;
        // A piece with an empty name is left out of the list, but its text stays in the string,
        // since replacements touch listed ranges only.
        if (!stueck.name.isEmpty())
            stuecke.append(stueck);
    }
    return stuecke;
}

bool istPasswortName(const QString& name)
{
    return name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0;
}

// Every password value, as written, replaced by what `ersatz` makes of it (nothing: the string is given up), also
// inside the quoted "Extended Properties" of an ADO string.
std::optional<QString> passwoerterErsetzen(const QString& connStr,
                                           const std::function<std::optional<QString>(const QString&)>& ersatz)
{
    QString ergebnis = connStr;
    const QList<ConnStrStueck> stuecke = connStrStuecke(connStr);
    // Walked from the last piece to the first: a replacement may be longer or shorter than the old
    // value, and this way it shifts only text behind the ranges still to come.
    for (auto it = stuecke.crbegin(); it != stuecke.crend(); ++it) {
        std::optional<QString> neu;
        if (istPasswortName(it->name)) {
            neu = ersatz(connStr.mid(it->anfang, it->ende - it->anfang));
            if (!neu)
                return std::nullopt;
        } else if (it->name.compare(QLatin1String("Extended Properties"), Qt::CaseInsensitive) == 0) {
            // The inner string is handled by the same function on its unquoted value; if an inner
            // password fails, the outer string is given up too.
            const std::optional<QString> innen = passwoerterErsetzen(it->wert, ersatz);
            if (!innen)
                return std::nullopt;
            // The inner string is written back only if it changed, so a string without a change
            // comes back exactly as it was. When it is written back, it gets double quotes with
            // inner ones doubled, whichever marks it had before.
            if (*innen != it->wert)
                neu = QLatin1Char('"') + QString(*innen).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                      QLatin1Char('"');
        }
        if (neu)
            ergebnis.replace(it->anfang, it->ende - it->anfang, *neu);
    }
    return ergebnis;
}

} // namespace

QString PasswortVerdeckt(const QString& connStr)
{
    // The result can be dereferenced without a check, because this replacement always returns a
    // value and the function gives up only when one does not.
    return *passwoerterErsetzen(connStr, [](const QString&) { return Verdeckt; });
}

std::optional<QString> PasswortVersiegeln(const QString& connStr, geheimnisse::Siegel& siegel, QString* fehler)
{
    // The value is sealed as written, quotes included, so that opening gives back the very string.
    return passwoerterErsetzen(connStr, [&](const QString& roh) -> std::optional<QString> {
        // Blank values stay as they are, and a value that is already sealed is not sealed a second
        // time. That is how a string which eigenenStringLaden could not open survives the next
        // save.
        if (roh.trimmed().isEmpty() || geheimnisse::Siegel::IstVersiegelt(roh))
            return roh;
        return siegel.Versiegeln(roh, fehler);
    });
}

// One password that cannot be opened makes the whole result empty, so callers do not get a string
// that is partly opened.
std::optional<QString> PasswortOeffnen(const QString& connStr, const geheimnisse::Siegel& siegel, QString* fehler)
{
    return passwoerterErsetzen(connStr, [&](const QString& roh) { return siegel.Oeffnen(roh, fehler); });
}

QList<std::pair<QString, QString>> ConnStrTeile(const QString& connStr)
{
    QList<std::pair<QString, QString>> teile;
    for (const ConnStrStueck& s : connStrStuecke(connStr))
        teile.append({s.name, s.wert});
    return teile;
}

// An ADO string has two layers, its own properties and the ODBC string inside "Extended
// Properties"; a plain ODBC string has one, and aussen and innen are then the same list. The
// result says whether the Qt Firebird driver can be used directly or the string must go through
// ODBC.
Verbindungsziel VerbindungszielAus(const QString& connStr)
{
    Verbindungsziel ziel;
    const auto aussen = ConnStrTeile(connStr);
    const QString erweitert = wert(aussen, QStringLiteral("Extended Properties"));
    const auto innen = erweitert.isEmpty() ? aussen : ConnStrTeile(erweitert);
    const QString treiber = wert(innen, QStringLiteral("Driver"));
    // Both a Firebird driver name and a Dbname are needed for the direct way. "DSN=x" has neither
    // and goes to ODBC unchanged; of an ADO string only the inner part is passed on.
    if (!treiber.contains(QLatin1String("firebird"), Qt::CaseInsensitive) ||
        !hat(innen, QStringLiteral("Dbname"))) {
        ziel.odbc = true;
        ziel.odbcString = erweitert.isEmpty() ? connStr : erweitert;
        return ziel;
    }
    dbnameZerlegen(wert(innen, QStringLiteral("Dbname")), ziel);
    // The outer Password comes first, because VerbindungsstringBauen puts the real password there
    // and leaves the default one in PWD. hat() decides and not the value, so an outer Password
    // that is present but empty still counts.
    ziel.passwort = hat(aussen, QStringLiteral("Password")) ? wert(aussen, QStringLiteral("Password"))
                                                             : wert(innen, QStringLiteral("PWD"));
    ziel.benutzer = hat(aussen, QStringLiteral("User ID")) ? wert(aussen, QStringLiteral("User ID"))
                                                            : wert(innen, QStringLiteral("UID"));
    if (ziel.benutzer.isEmpty())
        ziel.benutzer = QStringLiteral("SYSDBA");
    ziel.clientBibliothek = wert(innen, QStringLiteral("Client"));
    return ziel;
}

// Takes the first row. Without a row the fields keep their initial values, which CheckTIRVOConn
// treats as not set up.
GespeicherteVerbindung GespeicherteVerbindungLesen()
{
    GespeicherteVerbindung g;
    QSqlQuery q = DM->Abfrage(QStringLiteral("select * from tirvoconn "));
    if (q.next()) {
        // A table of an older version lacks the later columns until the connection check adds them.
        const QSqlRecord zeile = q.record();
        // indexOf gives -1 for a column that does not exist, and the value is then empty, the same
        // as a column with nothing in it.
        auto spalte = [&](const char* name) {
            const int i = zeile.indexOf(QString::fromLatin1(name));
            return i < 0 ? QString() : q.value(i).toString();
        };
        g.ip = spalte("ServerIP").trimmed();
        g.pfad = spalte("ServerDBPfad").trimmed();
        g.port = spalte("dbport").trimmed();
        g.tirvover = spalte("tirvover").trimmed();
        g.vendorlib = spalte("vendorlib").trimmed();
        // The one value that is not trimmed, since blanks at its ends may belong to the password.
        g.dbpw = spalte("dbpw");
        g.eigener = spalte("connstreigen").trimmed();
    }
    return g;
}

// Waits in an event loop of its own, so timers and sockets go on working while user input is held
// back. Connection, error and time limit each end the loop; the socket's state afterwards is the
// result.
bool TcpErreichbar(const QString& host, quint16 port, int fristMs)
{
    QTcpSocket probe;
    QEventLoop schleife;
    QTimer frist;
    frist.setSingleShot(true);
    QObject::connect(&probe, &QTcpSocket::connected, &schleife, &QEventLoop::quit);
    QObject::connect(&probe, &QTcpSocket::errorOccurred, &schleife, &QEventLoop::quit);
    QObject::connect(&frist, &QTimer::timeout, &schleife, &QEventLoop::quit);
    frist.start(fristMs);
    probe.connectToHost(host, port);
    // The attempt may already be decided when connectToHost returns. A quit() sent before exec()
    // has no effect, so entering the loop then would wait for the whole time limit.
    if (probe.state() != QAbstractSocket::ConnectedState && probe.state() != QAbstractSocket::UnconnectedState)
        schleife.exec(QEventLoop::ExcludeUserInputEvents);
    const bool ok = probe.state() == QAbstractSocket::ConnectedState;
    probe.abort();
    return ok;
}

// Closes the connection but leaves it registered with its driver and data; TIRVOConnVerbinden can
// use the same entry again.
void TIRVOConnTrennen()
{
    QSqlDatabase db = QSqlDatabase::database(verbindungsName(), false);
    if (db.isValid() && db.isOpen())
        db.close();
}

// Reports what the client side knows. A server that has gone away since the last statement is not
// noticed here.
bool TIRVOConnVerbunden()
{
    const QSqlDatabase db = QSqlDatabase::database(verbindungsName(), false);
    return db.isValid() && db.isOpen();
}

// Opens the main connection in stages: driver, registration, checks of the target, then open(). An
// existing connection is closed before the target is checked, so after a failure in those checks
// the old one is not open any more.
bool TIRVOConnVerbinden(const Verbindungsziel& ziel, int fristMs, QString* fehler)
{
    // The failure path shared by all stages: it masks the password in the text, since driver
    // messages may quote it, and accepts a null fehler.
    auto scheitern = [&](const QString& text) {
        if (fehler)
            *fehler = ohnePasswort(text, ziel.passwort);
        return false;
    };
    const QString treiber = ziel.odbc ? QStringLiteral("QODBC") : QStringLiteral("QIBASE");
    if (!QSqlDatabase::isDriverAvailable(treiber))
        return scheitern(QStringLiteral("Der Datenbanktreiber %1 ist auf diesem PC nicht installiert.").arg(treiber));

    bool neu = true;
    {
        // The handle lives in its own block, because it must be gone before removeDatabase below.
        QSqlDatabase alt = QSqlDatabase::database(verbindungsName(), false);
        if (alt.isValid()) {
            alt.close();
            neu = alt.driverName() != treiber;
        }
    }
    // The driver of a registered connection cannot be exchanged, so a change between QODBC and
    // QIBASE needs a new entry. With the same driver the entry stays and is filled with new data.
    if (neu) {
        QSqlDatabase::removeDatabase(verbindungsName());
        QSqlDatabase::addDatabase(treiber, verbindungsName());
    }
    QSqlDatabase db = QSqlDatabase::database(verbindungsName(), false);
    if (!db.isValid())
        return scheitern(QStringLiteral("Der Datenbanktreiber %1 kann nicht geladen werden.").arg(treiber));

    // Whole seconds with a minimum of 1: 5000 ms gives 5, and 500 ms would give 0 but is raised to
    // 1.
    const int sekunden = std::max(1, fristMs / 1000);
    if (ziel.odbc) {
        if (ziel.odbcString.trimmed().isEmpty())
            return scheitern(QStringLiteral("Es ist kein eigener Verbindungsstring angegeben."));
        // A reused entry still holds the values of the last attempt, so the fields that the ODBC
        // string covers itself are emptied. Qt takes the string as the database name.
        db.setHostName({});
        db.setUserName({});
        db.setPassword({});
        db.setDatabaseName(ziel.odbcString);
        db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(sekunden));
    } else {
        if (ziel.datenbank.trimmed().isEmpty())
            return scheitern(QStringLiteral("Es ist kein Pfad zur TIRVO Datenbank angegeben."));
        // Checked from cheap to costly, each with the full time limit: port number, TCP
        // connection, then an answer in the database protocol. Only after that does the real
        // connection try on this thread. A local file has no server to ask, so its existence is
        // checked instead.
        if (!ziel.server.isEmpty()) {
            if (ziel.port <= 0 || ziel.port > 65535)
                return scheitern(QStringLiteral("Der Port %1 ist ungültig.")
                                     .arg(ziel.portText.isEmpty() ? QString::number(ziel.port) : ziel.portText));
            if (!TcpErreichbar(ziel.server, static_cast<quint16>(ziel.port), fristMs))
                return scheitern(QStringLiteral("Der Datenbankserver %1 ist auf Port %2 nicht erreichbar.")
                                     .arg(ziel.server)
                                     .arg(ziel.port));
            if (!ServerAntwortet(ziel, fristMs))
                return scheitern(QStringLiteral("Der Datenbankserver %1 antwortet nicht auf Port %2.")
                                     .arg(ziel.server)
                                     .arg(ziel.port));
        } else if (!QFileInfo::exists(ziel.datenbank)) {
            return scheitern(QStringLiteral("Die Datenbankdatei %1 wurde nicht gefunden.").arg(ziel.datenbank));
        }
        db.setHostName(ziel.server);
        // -1 is Qt's mark for no port; it also removes the port of an earlier target.
        db.setPort(ziel.server.isEmpty() ? -1 : ziel.port);
        db.setDatabaseName(ziel.datenbank);
        db.setUserName(ziel.benutzer);
        db.setPassword(ziel.passwort);
        db.setConnectOptions({});
    }
    // The two calls enclose open(), and VorwaermungBeenden runs before the result is looked at, so
    // it is reached after a failure as well.
    VorwaermungAbwarten(fristMs);
    const bool offen = db.open();
    VorwaermungBeenden();
    if (offen)
        return true;
    const QSqlError e = db.lastError();
    // The driver's text goes first and the database's text on a line below it; if one is missing,
    // the other stands alone.
    QString text = e.databaseText().trimmed();
    if (!e.driverText().trimmed().isEmpty())
        text = text.isEmpty() ? e.driverText().trimmed() : e.driverText().trimmed() + QLatin1Char('\n') + text;
    // The entry stays registered after a failure, but without the password in its password field.
    db.setPassword({});
    return scheitern(QStringLiteral("Fehler beim Öffnen der TIRVO Datenbank: %1").arg(text));
}

// Clears ExePath first, so a failed search leaves it empty and returns false. On Windows the
// program is found through its windows, elsewhere through the list of running processes, where
// procOrdner says where to look.
bool GetTIRVOExePath(QString& ExePath, const QString& procOrdner)
{
    ExePath.clear();
#ifdef Q_OS_WIN
    Q_UNUSED(procOrdner);
    ExePath = prozesse::ProgrammDateiZuFenster(
        QStringLiteral("TMainForm"),
        {QStringLiteral("tirvo.5"), QStringLiteral("TIRVO.5"), QStringLiteral("ia.2"), QStringLiteral("IA.2")});
    if (ExePath.isEmpty())
        ExePath = prozesse::ProgrammDateiZuFenster(QStringLiteral("TFormSessionMain"), {});
#else
    QStringList namen{QString::fromLatin1(TIRVO4ProgrammDatei)};
    // Further program names come from one registry value, separated by ";". Empty parts are
    // dropped: "a;;b" adds two names.
    namen += registry::LeseString(QString::fromLatin1(RegTIRVOProgramme)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The file is preferred; the program name stands in when the process entry has no file.
    if (const auto p = prozesse::Finden(namen, procOrdner))
        ExePath = p->datei.isEmpty() ? p->programm : p->datei;
#endif
    return !ExePath.isEmpty();
}

bool NameAufloesbar(const QString& ipText, int fristMs)
{
    const QString text = ipText.trimmed();
    if (text.isEmpty())
        return false;
    // An address must have a name (looked up backwards); a host name from TIRVO's settings file an address.
    const bool adresse = !QHostAddress(text).isNull();
    // The lookup may hang on an unreachable name server: it runs aside, its answer ends the wait at once, and it
    // is abandoned after the time limit.
    QEventLoop schleife;
    // Three states: empty while no answer has come, then true or false. An empty value after the
    // loop means the time ran out.
    std::optional<bool> ok;
    const int anfrage = QHostInfo::lookupHost(text, &schleife, [&](const QHostInfo& info) {
        // For an address without a name Qt returns the address text itself as the host name, so a
        // name equal to the input counts as not found.
        ok = info.error() == QHostInfo::NoError
             && (adresse ? !info.hostName().isEmpty() && info.hostName() != text : !info.addresses().isEmpty());
        schleife.quit();
    });
    QTimer frist;
    frist.setSingleShot(true);
    QObject::connect(&frist, &QTimer::timeout, &schleife, &QEventLoop::quit);
    frist.start(fristMs);
    // If the answer is already there, its quit() has passed and the loop would run until the time
    // limit.
    if (!ok)
        schleife.exec(QEventLoop::ExcludeUserInputEvents);
    // The callback writes to variables of this function, so a lookup still running must be
    // withdrawn before they go away.
    if (!ok)
        QHostInfo::abortHostLookup(anfrage);
    return ok.value_or(false);
}

QString TreiberInstallationsdatei()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Firebird_ODBC_2.0.3.154_Win32.exe");
#else
    return QStringLiteral("firebird-treiber-installieren.sh");
#endif
}

bool FirebirdTreiberVorhanden(QStringList* zeilen)
{
    QStringList z;
#ifdef Q_OS_WIN
    // Subkeys below WoW6432Node show a 64-bit Windows. The 32-bit ODBC drivers are then listed
    // under that node, otherwise under the plain Software key.
    const bool wow = QSettings(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\WoW6432Node"), QSettings::NativeFormat)
                         .childGroups()
                         .size() > 0;
    const QString schluessel = wow ? QStringLiteral("\\Software\\WoW6432Node\\ODBC\\ODBCINST.INI")
                                   : QStringLiteral("\\Software\\ODBC\\ODBCINST.INI");
    z << QStringLiteral("ODBC Keyname ") + schluessel << QStringLiteral("ODBC Keys");
    const QStringList unter =
        QSettings(QStringLiteral("HKEY_LOCAL_MACHINE") + schluessel, QSettings::NativeFormat).childGroups();
    z << unter << QStringLiteral("**************");
    const bool gefunden = std::any_of(unter.cbegin(), unter.cend(), [](const QString& s) {
        return s.compare(QLatin1String("Firebird/InterBase(r) driver"), Qt::CaseInsensitive) == 0;
    });
#else
    QLibrary client;
    bool clientDa = false;
    // The library is tried first with version 2 in its file name and then without a version, which
    // is what -1 means to QLibrary. The first one that loads ends the search.
    for (const auto& [name, version] : {std::pair{"fbclient", 2}, std::pair{"fbclient", -1}}) {
        client.setFileNameAndVersion(QString::fromLatin1(name), version);
        if (client.load()) {
            clientDa = true;
            break;
        }
    }
    z << (clientDa ? QStringLiteral("Firebird-Client-Bibliothek ") + client.fileName()
                   : QStringLiteral("Firebird-Client-Bibliothek (libfbclient) nicht gefunden"));
    z << QStringLiteral("Qt-Datenbanktreiber") << QSqlDatabase::drivers() << QStringLiteral("**************");
    bool qibase = false;
    {
        // Being listed does not prove that the driver loads, so a connection is created for a
        // moment under a name of its own. Its temporary handle ends with the statement, and
        // removeDatabase can follow at once.
        const QString probe = QStringLiteral("TIRVOTreiberPruefung");
        qibase = QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")) &&
                 QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), probe).isValid();
        QSqlDatabase::removeDatabase(probe);
    }
    if (!qibase)
        z << QStringLiteral("Qt-Treiber QIBASE nicht verfügbar");
    // Both parts are needed: the Qt driver and the Firebird client library that it calls.
    const bool gefunden = clientDa && qibase;
#endif
    z << (gefunden ? QStringLiteral("Firebird-Treiber gefunden.") : QStringLiteral("Firebird-Treiber NICHT gefunden."));
    if (zeilen)
        *zeilen = z;
    return gefunden;
}

} // namespace tirvo

using namespace tirvo;

TIRVOVerbindung::TIRVOVerbindung(QObject* parent) : QObject(parent)
{
    felder.passwort = Standardpasswort();
    TIRVOConnectionString = TIRVOBasisConnStr();
    // Only the library placeholder is filled here. SERVERIP, PORT and SERVERDBPFAD stay in the
    // text until CheckTIRVOConn or ZugriffTesten puts a complete string in its place.
    TIRVOConnectionString.replace(QStringLiteral("GDS32PFAD"),
                                  mitTrenner(QDir::toNativeSeparators(programmordner::Pfad()), QStringLiteral("GDS32.dll")));
}

// The line is kept in status and sent as a signal. Callers must mask passwords before this point,
// as nothing is masked here.
void TIRVOVerbindung::zeile(const QString& text)
{
    status.append(text);
    emit StatusZeile(text);
}

void TIRVOVerbindung::StatusLeeren()
{
    status.clear();
    emit StatusGeleert();
}

// Can be run again at any time, since a column is added only if it is missing. It has to run
// before a save, because the statements there name all of these columns.
void TIRVOVerbindung::spaltenErgaenzen()
{
    const QString t = QStringLiteral("tirvoconn");
    DM->Abfrage(QStringLiteral("select * from tirvoconn "));
    if (!DM->SpalteExistiert(t, QStringLiteral("connstreigen")))
        DM->Ausfuehren(QStringLiteral("alter table tirvoconn add connstreigen varchar(255) "));
    if (!DM->SpalteExistiert(t, QStringLiteral("dbpw")))
        DM->Ausfuehren(QStringLiteral("alter table tirvoconn add dbpw varchar(255) "));
    // tirvover and dbport are added as a pair, and dbport alone is asked for. It is added last, so
    // it stands for both.
    if (!DM->SpalteExistiert(t, QStringLiteral("dbport"))) {
        DM->Ausfuehren(QStringLiteral("alter table tirvoconn add tirvover varchar(5) "));
        DM->Ausfuehren(QStringLiteral("alter table tirvoconn add dbport varchar(5) "));
    }
    if (!DM->SpalteExistiert(t, QStringLiteral("vendorlib")))
        DM->Ausfuehren(QStringLiteral("alter table tirvoconn add vendorlib varchar(250) "));
}

void TIRVOVerbindung::siegelFehler(const QString& fehler)
{
    zeile(fehler);
    meldungen().Warnung(QStringLiteral("Das gespeicherte Kennwort der TIRVO Datenbank kann nicht geöffnet werden.\n%1\n"
                                       "Bitte legen Sie die Schlüsseldatei der Installation in den Programmordner.")
                            .arg(fehler));
}

// Falls back to the default password twice: for an empty column, which is how a save writes the
// default, and after a warning when the sealed value cannot be opened.
QString TIRVOVerbindung::passwortLaden(const QString& dbpw)
{
    if (dbpw.isEmpty())
        return Standardpasswort();
    QString fehler;
    // An older row carries the password in clear; it is sealed at the next save.
    if (const std::optional<QString> klar = DM->Siegel().Oeffnen(dbpw, &fehler))
        return *klar;
    siegelFehler(fehler);
    return Standardpasswort();
}

QString TIRVOVerbindung::eigenenStringLaden(const QString& gespeichert)
{
    QString fehler;
    if (const std::optional<QString> klar = PasswortOeffnen(gespeichert, DM->Siegel(), &fehler))
        return *klar;
    // Kept sealed, so that a save does not lose it; the connection with it fails.
    siegelFehler(fehler);
    return gespeichert;
}

// Tests the key against the values already stored before EinstellungenSpeichern overwrites them.
// If both open, saving goes on; if a key exists but does not fit, saving is refused; if there is
// no key, the user decides.
bool TIRVOVerbindung::siegelPasst(const geheimnisse::Siegel& siegel, const QString& dbpw, const QString& eigener)
{
    QString fehler;
    if (siegel.Oeffnen(dbpw, &fehler) && PasswortOeffnen(eigener, siegel, &fehler))
        return true;
    zeile(fehler);
    if (siegel.SchluesselVorhanden()) {
        meldungen().Fehler(QStringLiteral("Die Verbindungsdaten wurden nicht gespeichert.\n%1\nDie Schlüsseldatei dieses "
                                          "Arbeitsplatzes gehört nicht zu diesen Einstellungen; bitte kopieren Sie die "
                                          "richtige Schlüsseldatei in den Programmordner.")
                               .arg(fehler));
        return false;
    }
    // The key is gone: saving creates a new one, which every other workstation then needs as well.
    return meldungen().Frage(QStringLiteral("%1\nWenn Sie jetzt speichern, wird eine neue Schlüsseldatei angelegt. Die "
                                            "anderen Arbeitsplätze brauchen danach diese neue Datei.\nTrotzdem "
                                            "speichern?")
                                 .arg(fehler));
}

// Builds the string from the current fields, and VendorLib goes in and comes back: after a
// standard string it is empty, and that empty value is what a later save writes.
QString TIRVOVerbindung::bauen(bool tirvo5, const QString& passwort)
{
    ConnStrWerte w;
    w.tirvo5 = tirvo5;
    w.vendorLib = VendorLib;
    // Until a search has found the TIRVO program, the client library is expected in this program's
    // own folder.
    w.tirvoOrdner = m_tirvoOrdner.isEmpty() ? QDir::toNativeSeparators(programmordner::Pfad()) : m_tirvoOrdner;
    w.passwort = passwort;
    w.port = felder.port;
    w.ip = felder.ip;
    w.pfad = felder.pfad;
    const QString s = VerbindungsstringBauen(w);
    VendorLib = w.vendorLib;
    return s;
}

bool TIRVOVerbindung::einstellungsdateiLesen(const QString& ini, const QString& tirvoOrdner, bool& geaendert)
{
    const IniZeilen zeilen = IniZeilenLesen(ini);
    // A broken file is reported but still used, because the lines before the damage may hold all
    // the values needed.
    if (!zeilen.vollstaendig)
        zeile(QStringLiteral("Die TIRVO-Einstellungsdatei %1 konnte nur bis Zeile %2 gelesen werden.")
                  .arg(QDir::toNativeSeparators(ini))
                  .arg(zeilen.zeilen.size()));
    const QStringList liste = MandantenListe(zeilen);
    QString name;
    // With two or more databases the choice comes from the DatenbankWaehlen callback. Without a
    // callback, on cancel or with an index outside the list the function ends before any field is
    // changed.
    if (liste.size() >= 2) {
        const std::optional<int> wahl = DatenbankWaehlen ? DatenbankWaehlen(liste) : std::nullopt;
        if (!wahl || *wahl < 0 || *wahl >= liste.size())
            return false;
        name = MandantenName(liste.at(*wahl));
    } else if (liste.size() == 1) {
        name = MandantenName(liste.first());
    }
    // The name is the prefix of the keys: "DB0" leads to "DB0.Params.Database". Without any list
    // entry it is empty and the keys start with the dot.
    const IniVerbindung v = IniVerbindungsdaten(zeilen.zeilen, name, tirvoOrdner);
    felder.pfad = v.pfad;
    VendorLib = v.vendorLib;
    // The password of TIRVO's own settings is the one that opens the database; it is kept (protected) when saved.
    if (!v.passwort.isEmpty())
        felder.passwort = v.passwort;
    // Set only when the file names no server; otherwise the IP and port already in the fields
    // stay.
    if (v.ip)
        felder.ip = *v.ip;
    if (v.port)
        felder.port = *v.port;
    // Tells CheckTIRVOConn that the fields differ from the stored row and should be saved once the
    // connection has opened.
    geaendert = true;
    return true;
}

// Works in four steps: load the row into the fields, search for new data if needed, build the
// string, connect. NeuSuchen forces the search and passes over a stored string of the user's own.
// Returns true when the connection is open; before that, result only means that the data look
// complete enough to go on.
bool TIRVOVerbindung::CheckTIRVOConn(bool NeuSuchen)
{
    VendorLib.clear();
    spaltenErgaenzen();
    const GespeicherteVerbindung gespeichert = GespeicherteVerbindungLesen();
    const QString& ip = gespeichert.ip;
    const QString& pfad = gespeichert.pfad;
    const QString& port = gespeichert.port;
    const QString& tirvover = gespeichert.tirvover;
    const QString& vendorlib = gespeichert.vendorlib;
    const QString& dbpw = gespeichert.dbpw;
    const QString eigener = eigenenStringLaden(gespeichert.eigener);

    bool result = true;
    if (!ip.isEmpty()) {
        felder.ip = ip;
        // The standard IP counts as not set up, even when it was stored, and leads to the search.
        result = felder.ip != QLatin1String(StandardIP);
    } else {
        felder.ip = QString::fromLatin1(StandardIP);
        result = false;
    }
    if (!pfad.isEmpty()) {
        felder.pfad = pfad;
    } else {
        felder.pfad = QString::fromLatin1(StandardDBPfad);
        result = false;
    }
    // A missing port is filled in without touching result, so it does not start a search on its
    // own.
    felder.port = port.isEmpty() ? QString::fromLatin1(StandardPort) : port;
    TIRVO5 = tirvover == QLatin1String("5");
    VendorLib = vendorlib;
    felder.passwort = passwortLaden(dbpw);
    felder.tirvo5 = TIRVO5;
    bool geaendert = false;

    // An own string is complete in itself: no search, no ping and no building. The fields from the
    // row are still loaded beside it.
    if (!eigener.isEmpty() && !NeuSuchen) {
        felder.eigenerString = eigener;
        felder.eigeneVerbindung = true;
        TIRVOConnectionString = eigener;
        result = true;
    } else {
        felder.eigeneVerbindung = false;
        if (!result || NeuSuchen) {
            QString exe;
            if (!GetTIRVOExePath(exe, procOrdner)) {
                const Knopf k = meldungen().Frage(
                    QStringLiteral("Die Verbindung zur TIRVO Datenbank ist noch nicht eingerichtet.\nBitte starten Sie "
                                   "TIRVO, damit Ablavo die Verbindungsdaten zur\nTIRVO Datenbank selbst ermitteln "
                                   "kann.\nKlicken Sie auf ok, wenn TIRVO gestartet ist."),
                    Knopf::Nein | Knopf::Ok | Knopf::Abbrechen, 1000, MeldungsArt::Frage);
                // Cancel returns before TIRVOConnTrennen below, so a connection that is open stays
                // open.
                if (k == Knopf::Abbrechen) {
                    emit FelderGeaendert();
                    return result;
                }
                // Ok repeats the search once and then goes on with whatever it found. No leaves
                // exe empty, and the data already loaded are used if they suffice.
                if (k == Knopf::Ok)
                    GetTIRVOExePath(exe, procOrdner);
                else
                    exe.clear();
            }
            if (!exe.isEmpty()) {
                const QFileInfo programm(exe);
                // Any program file name other than that of version 4 is taken as version 5; letter
                // case does not matter.
                TIRVO5 = programm.fileName().toUpper() != QLatin1String(TIRVO4ProgrammDatei);
                const QString name = programm.fileName();
                // The settings file has the program's name with another ending: "abc.exe" leads to
                // "abc.ini", and "abc" without a dot also to "abc.ini".
                const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
                const QString ini =
                    programm.dir().filePath((punkt > 0 ? name.left(punkt) : name) + QStringLiteral(".ini"));
                m_tirvoOrdner = programm.absolutePath();
                // Only a successful read turns result to true. If the file is missing or the
                // choice was cancelled, result keeps the value it had from the stored row.
                if (QFileInfo::exists(ini) && einstellungsdateiLesen(ini, m_tirvoOrdner, geaendert)) {
                    felder.tirvo5 = TIRVO5;
                    result = true;
                }
            }
        }
        if (result)
            result = Ping(felder.ip);
        if (result)
            TIRVOConnectionString = bauen(TIRVO5, felder.passwort);
    }

    // The old connection is closed even when result is false, so it does not stay open beside
    // fields that no longer match it.
    TIRVOConnTrennen();
    zeile(QStringLiteral("Verbindungszeile:"));
    // PasswortVerdeckt masks by the name of the value; ohnePasswort then masks the same text
    // wherever else it stands in the line.
    zeile(ohnePasswort(PasswortVerdeckt(TIRVOConnectionString), felder.passwort));

    // Read before a save below, so that saving does not overwrite the stored inbox folder with the initial field.
    if (registry::WertExistiert(QStringLiteral("TIRVOExpPfad")))
        felder.expPfad = registry::LeseString(QStringLiteral("TIRVOExpPfad"));
    if (result) {
        Verbindungsziel ziel = VerbindungszielAus(TIRVOConnectionString);
        // The password was written into the string without quotes, and reading it back would end
        // at a ";": "a;b" would return as "a". The field holds the full value and replaces it.
        if (!felder.eigeneVerbindung && !ziel.odbc)
            ziel.passwort = felder.passwort;
        QString fehler;
        // Data from the settings file are saved only after they have opened the database, so a
        // failed attempt leaves the stored row as it was.
        if (TIRVOConnVerbinden(ziel, VerbindungsfristMs(), &fehler)) {
            if (geaendert)
                EinstellungenSpeichern();
        } else {
            zeile(fehler);
            result = false;
        }
    }
    emit FelderGeaendert();
    return result;
}

// No packet goes to the server: the check is whether the name or address can be resolved.
// Reachability of the port is tested later, in TIRVOConnVerbinden.
bool TIRVOVerbindung::Ping(const QString& ip)
{
    zeile(QStringLiteral("Ping an Server senden."));
    const bool ok = NameAufloesbar(ip, VerbindungsfristMs());
    zeile(ok ? QStringLiteral("Ping erfolgreich.") : QStringLiteral("Ping gescheitert!"));
    return ok;
}

bool TIRVOVerbindung::CheckFirebirdDriver()
{
    zeile(QStringLiteral("Firebird-Treiber wird geprüft."));
    QStringList zeilen;
    const bool ok = FirebirdTreiberVorhanden(&zeilen);
    for (const QString& z : zeilen)
        zeile(z);
    return ok;
}

// Tests what the fields hold now, saved or not, and stores nothing. If the ping fails, it returns
// before the disconnect and an open connection stays; after that point the old connection is
// closed whatever the result.
TIRVOVerbindung::Zugriff TIRVOVerbindung::ZugriffTesten()
{
    QString s;
    // Stays empty for an own string, where masking then rests on the value names alone.
    QString passwort;
    if (!felder.eigeneVerbindung) {
        if (!Ping(felder.ip)) {
            meldungen().Fehler(QStringLiteral("Server nicht erreichbar! Bitte prüfen Sie die angegebene IP-Adresse!"));
            return Zugriff::ServerNichtErreichbar;
        }
        zeile(QStringLiteral("Ping an Server-IP erfolgreich."));
        passwort = felder.passwort;
        s = bauen(felder.tirvo5, passwort);
    } else {
        s = felder.eigenerString;
    }
    TIRVOConnectionString = s;
    TIRVOConnTrennen();
    zeile(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" Verbindungszeile:"));
    zeile(ohnePasswort(PasswortVerdeckt(s), passwort));
    Verbindungsziel ziel = VerbindungszielAus(s);
    // As in CheckTIRVOConn, the field's password replaces the one read back from the unquoted
    // string.
    if (!felder.eigeneVerbindung && !ziel.odbc)
        ziel.passwort = passwort;
    QString fehler;
    if (TIRVOConnVerbinden(ziel, VerbindungsfristMs(), &fehler)) {
        zeile(QStringLiteral("Verbindung zur TIRVO Datenbank erfolgreich hergestellt."));
        return Zugriff::Verbunden;
    }
    zeile(QStringLiteral("Verbindung zur TIRVO Datenbank konnte NICHT hergestellt werden."));
    zeile(fehler);
    meldungen().Fehler(QStringLiteral("Verbindung konnte nicht hergestellt werden!"));
    return Zugriff::NichtVerbunden;
}

// Returns false with the row unchanged if the key does not fit, sealing fails or a value is too
// long; everything is checked before the first write of values.
bool TIRVOVerbindung::EinstellungenSpeichern()
{
    spaltenErgaenzen();
    QString dbpwBisher;
    QString eigenerBisher;
    // Decides between update and insert further down. The update has no condition, so the table is
    // treated as holding a single row.
    bool vorhanden = false;
    {
        QSqlQuery q = DM->Abfrage(QStringLiteral("select dbpw, connstreigen from tirvoconn"));
        if (q.next()) {
            vorhanden = true;
            dbpwBisher = q.value(0).toString();
            eigenerBisher = q.value(1).toString();
        }
    }
    geheimnisse::Siegel siegel = DM->Siegel();
    // Must come before Versiegeln, which would otherwise seal new values with a key that does not
    // open the stored ones.
    if (!siegelPasst(siegel, dbpwBisher, eigenerBisher))
        return false;
    if (!felder.eigeneVerbindung)
        felder.eigenerString.clear();
    // The shared row carries the passwords sealed: every workstation and user of the installation opens them with
    // the key file, and none stands in clear.
    QString fehler;
    // The default password is stored as an empty text, which passwortLaden reads back as the
    // default. An empty optional is something else: it means that sealing failed.
    const std::optional<QString> dbpw =
        felder.passwort == Standardpasswort() ? QString() : siegel.Versiegeln(felder.passwort, &fehler);
    const std::optional<QString> eigener =
        felder.eigeneVerbindung ? PasswortVersiegeln(felder.eigenerString, siegel, &fehler) : QString();
    // Measured after sealing, because the sealed text is what has to fit into the column.
    if (dbpw && eigener && (dbpw->size() > SpaltenBreite || eigener->size() > SpaltenBreite))
        fehler = QStringLiteral("Kennwort oder eigener Verbindungsstring sind zu lang für die Einstellungsdatenbank.");
    if (!dbpw || !eigener || !fehler.isEmpty()) {
        zeile(fehler);
        meldungen().Fehler(QStringLiteral("Die Verbindungsdaten wurden nicht gespeichert.\n%1").arg(fehler));
        return false;
    }
    // The order must match the placeholders of both statements below, which name the columns in
    // the same order.
    const QVariantList werte{felder.ip,  felder.pfad, felder.port, *dbpw, felder.tirvo5 ? QStringLiteral("5") : QStringLiteral("4"),
                             VendorLib, *eigener};
    if (vorhanden)
        DM->Ausfuehren(QStringLiteral("update tirvoconn set ServerIP = ?, ServerDBPfad = ?, DBPort = ?, DBPW = ?, "
                                      "tirvover = ?, vendorlib = ?, connstreigen = ?"),
                       werte);
    else
        DM->Ausfuehren(QStringLiteral("insert into tirvoconn (ServerIP, ServerDBPfad, DBPort, DBPW, tirvover, "
                                      "vendorlib, connstreigen) values (?, ?, ?, ?, ?, ?, ?)"),
                       werte);
    // The export folder is kept in the registry and not in the shared row. CheckTIRVOConn
    // therefore loads it into the field before it saves.
    registry::SchreibeString(QStringLiteral("TIRVOExpPfad"), felder.expPfad);
    emit FelderGeaendert();
    return true;
}

// Runs the full search even if the stored data would do, and reports the outcome in a message of
// its own, in addition to those shown on the way.
bool TIRVOVerbindung::VerbindungNeuErmitteln()
{
    const bool ok = CheckTIRVOConn(true);
    if (ok)
        meldungen().Information(QStringLiteral("Die Verbindungsdaten zur TIRVO Datenbank wurden neu ausgelesen."));
    else
        meldungen().Fehler(QStringLiteral("Die Verbindungsdaten zur TIRVO Datenbank konnten NICHT ausgelesen werden."));
    return ok;
}
