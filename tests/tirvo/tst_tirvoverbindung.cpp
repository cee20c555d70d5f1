// The TIRVO connection set-up: connection strings, TIRVO's settings file, finding the running TIRVO program, and
// CheckTIRVOConn / "Zugriff testen" / "Einstellungen speichern" against the Firebird test server, with the
// password sealed in the shared settings. The per-user keyring is tested as well (the program runs itself under
// tests/tirvo/mit-schluesselbund.sh).
#include "platform/geheimnisse.h"
#include "platform/prozesse.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"
#include "tirvo/tirvoconn.h"
#include "tirvo/tirvoini.h"
#include "tirvo/tirvoverbindung.h"
#include "tirvo/vorwaermung.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace tirvo;

namespace {

QString ini(const QString& name)
{
    return QuellDatei(QStringLiteral("tests/fixtures/tirvo-ini/") + name);
}

// A failing QVERIFY returns from this helper alone; the test counts as failed, but its caller runs
// on. The content is flushed and the file closed when f goes out of scope, so the caller can read
// it at once.
void schreiben(const QString& datei, const QByteArray& inhalt)
{
    QFile f(datei);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

// A process table with one TIRVO program running under Wine: C:\Programme\TIRVO\<exe> inside a prefix whose
// folders are spelled in another letter case, its settings file beside it.
QString wineProzessAnlegen(const QTemporaryDir& ordner, const QString& exe, const QByteArray& iniInhalt)
{
    const QString basis = ordner.path();
    QDir().mkpath(basis + "/proc/4711");
    QDir().mkpath(basis + "/prefix/dosdevices");
    QDir().mkpath(basis + "/drive_c/programme/tirvo");
    // The link makes the process look like one started by the Wine loader. Its target need not
    // exist for the link to be read.
    QFile::link("/usr/lib/wine/wine64-preloader", basis + "/proc/4711/exe");
    // Wine maps drive letters through links in dosdevices, so C: leads to drive_c of this folder.
    QFile::link(basis + "/drive_c", basis + "/prefix/dosdevices/c:");
    // Arguments in cmdline are separated by NUL bytes. The length 9 (NUL, seven characters, NUL)
    // has to be given, because a plain C string would end at the first NUL.
    schreiben(basis + "/proc/4711/cmdline", ("C:\\Programme\\TIRVO\\" + exe).toUtf8() + QByteArray("\0/nologo\0", 9));
    // The same holds for environ: 14 characters and their NUL make 15. The prefix comes second, so
    // it has to be looked for among several entries.
    schreiben(basis + "/proc/4711/environ", QByteArray("HOME=/nirgends\0", 15) + "WINEPREFIX=" + (basis + "/prefix").toUtf8() + '\0');
    // On disk the name is in lower case, while the command line has it as passed in: TIRVOWIN.EXE
    // there, tirvowin.exe here. Finding the file therefore takes a search that ignores case.
    const QString programm = basis + "/drive_c/programme/tirvo/" + exe.toLower();
    schreiben(programm, "MZ");
    // Swaps the extension, so tirvowin.exe gets tirvowin.ini in the same folder.
    const QString iniDatei = programm.left(programm.lastIndexOf('.')) + ".ini";
    // Empty content means no settings file at all, not an empty one.
    if (!iniInhalt.isEmpty())
        schreiben(iniDatei, iniInhalt);
    return basis + "/proc";
}

// Returns an empty path when the database could not be made, with the reason in the log, so
// callers have to check the result before using it.
QString neueDatenbank(const QString& name)
{
    QString fehler;
    const QString pfad = firebirdtest::LeereDatenbankAnlegen(
        name + ".fdb", &fehler);
    if (pfad.isEmpty())
        qWarning("%s", qPrintable(fehler));
    return pfad;
}

} // namespace

// Qt Test calls init and cleanup around each test. The tests named in init get a fresh environment
// and a TDM that the global DM points to; the others do without or build their own. Each test that
// calls CheckTIRVOConn first sets procOrdner to an empty or made-up process table, so that a TIRVO
// program really running on the machine cannot change the result.
class TestTIRVOVerbindung : public QObject
{
    Q_OBJECT
private slots:
    void mandantenListe_data();
    void mandantenListe();
    void unlesbareDateien_data();
    void unlesbareDateien();
    void iniVerbindungsdaten_data();
    void iniVerbindungsdaten();
    void verbindungsstring_data();
    void verbindungsstring();
    void verbindungsziel_data();
    void verbindungsziel();
    void passwortVerdeckt_data();
    void passwortVerdeckt();
    void eigenerStringVersiegelt_data();
    void eigenerStringVersiegelt();
    void wineProzess();
    void nativerProzess();
    void geheimnis();

    void init();
    void cleanup();
    void spaltenUndFrage();
    void verbindenUndKennwortVersiegeln();
    void zweiterArbeitsplatz();
    void fehlschlaege_data();
    void fehlschlaege();
    void unerreichbarerServerHaengtNicht();
    void eigenerString();
    void tirvoSuchen_data();
    void tirvoSuchen();
    void abbrechenLaesstVerbindung();
    void zugriffTesten_data();
    void zugriffTesten();
    void eingebetteteDatenbank();
    void speichernInLeereTabelle();
    void vorwaermZiel_data();
    void vorwaermZiel();
    void vorwaermungGehtNachDemVerbinden_data();
    void vorwaermungGehtNachDemVerbinden();

private:
    static QString datenbankAnlegen(const QTemporaryDir& ordner);
    void zeileSetzen(const QString& ip, const QString& pfad, const QString& port, const QString& dbpw,
                     const QString& eigener = {}, const QString& vendorlib = {});
    QString spalte(const QString& name);
    // The text searched for must not be empty, because every line contains the empty string.
    static void keinPasswortIn(const QStringList& zeilen, const QString& passwort);

    // Declared before m_dm and so destroyed after it, the same order that cleanup uses.
    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
    // A folder that stays empty: used as the process table, it means that no TIRVO program is
    // running.
    QTemporaryDir m_leererProc;
};

// ---- TIRVO's settings file ------------------------------------------------------------------------------------

void TestTIRVOVerbindung::mandantenListe_data()
{
    QTest::addColumn<QString>("datei");
    QTest::addColumn<QStringList>("liste");
    QTest::newRow("eine") << "eine-datenbank.ini" << QStringList{"DB0=Hauptmandant"};
    QTest::newRow("zwei") << "zwei-datenbanken.ini" << QStringList{"DB0=Hauptmandant", "DB7=Zweigstelle Süd"};
    QTest::newRow("keine") << "keine-datenbank.ini" << QStringList{};
    // An entry on the last line is expected to be left out. The contents made up in the tests
    // below therefore have a further line after their last entry.
    QTest::newRow("letzte Zeile zählt nicht") << "letzte-zeile.ini" << QStringList{"DB0=Haupt"};
}

void TestTIRVOVerbindung::mandantenListe()
{
    QFETCH(QString, datei);
    QFETCH(QStringList, liste);
    const IniZeilen z = IniZeilenLesen(ini(datei));
    // vollstaendig tells a file that was read to its end from one that could not be read; the
    // missing file in unlesbareDateien is the opposite case.
    QVERIFY(z.vollstaendig);
    QCOMPARE(MandantenListe(z), liste);
}

void TestTIRVOVerbindung::unlesbareDateien_data()
{
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<QStringList>("liste");
    // Two sound entries stand before the damage in the first two rows, and they must survive it.
    const QByteArray anfang = "Mandant.List.A=1\r\nMandant.List.B=2\r\n";
    // The length is passed along because the damaged part begins with a NUL byte, where a plain C
    // string would end. Entry C behind the stray bytes must not show up in the list.
    QTest::newRow("binärer Müll") << anfang + QByteArray("\x00\x01\xff\xfeMandant.List.C=3\r\nx\r\n", 24)
                                  << QStringList{"A=1", "B=2"};
    // Entry C stands on a sound line of its own and is not the last line, yet it is not expected:
    // what follows the overlong line no longer counts.
    QTest::newRow("überlange Zeile") << anfang + QByteArray(200000, 'M') + "\r\nMandant.List.C=3\r\nx"
                                     << QStringList{"A=1", "B=2"};
    // A lone CR has to end a line as well. That gives three lines, and the last one carries no
    // entry.
    QTest::newRow("nur CR") << QByteArray("Mandant.List.A=1\rMandant.List.B=2\rEnde") << QStringList{"A=1", "B=2"};
}

void TestTIRVOVerbindung::unlesbareDateien()
{
    QFETCH(QByteArray, inhalt);
    QFETCH(QStringList, liste);
    QCOMPARE(MandantenListe(IniZeilenAus(inhalt)), liste);
    // A file that does not exist must be reported as incomplete and must not stop the program.
    QVERIFY(!IniZeilenLesen("/nirgends/tirvowin.ini").vollstaendig);
}

void TestTIRVOVerbindung::iniVerbindungsdaten_data()
{
    QTest::addColumn<QString>("datei");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pfad");
    QTest::addColumn<QString>("passwort");
    QTest::addColumn<QString>("vendorLib");
    QTest::addColumn<QString>("ip");   // "-": field keeps its value
    QTest::addColumn<QString>("port"); // "-": field keeps its value
    QTest::newRow("host/port:Laufwerkspfad")
        << "eine-datenbank.ini" << "DB0" << "D:\\data\\db.fdb" << "geheim1" << "gds32.dll" << "myserver" << "3051";
    QTest::newRow("zweite Datenbank") << "zwei-datenbanken.ini" << "DB7" << "E:\\TIRVO\\DB7.FDB" << "sieben" << ""
                                      << "server7" << "3057";
    QTest::newRow("fbembed ohne Backslash")
        << "fbembed.ini" << "DB0" << "C:\\ProgramData\\Tarvisoft\\TIRVO\\FBEmbed\\DB0\\DB0.FDB" << "masterkey"
        << "C:\\TIRVO\\fbembed.dll" << "127.0.0.1" << "3050";
    QTest::newRow("ohne Datenbank") << "keine-datenbank.ini" << "" << "C:\\Tarvisoft\\TIRVO4\\database\\\\" << ""
                                    << "" << "127.0.0.1" << "3050";
}

void TestTIRVOVerbindung::iniVerbindungsdaten()
{
    QFETCH(QString, datei);
    QFETCH(QString, name);
    const IniVerbindung v = IniVerbindungsdaten(IniZeilenLesen(ini(datei)).zeilen, name, "C:\\TIRVO");
    QTEST(v.pfad, "pfad");
    QTEST(v.passwort, "passwort");
    QTEST(v.vendorLib, "vendorLib");
    // ip and port are optional. An unset one becomes "-", which keeps "not mentioned in the file"
    // apart from an empty value.
    QTEST(v.ip.value_or("-"), "ip");
    QTEST(v.port.value_or("-"), "port");
}

// The edge cases of the server and path values, directly.
// ---- connection strings ----------------------------------------------------------------------------------------

void TestTIRVOVerbindung::verbindungsstring_data()
{
    QTest::addColumn<bool>("tirvo5");
    QTest::addColumn<QString>("vendorLib");
    QTest::addColumn<QString>("passwort");
    QTest::addColumn<QString>("erwartet");
    // The expected strings are put together from vorn, the password, mitte and the name of the
    // client library, so a row shows only what differs.
    const QString vorn = "Provider=MSDASQL.1;Password=";
    const QString mitte = ";Persist Security Info=True;User ID=SYSDBA;Extended Properties=\"Driver=Firebird/"
                          "InterBase(r) driver;Dbname=10.0.0.5/3051:D:\\TIRVO\\DB0.FDB;CHARSET=ISO8859_1;PWD=masterkey;"
                          "UID=SYSDBA;Client=C:\\TIRVO\\";
    QTest::newRow("Standardpasswort") << false << "" << "masterkey" << vorn + "masterkey" + mitte + "GDS32.dll;\"";
    // The password given goes into the outer Password field alone; PWD inside Extended Properties
    // stays masterkey.
    QTest::newRow("eigenes Passwort nur in Password")
        << false << "" << "geheim" << vorn + "geheim" + mitte + "GDS32.dll;\"";
    // With TIRVO 5 the client is fbclient.dll. The flag outranks vendorLib: although fbembed.dll
    // is given, the string for a server is built.
    QTest::newRow("TIRVO 5") << true << "C:\\TIRVO\\fbembed.dll" << "masterkey"
                             << vorn + "masterkey" + mitte + "fbclient.dll;\"";
    // The password is made of two placeholder names of the template. If it were put in before the
    // others are replaced, PORTSERVERIP would turn into 305110.0.0.5.
    QTest::newRow("Passwort mit Platzhalternamen")
        << false << "" << "PORTSERVERIP" << vorn + "PORTSERVERIP" + mitte + "GDS32.dll;\"";
    // Embedded means that the client opens the file itself: Dbname holds the path without a
    // server, and PWD carries the real password. The capitals in FBEMBED show that letter case
    // does not matter for recognising it.
    QTest::newRow("eingebettet") << false << "C:\\TIRVO\\FBEMBED.dll" << "geheim"
                                 << "Driver=Firebird/InterBase(r) driver;Dbname=D:\\TIRVO\\DB0.FDB;CHARSET=NONE;"
                                    "PWD=geheim;UID=SYSDBA;Client=C:\\TIRVO\\FBEMBED.dll;";
}

void TestTIRVOVerbindung::verbindungsstring()
{
    QFETCH(bool, tirvo5);
    QFETCH(QString, vendorLib);
    QFETCH(QString, passwort);
    QFETCH(QString, erwartet);
    ConnStrWerte w{tirvo5, vendorLib, "C:\\TIRVO", passwort, "3051", "10.0.0.5", "D:\\TIRVO\\DB0.FDB"};
    const QString s = VerbindungsstringBauen(w);
    QCOMPARE(s, erwartet);
    const bool eingebettet = erwartet.startsWith("Driver=");
    // VerbindungsstringBauen also changes its argument: vendorLib survives only for an embedded
    // database and is emptied otherwise, even if the caller had set it as in the TIRVO 5 row.
    QCOMPARE(w.vendorLib, eingebettet ? vendorLib : QString());
    // Filling the template by hand must give the same string. That works only for the plain server
    // case with the default password, because the template has that password written in and offers
    // no placeholder for it.
    if (passwort == "masterkey" && !tirvo5 && !eingebettet) {
        QString vorlage = TIRVOBasisConnStr();
        vorlage.replace("GDS32PFAD", "C:\\TIRVO\\GDS32.dll")
            .replace("PORT", "3051")
            .replace("SERVERIP", "10.0.0.5")
            .replace("SERVERDBPFAD", "D:\\TIRVO\\DB0.FDB");
        QCOMPARE(s, vorlage);
    }
    const QString verdeckt = PasswortVerdeckt(s);
    QVERIFY(!verdeckt.contains(passwort));
    // The inner PWD field holds masterkey even when the outer password is another one, so both
    // places have to be masked.
    QVERIFY(!verdeckt.contains("masterkey"));
    // Reading the string back must return the outer Password, for example geheim, and not the
    // masterkey from the inner PWD.
    QCOMPARE(VerbindungszielAus(s).passwort, passwort);
}

void TestTIRVOVerbindung::verbindungsziel_data()
{
    QTest::addColumn<QString>("connStr");
    QTest::addColumn<bool>("odbc");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("datenbank");
    QTest::addColumn<QString>("passwort");
    // The password contains a semicolon and a quote. An unquoted value ends at the semicolon, so p
    // is what is read back, and the server, port and path behind it must still be found.
    ConnStrWerte w{false, "", "C:\\TIRVO", "p;w\"x", "3051", "db.local", "/var/lib/tirvo/DB0.FDB"};
    QTest::newRow("Standard") << VerbindungsstringBauen(w) << false << "db.local" << 3051
                              << "/var/lib/tirvo/DB0.FDB" << "p";
    // Without a port in Dbname, Firebird's usual 3050 applies.
    QTest::newRow("host:pfad") << "Driver=Firebird/InterBase(r) driver;Dbname=localhost:/d/x.fdb;PWD=a" << false
                               << "localhost" << 3050 << "/d/x.fdb" << "a";
    // A single letter before the colon is a drive, so C: stays part of the path and the server
    // remains empty.
    QTest::newRow("Laufwerk ist kein Server")
        << "Driver=Firebird/InterBase(r) driver;Dbname=C:\\d\\x.fdb;PWD=a" << false << "" << 3050 << "C:\\d\\x.fdb"
        << "a";
    // A string that does not name the Firebird driver is left to ODBC. It is not taken apart:
    // server, database and password stay empty although PWD is given.
    QTest::newRow("eigener DSN") << "DSN=TIRVO;UID=SYSDBA;PWD=x" << true << "" << 3050 << "" << "";
    // Control characters, stray quotes and a name without a value must end in the same ODBC result
    // as any foreign string.
    QTest::newRow("Müll") << QString("\x01;;=;\"\"\"=;Dbname") << true << "" << 3050 << "" << "";
}

void TestTIRVOVerbindung::verbindungsziel()
{
    QFETCH(QString, connStr);
    const Verbindungsziel z = VerbindungszielAus(connStr);
    QTEST(z.odbc, "odbc");
    QTEST(z.server, "server");
    QTEST(z.port, "port");
    QTEST(z.datenbank, "datenbank");
    QTEST(z.passwort, "passwort");
}

void TestTIRVOVerbindung::passwortVerdeckt_data()
{
    QTest::addColumn<QString>("connStr");
    QTest::addColumn<QString>("verdeckt");
    QTest::newRow("schlicht") << "DSN=a;PWD=geheim;UID=x" << "DSN=a;PWD=*****;UID=x";
    // A quote opens a quoted value only at its beginning. Here it is an ordinary character, and
    // the value runs to the end of the string.
    QTest::newRow("Anführungszeichen mitten im Wert") << "DSN=a;PWD=Geh\"eim5" << "DSN=a;PWD=*****";
    QTest::newRow("Apostroph mitten im Wert") << "PWD=Geh'eim5;UID=x" << "PWD=*****;UID=x";
    // Within quotes a semicolon belongs to the value and a doubled quote stands for one, so the
    // whole of geheim;"x is masked together with its quotes.
    QTest::newRow("in Anführungszeichen mit ;") << "PASSWORD=\"geheim;\"\"x\";UID=x" << "PASSWORD=*****;UID=x";
    QTest::newRow("in Apostrophen") << "Pwd='ge;heim''s';UID=x" << "Pwd=*****;UID=x";
    // In braces }} stands for one closing brace, so the value is x;}y and ends at the last brace.
    QTest::newRow("in Klammern mit ; und }}") << "DSN=a;Pwd={x;}}y};UID=x" << "DSN=a;Pwd=*****;UID=x";
    // What follows the closing quote up to the next semicolon still belongs to the password;
    // masking only the quoted part would show "heim".
    QTest::newRow("Rest nach dem Anführungszeichen") << "PWD=\"ge\"heim;UID=x" << "PWD=*****;UID=x";
    // The blank before = stays with the name, while the blanks around the value disappear behind
    // the mask.
    QTest::newRow("Leerzeichen um =") << "pwd = geheim ;UID=x" << "pwd =*****;UID=x";
    // If the closing quote is missing, everything up to the end is masked. Losing UID=y from the
    // display is preferred to showing part of a password.
    QTest::newRow("offenes Anführungszeichen") << "UID=x;PWD=\"geheim;UID=y" << "UID=x;PWD=*****";
    // Extended Properties holds a list of its own within quotes, in which a quote is written
    // twice. The inner PWD has to be found and masked there without damaging the outer quoting.
    QTest::newRow("in Extended Properties")
        << "Provider=MSDASQL.1;Password=aussen;Extended Properties=\"Driver=Firebird;PWD=in\"\"nen;UID=x\""
        << "Provider=MSDASQL.1;Password=*****;Extended Properties=\"Driver=Firebird;PWD=*****;UID=x\"";
    // PWD is the value here, not the name, so nothing is masked.
    QTest::newRow("ohne Passwort") << "DSN=a;UID=PWD" << "DSN=a;UID=PWD";
    // Names are compared as a whole; OldPWD is not PWD, and its value stays.
    QTest::newRow("Passwort im Namen eines anderen") << "OldPWD=x;PWD=y" << "OldPWD=x;PWD=*****";
}

void TestTIRVOVerbindung::passwortVerdeckt()
{
    QFETCH(QString, connStr);
    QTEST(PasswortVerdeckt(connStr), "verdeckt");
}

void TestTIRVOVerbindung::eigenerStringVersiegelt_data()
{
    QTest::addColumn<QString>("connStr");
    // Pieces of the password that must not be readable in the sealed string. An empty list means
    // that there is nothing to seal.
    QTest::addColumn<QStringList>("geheim");
    QTest::newRow("schlicht") << "DSN=TIRVO;UID=SYSDBA;PWD=geheim" << QStringList{"geheim"};
    // The password is split at its quote, so the check finds a leftover piece no matter how the
    // quote itself would be written.
    QTest::newRow("Anführungszeichen") << "DSN=a;PWD=Geh\"eim5;UID=x" << QStringList{"Geh", "eim5"};
    QTest::newRow("Klammern") << "DSN=a;Pwd={x;}}yz};UID=x" << QStringList{"x;}}yz"};
    QTest::newRow("zwei Passwörter innen und außen")
        << "Provider=MSDASQL.1;Password=aussen1;Extended Properties=\"Driver=Firebird;PWD=in\"\"nen2;UID=x\""
        << QStringList{"aussen1", "nen2"};
    // An empty password is not sealed, so the string stays without the prefix.
    QTest::newRow("leeres Passwort") << "DSN=a;PWD=;UID=x" << QStringList{};
    QTest::newRow("ohne Passwort") << "DSN=a;UID=x" << QStringList{};
}

void TestTIRVOVerbindung::eigenerStringVersiegelt()
{
    QFETCH(QString, connStr);
    QFETCH(QStringList, geheim);
    QTemporaryDir ordner;
    // The folder is new, so no key file exists before the first sealing.
    geheimnisse::Siegel siegel(ordner.filePath("schluessel"));
    QString fehler;
    const std::optional<QString> versiegelt = PasswortVersiegeln(connStr, siegel, &fehler);
    QVERIFY2(versiegelt, qPrintable(fehler));
    for (const QString& g : geheim)
        QVERIFY2(!versiegelt->contains(g), qPrintable(*versiegelt));
    // The prefix must appear exactly when there was a password to seal.
    QCOMPARE(versiegelt->contains(geheimnisse::Siegel::Praefix), !geheim.isEmpty());
    // the rest stays readable, and sealing twice changes nothing more
    QCOMPARE(ConnStrTeile(*versiegelt).size(), ConnStrTeile(connStr).size());
    QCOMPARE(PasswortVersiegeln(*versiegelt, siegel, &fehler), versiegelt);
    // Opening has to give back the original character by character, including braces and doubled
    // quotes. The "-" makes a failed attempt show up as a difference instead of an access to an
    // empty optional.
    QCOMPARE(PasswortOeffnen(*versiegelt, siegel, &fehler).value_or("-"), connStr);
    // an older string in clear is used as it stands
    QCOMPARE(PasswortOeffnen(connStr, siegel, &fehler).value_or("-"), connStr);
    if (!geheim.isEmpty()) {
        // A seal whose key file was never made must refuse to open the string and name the missing
        // file as the reason.
        geheimnisse::Siegel fremd(ordner.filePath("anderer"));
        QVERIFY(!PasswortOeffnen(*versiegelt, fremd, &fehler));
        QVERIFY2(fehler.contains("Die Schlüsseldatei") && fehler.contains("fehlt"), qPrintable(fehler));
    }
}

// ---- finding the running TIRVO program ------------------------------------------------------------------------

void TestTIRVOVerbindung::wineProzess()
{
    QTemporaryDir ordner;
    const QString proc = wineProzessAnlegen(ordner, "TIRVOWIN.EXE", {});
    // The name is given in lower case and the command line has it in capitals, so the comparison
    // has to ignore case.
    const auto p = prozesse::Finden({"tirvowin.exe"}, proc);
    QVERIFY(p);
    QVERIFY(p->wine);
    // programm keeps the Windows spelling from the command line, whereas datei is the path on this
    // machine, through the c: link and with the folders in the case they have on disk.
    QCOMPARE(p->programm, QString("C:\\Programme\\TIRVO\\TIRVOWIN.EXE"));
    QCOMPARE(p->datei, ordner.path() + "/prefix/dosdevices/c:/programme/tirvo/tirvowin.exe");
    QString exe;
    QVERIFY(GetTIRVOExePath(exe, proc));
    QCOMPARE(exe, p->datei);
    // With nothing running, the result is false and the path found by the call before has to be
    // cleared.
    QVERIFY(!GetTIRVOExePath(exe, m_leererProc.path()));
    QVERIFY(exe.isEmpty());
}

void TestTIRVOVerbindung::nativerProzess()
{
    Testumgebung umgebung;
    const QString programm = umgebung.Datei("tirvo-nativ");
    // A copy of sleep under a name of its own acts as the TIRVO program. It runs for 30 seconds,
    // long enough to be found.
    QVERIFY(QFile::copy("/bin/sleep", programm));
    QProcess laeuft;
    laeuft.start(programm, {"30"});
    QVERIFY(laeuft.waitForStarted());
    QString exe;
    // This looks at the real process table, where another TIRVO program may happen to run. What
    // must not be found yet is tirvo-nativ, as its name is not registered.
    QVERIFY(!GetTIRVOExePath(exe) || !exe.endsWith("tirvo-nativ"));
    // The setting holds several program names separated by semicolons. The running one comes
    // second, so the whole list has to be searched.
    registry::SchreibeString(RegTIRVOProgramme, "anderes.exe;tirvo-nativ");
    QVERIFY(GetTIRVOExePath(exe));
    QCOMPARE(exe, programm);
    // The program is stopped and waited for here, before its file goes away with the environment.
    laeuft.kill();
    laeuft.waitForFinished();
}

void TestTIRVOVerbindung::geheimnis()
{
    QString fehler;
    // The umlaut and the blank check that the value passes through the keyring unchanged.
    QVERIFY2(geheimnisse::Speichern("probe", "wert ä", &fehler), qPrintable(fehler));
    QCOMPARE(geheimnisse::Lesen("probe", &fehler).value_or("-"), QString("wert ä"));
    QVERIFY(geheimnisse::Loeschen("probe", &fehler));
    QVERIFY(!geheimnisse::Lesen("probe", &fehler));
    // Deleting an entry that is already gone counts as success.
    QVERIFY(geheimnisse::Loeschen("probe", &fehler));
}

// ---- against the Firebird test server ---------------------------------------------------------------------------

void TestTIRVOVerbindung::init()
{
    const QString fall = QTest::currentTestFunction();
    // A new test that uses DM, m_umgebung or m_dm has to be added to this list by name.
    // zweiterArbeitsplatz is not in it because it sets up two environments of its own.
    static const QStringList mitDatenbank{"spaltenUndFrage",  "verbindenUndKennwortVersiegeln", "fehlschlaege",
                                          "unerreichbarerServerHaengtNicht", "eigenerString", "tirvoSuchen",
                                          "abbrechenLaesstVerbindung", "zugriffTesten", "eingebetteteDatenbank",
                                          "speichernInLeereTabelle", "vorwaermZiel",
                                          "vorwaermungGehtNachDemVerbinden"};
    if (!mitDatenbank.contains(fall))
        return;
    FIREBIRD_ERFORDERLICH();
    m_umgebung = std::make_unique<Testumgebung>();
    // The TDM is made after the environment, and the computer data are determined before Erzeugen;
    // arbeitsplatz below keeps the same order.
    m_dm = std::make_unique<TDM>();
    m_dm->ComputerdatenErmitteln();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    // DM is only a pointer to the object that m_dm owns, so it is usable as long as m_dm is not
    // reset.
    DM = m_dm.get();
    // Each test starts without a TIRVO connection, whatever was open before.
    TIRVOConnTrennen();
}

// Runs after failed tests and after those without a database too; resetting an empty pointer does
// nothing. Warm-up and connection end first, then the TDM, and last the environment, whose folder
// holds the key file that the TDM uses.
void TestTIRVOVerbindung::cleanup()
{
    VorwaermungBeenden();
    TIRVOConnTrennen();
    m_dm.reset();
    m_umgebung.reset();
}

// Puts a connection into the settings the way an older program version left it, with the password
// in clear. The update has no where clause: it changes each row there is and adds none.
void TestTIRVOVerbindung::zeileSetzen(const QString& ip, const QString& pfad, const QString& port,
                                       const QString& dbpw, const QString& eigener, const QString& vendorlib)
{
    // A fresh settings database may lack these columns, which CheckTIRVOConn otherwise adds.
    // Without them the update below would fail.
    for (const char* sql : {"alter table tirvoconn add connstreigen varchar(255) ",
                            "alter table tirvoconn add dbpw varchar(255) ", "alter table tirvoconn add tirvover varchar(5) ",
                            "alter table tirvoconn add dbport varchar(5) ",
                            "alter table tirvoconn add vendorlib varchar(250) "}) {
        // Counted from 0, the fourth word is the column: alter, table, tirvoconn, add, dbpw.
        const QString spalteName = QString(sql).section(' ', 4, 4);
        if (!DM->SpalteExistiert("tirvoconn", spalteName))
            DM->Ausfuehren(sql);
    }
    DM->Ausfuehren("update tirvoconn set ServerIP = ?, ServerDBPfad = ?, dbport = ?, dbpw = ?, connstreigen = ?, "
                   "vendorlib = ?, tirvover = '4'",
                   {ip, pfad, port, dbpw, eigener, vendorlib});
}

// Reads the first row as stored, without opening a seal. NULL and an empty value both come back as
// empty text; a missing row has its own marker, so the two cannot be mixed up.
QString TestTIRVOVerbindung::spalte(const QString& name)
{
    QSqlQuery q = DM->Abfrage("select * from tirvoconn");
    return q.next() ? q.value(name).toString() : QString("<keine Zeile>");
}

void TestTIRVOVerbindung::keinPasswortIn(const QStringList& zeilen, const QString& passwort)
{
    for (const QString& z : zeilen)
        QVERIFY2(!z.contains(passwort), qPrintable(z));
}

void TestTIRVOVerbindung::spaltenUndFrage()
{
    TIRVOVerbindung v;
    v.procOrdner = m_leererProc.path();
    // The answer has to be set before the call, because the question is asked inside
    // CheckTIRVOConn.
    m_umgebung->Meldungen().Antworten(Knopf::Nein);
    QVERIFY(!v.CheckTIRVOConn(false));
    for (const char* s : {"connstreigen", "dbpw", "tirvover", "dbport", "vendorlib"})
        QVERIFY2(DM->SpalteExistiert("tirvoconn", s), s);
    QCOMPARE(m_umgebung->Meldungen().Gezeigt().size(), 1);
    const Meldung m = m_umgebung->Meldungen().Gezeigt().first();
    QVERIFY(m.text.startsWith("Die Verbindung zur TIRVO Datenbank ist noch nicht eingerichtet.\nBitte starten Sie TIRVO"));
    QCOMPARE(m.hilfeKontext, 1000);
    // After the answer No, the fields hold the standard values, ready to be shown for editing.
    QCOMPARE(v.felder.ip, QString(StandardIP));
    QCOMPARE(v.felder.pfad, QString(StandardDBPfad));
    QCOMPARE(v.felder.port, QString("3050"));
    QCOMPARE(v.felder.passwort, QString("masterkey"));
    QVERIFY(v.status.contains("Verbindungszeile:"));
    QVERIFY(!TIRVOConnVerbunden());
}

void TestTIRVOVerbindung::verbindenUndKennwortVersiegeln()
{
    const QString pw = firebirdtest::Kennwort();
    zeileSetzen("127.0.0.1", firebirdtest::TirvoTestDatenbank(), QString::number(firebirdtest::Port()), pw);
    registry::SchreibeString("TIRVOExpPfad", "/srv/tirvo/eingang");
    // The path of the installation key. The steps below depend on whether this file exists.
    const QString schluessel = m_umgebung->Datei(TDM::SchluesselDatei);
    {
        TIRVOVerbindung v;
        v.procOrdner = m_leererProc.path();
        QVERIFY2(v.CheckTIRVOConn(false), qPrintable(v.status.join('\n')));
        QVERIFY(TIRVOConnVerbunden());
        QSqlQuery q(TIRVOConn());
        // rdb$database is a system table found in every Firebird database, so the query shows that
        // the connection really answers.
        QVERIFY(q.exec("select count(*) from rdb$database") && q.next());
        QCOMPARE(v.felder.passwort, pw);
        QCOMPARE(v.felder.expPfad, QString("/srv/tirvo/eingang"));
        QVERIFY(v.status.contains("Ping erfolgreich."));
        keinPasswortIn(v.status, pw);
        QVERIFY(m_umgebung->Meldungen().Gezeigt().isEmpty());
        // the older row held the password in clear; the next save seals it, and creates the installation key
        QCOMPARE(spalte("dbpw"), pw);
        // Connecting alone must not create a key; that is left to saving.
        QVERIFY(!QFileInfo::exists(schluessel));
        QVERIFY(v.EinstellungenSpeichern());
        QVERIFY(QFileInfo::exists(schluessel));
        QVERIFY(spalte("dbpw").startsWith(geheimnisse::Siegel::Praefix));
        QVERIFY(!spalte("dbpw").contains(pw));
        QCOMPARE(spalte("tirvover"), QString("4"));
        QCOMPARE(spalte("connstreigen"), QString());
    }
    // another user of the same program folder: nothing of his own is needed
    TIRVOConnTrennen();
    TIRVOVerbindung zweiter;
    zweiter.procOrdner = m_leererProc.path();
    QVERIFY2(zweiter.CheckTIRVOConn(false), qPrintable(zweiter.status.join('\n')));
    QCOMPARE(zweiter.felder.passwort, pw);
    keinPasswortIn(zweiter.status, pw);
    // without the key file the password cannot be opened: the user is told, and nothing is overwritten unasked
    TIRVOConnTrennen();
    QVERIFY(QFile::rename(schluessel, schluessel + ".weg"));
    const QString versiegelt = spalte("dbpw");
    TIRVOVerbindung ohneSchluessel;
    ohneSchluessel.procOrdner = m_leererProc.path();
    QVERIFY(!ohneSchluessel.CheckTIRVOConn(false));
    // The field falls back to the default password. Saving it unasked would replace the sealed
    // password for good, and that is why the question below has to come first.
    QCOMPARE(ohneSchluessel.felder.passwort, QString("masterkey"));
    QCOMPARE(m_umgebung->Meldungen().Gezeigt().size(), 1);
    QVERIFY2(m_umgebung->Meldungen().Gezeigt().first().text.contains("Schlüsseldatei " + schluessel + " fehlt"),
             qPrintable(m_umgebung->Meldungen().Gezeigt().first().text));
    // After No, saving reports failure, the sealed value stays as it was, and no new key file
    // appears that could not open it.
    m_umgebung->Meldungen().Antworten(Knopf::Nein);
    QVERIFY(!ohneSchluessel.EinstellungenSpeichern());
    QCOMPARE(spalte("dbpw"), versiegelt);
    QVERIFY(!QFileInfo::exists(schluessel));
    // a key file that belongs to other settings is never used to overwrite
    geheimnisse::Siegel(schluessel).Versiegeln("x");
    QVERIFY(!ohneSchluessel.EinstellungenSpeichern());
    QCOMPARE(spalte("dbpw"), versiegelt);
    QVERIFY(m_umgebung->Meldungen().Gezeigt().last().text.contains("gehört nicht zu diesen Einstellungen"));
}

void TestTIRVOVerbindung::zweiterArbeitsplatz()
{
    // Two workstations, each with its own program folder, share one Firebird settings database; the key file is
    // copied beside Einstellungsserver.ini.
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    const QString einstellungen = firebirdtest::LeereDatenbankAnlegen("einst_arbeitsplaetze.fdb", &fehler);
    QVERIFY2(!einstellungen.isEmpty(), qPrintable(fehler));
    // The password of the settings server comes from the environment; the configuration file
    // written below holds only server, port, database and user.
    qputenv("ABLAVO_EINSTELLUNGSSERVER_KENNWORT", firebirdtest::Kennwort().toUtf8());
    const QString pw = firebirdtest::Kennwort();
    // Sets up one workstation and makes its TDM the current DM. The caller owns the result and has
    // to keep it alive as long as DM is used.
    auto arbeitsplatz = [&](Testumgebung& umgebung) {
        QSettings ini(umgebung.Datei(TDM::ServerKonfiguration), QSettings::IniFormat);
        ini.setValue("Firebird/Server", firebirdtest::Server());
        ini.setValue("Firebird/Port", firebirdtest::Port());
        ini.setValue("Firebird/Datenbank", einstellungen);
        ini.setValue("Firebird/Benutzer", "SYSDBA");
        // The file has to be on disk before the TDM reads it.
        ini.sync();
        auto dm = std::make_unique<TDM>();
        dm->ComputerdatenErmitteln();
        QString f;
        // Only a warning, since QVERIFY returns without a value and cannot be used in a lambda
        // that returns one.
        if (!dm->Erzeugen({}, &f))
            qWarning("%s", qPrintable(f));
        DM = dm.get();
        return dm;
    };
    QString schluesselA;
    {
        // The first workstation lives only within this block. What is left of it is the row in the
        // shared database and the text of its key file.
        Testumgebung a;
        auto dm = arbeitsplatz(a);
        TIRVOVerbindung v;
        v.procOrdner = m_leererProc.path();
        v.felder.ip = "127.0.0.1";
        v.felder.port = QString::number(firebirdtest::Port());
        v.felder.pfad = firebirdtest::TirvoTestDatenbank();
        v.felder.passwort = pw;
        QVERIFY(v.EinstellungenSpeichern());
        QVERIFY(geheimnisse::Siegel::IstVersiegelt(spalte("dbpw")));
        QFile f(a.Datei(TDM::SchluesselDatei));
        QVERIFY(f.open(QIODevice::ReadOnly));
        schluesselA = QString::fromLatin1(f.readAll());
        // dm is destroyed at the end of the block, so DM must not go on pointing to it.
        DM = nullptr;
    }
    Testumgebung b;
    {
        QFile f(b.Datei(TDM::SchluesselDatei));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(schluesselA.toLatin1());
    }
    m_dm = arbeitsplatz(b);
    TIRVOVerbindung v;
    v.procOrdner = m_leererProc.path();
    // The password sealed by the first workstation opens here only because the key was copied; an
    // own key would not fit.
    QVERIFY2(v.CheckTIRVOConn(false), qPrintable(v.status.join('\n')));
    QCOMPARE(v.felder.passwort, pw);
    QVERIFY(b.Meldungen().Gezeigt().isEmpty());
    // The environment b is local and ends with this function, so the TDM that works in it is
    // released first.
    m_dm.reset();
}

void TestTIRVOVerbindung::fehlschlaege_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("pfad");
    QTest::addColumn<QString>("passwort");
    QTest::addColumn<QString>("zeile");
    const QString db = firebirdtest::TirvoTestDatenbank();
    const QString port = QString::number(firebirdtest::Port());
    // A wrong password and a missing database file both get past the port check and fail only on
    // opening, so they share one message.
    QTest::newRow("falsches Passwort") << "127.0.0.1" << port << db << "falsch-geheim"
                                       << "Fehler beim Öffnen der TIRVO Datenbank";
    QTest::newRow("Datenbankdatei fehlt") << "127.0.0.1" << port << firebirdtest::DatenOrdner() + "/fehlt.fdb"
                                          << firebirdtest::Kennwort() << "Fehler beim Öffnen der TIRVO Datenbank";
    // Nothing is expected to listen on port 1, so the failure is noticed before a login is tried.
    QTest::newRow("Port geschlossen") << "127.0.0.1" << "1" << db << firebirdtest::Kennwort()
                                      << "Der Datenbankserver 127.0.0.1 ist auf Port 1 nicht erreichbar.";
    // Text that is no number has to be reported as such and not turned into port 0.
    QTest::newRow("Port kein Port") << "127.0.0.1" << "abc" << db << firebirdtest::Kennwort()
                                    << "Der Port abc ist ungültig.";
}

void TestTIRVOVerbindung::fehlschlaege()
{
    QFETCH(QString, ip);
    QFETCH(QString, port);
    QFETCH(QString, pfad);
    QFETCH(QString, passwort);
    QFETCH(QString, zeile);
    zeileSetzen(ip, pfad, port, passwort);
    TIRVOVerbindung v;
    v.procOrdner = m_leererProc.path();
    QVERIFY(!v.CheckTIRVOConn(false));
    QVERIFY(!TIRVOConnVerbunden());
    QVERIFY2(std::any_of(v.status.cbegin(), v.status.cend(), [&](const QString& z) { return z.contains(zeile); }),
             qPrintable(v.status.join('\n')));
    keinPasswortIn(v.status, passwort);
    // A failed attempt is told in the status lines only; the address is not the standard one, so
    // the question about setting up does not appear.
    QVERIFY(m_umgebung->Meldungen().Gezeigt().isEmpty());
}

void TestTIRVOVerbindung::unerreichbarerServerHaengtNicht()
{
    // A server that takes the TCP connection and then says nothing: the attempt ends after the time limit.
    QTcpServer stumm;
    // The system picks a free port and completes the TCP handshake itself, so a client gets its
    // connection although nobody here ever answers.
    QVERIFY(stumm.listen(QHostAddress::LocalHost));
    Verbindungsziel ziel;
    ziel.server = "127.0.0.1";
    ziel.port = stumm.serverPort();
    ziel.datenbank = "/x.fdb";
    ziel.passwort = "geheim";
    QString fehler;
    // The limit is 1500 milliseconds. Without it the client would wait for a reply that never
    // comes.
    QVERIFY(!TIRVOConnVerbinden(ziel, 1500, &fehler));
    QCOMPARE(fehler, QString("Der Datenbankserver 127.0.0.1 antwortet nicht auf Port %1.").arg(stumm.serverPort()));
    // With the port closed, the same target must give the other message: not reachable instead of
    // not answering. ziel.port is used for the text because serverPort() returns 0 once the server
    // is closed.
    stumm.close();
    QVERIFY(!TIRVOConnVerbinden(ziel, 1500, &fehler));
    QCOMPARE(fehler, QString("Der Datenbankserver 127.0.0.1 ist auf Port %1 nicht erreichbar.").arg(ziel.port));
}

void TestTIRVOVerbindung::eigenerString()
{
    const QString pw = firebirdtest::Kennwort();
    // The row holds working standard data beside an own string that cannot work. The own string
    // has to win at first, and the standard data are needed for the second attempt. The odd bytes
    // at its end must pass through unchanged.
    zeileSetzen("127.0.0.1", firebirdtest::TirvoTestDatenbank(), QString::number(firebirdtest::Port()), pw,
                "Driver=KeinSolcherTreiber;PWD=eigen-geheim;\x02\xff");
    TIRVOVerbindung v;
    v.procOrdner = m_leererProc.path();
    QVERIFY(!v.CheckTIRVOConn(false));
    QVERIFY(v.felder.eigeneVerbindung);
    QCOMPARE(v.TIRVOConnectionString, QString("Driver=KeinSolcherTreiber;PWD=eigen-geheim;\x02\xff"));
    // An own string is handed on as it stands, so there is no server address to ping.
    QVERIFY(!v.status.contains("Ping an Server senden."));
    QVERIFY2(std::any_of(v.status.cbegin(), v.status.cend(),
                         [](const QString& z) { return z.startsWith("Fehler beim Öffnen der TIRVO Datenbank"); }),
             qPrintable(v.status.join('\n')));
    keinPasswortIn(v.status, "eigen-geheim");
    // searching anew passes the own string by and uses the standard data
    QVERIFY2(v.CheckTIRVOConn(true), qPrintable(v.status.join('\n')));
    QVERIFY(!v.felder.eigeneVerbindung);
}

void TestTIRVOVerbindung::tirvoSuchen_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<int>("wahl"); // -1: cancel; -2: no choice offered
    QTest::addColumn<bool>("verbunden");
    QTest::addColumn<bool>("tirvo5");
    QTest::newRow("eine Datenbank, TIRVO 4") << "TIRVOWIN.EXE" << -2 << true << false;
    QTest::newRow("zweite gewählt, TIRVO 5") << "TIRVO5.EXE" << 1 << true << true;
    QTest::newRow("Auswahl abgebrochen") << "TIRVOWIN.EXE" << -1 << false << false;
}

void TestTIRVOVerbindung::tirvoSuchen()
{
    QFETCH(QString, exe);
    QFETCH(int, wahl);
    QFETCH(bool, verbunden);
    QFETCH(bool, tirvo5);
    // Backslashes in the file name keep the Linux path a "path" in TIRVO's sense.
    const QString db = neueDatenbank(QString("tc\\such_%1").arg(QTest::currentDataTag()[0] == 'e' ? 1 : 2));
    QVERIFY(!db.isEmpty());
    const QString server = "127.0.0.1/" + QString::number(firebirdtest::Port());
    QByteArray inhalt = "BasePath=C:\\TIRVO\\\r\nMandant.List.DB0=Haupt\r\n";
    // The first entry points to a server that does not exist, so only a connection to the chosen
    // second one can succeed.
    if (wahl != -2)
        inhalt += "Mandant.List.DB1=Zweit\r\nDB0.Params.Database=nirgends/3050:C:\\x.fdb\r\n";
    // The entry that carries the real connection data: the only one, or the second of two.
    const QString name = wahl == -2 ? "DB0" : "DB1";
    inhalt += (name + ".Params.Database=" + server + ":" + db + "\r\n" + name + ".Params.Password=" +
               firebirdtest::Kennwort() + "\r\nEnde=1\r\n")
                  .toUtf8();
    QTemporaryDir ordner;
    // TIRVO5.EXE has to be registered to be found, while TIRVOWIN.EXE is found in the other rows
    // without being in this list.
    registry::SchreibeString(RegTIRVOProgramme, "TIRVO5.EXE");
    TIRVOVerbindung v;
    v.procOrdner = wineProzessAnlegen(ordner, exe, inhalt);
    QStringList angeboten;
    // Stands in for the selection dialog: it notes what was offered and returns the index, or no
    // value for a cancelled choice.
    v.DatenbankWaehlen = [&](const QStringList& liste) -> std::optional<int> {
        angeboten = liste;
        return wahl < 0 ? std::nullopt : std::optional<int>(wahl);
    };
    QCOMPARE(v.CheckTIRVOConn(false), verbunden);
    QCOMPARE(TIRVOConnVerbunden(), verbunden);
    // With a single database the dialog must not be asked at all, so the noted list stays empty.
    QCOMPARE(angeboten, wahl == -2 ? QStringList() : QStringList({"DB0=Haupt", "DB1=Zweit"}));
    // A cancelled choice must leave no trace: standard values in the fields, no ping and nothing
    // saved.
    if (!verbunden) {
        QCOMPARE(v.felder.pfad, QString(StandardDBPfad));
        QCOMPARE(v.felder.ip, QString(StandardIP));
        QVERIFY(!v.status.contains("Ping an Server senden."));
        QCOMPARE(spalte("ServerDBPfad"), QString());
        return;
    }
    QCOMPARE(v.felder.ip, QString("127.0.0.1"));
    QCOMPARE(v.felder.pfad, db);
    QCOMPARE(v.TIRVO5, tirvo5);
    // a found connection is saved, its password sealed
    QCOMPARE(spalte("ServerDBPfad"), db);
    QCOMPARE(spalte("ServerIP"), QString("127.0.0.1"));
    QCOMPARE(spalte("tirvover"), tirvo5 ? QString("5") : QString("4"));
    QVERIFY(!spalte("dbpw").contains(firebirdtest::Kennwort()));
    // Not containing the password is not enough; the stored value must also open to exactly that
    // password with the installation key.
    QCOMPARE(DM->Siegel().Oeffnen(spalte("dbpw")).value_or("-"), firebirdtest::Kennwort());
    keinPasswortIn(v.status, firebirdtest::Kennwort());
}

void TestTIRVOVerbindung::abbrechenLaesstVerbindung()
{
    QString fehler;
    // A connection is already open before the check, while the settings hold none.
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    TIRVOVerbindung v;
    v.procOrdner = m_leererProc.path();
    // Cancel differs from No here: the check stops before it touches the open connection or writes
    // a status line.
    m_umgebung->Meldungen().Antworten(Knopf::Abbrechen);
    QVERIFY(!v.CheckTIRVOConn(false));
    QVERIFY(TIRVOConnVerbunden());
    QVERIFY(v.status.isEmpty());
}

void TestTIRVOVerbindung::zugriffTesten_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("passwort");
    QTest::addColumn<int>("ergebnis");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("erfolgreich") << "127.0.0.1" << firebirdtest::Kennwort()
                                 << int(TIRVOVerbindung::Zugriff::Verbunden) << "";
    QTest::newRow("falsches Passwort") << "localhost" << "falsch" << int(TIRVOVerbindung::Zugriff::NichtVerbunden)
                                       << "Verbindung konnte nicht hergestellt werden!";
    // Names ending in .invalid are reserved and never resolve, so this row does not depend on the
    // network.
    QTest::newRow("Server unbekannt") << "kein-solcher-server.invalid" << "x"
                                      << int(TIRVOVerbindung::Zugriff::ServerNichtErreichbar)
                                      << "Server nicht erreichbar! Bitte prüfen Sie die angegebene IP-Adresse!";
}

void TestTIRVOVerbindung::zugriffTesten()
{
    QFETCH(QString, ip);
    QFETCH(QString, passwort);
    QFETCH(int, ergebnis);
    QFETCH(QString, meldung);
    // Shortens the time limit to three seconds, so that the failing rows end soon.
    registry::SchreibeInteger(RegVerbindungsfrist, 3000);
    TIRVOVerbindung v;
    v.felder.ip = ip;
    v.felder.port = QString::number(firebirdtest::Port());
    v.felder.pfad = firebirdtest::TirvoTestDatenbank();
    v.felder.passwort = passwort;
    // The enum is compared as int because the data table stores it that way.
    QCOMPARE(int(v.ZugriffTesten()), ergebnis);
    // Exactly one message on failure and none on success.
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(), meldung.isEmpty() ? QStringList() : QStringList(meldung));
    if (ergebnis == int(TIRVOVerbindung::Zugriff::Verbunden))
        QVERIFY(v.status.contains("Verbindung zur TIRVO Datenbank erfolgreich hergestellt."));
    keinPasswortIn(v.status, passwort);
    QCOMPARE(spalte("ServerIP"), QString()); // nothing saved
}

// A database file the client opens itself (embedded); empty when isql could not make it.
QString TestTIRVOVerbindung::datenbankAnlegen(const QTemporaryDir& ordner)
{
    const QString datei = ordner.filePath("DB0.FDB");
    QProcess isql;
    isql.start("isql-fb", {"-q"});
    if (!isql.waitForStarted())
        return {};
    // The statement names a plain path without a server, so isql creates the file itself. Closing
    // the input afterwards tells it that no more commands follow.
    isql.write(("create database '" + datei + "' user 'SYSDBA';\nquit;\n").toUtf8());
    isql.closeWriteChannel();
    // isql may end without having made the database, so the file itself is checked as well.
    if (!isql.waitForFinished(60000) || !QFile::exists(datei)) {
        qWarning() << isql.readAllStandardError();
        return {};
    }
    return datei;
}

void TestTIRVOVerbindung::eingebetteteDatenbank()
{
    QTemporaryDir ordner;
    const QString datei = datenbankAnlegen(ordner);
    QVERIFY(!datei.isEmpty());
    zeileSetzen("127.0.0.1", datei, "3050", "", {}, "C:\\TIRVO\\fbembed.dll");
    TIRVOVerbindung v;
    v.procOrdner = m_leererProc.path();
    QVERIFY2(v.CheckTIRVOConn(false), qPrintable(v.status.join('\n')));
    QVERIFY(v.TIRVOConnectionString.startsWith("Driver=Firebird/InterBase(r) driver;Dbname=" + datei));
    QCOMPARE(TIRVOConn().hostName(), QString());
    // The database is released before its file is removed. The second check with the same object
    // then has to name the missing file.
    TIRVOConnTrennen();
    QFile::remove(datei);
    QVERIFY(!v.CheckTIRVOConn(false));
    QVERIFY(v.status.contains("Die Datenbankdatei " + datei + " wurde nicht gefunden."));
}

void TestTIRVOVerbindung::speichernInLeereTabelle()
{
    TIRVOVerbindung v;
    v.procOrdner = m_leererProc.path();
    // Called for the columns it adds; the row itself is deleted right after, so saving has to
    // insert one instead of updating.
    zeileSetzen("", "", "", "");
    DM->Ausfuehren("delete from tirvoconn");
    v.felder.ip = "10.1.2.3";
    v.felder.pfad = "D:\\TIRVO\\DB0.FDB";
    v.felder.port = "3052";
    v.felder.passwort = "neu";
    v.felder.tirvo5 = true;
    // eigeneVerbindung is not set, so this string is not in use. Saving drops it from the table
    // and from the field.
    v.felder.eigenerString = "DSN=alt";
    v.felder.expPfad = "/srv/eingang";
    QVERIFY(v.EinstellungenSpeichern());
    QCOMPARE(DM->Abfrage("select count(*) from tirvoconn").next(), true);
    QCOMPARE(spalte("ServerIP"), QString("10.1.2.3"));
    QCOMPARE(spalte("dbport"), QString("3052"));
    QCOMPARE(spalte("tirvover"), QString("5"));
    QCOMPARE(DM->Siegel().Oeffnen(spalte("dbpw")).value_or("-"), QString("neu"));
    QCOMPARE(spalte("connstreigen"), QString());
    QCOMPARE(v.felder.eigenerString, QString());
    QCOMPARE(registry::LeseString("TIRVOExpPfad"), QString("/srv/eingang"));
    // the own string keeps its password sealed as well; the default password needs no entry
    v.felder.eigeneVerbindung = true;
    v.felder.eigenerString = "DSN=TIRVO;PWD={ge;heim}";
    // The default password is stored as an empty value, replacing the sealed one from the first
    // save.
    v.felder.passwort = "masterkey";
    QVERIFY(v.EinstellungenSpeichern());
    QCOMPARE(spalte("dbpw"), QString());
    QVERIFY(spalte("connstreigen").startsWith("DSN=TIRVO;PWD=" + QString(geheimnisse::Siegel::Praefix)));
    // A second object reads what was stored, so the comparison does not see values left in v.
    TIRVOVerbindung geladen;
    geladen.procOrdner = m_leererProc.path();
    // The result does not matter, as this test sets up no such DSN. What counts is that the fields
    // are loaded and the string is opened again with its braces.
    geladen.CheckTIRVOConn(false);
    QCOMPARE(geladen.felder.eigenerString, QString("DSN=TIRVO;PWD={ge;heim}"));
    keinPasswortIn(geladen.status, "ge;heim");
}

// Which stored connections the start warms up: only a database file the program opens itself.
void TestTIRVOVerbindung::vorwaermZiel_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("vendorlib");
    QTest::addColumn<QString>("eigener"); // DATEI stands for the database file
    QTest::addColumn<bool>("dateiDa");
    QTest::addColumn<bool>("ziel");
    QTest::newRow("eingebettet") << "127.0.0.1" << "C:\\TIRVO\\fbembed.dll" << "" << true << true;
    QTest::newRow("eingebettet, Datei fehlt") << "127.0.0.1" << "C:\\TIRVO\\fbembed.dll" << "" << false << false;
    QTest::newRow("Server") << "127.0.0.1" << "" << "" << true << false;
    // The standard address marks settings that were never filled in, so nothing is warmed up
    // although the file exists.
    QTest::newRow("noch nicht eingerichtet") << QString::fromLatin1(StandardIP) << "C:\\TIRVO\\fbembed.dll" << ""
                                             << true << false;
    // An own string needs neither address nor library; its driver and a Dbname without a server
    // are enough.
    QTest::newRow("eigener, Datei") << "" << "" << "Driver=Firebird/InterBase(r) driver;Dbname=DATEI;PWD=x;"
                                    << true << true;
    // The same file behind a host name belongs to a server and is not opened by the program
    // itself.
    QTest::newRow("eigener, Server") << "" << ""
                                     << "Driver=Firebird/InterBase(r) driver;Dbname=localhost:DATEI;PWD=x;" << true
                                     << false;
    QTest::newRow("eigener, ODBC") << "" << "" << "DSN=TIRVO;UID=SYSDBA" << true << false;
}

void TestTIRVOVerbindung::vorwaermZiel()
{
    QFETCH(QString, ip);
    QFETCH(QString, vendorlib);
    QFETCH(QString, eigener);
    QFETCH(bool, dateiDa);
    QFETCH(bool, ziel);
    QTemporaryDir ordner;
    const QString datei = ordner.filePath("DB0.FDB");
    // One character is enough, because the target is chosen by whether the file exists, not by
    // what is in it.
    if (dateiDa)
        schreiben(datei, "x");
    zeileSetzen(ip, datei, "3050", "", QString(eigener).replace("DATEI", datei), vendorlib);
    const std::optional<Verbindungsziel> z = EingebettetesZiel();
    QCOMPARE(z.has_value(), ziel);
    if (ziel) {
        QCOMPARE(z->datenbank, datei);
        QCOMPARE(z->server, QString());
        // No password is passed on for a file opened directly, not even the PWD=x of the own
        // string.
        QCOMPARE(z->passwort, QString());
    }
}

// The warm-up attaches to the stored database, and its attachment is gone once the connection is made; one that
// failed keeps nothing from connecting or from telling why.
void TestTIRVOVerbindung::vorwaermungGehtNachDemVerbinden_data()
{
    QTest::addColumn<bool>("datenbank");
    QTest::newRow("Datenbank") << true;
    QTest::newRow("keine Datenbank") << false;
}

void TestTIRVOVerbindung::vorwaermungGehtNachDemVerbinden()
{
    QFETCH(bool, datenbank);
    QTemporaryDir ordner;
    const QString datei = datenbank ? datenbankAnlegen(ordner) : ordner.filePath("DB0.FDB");
    QVERIFY(!datei.isEmpty());
    // The file exists, so it is chosen as a target, but it is no database and attaching to it has
    // to fail.
    if (!datenbank)
        schreiben(datei, "keine Datenbank");
    zeileSetzen("127.0.0.1", datei, "3050", "", {}, "C:\\TIRVO\\fbembed.dll");
    // Counts the attachments to the database without Firebird's own system ones; the asking
    // connection is included. An error gives -1, which matches no expected count.
    const auto eigeneAnmeldungen = [](const QSqlDatabase& db) {
        QSqlQuery q(db);
        return q.exec("select count(*) from mon$attachments where mon$system_flag = 0") && q.next()
                   ? q.value(0).toInt()
                   : -1;
    };
    const std::optional<Verbindungsziel> z = EingebettetesZiel();
    QVERIFY(z);
    VorwaermungStarten(*z);
    // Waits until the attempt is over, at most for the time limit, so the count below does not
    // depend on chance.
    VorwaermungAbwarten(VerbindungsfristMs());
    if (datenbank) {
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase("QIBASE", "probe");
            probe.setDatabaseName(datei);
            probe.setUserName("SYSDBA");
            QVERIFY(probe.open());
            // One attachment is the probe itself, the other the warm-up.
            QCOMPARE(eigeneAnmeldungen(probe), 2);
        }
        QSqlDatabase::removeDatabase("probe");
    }
    TIRVOVerbindung v;
    v.procOrdner = m_leererProc.path();
    QElapsedTimer uhr;
    uhr.start();
    QCOMPARE(v.CheckTIRVOConn(false), datenbank);
    // A warm-up that failed must not make the real attempt wait for the whole time limit.
    QVERIFY(uhr.elapsed() < VerbindungsfristMs());
    if (!datenbank) {
        QVERIFY2(v.status.join('\n').contains(datei), qPrintable(v.status.join('\n')));
        return;
    }
    // Only the program's own connection is left, so the warm-up has been detached.
    QCOMPARE(eigeneAnmeldungen(TIRVOConn()), 1);
}

// Runs itself beside a private Secret Service, so that `ctest` alone works on any machine.
int main(int argc, char** argv)
{
    // Once the variable is set, the tests run directly; without it the process replaces itself
    // with the script, which receives the program path and all arguments.
    if (!qEnvironmentVariableIsSet("ABLAVO_SCHLUESSELBUND")) {
        const QByteArray skript = qgetenv("ABLAVO_SOURCE_DIR") + "/tests/tirvo/mit-schluesselbund.sh";
        // execv wants pointers to non-const text but does not change it. skript has to live until
        // the call, because the list only points into it.
        std::vector<char*> args{const_cast<char*>("/bin/sh"), const_cast<char*>(skript.constData())};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        // execv finds the end of the list by this null pointer.
        args.push_back(nullptr);
        execv("/bin/sh", args.data());
        // execv returns only when it failed, so reaching this line is an error.
        perror("execv");
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestTIRVOVerbindung t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_tirvoverbindung.moc"
