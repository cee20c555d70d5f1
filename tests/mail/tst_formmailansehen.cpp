// The viewer window: nothing from the network, links and attachments only through the opener service.
#include "mail/formmailansehen.h"
#include "platform/meldungen.h"
#include "platform/oeffnen.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// Loads mails from a temporary file into a TformMailansehen and checks what the window shows, what
// it hands to the opener and what it reports. Before each test init puts recording doubles in
// place of the opener and message services and builds a new window on a new folder. The tests then
// write a mail with mailSchreiben, call ChangeMail to load it and work on the window's widgets;
// fehlendeMail leaves out the writing. Afterwards they read the doubles through raw pointers.
class TstFormMailansehen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void htmlOhneNetz();
    void anlageOeffnen();
    void schriftKnoepfe();
    void fehlendeMail();

private:
    void mailSchreiben(const QByteArray& mail);
    std::unique_ptr<QTemporaryDir> m_ordner;
    std::unique_ptr<TformMailansehen> m_fenster;
    // Not owned here: init moves the object into the opener service and keeps this pointer to set
    // its answer and read its calls. The same holds for m_meldungen.
    AufzeichnenderOeffner* m_oeffner = nullptr;
    GeskripteteMeldungen* m_meldungen = nullptr;
    // Ends in a slash, so a file name can be appended directly. init only names this folder and
    // does not create it.
    QString m_temp;
};

void TstFormMailansehen::init()
{
    m_ordner = std::make_unique<QTemporaryDir>();
    m_temp = m_ordner->filePath(QStringLiteral("tmp")) + u'/';
    auto oeffner = std::make_unique<AufzeichnenderOeffner>();
    // The pointer has to be taken before the move, which leaves oeffner empty.
    m_oeffner = oeffner.get();
    OeffnerEinsetzen(std::move(oeffner));
    auto meldungenDienst = std::make_unique<GeskripteteMeldungen>();
    m_meldungen = meldungenDienst.get();
    MeldungenEinsetzen(std::move(meldungenDienst));
    m_fenster = std::make_unique<TformMailansehen>();
    // The lambda reads m_temp whenever the window asks, not once at this point.
    m_fenster->TempPfadLesen = [this] { return m_temp; };
    m_fenster->sMessageFileName = m_ordner->filePath(QStringLiteral("m.eml"));
}

void TstFormMailansehen::mailSchreiben(const QByteArray& mail)
{
    // Truncate lets a test replace an earlier mail. The data is flushed and the file closed when f
    // goes out of scope, so ChangeMail finds it complete.
    QFile f(m_fenster->sMessageFileName);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(mail);
}

void TstFormMailansehen::htmlOhneNetz()
{
    QTcpServer server;
    // Without a port argument the system picks a free one, which then goes into the addresses of
    // the mail.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QByteArray adresse = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
    // The HTML names a stylesheet, a background and a picture on the server, a picture by
    // Content-ID, a local file as picture, and one web and one file link. The second part is the
    // PNG that cid:bild@x refers to.
    mailSchreiben("From: a@b.de\r\nSubject: h\r\nContent-Type: multipart/related; boundary=X\r\n\r\n"
                  "--X\r\nContent-Type: text/html\r\n\r\n<html><head><link rel=stylesheet href=\"" + adresse +
                  "/s.css\"></head><body style=\"background-image: url(" + adresse + "/b.png)\"><img src=\"" + adresse +
                  "/x.png\"><img src=\"cid:bild@x\"><img src=\"file:///etc/hostname\">"
                  "<a href=\"" + adresse + "/seite\">web</a> <a href=\"file:///etc/passwd\">datei</a></body></html>\r\n"
                  "--X\r\nContent-Type: image/png\r\nContent-ID: <bild@x>\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==\r\n"
                  "--X--\r\n");
    m_fenster->show();
    QVERIFY(m_fenster->ChangeMail());
    QCOMPARE(m_fenster->Reiter()->currentWidget()->findChild<MailBrowser*>(), m_fenster->HtmlAnsicht());
    // The wait runs the event loop, so a delayed request would have time to arrive;
    // waitForNewConnection then listens for another 200 ms and returns false when nobody connects.
    QTest::qWait(300);
    QVERIFY(!server.hasPendingConnections());
    QVERIFY(!server.waitForNewConnection(200));
    // The inline picture is there, from the temporary folder.
    QVERIFY(!m_fenster->HtmlAnsicht()->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("bild@x"))).isNull());
    // A null result means the view gives out nothing for this URL, although the mail names the
    // file as a picture.
    QVERIFY(m_fenster->HtmlAnsicht()->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname"))).isNull());
    // Emitting the signal replaces a mouse click, so the test need not find the links' positions
    // in the page.
    emit m_fenster->HtmlAnsicht()->anchorClicked(QUrl(QString::fromLatin1(adresse + "/seite")));
    emit m_fenster->HtmlAnsicht()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    // One entry for two clicks: the web address reached the opener, the file link left no call.
    QCOMPARE(m_oeffner->Aufrufe, QStringList{QStringLiteral("adresse:") + QString::fromLatin1(adresse) + QStringLiteral("/seite")});
}

void TstFormMailansehen::anlageOeffnen()
{
    // The attachment's name tries to climb two folders up; the expected path below is m_temp
    // followed by b.xyz alone.
    mailSchreiben("From: a@b.de\r\nSubject: a\r\nContent-Type: multipart/mixed; boundary=X\r\n\r\n"
                  "--X\r\nContent-Type: text/plain\r\n\r\nt\r\n"
                  "--X\r\nContent-Type: application/x-unbekannt\r\nContent-Disposition: attachment; "
                  "filename=\"../../b.xyz\"\r\n\r\nB\r\n--X--\r\n");
    QVERIFY(m_fenster->ChangeMail());
    QCOMPARE(m_fenster->Anlagen()->count(), 1);
    m_fenster->Anlagen()->setCurrentRow(0);
    // Set before the call, because the window reacts to this answer: after KeinProgramm it asks
    // the opener again with oeffnenMit for the same path, and shows no message.
    m_oeffner->Antwort = Dateioeffner::Ergebnis::KeinProgramm;
    m_fenster->AnlageOeffnen();
    const QString pfad = m_temp + QStringLiteral("b.xyz");
    QCOMPARE(m_oeffner->Aufrufe, (QStringList{QStringLiteral("oeffnen:") + pfad, QStringLiteral("oeffnenMit:") + pfad}));
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("B"));
    QVERIFY(m_meldungen->Gezeigt().isEmpty());
}

void TstFormMailansehen::schriftKnoepfe()
{
    mailSchreiben("From: a@b.de\r\nSubject: s\r\n\r\nText");
    m_fenster->show();
    QVERIFY(m_fenster->ChangeMail());
    QVERIFY(m_fenster->SchriftGroesser()->isVisible());
    QVERIFY(!m_fenster->SchriftKleiner()->isEnabled());
    // A known starting size makes the steps checkable: 8 becomes 10 with one click and goes back
    // to 8, where the smaller button is disabled again.
    QFont f = m_fenster->Textansicht()->font();
    f.setPointSize(8);
    m_fenster->Textansicht()->setFont(f);
    m_fenster->SchriftGroesser()->click();
    QCOMPARE(m_fenster->Textansicht()->font().pointSize(), 10);
    QVERIFY(m_fenster->SchriftKleiner()->isEnabled());
    m_fenster->SchriftKleiner()->click();
    QCOMPARE(m_fenster->Textansicht()->font().pointSize(), 8);
    QVERIFY(!m_fenster->SchriftKleiner()->isEnabled());
    m_fenster->Reiter()->setCurrentIndex(3);
    QVERIFY(!m_fenster->SchriftGroesser()->isVisible());
    // An entry of the header area joins label and value with a bar.
    QCOMPARE(m_fenster->Kopfbereich().first(), QStringLiteral("Von:|a@b.de"));
    QCOMPARE(m_fenster->windowTitle(), QStringLiteral("Mailansicht: s"));
}

void TstFormMailansehen::fehlendeMail()
{
    // No mail was written, so the path set in init names no file. ChangeMail has to return false
    // and report the file's name once.
    QVERIFY(!m_fenster->ChangeMail());
    QCOMPARE(m_meldungen->Gezeigt().size(), 1);
    QVERIFY(m_meldungen->Gezeigt().first().text.contains(QStringLiteral("m.eml")));
}

// The window needs a full QApplication, which this macro creates.
QTEST_MAIN(TstFormMailansehen)
#include "tst_formmailansehen.moc"
