/*
 * Tests the general helper functions: version numbers from Windows program files, file sizes and
 * times, copying, letter case, URL encoding, rectangles, calendar weeks, special folders and
 * desktop entries. The version tests build small program files in memory with peDatei, vary one
 * property through PeBau, and later damage the bytes. The copy tests take their messages and
 * prepared answers from a Testumgebung. initTestCase redirects the user's folders through
 * environment variables, and both spezialPfade and sendenAnVerknuepfung depend on that. The other
 * files live in temporary folders that belong to the test that creates them.
 */
#include "common/standardproceduren.h"
#include "tests/testsupport/testumgebung.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <unistd.h>

namespace {

// A minimal Windows program file: one .rsrc section holding RT_VERSION / 1 / language 0x407 with a VS_VERSIONINFO.
struct PeBau
{
    // Chooses the 64-bit layout, whose optional header is 16 bytes longer, which moves the data
    // directories and the section table.
    bool pe32plus = false;
    // Each of the two values packs two 16-bit numbers, high half first: 0x00010002 and 0x00030004
    // read as 1.2.3.4.
    quint32 ms = 0x00010002;
    quint32 ls = 0x00030004;
    quint32 ressourcenTyp = 16;  // RT_VERSION
    quint16 wertLaenge = 52;     // 0: no fixed block
    quint32 signatur = 0xFEEF04BD;
    // If false, the directory entry in the header stays zero although the .rsrc section is still
    // written, so a reader has to go by the directory.
    bool ressourcenVerzeichnis = true;
};

// Writes in the byte order of the file format on any host. The caller must keep the offset and the
// width inside the array, as nothing is checked or enlarged here.
void setze16(QByteArray& b, int offset, quint16 wert) { qToLittleEndian(wert, b.data() + offset); }
void setze32(QByteArray& b, int offset, quint32 wert) { qToLittleEndian(wert, b.data() + offset); }

// Puts the headers into the first 0x200 bytes and the resource section behind them. With the
// default values the result is 1024 bytes long, which sets the number of rounds in the damage
// tests.
QByteArray peDatei(const PeBau& bau)
{
    // Fixed part plus 16 directory entries of 8 bytes: 96 + 128 = 224 for PE32 and 112 + 128 = 240
    // for PE32+.
    const int optionalGroesse = bau.pe32plus ? 240 : 224;
    // DOS header, 4 bytes of signature and 20 bytes of file header come first. For PE32 this gives
    // 0x138, and the 40 bytes of the one section header still end well before 0x200.
    const int abschnittsTabelle = 0x40 + 4 + 20 + optionalGroesse;
    const int rohOffset = 0x200;
    const quint32 va = 0x1000;

    // Resource tree: three directories of one entry each, a data entry, then the version block.
    QByteArray res(0x58, '\0');
    // Number of entries with a numeric ID. A directory takes 16 bytes and its one entry 8, so the
    // three directories start at 0, 0x18 and 0x30 and the data entry at 0x48.
    setze16(res, 0x0E, 1);
    setze32(res, 0x10, bau.ressourcenTyp);
    // The high bit says that the offset leads to another directory. The language entry at 0x30
    // leaves it out because it leads to the data entry.
    setze32(res, 0x14, 0x80000000u | 0x18);
    setze16(res, 0x18 + 0x0E, 1);
    setze32(res, 0x18 + 0x10, 1);
    setze32(res, 0x18 + 0x14, 0x80000000u | 0x30);
    setze16(res, 0x30 + 0x0E, 1);
    setze32(res, 0x30 + 0x10, 0x407);
    setze32(res, 0x30 + 0x14, 0x48);

    // Three 16-bit fields and the key with its terminating zero take 6 + 32 = 38 bytes; padding to
    // a multiple of 4 puts the 52-byte fixed block at 40.
    QByteArray version(40 + 52, '\0');
    setze16(version, 0, quint16(version.size()));
    setze16(version, 2, bau.wertLaenge);
    const char16_t schluessel[] = u"VS_VERSION_INFO";
    // 15 characters and the terminating zero, which belongs to the key.
    for (int i = 0; i < 16; ++i)
        setze16(version, 6 + 2 * i, schluessel[i]);
    setze32(version, 40, bau.signatur);
    setze32(version, 44, 0x00010000);
    // File version here and product version at 56 get the same numbers.
    setze32(version, 48, bau.ms);
    setze32(version, 52, bau.ls);
    setze32(version, 56, bau.ms);
    setze32(version, 60, bau.ls);
    // Cut only after the fixed fields are written, as those writes need the full 92 bytes.
    if (bau.wertLaenge == 0)
        version.truncate(40);
    // The data entry holds an address in the loaded image, 0x1000 + 0x58 = 0x1058, while the
    // offsets in the directories count from the start of the section.
    setze32(res, 0x48, va + 0x58);
    setze32(res, 0x4C, quint32(version.size()));
    res += version;

    QByteArray pe(rohOffset, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    // The DOS header stores at 0x3C where the PE signature begins.
    setze32(pe, 0x3C, 0x40);
    pe.replace(0x40, 4, QByteArray("PE\0\0", 4));
    setze16(pe, 0x44, bau.pe32plus ? 0x8664 : 0x14C);
    setze16(pe, 0x46, 1);
    // The section table is found through this size, so it has to match the layout chosen above.
    setze16(pe, 0x54, quint16(optionalGroesse));
    setze16(pe, 0x56, 0x0102);
    const int opt = 0x58;
    setze16(pe, opt, bau.pe32plus ? 0x20B : 0x10B);
    // Position of the directory count inside the optional header; the directories follow 4 bytes
    // later.
    const int anzahl = bau.pe32plus ? 108 : 92;
    const int verzeichnisse = bau.pe32plus ? 112 : 96;
    setze32(pe, opt + anzahl, 16);
    if (bau.ressourcenVerzeichnis) {
        // The resource directory has index 2, and at 8 bytes per entry it lies 16 bytes into the
        // table.
        setze32(pe, opt + verzeichnisse + 16, va);
        setze32(pe, opt + verzeichnisse + 20, quint32(res.size()));
    }
    pe.replace(abschnittsTabelle, 6, QByteArray(".rsrc", 6));
    setze32(pe, abschnittsTabelle + 8, quint32(res.size()));
    setze32(pe, abschnittsTabelle + 12, va);
    // Raw data is rounded up to 512 bytes: 180 bytes of resources become 512, and the padding
    // further down makes the file really that long.
    setze32(pe, abschnittsTabelle + 16, quint32((res.size() + 0x1FF) & ~0x1FF));
    setze32(pe, abschnittsTabelle + 20, rohOffset);
    res.resize((res.size() + 0x1FF) & ~0x1FF, '\0');
    return pe + res;
}

// Replaces existing content. A failed check marks the running test as failed but returns only from
// this helper, so the caller goes on.
void schreiben(const QString& pfad, const QByteArray& inhalt)
{
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly));
    QCOMPARE(datei.write(inhalt), inhalt.size());
}

// Gives an empty array for a file that cannot be opened as well as for an empty one; tests that
// care about the difference check for existence separately.
QByteArray lesen(const QString& pfad)
{
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

} // namespace

// Lets PeBau be a column of test data, which travels through QVariant. It has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(PeBau)

class TestStandardProceduren : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void dateiversion_data();
    void dateiversion();
    void dateiversionVonDateien();
    void dateiversionUeberstehtKaputteDateien();

    void textFileSize();
    void setFileDateTime();

    void myCopyFile_data();
    void myCopyFile();
    void myCopyFileAufSichSelbst();

    void machKleinGross_data();
    void machKleinGross();
    void urlEncode_data();
    void urlEncode();
    void isPointInRect_data();
    void isPointInRect();
    void kalenderWoche_data();
    void kalenderWoche();

    void spezialPfade();
    void sendenAnVerknuepfung();

private:
    // Lives as long as the test object, so the redirected folders exist for all tests and are
    // removed at the end.
    QTemporaryDir m_home;
};

void TestStandardProceduren::initTestCase()
{
    // Folders of a user of our own, so that shortcuts never land in the real desktop menu.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // spezialPfade and the desktop entry test expect exactly this folder name.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("daten"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("konfig"))));
}

void TestStandardProceduren::dateiversion_data()
{
    QTest::addColumn<PeBau>("bau");
    QTest::addColumn<QString>("version");

    QTest::newRow("PE32") << PeBau{} << "1.2.3.4";
    PeBau plus;
    plus.pe32plus = true;
    // The highest 16-bit value must come out as 65535 and not as -1, and 0x000A0003 must be
    // printed in decimal as 10.3.
    plus.ms = 0xFFFF0000;
    plus.ls = 0x000A0003;
    QTest::newRow("PE32+, 16 bits each") << plus << "65535.0.10.3";
    PeBau ohneBlock;
    ohneBlock.wertLaenge = 0;
    QTest::newRow("version resource without fixed block") << ohneBlock << "";
    PeBau andererTyp;
    andererTyp.ressourcenTyp = 3;
    QTest::newRow("resources but no version") << andererTyp << "";
    PeBau ohneRessourcen;
    ohneRessourcen.ressourcenVerzeichnis = false;
    QTest::newRow("no resources") << ohneRessourcen << "";
    PeBau falscheSignatur;
    falscheSignatur.signatur = 0x12345678;
    QTest::newRow("fixed block with a wrong signature") << falscheSignatur << "";
}

void TestStandardProceduren::dateiversion()
{
    QFETCH(PeBau, bau);
    QFETCH(QString, version);
    QTemporaryDir ordner;
    // Blanks and an umlaut in the name also test how the path is passed to the file system.
    const QString pfad = ordner.filePath(QStringLiteral("Programm mit Ümlaut.exe"));
    schreiben(pfad, peDatei(bau));
    QCOMPARE(GetDateiversion(pfad), version);
}

void TestStandardProceduren::dateiversionVonDateien()
{
    QTemporaryDir ordner;
    const QString text = ordner.filePath(QStringLiteral("text.txt"));
    // The letters at 0x3C, read as an offset, point far beyond the end of this short text, so the
    // reader must check the offset before it follows it.
    schreiben(text, "MZ ist kein Programm, nur ein Text, der so beginnt, und lang genug fuer einen DOS-Kopf ist.");
    QCOMPARE(GetDateiversion(text), QString());
    const QString leer = ordner.filePath(QStringLiteral("leer.exe"));
    schreiben(leer, {});
    QCOMPARE(GetDateiversion(leer), QString());
    QCOMPARE(GetDateiversion(ordner.filePath(QStringLiteral("fehlt.exe"))), QString());
    QCOMPARE(GetDateiversion(ordner.path()), QString());
    // A program file of this system is no Windows program file.
    QCOMPARE(GetDateiversion(QCoreApplication::applicationFilePath()), QString());
    // A real Windows program from the cross compiler: the same answer as Windows' own reader gives under Wine.
    const QString windowsProgramm =
        qEnvironmentVariable("ABLAVO_BUILD_DIR") + QStringLiteral("/tests/win32/tst_win32.exe");
    // The cross-compiled program has to be built first; without this check its absence would look
    // like a wrong version.
    QVERIFY2(QFileInfo::exists(windowsProgramm), qPrintable(windowsProgramm));
    QCOMPARE(GetDateiversion(windowsProgramm), QStringLiteral("3.7.10.42"));
}

void TestStandardProceduren::dateiversionUeberstehtKaputteDateien()
{
    const QByteArray gut = peDatei(PeBau{});
    // Every cut-off: either the whole answer (the version block lies inside) or nothing.
    for (qsizetype laenge = 0; laenge < gut.size(); ++laenge) {
        // Works on the bytes without a file. The version block ends at 0x200 + 0x58 + 92 = 692, so
        // longer pieces lack only padding.
        const QString v = DateiversionAusPE(QByteArrayView(gut).first(laenge));
        QVERIFY2(v.isEmpty() || v == QLatin1String("1.2.3.4"), qPrintable(QString::number(laenge)));
    }
    // Every single byte set to extreme values, and runs of random bytes over the headers.
    for (qsizetype i = 0; i < gut.size(); ++i) {
        // The three values turn sizes and offsets into zero or very large numbers. The result is
        // ignored because a changed byte may alter the version legitimately; what counts is that
        // the call returns.
        for (char wert : {'\0', '\x7f', '\xff'}) {
            QByteArray kaputt = gut;
            kaputt[i] = wert;
            DateiversionAusPE(kaputt);
        }
    }
    // A fixed seed makes the damaged files the same on every run, so a crash can be repeated.
    QRandomGenerator zufall(4711);
    for (int runde = 0; runde < 2000; ++runde) {
        QByteArray kaputt = gut;
        // One to eight bytes; the same position may be hit twice.
        const int anzahl = 1 + int(zufall.bounded(8));
        for (int k = 0; k < anzahl; ++k)
            kaputt[zufall.bounded(int(kaputt.size()))] = char(zufall.bounded(256));
        DateiversionAusPE(kaputt);
    }
    QByteArray muell(4096, '\0');
    for (int runde = 0; runde < 200; ++runde) {
        // Counts in 32-bit words, 4096 / 4 = 1024, so the size of the array must stay a multiple
        // of 4.
        zufall.fillRange(reinterpret_cast<quint32*>(muell.data()), muell.size() / 4);
        // Set after the fill, which would overwrite it. Without the two letters nearly all rounds
        // would end at the first check.
        muell[0] = 'M';
        muell[1] = 'Z';
        DateiversionAusPE(muell);
    }
}

void TestStandardProceduren::textFileSize()
{
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("größe.txt"));
    schreiben(datei, QByteArray(12345, 'x'));
    QCOMPARE(GetTextFileSize(datei), 12345);

    // Read-only, and held open for writing by someone else: the size is still there.
    QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    QFile offen(datei);
    QCOMPARE(GetTextFileSize(datei), 12345);
    // Write permission has to come back before the file can be opened for appending.
    QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(offen.open(QIODevice::Append));
    offen.write("abc");
    // Without the flush the three bytes would still sit in the buffer of QFile and the size on
    // disk would remain 12345.
    offen.flush();
    QCOMPARE(GetTextFileSize(datei), 12348);
    offen.close();

    const QString leer = ordner.filePath(QStringLiteral("leer"));
    schreiben(leer, {});
    QCOMPARE(GetTextFileSize(leer), 0);
    // -1 stands for a missing file, a folder or an unreadable file and keeps these apart from an
    // empty file with 0.
    QCOMPARE(GetTextFileSize(ordner.filePath(QStringLiteral("fehlt.txt"))), -1);
    QCOMPARE(GetTextFileSize(ordner.path()), -1);
    // Root may read files without permission bits, so the expected failure would not occur for it.
    if (geteuid() != 0) {
        QFile::setPermissions(datei, {});
        QCOMPARE(GetTextFileSize(datei), -1);
    }
}

void TestStandardProceduren::setFileDateTime()
{
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("zeit.pdf"));
    schreiben(datei, "inhalt");
    // The comparison is exact, so the 250 milliseconds must survive both the setting and the file
    // system.
    const QDateTime zeit(QDate(2018, 1, 15), QTime(13, 45, 7, 250));
    QVERIFY(::SetFileDateTime(datei, zeit));
    QCOMPARE(QFileInfo(datei).lastModified(), zeit);
    // Setting the time must not truncate or rewrite the file.
    QCOMPARE(lesen(datei), QByteArray("inhalt"));
    // A time in winter and one in summer: the local time is kept, whatever the offset to UTC.
    const QDateTime sommer(QDate(2021, 7, 1), QTime(0, 0, 0, 1));
    QVERIFY(::SetFileDateTime(datei, sommer));
    QCOMPARE(QFileInfo(datei).lastModified(), sommer);

    const QString fehlt = ordner.filePath(QStringLiteral("fehlt.pdf"));
    QVERIFY(!::SetFileDateTime(fehlt, zeit));
    // A failed call must not leave a new empty file behind.
    QVERIFY(!QFile::exists(fehlt));
    QVERIFY(!::SetFileDateTime(ordner.path(), zeit));
    QVERIFY(!::SetFileDateTime(datei, QDateTime()));
    if (geteuid() != 0) {
        QFile::setPermissions(datei, QFileDevice::ReadOwner);
        QVERIFY(!::SetFileDateTime(datei, zeit));
    }
}

void TestStandardProceduren::myCopyFile_data()
{
    QTest::addColumn<bool>("quelleDa");
    QTest::addColumn<bool>("zielDa");
    QTest::addColumn<bool>("zeigen");
    QTest::addColumn<bool>("ueberschreiben");
    QTest::addColumn<int>("antwort"); // Knopf, 0: no question expected
    QTest::addColumn<bool>("ergebnis");
    QTest::addColumn<QString>("meldung"); // %1 source, %2 target
    QTest::addColumn<bool>("zielNeu");

    // Compared in full with the message, so the missing blank after the exclamation mark is part
    // of the expectation.
    const QString fehlt = QStringLiteral("Ursprungsdatei %1\nExistiert nicht!Kopieren nicht möglich!");
    const QString frage = QStringLiteral("Soll die Datei %2\nüberschrieben werden?");
    // The column holds plain numbers so that 0 can mean no question; the test casts the value back
    // to Knopf.
    const int ja = int(Knopf::Ja);
    const int nein = int(Knopf::Nein);
    QTest::newRow("missing source, silent") << false << false << false << false << 0 << false << "" << false;
    QTest::newRow("missing source, with message") << false << false << true << false << 0 << false << fehlt << false;
    QTest::newRow("new target") << true << false << true << false << 0 << true << "" << true;
    QTest::newRow("new target, silent") << true << false << false << false << 0 << true << "" << true;
    QTest::newRow("existing target, overwrite") << true << true << true << true << 0 << true << "" << true;
    // With messages off nobody can be asked, so an existing target stays as it is and the call
    // returns false.
    QTest::newRow("existing target, silent") << true << true << false << false << 0 << false << "" << false;
    QTest::newRow("existing target, yes") << true << true << true << false << ja << true << frage << true;
    QTest::newRow("existing target, no") << true << true << true << false << nein << false << frage << false;
}

void TestStandardProceduren::myCopyFile()
{
    QFETCH(bool, quelleDa);
    QFETCH(bool, zielDa);
    QFETCH(bool, zeigen);
    QFETCH(bool, ueberschreiben);
    QFETCH(int, antwort);
    QFETCH(bool, ergebnis);
    QFETCH(QString, meldung);
    QFETCH(bool, zielNeu);

    Testumgebung umgebung;
    const QString quelle = umgebung.Datei(QStringLiteral("Quelle Müller.pdf"));
    const QString ziel = umgebung.Datei(QStringLiteral("Ziel Ärger.pdf"));
    // Larger than one block and not a multiple of it.
    QByteArray inhalt(3 * 4096 + 17, '\0');
    // Varying bytes reveal a block that was skipped or cut short, which a constant filling would
    // hide apart from the length.
    for (qsizetype i = 0; i < inhalt.size(); ++i)
        inhalt[i] = char(i * 7);
    if (quelleDa)
        schreiben(quelle, inhalt);
    if (zielDa)
        schreiben(ziel, "altes Ziel");
    // The answer must be queued before the call, because the question is answered while MyCopyFile
    // runs.
    if (antwort)
        umgebung.Meldungen().Antworten(static_cast<Knopf>(antwort));

    QCOMPARE(MyCopyFile(quelle, ziel, zeigen, ueberschreiben), ergebnis);

    const QStringList gezeigt = umgebung.Meldungen().GezeigteTexte();
    if (meldung.isEmpty()) {
        QCOMPARE(gezeigt, QStringList());
    } else {
        // Uses replace and not arg, because arg fills the lowest marker present: the question
        // contains only %2 and would get the source path.
        QCOMPARE(gezeigt, QStringList{QString(meldung).replace("%1", quelle).replace("%2", ziel)});
        const Meldung& m = umgebung.Meldungen().Gezeigt().first();
        // A question is shown as information with Yes and No, the missing source as an error with
        // OK.
        if (antwort) {
            QCOMPARE(m.art, MeldungsArt::Information);
            QCOMPARE(m.knoepfe, Knopf::Ja | Knopf::Nein);
        } else {
            QCOMPARE(m.art, MeldungsArt::Fehler);
            QCOMPARE(m.knoepfe, unsigned(Knopf::Ok));
        }
    }
    // An answer left in the queue would mean that the expected question was not asked.
    QCOMPARE(umgebung.Meldungen().OffeneAntworten(), 0);
    if (zielNeu)
        QCOMPARE(lesen(ziel), inhalt);
    else if (zielDa)
        QCOMPARE(lesen(ziel), QByteArray("altes Ziel"));
    else
        QVERIFY(!QFile::exists(ziel));
    // No temporary file is left beside the target.
    QCOMPARE(QDir(umgebung.Ordner()).entryList({QStringLiteral("Ziel*")}, QDir::Files | QDir::Hidden).size(),
             zielNeu || zielDa ? 1 : 0);
}

void TestStandardProceduren::myCopyFileAufSichSelbst()
{
    Testumgebung umgebung;
    const QString datei = umgebung.Datei(QStringLiteral("selbst.pdf"));
    schreiben(datei, QByteArray(10000, 'q'));
    // Overwriting is allowed here, so simply opening the target for writing would empty the source
    // before it is read.
    QVERIFY(MyCopyFile(datei, datei, false, true));
    QCOMPARE(lesen(datei), QByteArray(10000, 'q'));

    // A target folder that does not exist is a failure, not a success.
    QVERIFY(!MyCopyFile(datei, umgebung.Datei(QStringLiteral("fehlt/ziel.pdf")), true, false));
    // Although messages are switched on, a failed write is reported through the return value only.
    QCOMPARE(umgebung.Meldungen().GezeigteTexte(), QStringList());
    // A folder as source counts as a missing source.
    QVERIFY(!MyCopyFile(umgebung.Ordner(), umgebung.Datei(QStringLiteral("z.pdf")), false, false));
}

void TestStandardProceduren::machKleinGross_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("klein");
    QTest::addColumn<QString>("gross");
    QTest::newRow("ASCII") << "Müller-Lüdenscheidt GmbH 42" << "müller-lüdenscheidt gmbh 42"
                           << "MÜLLER-LÜDENSCHEIDT GMBH 42";
    QTest::newRow("umlauts") << "ÄÖÜäöü" << "äöüäöü" << "ÄÖÜÄÖÜ";
    // Only A to Z and Ä, Ö, Ü change case. The Unicode conversion of QString would turn ß into SS
    // and é into É.
    QTest::newRow("ß and é stay") << "Straße Café" << "straße café" << "STRAßE CAFé";
    QTest::newRow("É stays") << "École" << "École" << "ÉCOLE";
    // In "Łódź" only the d is converted, which gives "ŁóDź".
    QTest::newRow("other letters stay") << "Ωmega Łódź" << "Ωmega Łódź" << "ΩMEGA ŁóDź";
    QTest::newRow("empty") << "" << "" << "";
}

void TestStandardProceduren::machKleinGross()
{
    QFETCH(QString, text);
    QFETCH(QString, klein);
    QFETCH(QString, gross);
    QCOMPARE(MachKlein(text), klein);
    QCOMPARE(MachGross(text), gross);
}

void TestStandardProceduren::urlEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kodiert");
    QTest::newRow("kept") << "AZaz09!$'()*-.@_" << "AZaz09!$'()*-.@_";
    QTest::newRow("blank, percent, tilde") << "a b%c~d" << "a%20b%25c~d";
    // Each code unit is written as its hexadecimal number: ü is FC, where UTF-8 would give %C3%BC.
    QTest::newRow("umlaut without UTF-8") << "Müller" << "M%FCller";
    QTest::newRow("ä") << "ä" << "%E4";
    QTest::newRow("control character") << QString(QChar(1)) << "%01";
    // The code unit 20AC follows a single percent sign with all four digits. Small values are
    // padded to two digits, as %01 shows.
    QTest::newRow("above 255") << "€" << "%20AC";
    // Encoding the tilde as %7E and turning it back by a text replacement would spoil this value
    // into "~5".
    QTest::newRow("code unit beginning 7E") << QString(QChar(0x07E5)) << "%7E5";
    QTest::newRow("reserved characters") << "/?&=+#,;:" << "%2F%3F%26%3D%2B%23%2C%3B%3A";
    QTest::newRow("empty") << "" << "";
}

void TestStandardProceduren::urlEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, kodiert);
    QCOMPARE(URLEncode(text), kodiert);
}

void TestStandardProceduren::isPointInRect_data()
{
    QTest::addColumn<QPoint>("punkt");
    QTest::addColumn<bool>("innen");
    // Left 10, Top 20, Right 30, Bottom 40.
    QTest::newRow("inside") << QPoint(15, 25) << true;
    QTest::newRow("left edge") << QPoint(10, 30) << true;
    QTest::newRow("right edge") << QPoint(30, 30) << true;
    QTest::newRow("top edge") << QPoint(20, 20) << true;
    QTest::newRow("bottom edge") << QPoint(20, 40) << true;
    QTest::newRow("bottom right corner") << QPoint(30, 40) << true;
    QTest::newRow("right of it") << QPoint(31, 30) << false;
    QTest::newRow("below it") << QPoint(20, 41) << false;
    QTest::newRow("left of it") << QPoint(9, 30) << false;
    QTest::newRow("above it") << QPoint(20, 19) << false;
}

void TestStandardProceduren::isPointInRect()
{
    QFETCH(QPoint, punkt);
    QFETCH(bool, innen);
    // A QRect made from two corners includes the second one: right() is 30 and bottom() is 40, so
    // x = 30 is inside and x = 31 is not.
    QCOMPARE(IsPointInRect(punkt, QRect(QPoint(10, 20), QPoint(30, 40))), innen);
    // A rectangle whose Right lies left of its Left holds no point.
    QVERIFY(!IsPointInRect(punkt, QRect(QPoint(30, 20), QPoint(10, 40))));
}

void TestStandardProceduren::kalenderWoche_data()
{
    QTest::addColumn<QDate>("datum");
    QTest::addColumn<int>("woche");
    // A week belongs to the year of its Thursday. This Friday follows Thursday 31.12.2015 and so
    // lies in week 53 of 2015.
    QTest::newRow("1.1.2016, a Friday") << QDate(2016, 1, 1) << 53;
    QTest::newRow("4.1.2016") << QDate(2016, 1, 4) << 1;
    // A Monday whose Thursday is 3.1.2019, hence week 1.
    QTest::newRow("31.12.2018, week 1 of the next year") << QDate(2018, 12, 31) << 1;
    QTest::newRow("28.12.2020") << QDate(2020, 12, 28) << 53;
}

void TestStandardProceduren::kalenderWoche()
{
    QFETCH(QDate, datum);
    QFETCH(int, woche);
    QCOMPARE(KalenderWoche(datum), woche);
}

void TestStandardProceduren::spezialPfade()
{
    for (int csidl : {5, 35, 36, 46}) {
        const QString pfad = GetSpezialPfad(csidl);
        QVERIFY2(!pfad.isEmpty(), qPrintable(QString::number(csidl)));
        // Callers append names directly, so the path must end with exactly one separator.
        QVERIFY(pfad.endsWith(QDir::separator()));
        QVERIFY(!pfad.endsWith(QString(2, QDir::separator())));
    }
    QCOMPARE(GetEigeneDateien(), GetSpezialPfad(5));
    QCOMPARE(GetSpezialPfad(35), QDir::toNativeSeparators(m_home.filePath(QStringLiteral("daten"))) + QDir::separator());
    QVERIFY(QDir().mkpath(GetSpezialPfad(35) + QStringLiteral("Kestrova GmbH/AblavoTIRVO")));
    // An unknown number gives an empty string, without a separator that could be mistaken for the
    // root folder.
    QCOMPARE(GetSpezialPfad(12345), QString());

    const QString sendTo = GetSendToFolder();
    QCOMPARE(sendTo, QDir::toNativeSeparators(m_home.filePath(QStringLiteral("daten/applications"))));
    // Unlike GetSpezialPfad, this folder comes without a trailing separator, so callers add their
    // own.
    QVERIFY(!sendTo.endsWith(QDir::separator()));
}

void TestStandardProceduren::sendenAnVerknuepfung()
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    // The program and its folder with the characters that need care in a desktop entry. (GLib looks for the
    // program before it resolves "%%", so a percent sign goes into an argument only.)
    QTemporaryDir basis;
    // Quotes, dollar sign, backtick and backslash need escaping inside a quoted argument; the
    // other characters would split or change an unquoted one.
    const QString ordner = basis.filePath(QStringLiteral("Mein \"Büro\" $HOME `x` \\ & ; ~ 'y'"));
    QVERIFY(QDir().mkpath(ordner));
    const QString programm = ordner + QStringLiteral("/Ablavo TIRVO's.sh");
    const QString ausgabe = basis.filePath(QStringLiteral("argumente.txt"));
    // Writes the working folder and then one argument per line. The braces send everything to the
    // one file named in the environment.
    schreiben(programm, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$ABLAVO_AUSGABE\"\n");
    QFile::setPermissions(programm, QFile::permissions(programm) | QFileDevice::ExeOwner);

    const QString link = GetSendToFolder() + QStringLiteral("/AblavoTIRVO.desktop");
    QVERIFY(CreateShellLink(link, programm, QStringLiteral("Senden an Ablavo TIRVO"), -1, QString(),
                            QStringLiteral("nv \"zweites Argument\""), ordner));
    const QString eintrag = QString::fromUtf8(lesen(link));
    QVERIFY(eintrag.startsWith(QLatin1String("[Desktop Entry]\n")));
    QVERIFY(eintrag.contains(QLatin1String("\nName=Senden an Ablavo TIRVO\n")));
    QVERIFY(eintrag.contains(QLatin1String("\nMimeType=application/pdf;message/rfc822;\n")));
    // The placeholder for the passed files must end the line and stand outside the quotes, or the
    // launcher would not replace it.
    QVERIFY(eintrag.contains(QLatin1String(" %F\n")));
    QVERIFY(!eintrag.contains(QLatin1String("\nIcon=")));

    // An icon only with an icon file and an index of 0 or more.
    QVERIFY(CreateShellLink(link, programm, QStringLiteral("Senden an Ablavo TIRVO"), 0,
                            QStringLiteral("/usr/share/icons/ablavo.png"), QString(), ordner));
    QVERIFY(QString::fromUtf8(lesen(link)).contains(QLatin1String("\nIcon=/usr/share/icons/ablavo.png\n")));
    // Below a file there is no folder to write into.
    schreiben(ausgabe, {});
    QVERIFY(!CreateShellLink(ausgabe + QStringLiteral("/kein Ordner.desktop"), programm, QString(), -1, QString(),
                             QString(), ordner));
    QVERIFY(!CreateShellLink(link, QString(), QString(), -1, QString(), QString(), ordner));

    // Skipping this late keeps the checks of the entry's text running on machines without gio.
    if (gio.isEmpty())
        QSKIP("gio is not installed: the desktop entry cannot be launched");
    // The extra argument must arrive literally: a lone percent sign would be read as a
    // placeholder, and $HOME must not be expanded.
    QVERIFY(CreateShellLink(link, programm, QStringLiteral("Senden an Ablavo TIRVO"), -1, QString(),
                            QStringLiteral("nv \"zweites Argument\" \"100% $HOME\""), ordner));
    const QString pdf = basis.filePath(QStringLiteral("Angebot Müller 100%.pdf"));
    schreiben(pdf, "%PDF-1.4");
    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    umwelt.insert(QStringLiteral("ABLAVO_AUSGABE"), ausgabe);
    QProcess start;
    start.setProcessEnvironment(umwelt);
    start.start(gio, {QStringLiteral("launch"), link, pdf});
    QVERIFY(start.waitForFinished(30000));
    QVERIFY2(start.exitCode() == 0, start.readAllStandardError().constData());
    // gio may return before the script has run, so the file is polled. The document is the last
    // argument, and its line shows that the output is complete.
    QTRY_VERIFY_WITH_TIMEOUT(lesen(ausgabe).endsWith(".pdf\n"), 30000);
    const QStringList zeilen = QString::fromUtf8(lesen(ausgabe)).split(u'\n', Qt::SkipEmptyParts);
    // First the working folder, then the arguments split at the quotes, and last the document put
    // in for the placeholder.
    QCOMPARE(zeilen, (QStringList{ordner, QStringLiteral("nv"), QStringLiteral("zweites Argument"),
                                  QStringLiteral("100% $HOME"), pdf}));
}

QTEST_GUILESS_MAIN(TestStandardProceduren)
#include "tst_standardproceduren.moc"
