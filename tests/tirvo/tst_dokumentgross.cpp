#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

// A 100 MB document, zlib-packed and plain, read as the document view reads it, in a child process that reports
// the most memory it ever held: the content passes through in pieces and is never held whole.
class TestDokumentGross : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void grosserInhaltImKindprozess_data();
    void grosserInhaltImKindprozess();

private:
    std::unique_ptr<Testumgebung> umgebung;
};

// Well above the memory limit below, so that only a reader that never holds the content whole passes.
constexpr int InhaltMb = 100;

void TestDokumentGross::initTestCase()
{
    FIREBIRD_ERFORDERLICH();
    umgebung = std::make_unique<Testumgebung>();
}

void TestDokumentGross::grosserInhaltImKindprozess_data()
{
    QTest::addColumn<bool>("komprimiert");
    QTest::newRow("komprimiert") << true;
    QTest::newRow("unkomprimiert") << false;
}

void TestDokumentGross::grosserInhaltImKindprozess()
{
    QFETCH(bool, komprimiert);
    // A database of its own for the 100 MB rows, so that the shared test database stays small.
    static QString kopie;
    QString fehler;
    if (kopie.isEmpty()) {
        kopie = firebirdtest::TirvoKopieAnlegen(QStringLiteral("dokumentanzeige_gross"), &fehler);
        QVERIFY2(!kopie.isEmpty(), qPrintable(fehler));
    }
    const QString id = komprimiert ? QStringLiteral("G000001") : QStringLiteral("G000002");
    const QString ziel = kopie;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(Programm(QStringLiteral("tirvo_dokumentblob")),
            {QStringLiteral("schreiben"), ziel, id, QStringLiteral("%1").arg(InhaltMb),
             komprimiert ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("0")});
    QVERIFY(p.waitForFinished(-1));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());

    // The child reads it as the view does and says how much memory it ever held.
    const QString datei = umgebung->Datei(id + QStringLiteral(".pdf"));
    p.start(Programm(QStringLiteral("tirvo_dokumentblob")),
            {QStringLiteral("lesen"), ziel, id, datei, komprimiert ? QStringLiteral("1") : QStringLiteral("0")});
    QVERIFY(p.waitForFinished(-1));
    const QString ausgabe = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    QVERIFY2(p.exitCode() == 0, qPrintable(ausgabe));
    QCOMPARE(QFileInfo(datei).size(), qint64(InhaltMb) * 1024 * 1024);
    bool ok = false;
    const int vmhwmKb = ausgabe.section(QLatin1Char(' '), 1, 1).toInt(&ok);
    QVERIFY2(ok, qPrintable(ausgabe));
    // The content is 100 MB; a reader that held it would need at least that.
    // (the reader alone stays near 16 MB; a program's libraries and one held copy would not fit in 64 MB).
    constexpr int GrenzeKb = 64 * 1024;
    QVERIFY2(vmhwmKb < GrenzeKb, qPrintable(ausgabe));
    QFile::remove(datei);
}

QTEST_GUILESS_MAIN(TestDokumentGross)
#include "tst_dokumentgross.moc"
