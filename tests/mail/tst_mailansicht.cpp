// What the viewer shows of a mail, which files it leaves in the temporary folder, and what it writes back.
#include "mail/mailansicht.h"
#include "platform/windows1252.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <ctime>
#include <filesystem>

using namespace mailansicht;

namespace {

// Returns an empty array both for a file that cannot be opened and for an empty one. A comparison
// with non-empty expected bytes therefore also fails when the file is missing.
QByteArray lesen(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. A failing QVERIFY returns only from this helper: the test is
// marked as failed, but the calling function runs on.
void schreiben(const QString& pfad, const QByteArray& bytes)
{
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Folds the header rows into one string, "label|value" per line, so a single comparison covers
// their order, labels and values.
QString kopfbereichText(const Anzeige& a)
{
    QStringList zeilen;
    for (const Kopfbereichzeile& z : a.kopfbereich)
        zeilen << z.beschriftung + u'|' + z.wert;
    return zeilen.join(u'\n');
}

// Every file below `ordner`, relative to it.
QStringList alleDateien(const QString& ordner)
{
    QStringList dateien;
    // Hidden and system entries are listed too, so a stray dot file or special file cannot escape
    // the check for files written outside the temporary folder.
    QDirIterator it(ordner, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        dateien << QDir(ordner).relativeFilePath(it.next());
    // The iterator promises no order; sorting makes the result repeatable.
    dateien.sort();
    return dateien;
}

// Header start shared by the test mails. It ends with a line break but not with the blank line, so
// each test appends its Subject, its Content-Type and the body. The repeated addresses in To and
// Reply-To are there on purpose: the expected header rows show each of them once.
const QByteArray Kopf = "From: \"=?ISO-8859-1?Q?J=FCrgen?= Alt\" <j@alt.de>\r\nTo: Anna <a@x.de>, a@x.de, b@y.de\r\n"
                        "Reply-To: r@x.de, r@x.de\r\nDate: Mon, 21 Dec 2026 10:11:12 +0000\r\nMIME-Version: 1.0\r\n";

} // namespace

// Each test function, and each row of its _data table, starts in init() with a new folder and a
// new viewer, so no test depends on files or state left by another. Most tests then pass raw mail
// bytes to zeigen(), which stores them as the mail file and lets the viewer read it. They check
// three results: the returned Anzeige, the files in the temporary folder, and the mail file
// itself, which the viewer may rewrite.
class TstMailansicht : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void ansicht_data();
    void ansicht();
    void mailHeaderReiter();
    void fremdeNamen_data();
    void fremdeNamen();
    void inhaltsIdJeMailNeu();
    void zurueckschreiben();
    void schreibgeschuetzt();
    void einmalRepariert();
    void htmlDateinummern();
    void myUtf8ToAnsi_data();
    void myUtf8ToAnsi();
    void codierungEntfernen_data();
    void codierungEntfernen();
    void htmlDateiText();
    void links_data();
    void links();
    void fehlendeDatei();

private:
    Anzeige zeigen(const QByteArray& mail);
    // Owns the folder that holds the mail and the temporary files; replacing or destroying the
    // object deletes it from disk.
    std::unique_ptr<QTemporaryDir> m_wurzel;
    // Ends with a slash, so tests append a bare file name to it.
    QString m_temp;
    QString m_mail;
    // Declared last and so destroyed first, while the folder it works in still exists.
    std::unique_ptr<Mailansicht> m_ansicht;
};

// The expected "Gesendet" row shows 10:11:12 for a Date of 10:11:12 +0000, which holds only if
// local time is UTC. tzset() makes the C library take over the changed variable.
void TstMailansicht::initTestCase()
{
    qputenv("TZ", "UTC");
    tzset();
}

// Only the folder "post" is created here. The temporary folder is merely named, so the viewer has
// to create it before it can store anything there.
void TstMailansicht::init()
{
    m_wurzel = std::make_unique<QTemporaryDir>();
    m_temp = m_wurzel->filePath(QStringLiteral("benutzer_tmp")) + u'/';
    QDir().mkpath(m_wurzel->filePath(QStringLiteral("post")));
    m_mail = m_wurzel->filePath(QStringLiteral("post/m.eml"));
    m_ansicht = std::make_unique<Mailansicht>();
    m_ansicht->TempPfad = m_temp;
    m_ansicht->sMessageFileName = m_mail;
}

// Stores the bytes as the mail file and returns what the viewer makes of them. The same viewer
// object is used for each call within a test, so a test can show several mails in a row and see
// what carries over from one to the next.
Anzeige TstMailansicht::zeigen(const QByteArray& mail)
{
    // Removing the old file first gives the new one default permissions, whatever was set on the
    // one before.
    QFile::remove(m_mail);
    QFile f(m_mail);
    if (f.open(QIODevice::WriteOnly))
        f.write(mail);
    // Closing flushes the buffered bytes; the viewer opens the file by its path and could
    // otherwise read a shortened mail.
    f.close();
    return m_ansicht->ChangeMail();
}

// Each row gives a whole mail and everything the viewer should return for it. The text column is
// what the text tab shows, while htmlDatei holds the bytes of the file made for the HTML view; the
// two differ where the viewer adapts the markup.
void TstMailansicht::ansicht_data()
{
    QTest::addColumn<QByteArray>("mail");
    QTest::addColumn<QString>("kopfbereich");
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("anlagen");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QByteArray>("htmlDatei"); // bytes of the prepared HTML file, when html
    QTest::addColumn<QStringList>("meldungen");

    const QString kopfbereich = QString::fromUtf8("Von:|j@alt.de\n|Jürgen\u00a0Alt\n | \nAn:|a@x.de, b@y.de\n|Anna, \n"
                                                  " | \nGesendet:|21.12.2026 10:11:12\nAntwort an:|r@x.de");
    // The body decodes to "GrÃ¼ÃŸe", whose characters, taken as Windows-1252 bytes, are the UTF-8
    // for "Grüße". The literal is split before the "e" because a hex escape would otherwise take
    // that letter as a further digit.
    QTest::newRow("nur Text, doppelt kodiertes UTF-8")
        << Kopf + "Subject: Hallo\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                  "Gr\xc3\x83\xc2\xbc\xc3\x83\xc5\xb8""e\r\n"
        << kopfbereich << "Mailansicht: Hallo" << QString::fromUtf8("Grüße\r\n") << QStringList() << false
        << QByteArray() << QStringList();
    // Counterpart to the row above: "üß" taken as Windows-1252 gives the bytes FC DF, which are
    // not valid UTF-8, so the text must not be converted a second time.
    QTest::newRow("richtig dekodierte Umlaute bleiben")
        << Kopf + "Subject: x\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nGr\xc3\xbc\xc3\x9f""e"
        << kopfbereich << "Mailansicht: x" << QString::fromUtf8("Grüße") << QStringList() << false << QByteArray()
        << QStringList();
    // Mail decoders normally drop the white space between two adjacent encoded words. The title
    // must still show a gap, and it is a no-break space, as in the sender's name.
    QTest::newRow("Betreff aus zwei Wörtern behält die Lücke")
        << Kopf + "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= =?ISO-8859-1?Q?aus?=\r\nContent-Type: text/plain\r\n\r\nx"
        << kopfbereich << QString::fromUtf8("Mailansicht: Grüße\u00a0aus") << QStringLiteral("x") << QStringList()
        << false << QByteArray() << QStringList();
    // The tag claims UTF-8, but the file is written with the single byte FC for "ü", so the tag
    // has to be changed to match or the browser would misread it. The text tab keeps the tag as it
    // came.
    QTest::newRow("HTML mit UTF-8 und ü: ISO 8859-1")
        << Kopf + "Subject: h\r\nContent-Type: text/html; charset=iso-8859-1\r\n\r\n"
                  "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"></head>"
                  "<body>\xfc</body></html>"
        << kopfbereich << "Mailansicht: h"
        << QString::fromUtf8("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
                             "</head><body>ü</body></html>")
        << QStringList() << true
        << QByteArray("<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO 8859-1\">"
                      "</head><body>\xfc</body></html>\r\n")
        << QStringList();
    // Without umlauts the tag is removed instead of rewritten, even though it is in capitals and
    // runs over two lines. The line break put before it stays behind after the head tag.
    QTest::newRow("HTML ohne Umlaute verliert das Meta-Tag")
        << Kopf + "Subject: h\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                  "<html><head><META HTTP-EQUIV=\"Content-Type\"\r\n content=\"text/html; charset=utf-8\">"
                  "<title>t</title></head><body>a</body></html>"
        << kopfbereich << "Mailansicht: h"
        << QStringLiteral("<html><head><META HTTP-EQUIV=\"Content-Type\"\r\n content=\"text/html; charset=utf-8\">"
                          "<title>t</title></head><body>a</body></html>")
        << QStringList() << true
        << QByteArray("<html><head>\r\n<title>t</title></head><body>a</body></html>\r\n") << QStringList();
    // The number in a made-up name is the part's index counted from zero over all parts, text
    // parts included: two texts at 0 and 1, then the mail at 2. The row also fixes the line of
    // stars between two text parts.
    QTest::newRow("angehängte Mail ohne Betreff an Stelle 2")
        << Kopf + "Subject: m\r\nContent-Type: multipart/mixed; boundary=X\r\n\r\n"
                  "--X\r\nContent-Type: text/plain\r\n\r\neins\r\n--X\r\nContent-Type: text/plain\r\n\r\nzwei\r\n"
                  "--X\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment\r\n\r\n"
                  "From: q@r.de\r\n\r\ninnen\r\n--X--\r\n"
        << kopfbereich << "Mailansicht: m" << QStringLiteral("eins\n\n***********************\n\nzwei")
        << QStringList{"Anlage2.wkm"} << false << QByteArray() << QStringList();
    // With no file name given, the name comes from the x-name parameter of the type and the ending
    // from the type itself. The mail has no text part, so the text stays empty.
    QTest::newRow("PDF ohne Dateinamen, Name im Typ")
        << Kopf + "Subject: p\r\nContent-Type: multipart/mixed; boundary=X\r\n\r\n"
                  "--X\r\nContent-Type: application/pdf; x-name=\"Rechnung\"\r\nContent-Disposition: attachment\r\n"
                  "\r\n%PDF\r\n--X--\r\n"
        << kopfbereich << "Mailansicht: p" << QString() << QStringList{"Rechnung.PDF"} << false << QByteArray()
        << QStringList();
    // A text part marked as an attachment is listed and not shown as text. The second part has
    // neither name nor disposition; it is listed as "Anlage1", without an ending.
    QTest::newRow("Text ohne Endung bekommt .txt")
        << Kopf + "Subject: t\r\nContent-Type: multipart/mixed; boundary=X\r\n\r\n"
                  "--X\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=liesmich\r\n\r\nx\r\n"
                  "--X\r\nContent-Type: application/octet-stream\r\n\r\nx\r\n--X--\r\n"
        << kopfbereich << "Mailansicht: t" << QString() << QStringList{"liesmich.txt", "Anlage1"} << false
        << QByteArray() << QStringList();
    // The body is still shown as raw text, so the user sees a message and not an empty view.
    // fehler stays empty in this case; only meldungen is filled.
    QTest::newRow("Multipart ohne boundary")
        << Kopf + "Subject: b\r\nContent-Type: multipart/mixed\r\n\r\nRoh\r\n"
        << kopfbereich << "Mailansicht: b" << QStringLiteral("Roh\r\n") << QStringList() << false << QByteArray()
        << QStringList{QString::fromUtf8("Für die Multipart-Mail ist kein \"boundary\" definiert!\nDie Mail wird "
                                         "nicht korrekt angezeigt!")};
    // The markup decides here, not the declared text/plain. The "cid:" prefix is dropped so that
    // the image address becomes a plain file name, the one under which a part with that Content-ID
    // is stored in the temporary folder.
    QTest::newRow("Text mit <HTML wird HTML-Ansicht")
        << Kopf + "Subject: t\r\nContent-Type: text/plain\r\n\r\n<HTML><img src=\"cid:x\"></HTML>"
        << kopfbereich << "Mailansicht: t" << QStringLiteral("<HTML><img src=\"cid:x\"></HTML>") << QStringList()
        << true << QByteArray("<HTML><img src=\"x\"></HTML>") << QStringList();
}

// Runs one row of the table through the viewer; fehler is checked first so that its text appears
// in the test output.
void TstMailansicht::ansicht()
{
    QFETCH(QByteArray, mail);
    QFETCH(QString, kopfbereich);
    QFETCH(QString, titel);
    QFETCH(QString, text);
    QFETCH(QStringList, anlagen);
    QFETCH(bool, html);
    QFETCH(QByteArray, htmlDatei);
    QFETCH(QStringList, meldungen);
    const Anzeige a = zeigen(mail);
    QVERIFY2(a.fehler.isEmpty(), qPrintable(a.fehler));
    QCOMPARE(kopfbereichText(a), kopfbereich);
    QCOMPARE(a.titel, titel);
    // "Mailansicht: " is 13 characters long, so "Mailansicht: Hallo" leaves "Hallo" and the
    // subject line must read "Betreff: Hallo".
    QCOMPARE(a.betreffzeile, QStringLiteral("Betreff: ") + titel.mid(13));
    QCOMPARE(a.text, text);
    QCOMPARE(a.anlagen, anlagen);
    QCOMPARE(a.htmlSichtbar, html);
    QCOMPARE(a.aktiv, html ? Reiter::Html : Reiter::Text);
    // Only rows with an HTML view describe a prepared file, so there is nothing to compare for the
    // others.
    if (html)
        QCOMPARE(lesen(m_ansicht->sHTMLTempFileName), htmlDatei);
    QCOMPARE(a.meldungen, meldungen);
}

// Fixes the full listing of the header tab: a block for the mail, then one per part in mail order.
// Fields appear as "name=value" with their raw value, so the encoded sender name stays encoded.
// The attachment's block ends with an extra line for its file name.
void TstMailansicht::mailHeaderReiter()
{
    const Anzeige a = zeigen(Kopf + "Subject: s\r\nContent-Type: multipart/mixed; boundary=X\r\n\r\n"
                                    "--X\r\nContent-Type: text/plain\r\n\r\nt\r\n"
                                    "--X\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; "
                                    "filename=a.pdf\r\n\r\n%PDF\r\n--X--\r\n");
    const QString sterne(57, u'*');
    const QStringList erwartet{
        QString(), sterne, QStringLiteral("*********     Header der Nachricht      *****************"), sterne, QString(),
        QString::fromUtf8("From=\"=?ISO-8859-1?Q?J=FCrgen?= Alt\" <j@alt.de>"),
        QStringLiteral("To=Anna <a@x.de>, a@x.de, b@y.de"), QStringLiteral("Reply-To=r@x.de, r@x.de"),
        QStringLiteral("Date=Mon, 21 Dec 2026 10:11:12 +0000"), QStringLiteral("MIME-Version=1.0"),
        QStringLiteral("Subject=s"), QStringLiteral("Content-Type=multipart/mixed; boundary=X"),
        QString(), sterne, QStringLiteral("*********  Header zum Nachrichtenteil   *****************"),
        QStringLiteral("*********  Typ: Text                    *****************"), sterne, QString(),
        QStringLiteral("Content-Type=text/plain"),
        QString(), sterne, QStringLiteral("*********  Header zum Nachrichtenteil   *****************"),
        QStringLiteral("*********  Typ: Anhang                  *****************"), sterne, QString(),
        QStringLiteral("Content-Type=application/pdf"),
        QStringLiteral("Content-Disposition=attachment; filename=a.pdf"),
        QStringLiteral("Fileanhang, Dateiname: a.pdf")};
    QCOMPARE(a.mailHeader, erwartet);
    QCOMPARE(a.anlagen, QStringList{QStringLiteral("a.pdf")});
}

// Each row gives a file name or Content-ID as a sender could write it, and the plain name that
// must remain of it.
void TstMailansicht::fremdeNamen_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QByteArray>("contentId");
    QTest::addColumn<QString>("datei"); // the saved file, relative to the temporary folder
    QTest::newRow("../../x.pdf") << QByteArray("attachment; filename=\"../../x.pdf\"") << QByteArray() << "x.pdf";
    // Two levels of escaping apply: the C++ literal yields doubled backslashes, and inside a
    // quoted header value each pair stands for one. The name under test is ..\..\x.pdf, so a
    // backslash has to count as a folder separator on every platform.
    QTest::newRow("..\\..\\x.pdf") << QByteArray("attachment; filename=\"..\\\\..\\\\x.pdf\"") << QByteArray()
                                   << "x.pdf";
    QTest::newRow("C:\\Windows\\x.pdf") << QByteArray("attachment; filename=\"C:\\\\Windows\\\\x.pdf\"")
                                        << QByteArray() << "x.pdf";
    QTest::newRow("/etc/x") << QByteArray("attachment; filename=/etc/x") << QByteArray() << "x";
    // The percent codes hide two slashes and a zero byte. The folders can only be cut off after
    // decoding; from "../../a", zero byte, "b.pdf" there remains "a_b.pdf", with the zero byte
    // replaced.
    QTest::newRow("RFC 2231 %00 und ..") << QByteArray("attachment; filename*=utf-8''..%2F..%2Fa%00b.pdf")
                                          << QByteArray() << "a_b.pdf";
    // Nothing usable is left of this name, so the part is named as if it had none: Anlage1,
    // because the HTML part has index 0.
    QTest::newRow("nur ..") << QByteArray("attachment; filename=\"..\"") << QByteArray() << "Anlage1";
    QTest::newRow("Inhalts-Id <../../x>") << QByteArray("inline") << QByteArray("<../../x>") << "x";
    // A colon would name a drive or a stream on Windows, so it is replaced by an underscore.
    QTest::newRow("Inhalts-Id mit Doppelpunkt") << QByteArray("inline") << QByteArray("<a:b>") << "a_b";
}

// Shows a mail with a foreign name, opens its attachments, and then compares the whole folder tree
// with its state before. A file written anywhere below the test's root is noticed, not just one at
// the expected place.
void TstMailansicht::fremdeNamen()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QByteArray, contentId);
    QFETCH(QString, datei);
    const QByteArray teilKopf = "Content-Type: application/octet-stream\r\nContent-Disposition: " + disposition +
                                (contentId.isEmpty() ? QByteArray() : "\r\nContent-ID: " + contentId) + "\r\n";
    const QByteArray mail = Kopf + "Subject: s\r\nContent-Type: multipart/mixed; boundary=X\r\n\r\n"
                                   "--X\r\nContent-Type: text/html\r\n\r\n<html>x.pdf a_b.pdf x</html>\r\n--X\r\n" +
                            teilKopf + "\r\nINHALT\r\n--X--\r\n";
    // Must be taken before the mail is shown, otherwise files written by the viewer would count as
    // already present.
    const QStringList vorher = alleDateien(m_wurzel->path());
    const Anzeige a = zeigen(mail);
    QVERIFY(a.fehler.isEmpty());
    // Open every listed attachment as a double-click does: only paths inside the temporary folder come back.
    QStringList geoeffnet;
    for (const QString& name : a.anlagen) {
        QString fehler;
        geoeffnet += m_ansicht->AnlageBereitstellen(name, &fehler);
    }
    // m_temp ends with a slash, so absolutePath() yields the folder itself and not its parent.
    for (const QString& pfad : geoeffnet)
        QCOMPARE(QFileInfo(pfad).absolutePath() + u'/', QFileInfo(m_temp).absolutePath() + u'/');
    // Holds for inline parts as well, which are stored under their Content-ID. The line break
    // before the closing boundary belongs to the boundary, so it is missing from the content.
    QCOMPARE(lesen(m_temp + datei), QByteArray("INHALT"));
    QStringList neu = alleDateien(m_wurzel->path());
    for (const QString& d : vorher)
        neu.removeOne(d);
    neu.removeOne(QStringLiteral("post/m.eml"));
    // "benutzer_tmp/" has 13 characters; a further slash after them would mean a subfolder, which
    // is not allowed either.
    for (const QString& d : neu)
        QVERIFY2(d.startsWith(QLatin1String("benutzer_tmp/")) && !d.mid(13).contains(u'/'), qPrintable(d));
}

// Two mails can use the same Content-ID for different images. The stored file has to follow the
// mail shown last, or the HTML view would display the image of the earlier one.
void TstMailansicht::inhaltsIdJeMailNeu()
{
    auto mail = [](const QByteArray& bild) {
        return Kopf + "Subject: s\r\nContent-Type: multipart/related; boundary=X\r\n\r\n"
                      "--X\r\nContent-Type: text/html\r\n\r\n<html><img src=\"cid:bild@x\"></html>\r\n"
                      "--X\r\nContent-Type: image/png\r\nContent-ID: <bild@x>\r\n\r\n" + bild + "\r\n--X--\r\n";
    };
    zeigen(mail("ERSTES"));
    QCOMPARE(lesen(m_temp + QStringLiteral("bild@x")), QByteArray("ERSTES"));
    zeigen(mail("ZWEITES"));
    QCOMPARE(lesen(m_temp + QStringLiteral("bild@x")), QByteArray("ZWEITES"));
    // The canonical path is compared because the system's temporary folder may itself be reached
    // through a link.
    QCOMPARE(RessourcenDatei(QUrl(QStringLiteral("bild@x")), m_temp), QFileInfo(m_temp + QStringLiteral("bild@x")).canonicalFilePath());

    // A file with the same bytes is kept only as a plain file that cannot be run: an executable one or a link
    // (here to a file outside) is replaced.
    const QString bild = m_temp + QStringLiteral("bild@x");
    QVERIFY(QFile::setPermissions(bild, QFile::permissions(bild) | QFileDevice::ExeOwner));
    zeigen(mail("ZWEITES"));
    QCOMPARE(lesen(bild), QByteArray("ZWEITES"));
    QVERIFY(!(QFile::permissions(bild) & QFileDevice::ExeOwner));
    const QString draussen = m_wurzel->filePath(QStringLiteral("draussen"));
    schreiben(draussen, "ZWEITES");
    // QFile::link() does not overwrite, so the old file has to go first. The link's target holds
    // the same bytes as the image, so a comparison of contents alone would not notice the link;
    // hence the isSymLink() check below.
    QVERIFY(QFile::remove(bild));
    QVERIFY(QFile::link(draussen, bild));
    zeigen(mail("ZWEITES"));
    QVERIFY(!QFileInfo(bild).isSymLink());
    QCOMPARE(lesen(bild), QByteArray("ZWEITES"));
}

// A PDF part without a name gets one, and the viewer writes it into the mail file. The GIF already
// has a name and serves as the part that must stay untouched.
void TstMailansicht::zurueckschreiben()
{
    const QByteArray mail = Kopf + "Subject: s\r\nContent-Type: multipart/mixed; boundary=X\r\n\r\n"
                                   "--X\r\nContent-Type: text/plain\r\n\r\nt\r\n"
                                   "--X\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                                   "JVBERg==\r\n"
                                   "--X\r\nContent-Type: image/gif\r\nContent-Disposition: attachment; filename=a.gif\r\n"
                                   "\r\nGIF\r\n--X--\r\n";
    const Anzeige a = zeigen(mail);
    QCOMPARE(a.anlagen, (QStringList{QStringLiteral("Anlage1.PDF"), QStringLiteral("a.gif")}));
    const QByteArray danach = lesen(m_mail);
    QVERIFY(danach != mail);
    // Only the renamed part's header changed; the rest is the file as it was.
    const qsizetype anfang = mail.indexOf("Content-Type: application/pdf");
    // The first line of the PDF's content marks the end of its header, in the old and the new file
    // alike. The header may change its length, so the position is looked up in each file
    // separately.
    const qsizetype ende = mail.indexOf("JVBERg==");
    QCOMPARE(danach.left(anfang), mail.left(anfang));
    QCOMPARE(danach.mid(danach.indexOf("JVBERg==")), mail.mid(ende));
    const QByteArray neuerKopf = danach.mid(anfang, danach.indexOf("JVBERg==") - anfang);
    QVERIFY2(neuerKopf.contains("name=Anlage1.PDF"), neuerKopf.constData());
    // Shown again, nothing is renamed and the file stays as it is.
    zeigen(danach);
    // The name is now in the header, so a second show finds nothing to rename; otherwise the file
    // would change each time the mail is viewed.
    QCOMPARE(lesen(m_mail), danach);
    QCOMPARE(m_ansicht->TempMsg->Teile().at(1).Dateiname(), QStringLiteral("Anlage1.PDF"));
}

// The made-up name is shown although it cannot be stored, and the user gets no message about it.
// The file is written directly and not through zeigen(), which would replace it with a writable
// one after the permissions were set.
void TstMailansicht::schreibgeschuetzt()
{
    const QByteArray mail = Kopf + "Subject: s\r\nContent-Type: multipart/mixed; boundary=X\r\n\r\n"
                                   "--X\r\nContent-Type: application/pdf\r\n\r\n%PDF\r\n--X--\r\n";
    schreiben(m_mail, mail);
    QFile::setPermissions(m_mail, QFileDevice::ReadOwner);
    const Anzeige a = m_ansicht->ChangeMail();
    QCOMPARE(a.anlagen, QStringList{QStringLiteral("Anlage0.PDF")});
    QCOMPARE(lesen(m_mail), mail);
    QVERIFY(a.meldungen.isEmpty());
}

// Unlike a plain multipart mail without a boundary, this one contains a separator line that can
// serve as one. The viewer then rewrites the mail, keeps the original as .bak and reports nothing.
void TstMailansicht::einmalRepariert()
{
    const QByteArray mail = Kopf + "Subject: r\r\nContent-Type: multipart/mixed\r\n\r\nVorweg\r\n"
                                   "------- Start of text attachment -------\r\nContent-Type: text/plain\r\n\r\n"
                                   "Angehängt\r\n------- End of text attachment -------\r\n";
    Anzeige a = zeigen(mail);
    QVERIFY(QFile::exists(m_mail + QStringLiteral(".bak")));
    QCOMPARE(lesen(m_mail + QStringLiteral(".bak")), mail);
    const QByteArray repariert = lesen(m_mail);
    // In the body each separator is "--" followed by the boundary. The line starts with seven
    // hyphens, so the boundary written to the header has five.
    QVERIFY(repariert.contains("Content-Type: multipart/mixed; boundary=\"----- Start of text attachment -------\"\r\n"));
    QVERIFY(!repariert.contains("End of text attachment"));
    // "Vorweg" stands before the first separator and so belongs to no part; it is not shown.
    QCOMPARE(a.text, QString::fromUtf8("Angehängt\r\n"));
    QVERIFY(a.meldungen.isEmpty());
    // A second show leaves the repaired file alone.
    a = m_ansicht->ChangeMail();
    QCOMPARE(lesen(m_mail), repariert);
    // A second repair would have replaced the backup with the already repaired mail and lost the
    // original.
    QCOMPARE(lesen(m_mail + QStringLiteral(".bak")), mail);
}

// The number in the file name is one more than the highest found in the folder; gaps are not
// filled.
void TstMailansicht::htmlDateinummern()
{
    const QByteArray mail = Kopf + "Subject: h\r\nContent-Type: text/html\r\n\r\n<html>a</html>";
    for (int i = 0; i < 7; ++i)
        zeigen(mail);
    QCOMPARE(QFileInfo(m_ansicht->sHTMLTempFileName).fileName(), QStringLiteral("wnkSend00007.HTML"));
    schreiben(m_temp + QStringLiteral("wnkSend00041.html"), "x");
    // Matches the pattern at both ends but has no number between, so it must not influence the
    // result.
    schreiben(m_temp + QStringLiteral("wnkSendabc.HTML"), "x");
    // Only files count, and only names that begin and end as the pattern says.
    QVERIFY(QDir(m_temp).mkdir(QStringLiteral("wnkSend00090.HTML")));
    schreiben(m_temp + QStringLiteral("AwnkSend00100.HTML"), "x");
    schreiben(m_temp + QStringLiteral("WNKSEND00080.HTMLX"), "x");
    // Of all these files only 41 counts as the highest, hence 42. Counting the directory would
    // give 91, and the two near misses 101 or 81.
    QCOMPARE(NeuerHTMLDateiname(m_temp), m_temp + QStringLiteral("wnkSend00042.HTML"));
    // Upper and lower case do not matter, neither in the prefix nor in the ending: 50 counts and
    // 51 follows.
    schreiben(m_temp + QStringLiteral("WNKSEND00050.html"), "x");
    QCOMPARE(NeuerHTMLDateiname(m_temp), m_temp + QStringLiteral("wnkSend00051.HTML"));

    // Files that came or went after the viewer's last write count for its next mail. The folder's time is moved
    // on by hand: two writes within one tick of the file system's clock leave it unchanged.
    auto ordnerSpaeter = [this](int sekunden) {
        const std::filesystem::path ordner(m_temp.toStdU16String());
        std::filesystem::last_write_time(ordner, std::filesystem::file_time_type::clock::now() +
                                                     std::chrono::seconds(sekunden));
    };
    ordnerSpaeter(10);
    zeigen(mail);
    // The viewer's own last file was number 7. Getting 51 shows that it looked at the folder again
    // and did not simply count on.
    QCOMPARE(QFileInfo(m_ansicht->sHTMLTempFileName).fileName(), QStringLiteral("wnkSend00051.HTML"));
    // QDir's name filter ignores case by default, so WNKSEND00050.html is removed too. The
    // directory and AwnkSend00100.HTML remain, and numbering must still restart at 1.
    for (const QString& datei : QDir(m_temp).entryList({QStringLiteral("wnkSend*")}, QDir::Files))
        QVERIFY(QFile::remove(m_temp + datei));
    // Later than the first shift, so the folder's time differs from any the viewer can have seen
    // before.
    ordnerSpaeter(20);
    zeigen(mail);
    QCOMPARE(QFileInfo(m_ansicht->sHTMLTempFileName).fileName(), QStringLiteral("wnkSend00001.HTML"));
}

void TstMailansicht::myUtf8ToAnsi_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ergebnis");
    QTest::newRow("einmal") << QString::fromUtf8("Ã¼") << QString::fromUtf8("ü");
    // Each round takes the characters as Windows-1252 bytes and reads them as UTF-8: first "ÃƒÂ¼",
    // then "Ã¼", then "ü". There it stops, since FC alone is not valid UTF-8.
    QTest::newRow("dreimal") << QString::fromUtf8("ÃƒÆ’Ã‚Â¼") << QString::fromUtf8("ü");
    QTest::newRow("richtig bleibt") << QString::fromUtf8("Grüße") << QString::fromUtf8("Grüße");
    // One character without a Windows-1252 byte leaves the whole text as it is, including the part
    // that could be converted on its own.
    QTest::newRow("Zeichen außerhalb 1252 bleiben") << QString::fromUtf8("日本 Ã¼") << QString::fromUtf8("日本 Ã¼");
    QTest::newRow("leer") << QString() << QString();
}

void TstMailansicht::myUtf8ToAnsi()
{
    QFETCH(QString, text);
    QFETCH(QString, ergebnis);
    QCOMPARE(MyUtf8ToAnsi(text), ergebnis);
}

void TstMailansicht::codierungEntfernen_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("ergebnis");
    QTest::newRow("Meta über mehrere Zeilen") << "<head><meta http-equiv=\"content-type\"\ncontent=\"x\">rest\n</head>"
                                              << "<head>\nrest\n</head>";
    // The line break before the tag is inserted here too, but the tag survives because removal
    // ends with the head.
    QTest::newRow("nach </HEAD> wird nicht gesucht")
        << "<head></head>\n<meta http-equiv=content-type content=x>" << "<head></head>\n\n<meta http-equiv=content-type content=x>";
    // With "¶" in the text the umlauts are still raw UTF-8, so the page is labelled as such by a
    // new tag and its text is left alone.
    QTest::newRow("¶: UTF-8-Tag nach <HEAD>") << QString::fromUtf8("<html><head>\n<title>Ã¶¶</title>")
                                              << QString::fromUtf8("<html><head>\n<meta http-equiv=\"content-type\" "
                                                                   "content=\"text/html;charset=utf-8\">\n<title>Ã¶¶</title>");
    // Every "utf-8" in the line is replaced, in any case and also outside the charset value.
    QTest::newRow("utf-8 und ß") << QString::fromUtf8("<meta charset=Utf-8 x=utf-8>ß")
                                 << QString::fromUtf8("\n<meta charset=ISO 8859-1 x=ISO 8859-1>ß");
}

void TstMailansicht::codierungEntfernen()
{
    QFETCH(QString, html);
    QFETCH(QString, ergebnis);
    // The whole text goes in as one entry even where it contains line breaks. Joining the result
    // again makes the check independent of how the function divides its lines.
    QStringList zeilen{html};
    CodierungEntfernen(zeilen);
    QCOMPARE(zeilen.join(u'\n'), ergebnis);
}

void TstMailansicht::htmlDateiText()
{
    // Byte 80 has to become "€", so the label ISO 8859-1 is read as Windows-1252, where that byte
    // is printable.
    QCOMPARE(HtmlDateiText("<meta content=\"text/html; charset=ISO 8859-1\">\x80\xfc"), QString::fromUtf8("<meta content=\"text/html; charset=ISO 8859-1\">€ü"));
    QCOMPARE(HtmlDateiText("<meta http-equiv=\"content-type\" content=\"text/html;charset=utf-8\">\xc3\xbc"),
             QString::fromUtf8("<meta http-equiv=\"content-type\" content=\"text/html;charset=utf-8\">ü"));
    // Without any charset tag the bytes are taken as Windows-1252 as well: 84 and 93 are the
    // German quotation marks.
    QCOMPARE(HtmlDateiText("<p>\x84x\x93</p>"), QString::fromUtf8("<p>„x“</p>"));
}

void TstMailansicht::links_data()
{
    QTest::addColumn<QString>("adresse");
    // The enum is passed as int, so the test table needs no type registration for it.
    QTest::addColumn<int>("ziel");
    QTest::newRow("http") << "http://example.org/" << int(Linkziel::System);
    QTest::newRow("https") << "https://example.org/" << int(Linkziel::System);
    QTest::newRow("mailto") << "mailto:a@b.de" << int(Linkziel::System);
    QTest::newRow("about:blank") << "about:blank" << int(Linkziel::ImBetrachter);
    QTest::newRow("file außerhalb") << "file:///etc/passwd" << int(Linkziel::Gesperrt);
    QTest::newRow("javascript") << "javascript:alert(1)" << int(Linkziel::Gesperrt);
    QTest::newRow("smb") << "smb://server/share" << int(Linkziel::Gesperrt);
}

void TstMailansicht::links()
{
    QFETCH(QString, adresse);
    QFETCH(int, ziel);
    QCOMPARE(int(LinkPruefen(QUrl(adresse), m_temp)), ziel);
    // A local file is allowed or blocked by its folder alone: a.html is never created, yet as a
    // path in the temporary folder it may open in the viewer, unlike the file row above.
    QCOMPARE(int(LinkPruefen(QUrl::fromLocalFile(m_temp + QStringLiteral("a.html")), m_temp)), int(Linkziel::ImBetrachter));
}

// A missing mail must end in an error text that names the file, with no message object left for
// callers to use.
void TstMailansicht::fehlendeDatei()
{
    m_ansicht->sMessageFileName = m_wurzel->filePath(QStringLiteral("fehlt.eml"));
    const Anzeige a = m_ansicht->ChangeMail();
    QVERIFY(a.fehler.contains(QStringLiteral("fehlt.eml")));
    QVERIFY(!m_ansicht->TempMsg);
}

// Starts a core application only, so the tests run without a display and the viewer logic must not
// create widgets.
QTEST_GUILESS_MAIN(TstMailansicht)
#include "tst_mailansicht.moc"
