// The drag formats turned into files: descriptor records, names of virtual files, collisions, dragged messages.
#include "platform/dropdaten.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace dropdaten;

namespace {

// A file group descriptor as the system builds it: count, then one record per name.
QByteArray deskriptor(const QStringList& namen, bool unicode, int abschneiden = 0)
{
    // Record size differs by variant, but in both the name starts 72 bytes into its record, behind
    // a 4-byte count that is shared by all records. Name i therefore lies at 4 + i * groesse + 72.
    // The buffer starts out as zeros, which terminate each name.
    const int groesse = unicode ? DeskriptorGroesseW : DeskriptorGroesseA;
    QByteArray d(4 + groesse * namen.size(), '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(namen.size()), d.data());
    for (int i = 0; i < namen.size(); ++i) {
        char* feld = d.data() + 4 + i * groesse + 72;
        d[4 + i * groesse] = '\x40'; // flags before the name must not disturb it
        const QString& name = namen.at(i);
        // Stopping at 259 units leaves the unit after the longest name zero, so a reader always
        // finds an end. The 8-bit variant keeps just the low byte of each character: "ä" (U+00E4)
        // becomes the single byte E4.
        for (int k = 0; k < qMin<qsizetype>(name.size(), 259); ++k) {
            if (unicode)
                qToLittleEndian<quint16>(name.at(k).unicode(), feld + 2 * k);
            else
                feld[k] = static_cast<char>(name.at(k).unicode());
        }
    }
    // Cutting bytes off the end leaves the count at the front as it was, so the records promised
    // and the records present no longer agree.
    d.chop(abschneiden);
    return d;
}

// Fixed clock for the names that are built from the time: it appears as 20261221_090807 in the
// expected results.
const QDateTime Zeit(QDate(2026, 12, 21), QTime(9, 8, 7));

} // namespace

// Covers the free functions directly and TShellDropper through hand-made QMimeData objects, so no
// real drag is needed. Files are written into a QTemporaryDir, apart from privaterOrdner, which
// uses the real folder and removes it itself.
class TstDropdaten : public QObject
{
    Q_OBJECT
private slots:
    void deskriptoren_data();
    void deskriptoren();
    void dateinamen_data();
    void dateinamen();
    void uriListe();
    void dateiliste();
    void virtuelleDateien();
    void nachricht();
    void privaterOrdner();
};

// Each row says how many bytes are missing at the end. One missing byte is enough to lose the last
// record, since a partly present record gives no name. In the last row both records are gone and
// just the count, still saying 2, remains; the result must be empty rather than read past the end.
void TstDropdaten::deskriptoren_data()
{
    QTest::addColumn<bool>("unicode");
    QTest::addColumn<int>("abschneiden");
    QTest::addColumn<QStringList>("erwartet");
    const QStringList namen{QString::fromUtf8("Rechnung März 2018.pdf"), QStringLiteral("b.eml")};
    QTest::newRow("8 Bit") << false << 0 << namen;
    QTest::newRow("UTF-16") << true << 0 << namen;
    QTest::newRow("8 Bit, letzter Satz abgeschnitten") << false << 1 << namen.mid(0, 1);
    QTest::newRow("UTF-16, letzter Satz abgeschnitten") << true << 100 << namen.mid(0, 1);
    QTest::newRow("nur der Zähler") << true << 2 * DeskriptorGroesseW << QStringList();
}

void TstDropdaten::deskriptoren()
{
    QFETCH(bool, unicode);
    QFETCH(int, abschneiden);
    QFETCH(QStringList, erwartet);
    const QStringList namen{QString::fromUtf8("Rechnung März 2018.pdf"), QStringLiteral("b.eml")};
    QCOMPARE(DateigruppenNamen(deskriptor(namen, unicode, abschneiden), unicode), erwartet);
    // One byte is shorter than the 4-byte count itself, so not even the number of records can be
    // read.
    QVERIFY(DateigruppenNamen("\x05", unicode).isEmpty());
}

// A run of characters that are not kept shrinks to one underscore: the five between "a" and "b" in
// "a  -- b.pdf" leave "a_b.pdf". Slashes are replaced while dots stay, so "../../x.pdf" can no
// longer leave the folder. A name that is too long or empty gives way to the time; the long one
// keeps its extension, and the empty one has none to keep.
void TstDropdaten::dateinamen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ordnerlaenge");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("Blanks und Umlaute") << QString::fromUtf8("Rechnung März 2018.pdf") << 10 << "Rechnung_M_rz_2018.pdf";
    QTest::newRow("__ wird _") << "a  -- b.pdf" << 10 << "a_b.pdf";
    QTest::newRow("Pfadteile") << "../../x.pdf" << 10 << ".._.._x.pdf";
    QTest::newRow("zu lang") << QString(240, u'a') + ".pdf" << 10 << "20261221_090807.pdf";
    QTest::newRow("leer") << "" << 10 << "20261221_090807";
}

void TstDropdaten::dateinamen()
{
    QFETCH(QString, name);
    QFETCH(int, ordnerlaenge);
    QFETCH(QString, erwartet);
    // The folder is a string of slashes of the wanted length, so it need not exist.
    QCOMPARE(VirtuellerDateiname(name, QString(ordnerlaenge, u'/'), Zeit), erwartet);
}

void TstDropdaten::uriListe()
{
    // The comment line and the empty line yield no entry, which leaves two of the four lines. The
    // %20 must come back as a blank in the local path.
    const QList<QUrl> a = UriListe("# Kommentar\r\nfile:///tmp/a%20b.pdf\r\n\r\nhttps://example.org/x\r\n");
    QCOMPARE(a.size(), 2);
    QCOMPARE(a.at(0).toLocalFile(), QStringLiteral("/tmp/a b.pdf"));
    QCOMPARE(a.at(1).toString(), QStringLiteral("https://example.org/x"));
}

void TstDropdaten::dateiliste()
{
    // Files, FileTypes and MailInfos run in parallel: entry i of each describes the same item. A
    // path that does not exist keeps its place with type 0, so the lists stay aligned, while the
    // web address goes to URL and takes no place in them.
    QTemporaryDir ordner;
    QFile(ordner.filePath("a.pdf")).open(QIODevice::WriteOnly);
    QMimeData daten;
    daten.setUrls({QUrl::fromLocalFile(ordner.filePath("a.pdf")), QUrl::fromLocalFile(ordner.path()),
                   QUrl(QStringLiteral("https://example.org/")), QUrl::fromLocalFile(ordner.filePath("fehlt.pdf"))});
    const TDropRec rec = TShellDropper().ProcessDrop(daten);
    QCOMPARE(rec.DropSource, TDropSource::dsShell);
    QCOMPARE(rec.Files, (QStringList{ordner.filePath("a.pdf"), ordner.path(), ordner.filePath("fehlt.pdf")}));
    QCOMPARE(rec.FileTypes, (QList<TFileType>{ftFile, ftDirectory, 0}));
    QCOMPARE(rec.MailInfos.size(), 3);
    QVERIFY(!rec.MailInfos.first().IsMail);
    QCOMPARE(rec.URL, QStringLiteral("https://example.org/"));

    QMimeData adresse;
    // With a web address and no file beside it, the source is reported as dsURL instead of
    // dsShell.
    adresse.setUrls({QUrl(QStringLiteral("https://example.org/"))});
    QCOMPARE(TShellDropper().ProcessDrop(adresse).DropSource, TDropSource::dsURL);
    QVERIFY(TShellDropper().ProcessDrop(QMimeData()).Files.isEmpty());
}

// Runs the same data through both states of a drag: dsEnter yields names and touches no file, the
// call without a state writes. The descriptor lists two files but the data carries contents for
// one, so the second can be named on entering and must fail on the drop.
void TstDropdaten::virtuelleDateien()
{
    QTemporaryDir ordner;
    TShellDropper dropper;
    dropper.Ordner = ordner.path() + u'/';
    dropper.Jetzt = [] { return Zeit; };
    QMimeData daten;
    daten.setData(QStringLiteral("FileGroupDescriptorW"),
                  deskriptor({QString::fromUtf8("Rechnung März 2018.pdf"), QStringLiteral("zweite.pdf")}, true));
    // 3 * 1048576 + 17 = 3145745 bytes: not a whole number of MiB, so a block-wise copy that lost
    // its last partial block would show in the comparison below.
    const QByteArray inhalt(3 * 0x100000 + 17, 'x');
    daten.setData(QStringLiteral("FileContents"), inhalt);
    // Only named while the drag enters.
    TDropRec rec = dropper.ProcessDrop(daten, TDropState::dsEnter);
    QCOMPARE(rec.Files.size(), 2);
    QVERIFY(!QFile::exists(rec.Files.first()));
    // Written on the drop; an existing file is never replaced.
    QFile alt(ordner.filePath("Rechnung_M_rz_2018.pdf"));
    // This file occupies the name the first item would get. The drop has to move on to "_1",
    // placed before the extension, and the old contents are read back afterwards to prove they
    // were left alone.
    QVERIFY(alt.open(QIODevice::WriteOnly));
    alt.write("alt");
    alt.close();
    rec = dropper.ProcessDrop(daten);
    QCOMPARE(rec.Files, QStringList{ordner.filePath("Rechnung_M_rz_2018_1.pdf")});
    // The two flags are combined: an ordinary file that was created for this drop.
    QCOMPARE(rec.FileTypes, QList<TFileType>{ftFile | ftTemporary});
    QFile neu(rec.Files.first());
    QVERIFY(neu.open(QIODevice::ReadOnly));
    QCOMPARE(neu.readAll(), inhalt);
    QVERIFY(alt.open(QIODevice::ReadOnly));
    QCOMPARE(alt.readAll(), QByteArray("alt"));
    // The second item's contents did not come along: a message, no entry.
    QCOMPARE(rec.Fehler.size(), 1);
    QVERIFY(rec.Fehler.first().contains(QStringLiteral("zweite.pdf")));
}

void TstDropdaten::nachricht()
{
    QTemporaryDir ordner;
    TShellDropper dropper;
    dropper.Ordner = ordner.path() + u'/';
    dropper.Jetzt = [] { return Zeit; };
    QMimeData daten;
    // The subject is both encoded and folded. =FC in ISO-8859-1 is "ü", and the line break with
    // its leading blank joins "Vertrag 12/3" to the first part. The decoded text keeps umlaut and
    // slash in MailInfos; the file name replaces both with underscores.
    const QByteArray mail = "From: Anna <a@x.de>\r\nReply-To: r@x.de\r\nSubject: =?ISO-8859-1?Q?K=FCndigung?=\r\n"
                            " Vertrag 12/3\r\n\r\nText\r\n";
    daten.setData(QStringLiteral("message/rfc822"), mail);
    TDropRec rec = dropper.ProcessDrop(daten);
    QCOMPARE(rec.Files, QStringList{ordner.filePath("K_ndigung_Vertrag_12_3.eml")});
    QVERIFY(rec.MailInfos.first().IsMail);
    QCOMPARE(rec.MailInfos.first().Subject, QString::fromUtf8("Kündigung Vertrag 12/3"));
    QCOMPARE(rec.MailInfos.first().From, QStringLiteral("Anna <a@x.de>"));
    QCOMPARE(rec.MailInfos.first().ReplyTo, QStringLiteral("r@x.de"));
    QFile f(rec.Files.first());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The message is stored byte for byte, with its encoded header and CRLF line ends, not rebuilt
    // from the decoded fields.
    QCOMPARE(f.readAll(), mail);
    // The same message again gets a name of its own; one without subject the time.
    QCOMPARE(dropper.ProcessDrop(daten).Files, QStringList{ordner.filePath("K_ndigung_Vertrag_12_3_1.eml")});
    // No Subject header here, so the name comes from the fixed clock.
    daten.setData(QStringLiteral("message/rfc822"), "From: a@x.de\r\n\r\nx");
    QCOMPARE(dropper.ProcessDrop(daten).Files, QStringList{ordner.filePath("20261221_090807.eml")});
    // A folder that cannot be written: the cause, no entry.
    dropper.Ordner = ordner.filePath("fehlt/nicht/da/");
    rec = dropper.ProcessDrop(daten);
    QVERIFY(rec.Files.isEmpty());
    QCOMPARE(rec.Fehler.size(), 1);
}

void TstDropdaten::privaterOrdner()
{
    const QString ordner = VirtuellerOrdner();
    QVERIFY(!ordner.isEmpty());
    // Asking again must give the same folder, not a new one for each call.
    QCOMPARE(VirtuellerOrdner(), ordner);
    // Masking with the listed rights and comparing with none fails as soon as one of them is set;
    // rights outside the mask do not affect the result.
    QCOMPARE(QFile::permissions(ordner) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther |
                                           QFileDevice::WriteOther),
             QFileDevice::Permissions());
    // The folder lies outside any QTemporaryDir, so nothing else in this test would delete it.
    QDir(ordner).removeRecursively();
}

QTEST_GUILESS_MAIN(TstDropdaten)
#include "tst_dropdaten.moc"
