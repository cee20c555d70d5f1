/*
 * Has scripts/demo-data fill a test folder, then checks that its settings, TIRVO database and PDF
 * documents fit together. initTestCase creates the folder, takes over its environment and opens
 * the settings database that the later tests share. Qt Test runs the slots in declaration order,
 * and the order counts: ersterStartOhneSchluesselbund opens the TIRVO connection on which
 * tirvoWert and dokumente depend. The last test starts the script again on the folder the others
 * have used, and cleanupTestCase closes the connection before the folder object goes.
 */
#include "app/startablauf.h"
#include "pdf/pdftext.h"
#include "pdf/volltextanalyse.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "settings/verzeichnisse.h"
#include "tests/testsupport/testumgebung.h"
#include "tirvo/tirvoconn.h"
#include "tirvo/tirvoverbindung.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// The demo folder that scripts/run starts the program on, made by scripts/demo-data into a test folder.
class TestDemoordner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void einstellungen();
    void ersterStartOhneSchluesselbund();
    void dokumente_data();
    void dokumente();
    void zweiterLaufLaesstAllesStehen();

private:
    // Needs m_umgebung, so it works between initTestCase and cleanupTestCase; eingang() and
    // datenbank() depend on it too.
    QString pfad(const QString& relativ) const { return QDir(m_umgebung->Ordner()).filePath(relativ); }
    int demoDataAusfuehren();
    QString eingang() const { return pfad("TIRVOScan"); }
    QString datenbank() const { return pfad("tirvo/tirvo-demo.fdb"); }
    QVariant tirvoWert(const QString& sql, const QVariantList& parameter = {});

    // Declared before m_dm: members are destroyed in reverse order, so the folder object outlives
    // the database object even if cleanupTestCase has not reset them.
    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
    // Stays empty and is handed over as procOrdner, so the connection check looks there instead of
    // at the processes of this machine.
    QTemporaryDir m_keineProzesse;
};

// Returns the script's exit code, or -1 if it did not start, crashed or ran longer than four
// minutes. On a timeout the destructor of p kills the script.
int TestDemoordner::demoDataAusfuehren()
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ABLAVO_BUILD", qEnvironmentVariable("ABLAVO_BUILD_DIR"));
    p.setProcessEnvironment(env);
    // The script's output goes straight into the test log, where it explains an exit code other
    // than 0.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QuellDatei("scripts/demo-data"), {m_umgebung->Ordner()});
    if (!p.waitForFinished(240000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Binds the parameters to the question marks in list order and returns the first column of the
// first row. A failed query and an empty result both give an invalid QVariant, which reads as 0 or
// an empty string, so callers have to expect something else, such as a count of 1.
QVariant TestDemoordner::tirvoWert(const QString& sql, const QVariantList& parameter)
{
    QSqlQuery q(tirvo::TIRVOConn());
    q.prepare(sql);
    for (const QVariant& w : parameter)
        q.addBindValue(w);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

void TestDemoordner::initTestCase()
{
    // No protected store answers here: the demo has to connect with the default password all the same.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ablavo-kein-bus");
    // The application object already exists here, so this concerns what is started from now on,
    // such as the script, which inherits the environment.
    qunsetenv("DISPLAY");
    m_umgebung = std::make_unique<Testumgebung>();
    QCOMPARE(demoDataAusfuehren(), 0);
    QVERIFY(QFile::exists(pfad(".fertig")));

    // Whatever the folder's env file exports, this process needs as well to open the database embedded.
    QProcess bash;
    // set -a exports what the sourced file assigns, and env -0 ends each entry with a zero byte,
    // so values may contain line breaks. The "_" fills $0, which makes the path $1.
    bash.start("bash", {"-c", "set -a; source \"$1\"; env -0", "_", pfad("env")});
    QVERIFY(bash.waitForFinished(10000));
    QCOMPARE(bash.exitCode(), 0);
    QFile envDatei(pfad("env"));
    QVERIFY(envDatei.open(QIODevice::ReadOnly));
    const QString envText = QString::fromUtf8(envDatei.readAll());
    QVERIFY(envText.contains("FIREBIRD_LOCK="));
    for (const QByteArray& zeile : bash.readAllStandardOutput().split('\0')) {
        const qsizetype gleich = zeile.indexOf('=');
        // Drops the empty piece after the last zero byte, where indexOf gives -1. Values may
        // contain "=" themselves, since the first one separates: "A=b=c" gives the name A and the
        // value b=c.
        if (gleich <= 0)
            continue;
        const QByteArray name = zeile.left(gleich);
        // bash also prints what it inherited, so a variable is taken over if its name followed by
        // "=" occurs in the text of the env file.
        if (envText.contains(QString::fromUtf8(name) + "="))
            qputenv(name.constData(), zeile.mid(gleich + 1));
    }

    m_dm = std::make_unique<TDM>();
    DM = m_dm.get();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
}

// Runs after a failed initTestCase as well; reset() on an empty pointer does nothing. Connection
// and settings database are released before the folder they live in.
void TestDemoordner::cleanupTestCase()
{
    tirvo::TIRVOConnTrennen();
    m_dm.reset();
    m_umgebung.reset();
}

void TestDemoordner::einstellungen()
{
    QSqlQuery benutzer = m_dm->Abfrage("select benutzername, expverz, eingeloggt from benutzer");
    QVERIFY(benutzer.next());
    QCOMPARE(benutzer.value(0).toString(), QString("Benutzer 1"));
    QCOMPARE(benutzer.value(1).toString(), eingang());
    QCOMPARE(benutzer.value(2).toInt(), 0);
    // Together with the first next() this requires exactly one row.
    QVERIFY(!benutzer.next());
    QSqlQuery typen = m_dm->Abfrage("select count(*) from dokumententypen");
    QVERIFY(typen.next());
    // Compared with the program's own list, so a type added there needs no change here.
    QCOMPARE(typen.value(0).toInt(), int(std::size(startablauf::ErsteDokumententypen)));

    QSqlQuery conn = m_dm->Abfrage("select ServerIP, ServerDBPfad, dbpw, connstreigen, vendorlib from tirvoconn");
    QVERIFY(conn.next());
    QVERIFY(!conn.value(0).toString().isEmpty());
    QCOMPARE(conn.value(1).toString(), datenbank());
    QCOMPARE(conn.value(2).toString(), QString()); // no password in the shared row
    QCOMPARE(conn.value(3).toString(), QString());
    QVERIFY(conn.value(4).toString().contains("fbembed."));
    QVERIFY(!conn.next());

    // From here on the same values are read through the program's own functions instead of SQL,
    // which shows that it finds them where the script put them.
    QCOMPARE(registry::LeseString(verzeichnisse::RegTirvoExpPfad), eingang());
    verzeichnisse::Felder felder;
    verzeichnisse::Laden(felder);
    QCOMPARE(verzeichnisse::TirvoExpPfad(felder, {}), eingang());
    // The folder from the loaded settings has to win over the one passed in: "/eigene" must not
    // come back.
    QCOMPARE(verzeichnisse::PDFVerzImportPfad(felder, "/eigene"), pfad("Dokumente"));
    QVERIFY(!felder.mehrereVerz);

    // Checked before isEmpty(), which finds nothing in a missing folder either and would report it
    // as empty.
    QVERIFY(QFileInfo(eingang()).isDir());
    QVERIFY(QDir(eingang()).isEmpty());
    QVERIFY(QFile::exists(pfad("Dokumente/kuendigung.eml")));
    QVERIFY(QFile::exists(pfad("Dokumente/kostenvoranschlag.eml")));
}

void TestDemoordner::ersterStartOhneSchluesselbund()
{
    TIRVOVerbindung verbindung;
    verbindung.procOrdner = m_keineProzesse.path();
    QVERIFY2(verbindung.CheckTIRVOConn(false), qPrintable(verbindung.status.join('\n')));
    // Connecting must not have shown the user any message.
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(), QStringList());
    // the connection comes from the shared settings alone; no per-user store is asked
    QVERIFY(std::none_of(verbindung.status.cbegin(), verbindung.status.cend(),
                         [](const QString& z) { return z.contains("Schlüsselbund"); }));
    QSqlDatabase tirvo = tirvo::TIRVOConn();
    QCOMPARE(tirvo.hostName(), QString()); // opened embedded, no server involved
    QCOMPARE(tirvo.databaseName(), datenbank());
    // A lower bound, so the demo data may grow; a failed query reads as 0 and fails here.
    QVERIFY(tirvoWert("select count(*) from KUNDE").toInt() >= 3000);
    // TIRVO's own user points at the same inbox, so taking users over from TIRVO keeps the demo consistent.
    QCOMPARE(tirvoWert("select DMS_DIR from \"USER\" where USERNAME = 'DEMO'").toString(), eingang());
}

// mitKennzeichen decides how dokumente() finds the contract: by plate, or by contract number, in
// which case no plate may be recognised at all.
void TestDemoordner::dokumente_data()
{
    QTest::addColumn<QString>("datei");
    QTest::addColumn<bool>("mitKennzeichen");
    QTest::newRow("Versicherungsschein") << "Dokumente/Versicherungsschein Kfz.pdf" << true;
    QTest::newRow("Schadenmeldung") << "Dokumente/Schadenmeldung.pdf" << true;
    QTest::newRow("Beitragsanpassung") << "Dokumente/Beitragsanpassung.pdf" << false;
    QTest::newRow("Unterordner Kündigung") << "Dokumente/Posteingang/Kündigungsbestätigung.pdf" << false;
    QTest::newRow("Unterordner Werkstatt") << "Dokumente/Posteingang/Werkstattrechnung.pdf" << true;
}

void TestDemoordner::dokumente()
{
    QFETCH(QString, datei);
    QFETCH(bool, mitKennzeichen);
    // Without the connection opened by an earlier test, for instance when this one is run alone,
    // the rows are skipped rather than failed.
    if (!tirvo::TIRVOConnVerbunden())
        QSKIP("ohne TIRVO-Verbindung");
    const QString text = PDFTextLesen(pfad(datei));
    Volltextanalyse analyse(m_dm.get());
    const QString kennzeichen = KfzKennzeichenInPDFText(text, analyse);

    // The record the document belongs to, found the way the user finds it: by the plate the program reads out of
    // the text, else by the contract number printed in it.
    QString vertrag;
    if (mitKennzeichen) {
        QVERIFY2(!kennzeichen.isEmpty(), qPrintable(text));
        // Exactly one vehicle may carry the plate, otherwise the contract taken in the next query
        // would depend on the row order.
        QCOMPARE(tirvoWert("select count(*) from VT_KFZ where KFZ102 = ?", {kennzeichen}).toInt(), 1);
        vertrag = tirvoWert("select \"KEY\" from VT_KFZ where KFZ102 = ?", {kennzeichen}).toString();
    } else {
        QCOMPARE(kennzeichen, QString());
        // Takes everything up to the next white space: "Vertragsnummer: 12-A vom" gives "12-A".
        const auto nummer = QRegularExpression("Vertragsnummer: (\\S+)").match(text);
        QVERIFY2(nummer.hasMatch(), qPrintable(text));
        vertrag = tirvoWert("select TIRVOIDNR from VERTRAG where VNR = ? and IS_HISTORIE = 0", {nummer.captured(1)})
                      .toString();
    }
    QVERIFY(!vertrag.isEmpty());
    // Closes the circle: the contract found by plate must be the one whose number is printed in
    // the document.
    QVERIFY(text.contains(tirvoWert("select VNR from VERTRAG where TIRVOIDNR = ? and IS_HISTORIE = 0", {vertrag})
                              .toString()));
    QSqlQuery kunde(tirvo::TIRVOConn());
    kunde.prepare("select c.VORNAME, c.NACHNAME from KUNDE c join VERTRAG v on v.\"KEY\" = c.TIRVOIDNR "
                  "where v.TIRVOIDNR = ? and v.IS_HISTORIE = 0 and c.IS_HISTORIE = 0");
    kunde.addBindValue(vertrag);
    QVERIFY(kunde.exec() && kunde.next());
    QVERIFY2(text.contains(kunde.value(0).toString() + " " + kunde.value(1).toString()), qPrintable(text));

    analyse.TextSetzen(text);
    analyse.DatumSuchen(0);
    QVERIFY(!analyse.lbDatum.isEmpty());
    const auto schaden = QRegularExpression("Schadennummer: (\\S+)").match(text);
    // Documents without a claim number end here. For the others the claim has to belong to the
    // contract found above, and its day has to be among the dates recognised, written like
    // 05.03.2024.
    if (schaden.hasMatch()) {
        const QDate tag = tirvoWert("select TAG from SCHADEN where SCHADNR = ? and \"KEY\" = ?",
                                    {schaden.captured(1), vertrag})
                              .toDate();
        QVERIFY(tag.isValid());
        QVERIFY(analyse.lbDatum.contains(tag.toString("dd.MM.yyyy")));
    }
}

// The times are taken right before the second run, so earlier tests that used the databases do not
// disturb the comparison. Afterwards new QFileInfo objects are needed, because an existing one
// keeps the values it has read.
void TestDemoordner::zweiterLaufLaesstAllesStehen()
{
    const QDateTime einstellungen = QFileInfo(pfad(TDM::DatenbankDatei)).lastModified();
    const QDateTime tirvo = QFileInfo(datenbank()).lastModified();
    const QDateTime pdf = QFileInfo(pfad("Dokumente/Schadenmeldung.pdf")).lastModified();
    QCOMPARE(demoDataAusfuehren(), 0);
    QCOMPARE(QFileInfo(pfad(TDM::DatenbankDatei)).lastModified(), einstellungen);
    QCOMPARE(QFileInfo(datenbank()).lastModified(), tirvo);
    QCOMPARE(QFileInfo(pfad("Dokumente/Schadenmeldung.pdf")).lastModified(), pdf);
}

QTEST_MAIN(TestDemoordner)
#include "tst_demoordner.moc"
