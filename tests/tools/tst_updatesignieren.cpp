// The signing tool of updates: what it signs is what the program accepts, and its signature is the one an
// independent Ed25519 implementation (OpenSSL) makes of the same statement.
#include "maintenance/updatesignatur.h"
#include "tests/testsupport/testumgebung.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace wartung;

namespace {

// Path of the private key in PEM form, set by the build. Its public half has to equal
// UpdatePruefschluessel(), or the tests that compare with the program's key fail.
const QString Testschluessel = QStringLiteral(ABLAVO_TESTSCHLUESSEL);

struct Lauf
{
    int code = -1;
    QByteArray aus;
    QByteArray fehler;
};

// Keeps the two output channels apart, because the tests compare standard output byte for byte and
// look for messages in the error output. A crash gives the code -1, which no test accepts.
Lauf ausfuehren(const QString& programm, const QStringList& argumente)
{
    QProcess p;
    p.start(programm, argumente);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray lesen(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed on return, so a program started next reads the full content. A failed QVERIFY
// marks the running test as failed but leaves just this helper.
void schreiben(const QString& pfad, const QByteArray& inhalt)
{
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
}

} // namespace

class TestUpdatesignieren : public QObject
{
    Q_OBJECT
private slots:
    void signiert_data();
    void signiert();
    void oeffentlicherSchluessel();
    void schluesselUnbrauchbar_data();
    void schluesselUnbrauchbar();
};

void TestUpdatesignieren::signiert_data()
{
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<QString>("dateiNeu"); // empty: the file's own name
    QTest::addColumn<QString>("erwarteterName");
    QTest::newRow("eigener Name") << QByteArray("neues Programm") << QString() << "update.zip";
    // The file on disk is still update.zip; the statement has to carry the name passed as the last
    // argument.
    QTest::newRow("anderer Name") << QByteArray(300000, 'x') << "AblavoTIRVOu.dat"
                                  << "AblavoTIRVOu.dat";
    // An empty file has to be signable too, with size 0 and the SHA-256 of no bytes.
    QTest::newRow("leer") << QByteArray() << QString() << "update.zip";
}

void TestUpdatesignieren::signiert()
{
    QFETCH(QByteArray, inhalt);
    QFETCH(QString, dateiNeu);
    QTemporaryDir ordner;
    const QString datei = ordner.filePath("update.zip");
    schreiben(datei, inhalt);
    // The tool reads its arguments by position: key, file, version, target and, if given, the name
    // for the statement.
    QStringList argumente{Testschluessel, datei, "03.711", "<PROGRAMMPFAD>\\"};
    if (!dateiNeu.isEmpty())
        argumente << dateiNeu;
    const Lauf lauf = ausfuehren(Programm("AblavoUpdateSignieren"), argumente);
    QVERIFY2(lauf.code == 0, lauf.fehler.constData());

    const QByteArray sig = lesen(datei + ".sig");
    UpdateErklaerung e;
    QString fehler;
    QVERIFY2(UpdateSignaturLesen(sig, UpdatePruefschluessel(), e, &fehler), qPrintable(fehler));
    QCOMPARE(e.produkt, QString("AblavoTIRVO"));
    QCOMPARE(e.version, QString("03.711"));
    QTEST(e.datei, "erwarteterName");
    QCOMPARE(e.ziel, QString("<PROGRAMMPFAD>\\"));
    QCOMPARE(e.groesse, inhalt.size());
    QCOMPARE(e.sha256, QCryptographicHash::hash(inhalt, QCryptographicHash::Sha256));

    // Ed25519 signatures are deterministic: OpenSSL signs the same statement with the same bytes.
    const QByteArray erklaerung = sig.mid(sig.indexOf('\n') + 1);
    schreiben(ordner.filePath("erklaerung"), erklaerung);
    const Lauf openssl = ausfuehren("openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", Testschluessel, "-in",
                                                ordner.filePath("erklaerung")});
    QCOMPARE(openssl.code, 0);
    // toBase64 inserts no line breaks, so the 64 bytes of the signature make one line of 88
    // characters.
    QCOMPARE(sig.left(sig.indexOf('\n')), openssl.aus.toBase64());
}

void TestUpdatesignieren::oeffentlicherSchluessel()
{
    const Lauf lauf = ausfuehren(Programm("AblavoUpdateSignieren"), {"--oeffentlich", Testschluessel});
    QCOMPARE(lauf.code, 0);
    // The tool prints the key as hex digits; trimmed() removes the line end.
    QCOMPARE(QByteArray::fromHex(lauf.aus.trimmed()), UpdatePruefschluessel());
}

void TestUpdatesignieren::schluesselUnbrauchbar_data()
{
    QTest::addColumn<QString>("art"); // what lies where the key should be
    // No branch in schluesselUnbrauchbar() handles this value, so the key file is never created.
    QTest::newRow("fehlt") << "fehlt";
    QTest::newRow("kein PEM") << "text";
    // A proper private key in PEM form, but of another curve: being readable is not enough.
    QTest::newRow("Ed448") << "ed448";
    // The right curve, but without the private part that signing needs.
    QTest::newRow("öffentlicher Schlüssel") << "oeffentlich";
}

void TestUpdatesignieren::schluesselUnbrauchbar()
{
    QFETCH(QString, art);
    QTemporaryDir ordner;
    const QString schluessel = ordner.filePath("schluessel.pem");
    if (art == "text")
        schreiben(schluessel, "geheim\n");
    else if (art == "ed448")
        QCOMPARE(ausfuehren("openssl", {"genpkey", "-algorithm", "ed448", "-out", schluessel}).code, 0);
    else if (art == "oeffentlich")
        QCOMPARE(ausfuehren("openssl", {"pkey", "-in", Testschluessel, "-pubout", "-out", schluessel}).code,
                 0);
    // File, version and target are as in signiert(), so the refusal comes from the key.
    const QString datei = ordner.filePath("update.zip");
    schreiben(datei, "inhalt");
    const Lauf lauf =
        ausfuehren(Programm("AblavoUpdateSignieren"), {schluessel, datei, "03.711", "<PROGRAMMPFAD>\\"});
    // Exactly 1, so that a crash, reported as -1, does not pass for a refusal.
    QCOMPARE(lauf.code, 1);
    QVERIFY2(lauf.fehler.contains("kein lesbarer Ed25519-Schlüssel"), lauf.fehler.constData());
    // A refused key must not leave a signature file behind.
    QVERIFY(!QFile::exists(datei + ".sig"));
}

QTEST_GUILESS_MAIN(TestUpdatesignieren)
#include "tst_updatesignieren.moc"
