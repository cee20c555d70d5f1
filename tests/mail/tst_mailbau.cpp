// The message file the composer builds: the attachments' Base64 lines and the whole message byte for byte as GMime
// alone writes it, and the faults that leave no file behind.
#include "mail/base64zeilen.h"
#include "mail/gmimeobjekt.h"
#include "mail/mailbau.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <gmime/gmime.h>

#include <fcntl.h>

namespace {

// Checks the Base64 line writer and the mail builder against a second, independent result. For the
// writer that is Qt's own Base64, cut into lines; for a whole message it is GMime, which reads the
// built file back, takes the original attachments as fresh content and writes everything again.
// The attachments hold seeded pseudo-random bytes, and all files lie in one temporary folder that
// lives as long as the test object. Failure rows check the start of the error text and that the
// folder holds nothing new afterwards.
QByteArray zufall(qsizetype groesse, quint32 saat)
{
    QByteArray b(groesse, Qt::Uninitialized);
    // The fixed seed gives the same bytes in every run, so a failing row can be repeated.
    QRandomGenerator zufall(saat);
    for (char& c : b)
        c = static_cast<char>(zufall.generate());
    return b;
}

// Qt's Base64 cut into lines of 76 characters with CR LF.
QByteArray erwarteteZeilen(const QByteArray& daten)
{
    const QByteArray text = daten.toBase64();
    QByteArray zeilen;
    // An empty input yields no line at all, not an empty one. 58 bytes give 80 characters, so two
    // lines of 76 and 4, or 84 bytes with the line ends.
    for (qsizetype i = 0; i < text.size(); i += 76)
        zeilen += text.mid(i, 76) + "\r\n";
    return zeilen;
}

// A source that hands out at most a few bytes per read, as a pipe or a network share may.
class Tropfen final : public QIODevice
{
public:
    explicit Tropfen(const QByteArray& daten) : m_daten(daten) { open(QIODevice::ReadOnly); }

protected:
    qint64 readData(char* ziel, qint64 hoechstens) override
    {
        // 1000 is a multiple of neither 3 nor 57, so a chunk ends inside a Base64 group and inside
        // a line. A writer that encoded each chunk by itself would put padding in the middle of
        // the text. At the end of the data the smallest value is 0.
        const qint64 n = std::min({hoechstens, qint64{1000}, qint64(m_daten.size()) - m_gelesen});
        memcpy(ziel, m_daten.constData() + m_gelesen, static_cast<size_t>(n));
        m_gelesen += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_daten;
    qint64 m_gelesen = 0;
};

QByteArray lesen(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray streamInhalt(GMimeStream* strom)
{
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(strom));
    // The byte array belongs to the stream, so its content is copied here and stays valid after
    // the caller releases the stream.
    return QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
}

// The built message read back, each attachment given its file again as content for GMime's own Base64 encoder,
// and written as the builder has GMime write a message.
QByteArray wieGMime(const QByteArray& nachricht, const QStringList& anlagen)
{
    GMimeStream* quelle = g_mime_stream_mem_new_with_buffer(nachricht.constData(), static_cast<gsize>(nachricht.size()));
    GMimeParser* leser = g_mime_parser_new_with_stream(quelle);
    GMimeMessage* m = g_mime_parser_construct_message(leser, nullptr);
    g_object_unref(leser);
    g_object_unref(quelle);
    // The empty result then differs from the message under test, and the comparison fails instead
    // of crashing on a null message.
    if (!m)
        return {};
    GMimeMultipart* gemischt = GMIME_MULTIPART(g_mime_message_get_mime_part(m));
    for (int i = 0; i < anlagen.size(); ++i) {
        // Part 0 holds the body, so file i belongs to part i + 1. The order of the list must
        // therefore be the order of the parts in the message.
        GMimePart* teil = GMIME_PART(g_mime_multipart_get_part(gemischt, i + 1));
        GMimeStream* datei = g_mime_stream_fs_open(QFile::encodeName(anlagen.at(i)).constData(), O_RDONLY, 0, nullptr);
        // DEFAULT says that the stream holds the raw bytes. The transfer encoding the part took
        // from its parsed header stays as it is, so GMime encodes the file itself when it writes.
        GMimeDataWrapper* inhalt = g_mime_data_wrapper_new_with_stream(datei, GMIME_CONTENT_ENCODING_DEFAULT);
        g_mime_part_set_content(teil, inhalt);
        // The part keeps its own reference to the wrapper and the wrapper one to the stream; only
        // the references held here are given up.
        g_object_unref(inhalt);
        g_object_unref(datei);
    }
    GMimeFormatOptions* format = g_mime_format_options_new();
    // These two options must match what the builder uses. Other line ends, or another form for
    // file names such as "Anlage 0 für Sie.pdf", would make every comparison fail.
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_format_options_set_param_encoding_method(format, GMIME_PARAM_ENCODING_METHOD_RFC2231);
    GMimeStream* ziel = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(GMIME_OBJECT(m), format, ziel);
    const QByteArray geschrieben = streamInhalt(ziel);
    g_mime_format_options_free(format);
    g_object_unref(ziel);
    g_object_unref(m);
    return geschrieben;
}

// Umlauts, a dash, a euro sign and a name in quotation marks force encoding or quoting in the
// headers and the body.
MailEntwurf entwurf()
{
    MailEntwurf e;
    e.empfaenger = QStringLiteral("Jürgen Partner <partner@kunde.example>");
    e.absenderAdresse = QStringLiteral("agentur@agentur.example");
    e.absenderName = QStringLiteral("\"Agentur Müller\"");
    e.betreff = QStringLiteral("Schaden für Vertrag 4711 – 20 €");
    e.text = QStringLiteral("Sehr geehrter Vertriebspartner,\n\nanbei die Unterlagen.\n\nMit freundlichen Grüßen");
    return e;
}

} // namespace

class TestMailBau : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void zeilen_data();
    void zeilen();
    void nachricht_data();
    void nachricht();
    void fehler_data();
    void fehler();

private:
    QTemporaryDir m_ordner;
};

void TestMailBau::initTestCase()
{
    // A failure here ends the run before the first test, as every message row needs the folder.
    QVERIFY(m_ordner.isValid());
    GMimeStarten();
}

// The sizes lie on both sides of each border: 1 to 4 for the padding, 56 to 58 and 113 to 115 for
// one and two full lines, 233471 to 233473 for one block. 1 MB is four blocks and a rest that ends
// in a partial line.
void TestMailBau::zeilen_data()
{
    QTest::addColumn<qsizetype>("groesse");
    QTest::addColumn<bool>("tropfenweise");
    // One line holds 57 bytes; a block of the writer 57 * 4096.
    for (const qsizetype g : {0, 1, 2, 3, 4, 56, 57, 58, 59, 113, 114, 115, 171, 57 * 4096 - 1, 57 * 4096,
                              57 * 4096 + 1, 2 * 57 * 4096 + 2, 1024 * 1024})
        QTest::addRow("%lld Bytes", static_cast<long long>(g)) << g << false;
    QTest::newRow("1 MB in kleinen Stücken") << qsizetype{1024 * 1024} << true;
    QTest::newRow("57 * 4096 + 1 in kleinen Stücken") << qsizetype{57 * 4096 + 1} << true;
}

void TestMailBau::zeilen()
{
    QFETCH(qsizetype, groesse);
    QFETCH(bool, tropfenweise);
    const QByteArray daten = zufall(groesse, static_cast<quint32>(groesse) + 1);
    QBuffer ziel;
    ziel.open(QIODevice::WriteOnly);
    if (tropfenweise) {
        Tropfen quelle(daten);
        QVERIFY(base64zeilen::Schreiben(quelle, ziel));
    } else {
        QBuffer quelle;
        quelle.setData(daten);
        quelle.open(QIODevice::ReadOnly);
        QVERIFY(base64zeilen::Schreiben(quelle, ziel));
    }
    const QByteArray text = ziel.data();
    QCOMPARE(text, erwarteteZeilen(daten));
    // The predicted length includes the line ends: 57 bytes make 76 + 2 = 78, and 0 bytes make 0.
    QCOMPARE(text.size(), base64zeilen::Laenge(groesse));
    QCOMPARE(QByteArray::fromBase64(text), daten);
}

void TestMailBau::nachricht_data()
{
    QTest::addColumn<QList<qsizetype>>("anlagen");
    QTest::addColumn<bool>("html");
    for (const qsizetype g : {0, 1, 2, 3, 57, 58, 57 * 4096 + 5, 1024 * 1024})
        QTest::addRow("eine Anlage, %lld Bytes", static_cast<long long>(g)) << QList<qsizetype>{g} << false;
    // The empty file stands between two others, so a mistake in its frame would shift the part
    // after it.
    QTest::newRow("drei Anlagen") << QList<qsizetype>{12345, 0, 76} << false;
    QTest::newRow("HTML mit lokalem Bild und Anlage") << QList<qsizetype>{4000} << true;
}

// The message equals GMime's own construction of it: the headers and text parts are GMime's in both, so any byte
// that differs is one of the attachments' lines or the frame around them.
void TestMailBau::nachricht()
{
    QFETCH(QList<qsizetype>, anlagen);
    QFETCH(bool, html);
    MailEntwurf e = entwurf();
    // The row's tag names its folder, so rows do not meet each other's files.
    const QString ordner = m_ordner.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(ordner));
    for (int i = 0; i < anlagen.size(); ++i) {
        const QString pfad = ordner + QStringLiteral("/Anlage %1 für Sie.pdf").arg(i);
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each attachment has its own seed; contents swapped between two parts would show.
        f.write(zufall(anlagen.at(i), static_cast<quint32>(i) + 7));
        e.anlagen << pfad;
    }
    // The builder learns of the image only through the HTML, but the reference needs it as a part
    // of its own. It is appended last because its part follows the attachments.
    QStringList alleAnlagen = e.anlagen;
    if (html) {
        const QString bild = ordner + QStringLiteral("/bild.png");
        QFile f(bild);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is closed, and so fully written, when this block ends, before the builder reads
        // it.
        f.write(zufall(3000, 99));
        e.html = QStringLiteral("<html><body><p>Grüße</p><img src=\"%1\"></body></html>").arg(bild);
        alleAnlagen << bild;
    }
    const QString datei = ordner + QStringLiteral("/mail.eml");
    QString fehler;
    const std::optional<GebauteMail> gebaut = MailBauen(e, datei, &fehler);
    QVERIFY2(gebaut, qPrintable(fehler));
    const QByteArray nachricht = lesen(datei);
    QCOMPARE(gebaut->groesse, nachricht.size());
    QCOMPARE(wieGMime(nachricht, alleAnlagen), nachricht);
    // The reference takes its headers from the built message, so a marker left in a header would
    // be the same on both sides and pass the comparison above.
    QVERIFY(!nachricht.contains("Ablavo-Anlage-"));
    QVERIFY(!QFile::exists(datei + QStringLiteral(".teil")));
}

void TestMailBau::fehler_data()
{
    QTest::addColumn<QString>("anlage");
    QTest::addColumn<QString>("ziel");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("Anlage fehlt") << QStringLiteral("fehlt.pdf") << QStringLiteral("mail.eml")
                                  << QStringLiteral("Die Anlage %1/fehlt.pdf kann nicht gelesen werden.");
    // The attachment exists in this row, so only the missing target folder can make the build
    // fail. %1 stands for the folder, which the test fills in.
    QTest::newRow("Zielordner fehlt") << QStringLiteral("da.pdf") << QStringLiteral("kein/mail.eml")
                                      << QStringLiteral("Die Mail kann nicht in die Datei %1/kein/mail.eml geschrieben "
                                                        "werden: ");
}

void TestMailBau::fehler()
{
    QFETCH(QString, anlage);
    QFETCH(QString, ziel);
    QFETCH(QString, meldung);
    const QString ordner = m_ordner.filePath(QStringLiteral("fehler"));
    QVERIFY(QDir().mkpath(ordner));
    {
        QFile f(ordner + QStringLiteral("/da.pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
    }
    MailEntwurf e = entwurf();
    e.anlagen = {ordner + u'/' + anlage};
    QString fehler;
    QVERIFY(!MailBauen(e, ordner + u'/' + ziel, &fehler));
    // The cause after the colon is the system's own text.
    QVERIFY2(fehler.startsWith(meldung.arg(ordner)), qPrintable(fehler));
    // Neither the mail nor a partial file may remain. Both rows share the folder, so anything the
    // first one left would fail the second as well.
    QCOMPARE(QDir(ordner).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("da.pdf")});
}

QTEST_GUILESS_MAIN(TestMailBau)
#include "tst_mailbau.moc"
