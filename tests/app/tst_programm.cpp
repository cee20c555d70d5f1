// The whole program as a process on a temporary program folder: its start, a second start handing files over,
// and many starts at once.
#include "platform/registry.h"
#include "tests/testsupport/testumgebung.h"
#include "tests/testsupport/xanzeige.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <memory>
#include <vector>

namespace {

constexpr int ztEinzelPDF = 0;
constexpr int ztPDF = 1;

QStringList liste(const QJsonValue& wert)
{
    QStringList l;
    for (const QJsonValue& v : wert.toArray())
        l << v.toString();
    return l;
}

} // namespace

class TestProgramm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void zweiterStart_data();
    void zweiterStart();
    void ersterStartMitDatei();
    void zehnStarts();
    void sitzungsende();
    void fenstertitelImFenstersystem();

private:
    // On a display given by name the program runs on the X window system, else offscreen.
    std::unique_ptr<QProcess> starten(const QStringList& argumente, const QString& anzeige = {});
    // The first instance's state after the command line number `n` it handled (0: the end of its start).
    QJsonObject zustandNach(int n);
    QString datei(const QString& name) const { return m_umgebung->Datei(name); }
    void pdfAnlegen(const QString& name);

    std::unique_ptr<Testumgebung> m_umgebung;
    std::vector<std::unique_ptr<QProcess>> m_prozesse;
};

void TestProgramm::init()
{
    m_umgebung = std::make_unique<Testumgebung>();
    QDir(m_umgebung->Ordner()).mkdir("eingang");
}

void TestProgramm::cleanup()
{
    for (auto& p : m_prozesse) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    m_prozesse.clear();
    m_umgebung.reset();
}

std::unique_ptr<QProcess> TestProgramm::starten(const QStringList& argumente, const QString& anzeige)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    umwelt.insert("QT_QPA_PLATFORM", anzeige.isEmpty() ? "offscreen" : "xcb");
    if (!anzeige.isEmpty())
        umwelt.insert("DISPLAY", anzeige);
    umwelt.insert("ABLAVO_TEST_ANMELDEN", "Benutzer 1");
    umwelt.insert("ABLAVO_TEST_ZUSTAND", datei("zustand.json"));
    umwelt.insert("ABLAVO_TEST_MELDUNGEN", datei("meldungen.txt"));
    p->setProcessEnvironment(umwelt);
    p->setWorkingDirectory(m_umgebung->Ordner());
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    registry::SchreibeString(QStringLiteral("UpdateCheckURL"), {}); // the program asks no update server
    p->start(Programm("AblavoTIRVO"), argumente);
    return p;
}

QJsonObject TestProgramm::zustandNach(int n)
{
    QJsonObject zustand;
    const bool da = QTest::qWaitFor(
        [&] {
            QFile f(datei("zustand.json"));
            if (!f.open(QIODevice::ReadOnly))
                return false;
            zustand = QJsonDocument::fromJson(f.readAll()).object();
            return zustand.value("kommandozeilen").toInt(-1) >= n;
        },
        30000);
    if (!da)
        qWarning("no state after command line %d", n);
    return zustand;
}

void TestProgramm::pdfAnlegen(const QString& name)
{
    QFile f(datei("eingang/" + name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n%%EOF\n");
}

void TestProgramm::zweiterStart_data()
{
    QTest::addColumn<QStringList>("argumente"); // names below eingang/
    QTest::addColumn<QStringList>("pdfs");
    QTest::addColumn<QStringList>("mails");
    QTest::addColumn<int>("modus");
    QTest::addColumn<QString>("tab");

    QTest::newRow("two PDFs, a missing one and a mail")
        << QStringList{"a.pdf", "fehlt.pdf", "b.PDF", "c.eml"} << QStringList{"a.pdf", "b.PDF"}
        << QStringList{"c.eml"} << ztPDF << "Email-Import";
    QTest::newRow("one PDF") << QStringList{"a.pdf"} << QStringList{"a.pdf"} << QStringList{} << ztEinzelPDF
                             << "PDF-Import";
    QTest::newRow("the same PDF twice") << QStringList{"a.pdf", "a.pdf"} << QStringList{"a.pdf"}
                                        << QStringList{} << ztEinzelPDF << "PDF-Import";
    QTest::newRow("mail that does not exist") << QStringList{"nirgends.eml"} << QStringList{}
                                              << QStringList{"nirgends.eml"} << ztEinzelPDF << "Email-Import";
    QTest::newRow("REGSERVER anywhere") << QStringList{"a.pdf", "regserver.eml"} << QStringList{}
                                        << QStringList{} << ztEinzelPDF << "Kunde/Vertrag suchen";
    QTest::newRow("no parameters") << QStringList{} << QStringList{} << QStringList{} << ztEinzelPDF
                                   << "Kunde/Vertrag suchen";
}

void TestProgramm::zweiterStart()
{
    QFETCH(QStringList, argumente);
    QFETCH(QStringList, pdfs);
    QFETCH(QStringList, mails);
    QFETCH(int, modus);
    QFETCH(QString, tab);
    pdfAnlegen("a.pdf");
    pdfAnlegen("b.PDF");
    auto voll = [this](QStringList namen) {
        for (QString& n : namen)
            n = datei("eingang/" + n);
        return namen;
    };

    m_prozesse.push_back(starten({"nv"}));
    const QJsonObject start = zustandNach(0);
    QCOMPARE(start.value("titel").toString(), "Ablavo für TIRVO Version 03.710 Angemeldet als Benutzer 1");
    QCOMPARE(start.value("aktuellerTab").toString(), "Kunde/Vertrag suchen");
    // Windows are made when first needed: the start makes the main window and what its steps use, no more.
    const QStringList fenster = liste(start.value("fenster"));
    for (const char* da : {"formMain", "formBenutzer", "formDBConnInfo"})
        QVERIFY2(fenster.contains(da), da);
    for (const char* nichtDa : {"formPDFImport", "formMailImport", "formScannen", "formSQLDirekt", "formBelegarten"})
        QVERIFY2(!fenster.contains(nichtDa), nichtDa);

    auto zweiter = starten(voll(argumente));
    QVERIFY(zweiter->waitForFinished(30000));
    QCOMPARE(zweiter->exitStatus(), QProcess::NormalExit);
    QCOMPARE(zweiter->exitCode(), 0);

    // The second start ends only after the first instance has handled its command line.
    QFile f(datei("zustand.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject z = QJsonDocument::fromJson(f.readAll()).object();
    QCOMPARE(z.value("kommandozeilen").toInt(), 1);
    QCOMPARE(liste(z.value("pdfListe")), voll(pdfs));
    QCOMPARE(liste(z.value("mailListe")), voll(mails));
    QCOMPARE(z.value("pdfModus").toInt(), modus);
    QCOMPARE(z.value("aktuellerTab").toString(), tab);
    QCOMPARE(liste(z.value("sichtbareTabs")).contains("PDF-Import"), !pdfs.isEmpty());
    QCOMPARE(liste(z.value("fenster")).contains("formPDFImport"), !pdfs.isEmpty());
    // The window shows the first document; the reader menu joins only through the tool bar.
    QCOMPARE(z.value("pdfDatei").toString(), pdfs.isEmpty() ? QString() : voll(pdfs).first());
    QCOMPARE(z.value("readerMenue").toBool(), false);
    // The only messages: the mail tab naming a listed mail that does not exist.
    QFile protokoll(datei("meldungen.txt"));
    if (protokoll.open(QIODevice::ReadOnly))
        for (const QString& meldung : QString::fromUtf8(protokoll.readAll()).split('\n', Qt::SkipEmptyParts))
            QVERIFY2(meldung == "Die Mail-Datei " + voll(mails).first() + " existiert nicht.", qPrintable(meldung));

    // A name that differs only in letter case is not listed again.
    if (!mails.isEmpty()) {
        auto dritter = starten({datei("eingang/" + mails.first().toUpper())});
        QVERIFY(dritter->waitForFinished(30000));
        const QJsonObject z3 = zustandNach(2);
        QCOMPARE(liste(z3.value("mailListe")), voll(mails));
    }
}

void TestProgramm::ersterStartMitDatei()
{
    pdfAnlegen("a.pdf");
    m_prozesse.push_back(starten({"nv", datei("eingang/a.pdf")}));
    // The program's own files take the second-start road before the login; the start ends on the search tab.
    QTRY_VERIFY_WITH_TIMEOUT(zustandNach(1).value("titel").toString().contains("Angemeldet als"), 30000);
    const QJsonObject z = zustandNach(1);
    QCOMPARE(z.value("aktuellerTab").toString(), "Kunde/Vertrag suchen");
    QCOMPARE(liste(z.value("pdfListe")), QStringList{datei("eingang/a.pdf")});
    QVERIFY(liste(z.value("sichtbareTabs")).contains("PDF-Import"));
    QCOMPARE(z.value("pdfModus").toInt(), ztEinzelPDF);
}

void TestProgramm::zehnStarts()
{
    QStringList mails;
    for (int i = 0; i < 10; ++i) {
        mails << datei(QString("eingang/m%1.eml").arg(i));
        m_prozesse.push_back(starten({"nv", mails.last()}));
    }
    // One stays; the others hand over (or, while the first is still starting, give up) and end with exit code
    // 0.
    QTRY_COMPARE_WITH_TIMEOUT(std::count_if(m_prozesse.begin(), m_prozesse.end(),
                                            [](const auto& p) { return p->state() == QProcess::NotRunning; }),
                              9, 60000);
    int laufend = 0;
    for (const auto& p : m_prozesse) {
        if (p->state() != QProcess::NotRunning) {
            ++laufend;
            continue;
        }
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    QCOMPARE(laufend, 1);

    // The one that stayed has started completely and holds only mails that were really handed to it.
    QTRY_VERIFY_WITH_TIMEOUT(zustandNach(0).value("titel").toString().contains("Angemeldet als"), 30000);
    for (const QString& m : liste(zustandNach(0).value("mailListe")))
        QVERIFY2(mails.contains(m), qPrintable(m));
    // It still takes a further start's files.
    auto noch = starten({datei("eingang/spaet.eml")});
    QVERIFY(noch->waitForFinished(30000));
    QCOMPARE(noch->exitCode(), 0);
    const int bisher = zustandNach(0).value("kommandozeilen").toInt();
    QVERIFY(liste(zustandNach(bisher).value("mailListe")).contains(datei("eingang/spaet.eml")));
}

void TestProgramm::sitzungsende()
{
    m_prozesse.push_back(starten({"nv"}));
    QProcess& programm = *m_prozesse.back();
    QVERIFY(zustandNach(0).value("titel").toString().contains("Angemeldet als"));
    ::kill(static_cast<pid_t>(programm.processId()), SIGTERM);
    QVERIFY(programm.waitForFinished(15000));
    QCOMPARE(programm.exitStatus(), QProcess::NormalExit);
    QCOMPARE(programm.exitCode(), 0);
    // Closed the regular way: the user is logged out again.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sitzungsende");
        db.setDatabaseName(datei("AblavoTIRVO.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("select eingeloggt from benutzer where benutzername = 'Benutzer 1'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
    QSqlDatabase::removeDatabase("sitzungsende");
}

// The caption the window system shows is the window's own, with nothing appended to it.
void TestProgramm::fenstertitelImFenstersystem()
{
    const XAnzeige anzeige;
    QVERIFY2(anzeige.Fehler().isEmpty(), qPrintable(anzeige.Fehler()));
    m_prozesse.push_back(starten({"nv"}, anzeige.Name()));
    const QString titel = "Ablavo für TIRVO Version 03.710 Angemeldet als Benutzer 1";
    QCOMPARE(zustandNach(0).value("titel").toString(), titel);
    QTRY_VERIFY_WITH_TIMEOUT(anzeige.Fenstertitel().contains(titel), 15000);
    for (const QString& t : anzeige.Fenstertitel())
        QVERIFY2(!t.contains(" — "), qPrintable(t));
    m_prozesse.back()->terminate();
    QVERIFY(m_prozesse.back()->waitForFinished(15000));
}

QTEST_GUILESS_MAIN(TestProgramm)
#include "tst_programm.moc"
