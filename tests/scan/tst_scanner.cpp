#include "scan/sanescanner.h"
#include "scan/seitendokument.h"
#include "scan/tiffseiten.h"
#include "tiffvorlagen.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cerrno>
#include <optional>
#include <dlfcn.h>

Q_DECLARE_METATYPE(ScanStatus)

// The test backend ends its reader thread with an asynchronous cancel. Under the address sanitizer a cancel that lands
// inside the sanitizer's allocator (the thread starting, or a line being made) leaves the allocator locked for the
// whole process: scans ended while that thread may still work run in the normal build only.
#if defined(__SANITIZE_ADDRESS__)
#define NUR_OHNE_ADRESSPRUEFUNG() QSKIP("Der Lesefaden des Testgeräts wird asynchron abgebrochen.")
#else
#define NUR_OHNE_ADRESSPRUEFUNG()
#endif

namespace {

// The test backend's reader thread, cancelled while it starts or ends, can leave the C library's allocator locked
// for the whole process (seen in about one run of seventy). A case that cancels a scan right after its start
// therefore runs in a test process of its own, which is tried once more when it hangs. Nothing in that process
// itself; else what went wrong there (empty when the case passed).
std::optional<QString> imEigenenProzess(const QString& fall)
{
    if (qEnvironmentVariableIsSet("ABLAVO_SCANTEST_IM_KIND"))
        return std::nullopt;
    for (int versuch = 0; versuch < 2; ++versuch) {
        QProcess kind;
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        umgebung.insert(QStringLiteral("ABLAVO_SCANTEST_IM_KIND"), QStringLiteral("1"));
        kind.setProcessEnvironment(umgebung);
        kind.setProcessChannelMode(QProcess::MergedChannels);
        kind.start(QCoreApplication::applicationFilePath(), {fall});
        if (kind.waitForFinished(30000))
            return kind.exitStatus() == QProcess::NormalExit && kind.exitCode() == 0
                       ? QString()
                       : QString::fromLocal8Bit(kind.readAll());
        kind.kill();
        kind.waitForFinished();
        qWarning("%s hing und wird wiederholt", qPrintable(fall));
    }
    return QStringLiteral("%1 hing zweimal").arg(fall);
}

int seiten(const QString& pfad)
{
    auto datei = tiffseiten::Lesedatei::Oeffnen(pfad, nullptr);
    return datei ? datei->Seitenzahl() : 0;
}

ScanEinstellungen testgeraet(const char* quelle = "Flatbed")
{
    ScanEinstellungen e;
    e.aufloesung = 75;
    e.quelle = QString::fromLatin1(quelle);
    e.weitere.insert(QStringLiteral("test-picture"), QStringLiteral("Grid"));
    // The test device keeps its options from one opening to the next.
    e.weitere.insert(QStringLiteral("read-return-value"), QStringLiteral("Default"));
    e.weitere.insert(QStringLiteral("read-delay"), false);
    return e;
}

} // namespace

// The SANE test device in this process, configured in a private folder: only the "test" backend, A4 allowed.
class TstScanner : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_stapel;
    // SANE is started once per process, as the program does: some backends (the test device among them) do not
    // survive being started again after a cancelled read.
    std::unique_ptr<SaneScanner> m_sane;

private slots:
    void initTestCase()
    {
        QFile dll(m_dir.filePath(QStringLiteral("dll.conf")));
        QVERIFY(dll.open(QIODevice::WriteOnly));
        dll.write("test\n");
        dll.close();
        QFile test(m_dir.filePath(QStringLiteral("test.conf")));
        QVERIFY(test.open(QIODevice::WriteOnly));
        test.write("number_of_devices 1\ngeometry_min 0.0\ngeometry_max 300.0\ngeometry_quant 1.0\n");
        test.close();
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_dir.path()));
#if defined(__SANITIZE_ADDRESS__)
        // The test backend leaks buffers of its own, and SANE unloads it before the leak checker runs, which then
        // cannot name it. Kept loaded, it is named, and its leaks are suppressed by that name.
        QVERIFY(dlopen(ABLAVO_SANE_TESTGERAET, RTLD_NOW | RTLD_NODELETE));
#endif
        m_stapel = m_dir.filePath(QStringLiteral("stapel.tif"));
        m_sane = std::make_unique<SaneScanner>();
        QVERIFY(!m_sane->Gestartet());
    }

    void scanZiele_data()
    {
        QTest::addColumn<Scanziel>("ziel");
        QTest::addColumn<int>("seitenDanach");
        QTest::addColumn<int>("gescannteSeite");
        QTest::newRow("neu") << Scanziel::Neu << 1 << 1;
        QTest::newRow("anhängen") << Scanziel::Anhaengen << 3 << 3;
        QTest::newRow("einfügen vor 2") << Scanziel::Einfuegen << 3 << 2;
    }

    // A flatbed gives one A4 page, line art stored as single-strip G4; where it goes depends on the tool chosen.
    void scanZiele()
    {
        QFETCH(Scanziel, ziel);
        QFETCH(int, seitenDanach);
        QFETCH(int, gescannteSeite);
        SaneScanner& scanner = *m_sane;
        Scanlauf lauf(scanner);
        QSignalSpy seitenFertig(&lauf, &Scanlauf::SeiteFertig);
        QCOMPARE(lauf.Ausfuehren(testgeraet(), m_stapel), ScanStatus::Gut);
        QVERIFY(scanner.Gestartet());
        QCOMPARE(seitenFertig.count(), 1);
        QCOMPARE(lauf.Seiten(), 1);
        const QString dokument = m_dir.filePath(QStringLiteral("scan.tif"));
        tiffvorlagen::Schreiben(dokument, {{tiffvorlagen::Art::G4, 200}, {tiffvorlagen::Art::LzwGrau, 200}});
        Seitendokument dok(dokument, m_dir.filePath(QStringLiteral("Journal")));
        QVERIFY2(dok.ScanUebernehmen(m_stapel, ziel, 2), qPrintable(dok.Fehler()));
        QCOMPARE(dok.Seitenzahl(), seitenDanach);
        auto datei = tiffseiten::Lesedatei::Oeffnen(dokument, nullptr);
        QVERIFY(datei->Seite(gescannteSeite - 1));
        const tiffseiten::SeitenInfo info = datei->Info();
        QVERIFY(info.IstEinstreifenG4());
        QCOMPARE(int(info.breite), 210 * 75 * 10 / 254);
        QVERIFY(qAbs(int(info.hoehe) - 297 * 75 * 10 / 254) <= 1);
        QCOMPARE(dok.RueckgaengigText(), QStringLiteral("Rückgängig: Scan von 1 Seiten"));
    }

    void einzugMitZehnSeiten()
    {
        Scanlauf lauf(*m_sane);
        QCOMPARE(lauf.Ausfuehren(testgeraet("Automatic Document Feeder"), m_stapel), ScanStatus::Gut);
        QCOMPARE(lauf.Seiten(), 10);
        QCOMPARE(seiten(m_stapel), 10);
        QVERIFY(lauf.Meldung().isEmpty());
    }

    // The pages are written on a thread of the scan's own: with every thread of the shared pool taken (OCR of
    // another document, or a machine with one core), a batch longer than the queue between reader and writer
    // still ends.
    void vollerThreadPool()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int vorher = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        const auto zurueck = qScopeGuard([&] { pool->setMaxThreadCount(vorher); });
        SkriptScanner scanner;
        for (int i = 1; i <= 8; ++i)
            scanner.seiten.append(tiffvorlagen::Seitenbild(i, 100, false, true));
        scanner.dpi = 100;
        Scanlauf lauf(scanner);
        QCOMPARE(lauf.Ausfuehren({}, m_stapel), ScanStatus::Gut);
        QCOMPARE(lauf.Seiten(), 8);
        QCOMPARE(seiten(m_stapel), 8);
    }

    void status_data()
    {
        QTest::addColumn<QString>("rueckgabe");
        QTest::addColumn<ScanStatus>("status");
        QTest::newRow("abgebrochen") << "SANE_STATUS_CANCELLED" << ScanStatus::Abgebrochen;
        QTest::newRow("Papierstau") << "SANE_STATUS_JAMMED" << ScanStatus::Papierstau;
        QTest::newRow("Deckel offen") << "SANE_STATUS_COVER_OPEN" << ScanStatus::DeckelOffen;
        QTest::newRow("leerer Einzug") << "SANE_STATUS_NO_DOCS" << ScanStatus::KeineVorlagen;
        QTest::newRow("belegt") << "SANE_STATUS_DEVICE_BUSY" << ScanStatus::Belegt;
        QTest::newRow("verweigert") << "SANE_STATUS_ACCESS_DENIED" << ScanStatus::ZugriffVerweigert;
        QTest::newRow("Gerät weg") << "SANE_STATUS_IO_ERROR" << ScanStatus::EinAusgabefehler;
        QTest::newRow("Speicher") << "SANE_STATUS_NO_MEM" << ScanStatus::KeinSpeicher;
        QTest::newRow("ungültig") << "SANE_STATUS_INVAL" << ScanStatus::Ungueltig;
        QTest::newRow("nicht unterstützt") << "SANE_STATUS_UNSUPPORTED" << ScanStatus::NichtUnterstuetzt;
    }

    void status()
    {
        NUR_OHNE_ADRESSPRUEFUNG(); // the status comes while the reader thread may still be starting
        const QString fall = QStringLiteral("status:") + QString::fromUtf8(QTest::currentDataTag());
        if (const auto fehler = imEigenenProzess(fall)) {
            QVERIFY2(fehler->isEmpty(), qPrintable(*fehler));
            return;
        }
        QFETCH(QString, rueckgabe);
        QFETCH(ScanStatus, status);
        Scanlauf lauf(*m_sane);
        ScanEinstellungen e = testgeraet();
        e.weitere.insert(QStringLiteral("read-return-value"), rueckgabe);
        // A small area: the device's reader has finished before the scan is ended (the test backend's reader
        // thread does not survive being cancelled while it works).
        e.a4 = false;
        e.weitere.insert(QStringLiteral("br-x"), 5.0);
        e.weitere.insert(QStringLiteral("br-y"), 5.0);
        QCOMPARE(lauf.Ausfuehren(e, m_stapel), status);
        QCOMPARE(lauf.Meldung(), StatusText(status));
        QCOMPARE(lauf.Meldung().isEmpty(), status == ScanStatus::Abgebrochen);
        QCOMPARE(lauf.Seiten(), 0);
        QVERIFY(!QFile::exists(m_stapel));
    }

    // "Abbrechen" while a slowed scan runs: it stops, the pages read so far stay.
    void abbrechenWaehrendDesScans()
    {
        NUR_OHNE_ADRESSPRUEFUNG();
        Scanlauf lauf(*m_sane);
        ScanEinstellungen e = testgeraet("Automatic Document Feeder");
        e.weitere.insert(QStringLiteral("read-delay"), true);
        e.weitere.insert(QStringLiteral("read-delay-duration"), 20000);
        connect(&lauf, &Scanlauf::SeiteFertig, &lauf, &Scanlauf::Abbrechen);
        QCOMPARE(lauf.Ausfuehren(e, m_stapel), ScanStatus::Abgebrochen);
        QVERIFY(lauf.Seiten() >= 1 && lauf.Seiten() < 10);
        QCOMPARE(seiten(m_stapel), lauf.Seiten());
        QVERIFY(lauf.Meldung().isEmpty());
    }

    void skriptFehler_data()
    {
        QTest::addColumn<int>("statusBeiSeite");
        QTest::addColumn<int>("platteVollNachSeiten");
        QTest::addColumn<int>("behalten");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("Scanner weg nach Seite 3") << 4 << 0 << 3 << StatusText(ScanStatus::EinAusgabefehler);
        QTest::newRow("Datenträger voll bei Seite 5") << 0 << 4 << 4 << QStringLiteral("Datenträger");
    }

    void skriptFehler()
    {
        QFETCH(int, statusBeiSeite);
        QFETCH(int, platteVollNachSeiten);
        QFETCH(int, behalten);
        QFETCH(QString, meldung);
        SkriptScanner scanner;
        for (int i = 1; i <= 8; ++i)
            scanner.seiten.append(tiffvorlagen::Seitenbild(i, 100, false, true));
        scanner.dpi = 100;
        scanner.statusBeiSeite = statusBeiSeite;
        scanner.status = ScanStatus::EinAusgabefehler;
        if (platteVollNachSeiten > 0) {
            // The size of the first pages as the batch writes them tells where the fault must strike.
            SkriptScanner probe;
            probe.seiten = scanner.seiten.mid(0, platteVollNachSeiten);
            probe.dpi = 100;
            Scanlauf vorlauf(probe);
            vorlauf.Ausfuehren({}, m_stapel);
            tiffseiten::SchreibfehlerEinspeisen(ENOSPC, QFileInfo(m_stapel).size());
        }
        Scanlauf lauf(scanner);
        lauf.Ausfuehren({}, m_stapel);
        tiffseiten::SchreibfehlerEinspeisen(0);
        QCOMPARE(lauf.Seiten(), behalten);
        QCOMPARE(seiten(m_stapel), behalten);
        QVERIFY2(lauf.Meldung().contains(meldung), qPrintable(lauf.Meldung()));
        QVERIFY2(lauf.Meldung().contains(QStringLiteral("%1 bis dahin gescannte Seiten").arg(behalten)),
                 qPrintable(lauf.Meldung()));
    }
};

QTEST_MAIN(TstScanner)
#include "tst_scanner.moc"
