// Files dropped on the running program and mails picked with "EML-Datei": the work lists, the tabs, the messages
// and the mail viewer of the tab "Email-Import". The program runs as a process, driven through its test control.
#include "platform/registry.h"
#include "tests/testsupport/programmsteuerung.h"
#include "tests/testsupport/testumgebung.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

// A missing key or a value that is not an array gives an empty list, so a wrong key name looks
// like an empty work list.
QStringList liste(const QJsonValue& wert)
{
    QStringList l;
    for (const QJsonValue& v : wert.toArray())
        l << v.toString();
    return l;
}

QJsonArray jsonListe(const QStringList& l)
{
    return QJsonArray::fromStringList(l);
}

} // namespace

// All tests share one running program, started in initTestCase, so its work lists grow from test
// to test. Qt Test runs the slots in the order of declaration, and the tests lean on it:
// dreiPdfEinesDoppelt compares the whole PDF list and has to come first, and emlDateiGewaehlt
// expects the mail that emlUndPdf dropped.
class TestAblegen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void dreiPdfEinesDoppelt();
    void emlUndPdf();
    void andereEndungUndFehlende();
    void ordner();
    void gezogeneNachricht();
    void zehntausend();
    void emlDateiGewaehlt();

private:
    QString datei(const QString& name) const { return m_umgebung->Datei(name); }
    void anlegen(const QString& name, const QByteArray& inhalt = "%PDF-1.4\n%%EOF\n");
    // Drops and waits for the state the drop wrote; the messages it showed.
    QJsonObject ablegen(const QJsonObject& daten, QStringList* neueMeldungen = nullptr);
    // The whole message file so far, one entry per message. Line breaks inside a message are
    // written as a backslash and an n, which is why the expected texts contain "\\n".
    QStringList meldungen() const;

    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<QProcess> m_programm;
    std::unique_ptr<Programmsteuerung> m_st;
    // Number of messages already seen by earlier drops; ablegen reports only those after it.
    int m_gemeldet = 0;
};

void TestAblegen::initTestCase()
{
    m_umgebung = std::make_unique<Testumgebung>();
    QDir(m_umgebung->Ordner()).mkpath("eingang/unter/tiefer");
    // The encoded subject has the byte FC for ü in ISO-8859-1, so the viewer must show
    // "Kündigung". Two later tests wait for exactly that text.
    anlegen("eingang/kuendigung.eml", "From: Erika <e@x.de>\r\nTo: a@b.de\r\nSubject: =?ISO-8859-1?Q?K=FCndigung?=\r\n"
                                      "Date: Mon, 14 Dec 2026 09:12:00 +0100\r\n\r\nText\r\n");
    // A random part in the name keeps runs going on at the same time from meeting on one control
    // socket.
    const QString steuerName = "ablavo-ablegen-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    m_programm = std::make_unique<QProcess>();
    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    umwelt.insert("QT_QPA_PLATFORM", "offscreen");
    umwelt.insert("ABLAVO_TEST_ANMELDEN", "Benutzer 1");
    umwelt.insert("ABLAVO_TEST_ZUSTAND", datei("zustand.json"));
    umwelt.insert("ABLAVO_TEST_MELDUNGEN", datei("meldungen.txt"));
    umwelt.insert("ABLAVO_TEST_STEUERUNG", steuerName);
    // The answer to the file selection behind "EML-Datei", used by emlDateiGewaehlt in place of a
    // dialog.
    umwelt.insert("ABLAVO_TEST_DATEIEN", datei("eingang/kuendigung.eml"));
    // Virtual files go below the run's own temporary folder (the control socket too, on both sides).
    QDir().mkpath(datei("tmp"));
    qputenv("TMPDIR", datei("tmp").toLocal8Bit());
    umwelt.insert("TMPDIR", datei("tmp"));
    m_programm->setProcessEnvironment(umwelt);
    m_programm->setWorkingDirectory(m_umgebung->Ordner());
    m_programm->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "nv": without the TIRVO connection check.
    registry::SchreibeString(QStringLiteral("UpdateCheckURL"), {}); // the program asks no update server
    m_programm->start(Programm("AblavoTIRVO"), {"nv"});
    m_st = std::make_unique<Programmsteuerung>();
    QVERIFY(m_st->Verbinden(steuerName));
    // The control connection may stand before the login is through. The tests start only when the
    // written state has a title with "Angemeldet"; a missing or half-written file just means
    // another try.
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile f(datei("zustand.json"));
            return f.open(QIODevice::ReadOnly) &&
                   QJsonDocument::fromJson(f.readAll()).object().value("titel").toString().contains("Angemeldet");
        },
        60000));
}

// The pointers can still be null when initTestCase stopped early. The program ends before
// m_umgebung goes, because that folder is its working directory.
void TestAblegen::cleanupTestCase()
{
    if (m_programm)
        Programmsteuerung::Beenden(*m_programm, m_st.get());
    m_st.reset();
    m_programm.reset();
    m_umgebung.reset();
}

// A failing QVERIFY leaves only this helper, not the calling test. The file is closed on return,
// so its content is on disk before the drop is sent.
void TestAblegen::anlegen(const QString& name, const QByteArray& inhalt)
{
    QFile f(datei(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

QStringList TestAblegen::meldungen() const
{
    QFile f(datei("meldungen.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QJsonObject TestAblegen::ablegen(const QJsonObject& daten, QStringList* neueMeldungen)
{
    // The old state must go before the command is sent, otherwise the wait below would accept the
    // state of the previous drop.
    QFile::remove(datei("zustand.json"));
    QJsonObject befehl = daten;
    befehl.insert("cmd", "drop");
    const QJsonObject antwort = m_st->Senden(befehl);
    // Failures only warn here. The caller then gets an empty object, and its comparisons fail with
    // the expected values in view.
    if (!antwort["ok"].toBool())
        qWarning("drop: %s", qPrintable(antwort["error"].toString()));
    QJsonObject zustand;
    const bool da = QTest::qWaitFor(
        [&] {
            QFile f(datei("zustand.json"));
            if (!f.open(QIODevice::ReadOnly))
                return false;
            zustand = QJsonDocument::fromJson(f.readAll()).object();
            // A file caught in the middle of writing does not parse and gives an empty object, so
            // the wait goes on.
            return !zustand.isEmpty();
        },
        30000);
    if (!da)
        qWarning("no state after the drop");
    const QStringList alle = meldungen();
    if (neueMeldungen)
        *neueMeldungen = alle.mid(m_gemeldet);
    // Moved forward even when the caller did not ask for messages, so those of an ignored drop do
    // not turn up in the next one.
    m_gemeldet = static_cast<int>(alle.size());
    return zustand;
}

void TestAblegen::dreiPdfEinesDoppelt()
{
    for (const char* n : {"eingang/a.pdf", "eingang/b.pdf", "eingang/c.pdf"})
        anlegen(n);
    // Puts a.pdf into the list alone, so that the next drop of three files contains exactly one
    // that is already there.
    ablegen({{"urls", jsonListe({datei("eingang/a.pdf")})}});
    QStringList neu;
    const QJsonObject z =
        ablegen({{"urls", jsonListe({datei("eingang/A.PDF").replace("A.PDF", "a.pdf"), datei("eingang/b.pdf"),
                                     datei("eingang/c.pdf")})}},
                &neu);
    // a.pdf keeps its first place and is not added again, while b.pdf and c.pdf follow in the
    // order of the drop.
    QCOMPARE(liste(z["pdfListe"]), (QStringList{datei("eingang/a.pdf"), datei("eingang/b.pdf"), datei("eingang/c.pdf")}));
    QCOMPARE(neu, QStringList{"Datei befindet sich schon in der Importliste!"});
    QCOMPARE(z["pdfModus"].toInt(), 1); // ztPDF
    QCOMPARE(z["aktuellerTab"].toString(), "PDF-Import");
}

// A mixed drop fills both lists and shows the PDF tab, but the mail tab is the one in front.
void TestAblegen::emlUndPdf()
{
    anlegen("eingang/d.pdf");
    const QJsonObject z = ablegen({{"urls", jsonListe({datei("eingang/kuendigung.eml"), datei("eingang/d.pdf")})}});
    QVERIFY(liste(z["mailListe"]).contains(datei("eingang/kuendigung.eml")));
    QVERIFY(liste(z["pdfListe"]).contains(datei("eingang/d.pdf")));
    QVERIFY(liste(z["sichtbareTabs"]).contains("PDF-Import"));
    QCOMPARE(z["aktuellerTab"].toString(), "Email-Import");
    // The tab shows the mail.
    QVERIFY(m_st->WartenBis(Programmsteuerung::Widget("lblBetreff", "tsMailimport"),
                            [](const QJsonObject& s) { return s["text"].toString() == QString::fromUtf8("Betreff: Kündigung"); }));
}

void TestAblegen::andereEndungUndFehlende()
{
    anlegen("eingang/x.docx");
    QStringList neu;
    const QJsonObject vorher = ablegen({{"urls", jsonListe({datei("eingang/x.docx")})}}, &neu);
    // An ending the program does not take is passed over without a message. The PDF list after
    // this drop is the baseline for the missing files below.
    QVERIFY(neu.isEmpty());
    const QStringList pdfs = liste(vorher["pdfListe"]);
    QStringList fehlend;
    // 25 is chosen to go beyond what one message names: the expected ending "und 5 weitere" leaves
    // 20 paths written out.
    for (int i = 0; i < 25; ++i)
        fehlend << datei(QString("eingang/fehlt%1.pdf").arg(i));
    const QJsonObject z = ablegen({{"urls", jsonListe(fehlend)}}, &neu);
    QCOMPARE(liste(z["pdfListe"]), pdfs);
    // One message for the whole drop, not one per missing file.
    QCOMPARE(neu.size(), 1);
    QVERIFY(neu.first().startsWith("Problem mit drag & drop: Dateien \\n" + fehlend.first()));
    QVERIFY(neu.first().endsWith("\\nund 5 weitere\\nexistieren nicht!"));
    // A single missing file has its own wording in the singular, without the count at the end.
    ablegen({{"urls", jsonListe({fehlend.first()})}}, &neu);
    QCOMPARE(neu, QStringList{"Problem mit drag & drop: Datei \\n" + fehlend.first() + "\\nexistiert nicht!"});
}

// Only the folder is dropped. The files lie one and two levels down, and f.PDF shows that the case
// of the ending does not matter.
void TestAblegen::ordner()
{
    anlegen("eingang/unter/e.pdf");
    anlegen("eingang/unter/tiefer/f.PDF");
    anlegen("eingang/unter/tiefer/g.eml", "Subject: g\r\n\r\nx");
    anlegen("eingang/unter/tiefer/h.txt");
    const QJsonObject z = ablegen({{"urls", jsonListe({datei("eingang/unter")})}});
    QVERIFY(liste(z["pdfListe"]).contains(datei("eingang/unter/e.pdf")));
    QVERIFY(liste(z["pdfListe"]).contains(datei("eingang/unter/tiefer/f.PDF")));
    QVERIFY(liste(z["mailListe"]).contains(datei("eingang/unter/tiefer/g.eml")));
}

// A mail dragged as data has no path, so the program has to write a file of its own. It takes the
// name from the subject, with "Schaden 4711" becoming Schaden_4711.eml, and the content must match
// byte for byte.
void TestAblegen::gezogeneNachricht()
{
    const QByteArray mail = "From: a@x.de\r\nSubject: Schaden 4711\r\n\r\nText\r\n";
    const QJsonObject z = ablegen({{"data", QJsonObject{{"message/rfc822", QString::fromLatin1(mail.toBase64())}}}});
    const QStringList mails = liste(z["mailListe"]);
    QVERIFY(!mails.isEmpty());
    QVERIFY2(mails.last().endsWith("/Schaden_4711.eml"), qPrintable(mails.last()));
    // Holds because initTestCase pointed TMPDIR of the program to this folder.
    QVERIFY(mails.last().startsWith(datei("tmp/AblavoTIRVO-")));
    QFile f(mails.last());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), mail);
}

void TestAblegen::zehntausend()
{
    QDir().mkpath(datei("viele"));
    QStringList pfade;
    for (int i = 0; i < 10000; ++i) {
        // Five digits with leading zeros, from 00000.pdf to 09999.pdf. The files stay empty, since
        // only their paths are compared.
        pfade << datei(QString("viele/%1.pdf").arg(i, 5, 10, QChar('0')));
        QFile f(pfade.last());
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QJsonObject z = ablegen({{"urls", jsonListe(pfade)}});
    const QStringList pdfs = liste(z["pdfListe"]);
    // PDFs of earlier tests stand in front, so only the last 10000 entries are compared, in the
    // order dropped.
    QCOMPARE(pdfs.mid(pdfs.size() - 10000), pfade);
    // The window still answers.
    QVERIFY(m_st->Zustand(Programmsteuerung::Widget("PageControlMain"))["found"].toBool());
}

// Needs the mail to be in the list already, or the count would rise by one. The drops without data
// serve only to make the program write a fresh state to read the list from.
void TestAblegen::emlDateiGewaehlt()
{
    // Picked again: listed once.
    const int vorher = static_cast<int>(liste(ablegen({})["mailListe"]).size());
    QVERIFY(m_st->Ausfuehren("click", Programmsteuerung::Widget("btnEmlImport")));
    // The earlier drops of PDFs left another tab in front, so this waits for the click to bring
    // the mail tab back.
    QVERIFY(m_st->WartenBis(Programmsteuerung::Widget("PageControlMain"),
                            [](const QJsonObject& s) { return s["text"].toString() == "Email-Import"; }));
    QVERIFY(m_st->WartenBis(Programmsteuerung::Widget("lblBetreff", "tsMailimport"),
                            [](const QJsonObject& s) { return s["text"].toString() == QString::fromUtf8("Betreff: Kündigung"); }));
    QCOMPARE(static_cast<int>(liste(ablegen({})["mailListe"]).size()), vorher);
    const QJsonObject kopf = m_st->Zustand(QJsonObject{{"class", "QLabel"}, {"in", "panelKopf"}, {"nth", 3}});
    QCOMPARE(kopf["text"].toString(), QString::fromUtf8("Erika"));
}

// No GUI application is needed in this process, because the windows belong to the program started
// as a child.
QTEST_GUILESS_MAIN(TestAblegen)
#include "tst_ablegen.moc"
