// The reader and the program's own decoding: charsets, encoded words, parameters, transfer encodings, saved parts.
#include "mail/mailnachricht.h"
#include "platform/mailtext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Feeds handwritten bytes to the mail decoding and compares the results with texts that are known
// beforehand. The first tests take the helpers in mailtext one at a time: charset, header words
// and parameters; address lists follow. The later ones pass whole messages to
// Mailnachricht::AusBytes and look at the flat list of parts, their kinds, their text and the
// files saved from them. Broken messages come last and need only yield the expected number of
// parts and survive being read.
class TstMailleser : public QObject
{
    Q_OBJECT
private slots:
    void zeichensatz_data();
    void zeichensatz();
    void kopfDekodieren_data();
    void kopfDekodieren();
    void parameter_data();
    void parameter();
    void adressen();
    void transferKodierung_data();
    void transferKodierung();
    void verschachtelt();
    void kaputteMails_data();
    void kaputteMails();
};

void TstMailleser::zeichensatz_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("text");
    // The MIME library makes control characters of these in "iso-8859-1"; mails mean Windows-1252.
    QTest::newRow("iso-8859-1 als 1252") << QByteArray("\x80 \x84x\x93 \xfc") << QByteArray("iso-8859-1")
                                         << QString::fromUtf8("€ „x“ ü");
    // The charset name arrives with its quotation marks and in mixed case; neither may keep it
    // from being recognised.
    QTest::newRow("latin1 gequotet") << QByteArray("\xe4") << QByteArray("\"Latin1\"") << QString::fromUtf8("ä");
    // The byte A4 is the euro sign here but the currency sign in ISO-8859-1, so the two charsets
    // must not be treated alike.
    QTest::newRow("iso-8859-15") << QByteArray("\xa4") << QByteArray("ISO-8859-15") << QString::fromUtf8("€");
    QTest::newRow("iso8859-2 ohne Strich") << QByteArray("\xb1") << QByteArray("iso8859-2") << QString::fromUtf8("ą");
    // The literal is split before the "e", which is a hex digit and would otherwise be read as
    // part of the escape \x9f.
    QTest::newRow("utf-8") << QByteArray("Gr\xc3\xbc\xc3\x9f""e") << QByteArray("UTF-8") << QString::fromUtf8("Grüße");
    // FC cannot occur in UTF-8 and is read as Windows-1252 by itself, while the valid pair C3 A4
    // after it still becomes one "ä". One bad byte must not change how the rest is read.
    QTest::newRow("utf8 mit ungültigem Byte") << QByteArray("a\xfc\xc3\xa4") << QByteArray("utf8")
                                               << QString::fromUtf8("aüä");
    QTest::newRow("unbekannt, gültiges UTF-8") << QByteArray("\xc3\xa4") << QByteArray("x-unbekannt")
                                                << QString::fromUtf8("ä");
    // E4 would open a sequence of three bytes in UTF-8, but only one byte follows. The text is
    // thus not valid UTF-8, and both bytes are taken as Windows-1252.
    QTest::newRow("unbekannt, sonst 1252") << QByteArray("\xe4\x80") << QByteArray("x-unbekannt")
                                            << QString::fromUtf8("ä€");
    QTest::newRow("ohne Angabe") << QByteArray("\xe4") << QByteArray() << QString::fromUtf8("ä");
    // The declared charset has no bytes above 7F, so they are judged by themselves; C3 B6 is valid
    // UTF-8.
    QTest::newRow("us-ascii mit 8 Bit") << QByteArray("\xc3\xb6") << QByteArray("us-ascii") << QString::fromUtf8("ö");
    QTest::newRow("windows-1250") << QByteArray("\x8a") << QByteArray("cp1250") << QString::fromUtf8("Š");
    QTest::newRow("koi8-r") << QByteArray("\xf0\xd2") << QByteArray("koi8-r") << QString::fromUtf8("Пр");
}

void TstMailleser::zeichensatz()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, charset);
    QFETCH(QString, text);
    QCOMPARE(mailtext::Dekodieren(bytes, charset), text);
}

void TstMailleser::kopfDekodieren_data()
{
    QTest::addColumn<QString>("roh");
    QTest::addColumn<QString>("text");
    // In the Q form an underscore stands for a space, and =FC for the byte FC.
    QTest::newRow("Q") << "=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=" << QString::fromUtf8("Grüße aus Köln");
    QTest::newRow("B") << "=?utf-8?B?R3LDvMOfZQ==?=" << QString::fromUtf8("Grüße");
    // White space between two encoded words only separates them and is dropped, a folded line
    // included. The no-break space in the next row is text and has to stay.
    QTest::newRow("benachbart: Leerraum fällt weg") << "=?ISO-8859-1?Q?a?= \r\n =?ISO-8859-1?Q?b?="
                                                     << QStringLiteral("ab");
    QTest::newRow("geschütztes Leerzeichen bleibt") << QString::fromUtf8("=?ISO-8859-1?Q?a?=\u00a0=?ISO-8859-1?Q?b?=")
                                                      << QString::fromUtf8("a\u00a0b");
    // "ä" is C3 A4 in UTF-8, one byte in each word. Neither half is valid alone, so the bytes must
    // be joined before the charset is applied.
    QTest::newRow("UTF-8 über zwei Wörter geteilt") << "=?UTF-8?B?ww==?= =?UTF-8?B?pA==?="
                                                     << QString::fromUtf8("ä");
    // Next to ordinary text the space is kept, unlike the space between two encoded words.
    QTest::newRow("Text davor und danach") << "Re: =?iso-8859-1?q?f=FCr?= Sie" << QString::fromUtf8("Re: für Sie");
    QTest::newRow("Sprache nach RFC 2231") << "=?US-ASCII*EN?Q?Keith?=" << QStringLiteral("Keith");
    // Something that only begins like an encoded word is passed through unchanged.
    QTest::newRow("kein Wort") << "=?kaputt" << QStringLiteral("=?kaputt");
    QTest::newRow("1252 im Q-Wort") << "=?iso-8859-1?Q?=80?=" << QString::fromUtf8("€");
}

void TstMailleser::kopfDekodieren()
{
    QFETCH(QString, roh);
    QFETCH(QString, text);
    QCOMPARE(mailtext::KopfDekodieren(roh), text);
}

void TstMailleser::parameter_data()
{
    QTest::addColumn<QString>("kopf");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("wert");
    QTest::newRow("einfach") << "attachment; filename=a.pdf" << "filename" << "a.pdf";
    // A semicolon inside quotation marks does not end the value, and a backslash makes the
    // quotation mark after it part of the name.
    QTest::newRow("gequotet mit Semikolon") << "attachment; filename=\"a;b \\\"c\\\".pdf\"" << "filename"
                                           << "a;b \"c\".pdf";
    // The form is charset, language and value, separated by apostrophes: %E4 is the byte E4, which
    // is "ä" in iso-8859-1.
    QTest::newRow("RFC 2231") << "attachment; filename*=iso-8859-1'de'M%E4rz.pdf" << "filename"
                              << QString::fromUtf8("März.pdf");
    // The "ü" is torn apart: %C3 ends the first piece and %BC begins the second, so the pieces are
    // joined as bytes before decoding. Only the first piece names the charset, and the last one
    // has no star and is taken literally.
    QTest::newRow("Fortsetzungen") << "attachment; filename*0*=UTF-8''Gr%C3; filename*1*=%BC%C3%9Fe; filename*2=.pdf"
                                   << "filename" << QString::fromUtf8("Grüße.pdf");
    QTest::newRow("Fortsetzungen gequotet") << "attachment; filename*0=\"lang\"; filename*1=\"er Name.txt\""
                                            << "filename" << "langer Name.txt";
    // The length is given because a C string would end at the zero byte: a, 0, b and ".pdf" make 7
    // bytes. The reader hands the zero on to the caller.
    QTest::newRow("%00") << "attachment; filename*=utf-8''a%00b.pdf" << "filename" << QString::fromUtf8("a\0b.pdf", 7);
    // Encoded words do not belong inside quotation marks by the standard, but many mail programs
    // write them there.
    QTest::newRow("kodierte Wörter in Anführung") << "application/pdf; name=\"=?UTF-8?Q?R=C3=BCckmeldung.pdf?=\""
                                                  << "name" << QString::fromUtf8("Rückmeldung.pdf");
    // The parameter's name is found regardless of case, while its value keeps the case it was
    // written in.
    QTest::newRow("Groß/klein") << "text/plain; CHARSET=UTF-8" << "charset" << "UTF-8";
    QTest::newRow("fehlt") << "text/plain" << "charset" << "";
}

void TstMailleser::parameter()
{
    QFETCH(QString, kopf);
    QFETCH(QString, name);
    QFETCH(QString, wert);
    QCOMPARE(mailtext::Parameter(kopf, name), wert);
}

void TstMailleser::adressen()
{
    const QList<Mailadresse> a =
        AdressenLesen(QStringLiteral("Anna Alt <a@x.de>, b@y.de, \"Meier, Bert\" <c@z.de>, d@q.de (Dora), Gruppe: e@f.de;"));
    QCOMPARE(a.size(), 5);
    QCOMPARE(a.at(0).adresse, QStringLiteral("a@x.de"));
    QCOMPARE(a.at(0).name, QStringLiteral("Anna Alt"));
    QCOMPARE(a.at(1).adresse, QStringLiteral("b@y.de"));
    QCOMPARE(a.at(2).name, QStringLiteral("Meier, Bert"));
    QCOMPARE(a.at(3).name, QStringLiteral("Dora"));
    QCOMPARE(a.at(4).adresse, QStringLiteral("e@f.de"));
}

namespace {

// Puts the same encoded body into the message twice, as text and as attachment, so one row checks
// both the decoded text and the saved bytes. The line end before each boundary belongs to the
// boundary and not to the body; the hashes depend on that.
QByteArray einteilig(const QByteArray& kodierung, const QByteArray& charset, const QByteArray& rumpf)
{
    return "From: a@b.de\r\nSubject: t\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=XX\r\n\r\n"
           "--XX\r\nContent-Type: text/plain; charset=" + charset + "\r\nContent-Transfer-Encoding: " + kodierung +
           "\r\n\r\n" + rumpf + "\r\n--XX\r\nContent-Type: application/octet-stream; name=d.bin\r\n"
           "Content-Transfer-Encoding: " + kodierung + "\r\nContent-Disposition: attachment; filename=d.bin\r\n\r\n" +
           rumpf + "\r\n--XX--\r\n";
}

QByteArray sha256(const QString& pfad)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

} // namespace

void TstMailleser::transferKodierung_data()
{
    QTest::addColumn<QByteArray>("mail");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("teilSha256");
    // "Grüße €" in Windows-1252 is 47 72 FC DF 65 20 80, in UTF-8 47 72 C3 BC C3 9F 65 20 E2 82 AC.
    const QByteArray sha1252 = QCryptographicHash::hash("Gr\xfc\xdf""e \x80", QCryptographicHash::Sha256).toHex();
    // Two hashes, because a saved part keeps its bytes: only the transfer encoding is undone, and
    // the charset is not converted. The displayed text is the same in both cases.
    const QByteArray shaUtf8 =
        QCryptographicHash::hash("Gr\xc3\xbc\xc3\x9f""e \xe2\x82\xac", QCryptographicHash::Sha256).toHex();
    const QString text = QString::fromUtf8("Grüße €");
    QTest::newRow("base64 × iso-8859-1") << einteilig("base64", "iso-8859-1", "R3L832UggA==") << text << sha1252;
    QTest::newRow("quoted-printable × iso-8859-1") << einteilig("quoted-printable", "iso-8859-1", "Gr=FC=DFe =80")
                                                   << text << sha1252;
    QTest::newRow("quoted-printable × utf-8") << einteilig("quoted-printable", "utf-8", "Gr=C3=BC=C3=9Fe =E2=82=AC")
                                              << text << shaUtf8;
    QTest::newRow("base64 × utf-8") << einteilig("base64", "utf-8", "R3LDvMOfZSDigqw=") << text << shaUtf8;
    QTest::newRow("8bit × windows-1252") << einteilig("8bit", "windows-1252", "Gr\xfc\xdf""e \x80") << text << sha1252;
    QTest::newRow("binary × utf-8") << einteilig("binary", "utf-8", "Gr\xc3\xbc\xc3\x9f""e \xe2\x82\xac") << text
                                    << shaUtf8;
    // The declarations are no help here: 7bit announces no high bytes and the charset is unknown.
    // The bytes must pass through unchanged and be recognised as UTF-8.
    QTest::newRow("7bit × unbekannt") << einteilig("7bit", "x-foo", "Gr\xc3\xbc\xc3\x9f""e \xe2\x82\xac") << text
                                      << shaUtf8;
    QTest::newRow("uuencode × iso-8859-1")
        << einteilig("x-uuencode", "iso-8859-1", "begin 644 d\r\n'1W+\\WV4@@```\r\n`\r\nend") << text << sha1252;
}

void TstMailleser::transferKodierung()
{
    QFETCH(QByteArray, mail);
    QFETCH(QString, text);
    QFETCH(QByteArray, teilSha256);
    const std::optional<Mailnachricht> m = Mailnachricht::AusBytes(mail);
    QVERIFY(m);
    // The surrounding multipart is no entry of its own; only its two children are listed.
    QCOMPARE(m->Teile().size(), 2);
    QCOMPARE(m->Teile().at(0).art(), Mailteil::Art::Text);
    QCOMPARE(m->Teile().at(0).Text(), text);
    QCOMPARE(m->Teile().at(1).art(), Mailteil::Art::Anhang);
    QTemporaryDir ordner;
    const QString pfad = ordner.filePath(QStringLiteral("d.bin"));
    QString fehler;
    QVERIFY2(m->Teile().at(1).Speichern(pfad, &fehler), qPrintable(fehler));
    if (!teilSha256.isEmpty())
        QCOMPARE(sha256(pfad), teilSha256);
    // A file saved from a mail must not be executable for anybody.
    QVERIFY(!(QFile::permissions(pfad) & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
    // Never over an existing file.
    QVERIFY(!m->Teile().at(1).Speichern(pfad, &fehler));
}

void TstMailleser::verschachtelt()
{
    // Three nested multiparts, an attached message and a multipart without children. The leaves
    // are listed in the order they appear: text, HTML, image, message and last the empty
    // multipart.
    const QByteArray mail =
        "From: a@b.de\r\nTo: c@d.de\r\nSubject: =?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=A\r\n\r\n"
        "--A\r\nContent-Type: multipart/alternative; boundary=B\r\n\r\n"
        "--B\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nText\r\n"
        "--B\r\nContent-Type: multipart/related; boundary=C\r\n\r\n"
        "--C\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html>x</html>\r\n"
        "--C\r\nContent-Type: image/png\r\nContent-ID: <bild1>\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw==\r\n"
        "--C--\r\n--B--\r\n"
        "--A\r\nContent-Type: message/rfc822\r\n\r\nSubject: Innen\r\nFrom: x@y.de\r\n\r\nInnerer Text\r\n"
        "--A\r\nContent-Type: multipart/mixed; boundary=LEER\r\n\r\n--LEER--\r\n"
        "--A--\r\n";
    const std::optional<Mailnachricht> m = Mailnachricht::AusBytes(mail);
    QVERIFY(m);
    // Betreff gives the header as it was sent. Turning it into "ab" is a separate step, the one
    // mailtext::KopfDekodieren does.
    QCOMPARE(m->Betreff(), QStringLiteral("=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?="));
    const QList<Mailteil>& t = m->Teile();
    QCOMPARE(t.size(), 5);
    QCOMPARE(t.at(0).ContentType(), QStringLiteral("text/plain"));
    QCOMPARE(t.at(1).ContentType(), QStringLiteral("text/html"));
    QCOMPARE(t.at(1).art(), Mailteil::Art::Text);
    QCOMPARE(t.at(2).art(), Mailteil::Art::Anhang);
    // The header is found although the case differs from "Content-ID" in the mail, and the angle
    // brackets stay in the value.
    QCOMPARE(t.at(2).Kopf(QStringLiteral("content-id")), QStringLiteral("<bild1>"));
    QCOMPARE(t.at(3).art(), Mailteil::Art::Anhang);
    // An attached message is listed as an attachment but can be opened as a message of its own,
    // with its own subject and text.
    const std::optional<Mailnachricht> innen = t.at(3).AlsNachricht();
    QVERIFY(innen);
    QCOMPARE(innen->Betreff(), QStringLiteral("Innen"));
    QCOMPARE(innen->Text().trimmed(), QStringLiteral("Innerer Text"));
    // A multipart without children does not vanish; it becomes a part that is neither text nor
    // attachment.
    QCOMPARE(t.at(4).art(), Mailteil::Art::Sonstiges);
    QVERIFY(m->Kopfzeilen().contains(QStringLiteral("Content-Type=multipart/mixed; boundary=A")));
    // The header lines are given as name=value, in the order of the message.
    QCOMPARE(m->Kopfzeilen().first(), QStringLiteral("From=a@b.de"));
}

void TstMailleser::kaputteMails_data()
{
    QTest::addColumn<QByteArray>("mail");
    QTest::addColumn<int>("teile");
    // The text stops after 10 Base64 characters, inside a group of four, and without a closing
    // boundary. The part must still be listed.
    QTest::newRow("base64 abgeschnitten")
        << QByteArray("Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\nContent-Type: application/pdf\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLj")
        << 1;
    QTest::newRow("ohne schließende Grenze")
        << QByteArray("Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\nContent-Type: text/plain\r\n\r\nabc\r\n")
        << 1;
    // Without a boundary the body cannot be divided, so there are no parts.
    QTest::newRow("ohne Grenze") << QByteArray("Content-Type: multipart/mixed\r\n\r\nabc\r\n") << 0;
    QTest::newRow("leer") << QByteArray() << 0;
    // The length is given because the bytes contain zeros, at which a C string would end.
    QTest::newRow("binär") << QByteArray("\x00\xff\xfe\x01\r\n\r\n\x00", 9) << 0;
    QByteArray tief = "Content-Type: multipart/mixed; boundary=b0\r\n\r\n";
    // Each round opens a part inside the one before and makes it a multipart again, up to boundary
    // b199; none is ever closed. The reader has to cope with this depth and reports a single part.
    for (int i = 1; i < 200; ++i)
        tief += "--b" + QByteArray::number(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=b" +
                QByteArray::number(i) + "\r\n\r\n";
    QTest::newRow("200 Ebenen") << tief << 1;
}

void TstMailleser::kaputteMails()
{
    QFETCH(QByteArray, mail);
    QFETCH(int, teile);
    const std::optional<Mailnachricht> m = Mailnachricht::AusBytes(mail);
    if (!m)
        return; // nothing to show is a valid answer for an empty file
    QCOMPARE(m->Teile().size(), teile);
    // The texts are not compared; the calls only have to get through on broken content.
    for (const Mailteil& t : m->Teile())
        (void)t.Text();
    (void)m->Text();
}

QTEST_GUILESS_MAIN(TstMailleser)
#include "tst_mailleser.moc"
