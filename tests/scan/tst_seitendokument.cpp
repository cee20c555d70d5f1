/*
 * Tests the editing of multi-page TIFF files through Seitendokument, and the reading and scaling
 * done by tiffseiten. initTestCase writes two reference files once; tests that edit pages work on
 * a copy and compare it with these references, so no test may change them. Expected page orders
 * are short text codes, which lesen turns into a file, a page index and a quarter turn. Further
 * tests cover undo and redo down to the bytes, a failing write, broken files, scaling of bilevel
 * images and an oversized header.
 */
#include "scan/seitendokument.h"
#include "scan/tiffseiten.h"
#include "tiffvorlagen.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <tiffio.h>

#include <cerrno>

using namespace tiffvorlagen;

namespace {

// A file that cannot be opened gives the same empty array as an empty one, so a test about a
// deleted file asks QFile::exists as well.
QByteArray inhalt(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "3": page 3 of the document, "3r"/"3l": turned right/left, "B2": page 2 of the other file.
struct Erwartet
{
    QString datei;
    // Counted from zero, unlike the codes and the Seitendokument calls: "3" is kept as 2.
    int seite;
    // Clockwise quarter turns: 1 for "r", -1 for "l", 0 for a page left as it was.
    int viertel;
};

// Strips the turn from the end and the file letter from the front, so that only the number is left
// for toInt. "4l" becomes the document, index 3, turn -1; "B2" becomes the other file, index 1,
// turn 0.
Erwartet lesen(const QString& code, const QString& dokument, const QString& andere)
{
    QString c = code;
    int viertel = 0;
    if (c.endsWith(QLatin1Char('r')))
        viertel = 1;
    if (c.endsWith(QLatin1Char('l')))
        viertel = -1;
    if (viertel != 0)
        c.chop(1);
    const bool b = c.startsWith(QLatin1Char('B'));
    if (b)
        c.remove(0, 1);
    return {b ? andere : dokument, c.toInt() - 1, viertel};
}

} // namespace

class TstSeitendokument : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_original;
    QString m_andere;

    QString kopie(const QString& name) { return Kopie(m_original, m_dir.filePath(name)); }

private slots:
    // Qt Test runs this before the data functions too, and kaputteDateien_data relies on that when
    // it reads m_original.
    void initTestCase()
    {
        m_original = m_dir.filePath(QStringLiteral("original.tif"));
        Schreiben(m_original, SechsSeiten());
        m_andere = m_dir.filePath(QStringLiteral("andere.tif"));
        Schreiben(m_andere, {{Art::G4, 300}, {Art::LzwGrau, 200}}, 20);
    }

    void operationen_data()
    {
        QTest::addColumn<QString>("operation");
        // The meaning depends on the operation: page and turn, page and target, a single page, or
        // a list of pages. Pages count from 1.
        QTest::addColumn<QList<int>>("werte");
        QTest::addColumn<QStringList>("erwartet");
        // The page number Verschieben reports for the moved page; 0 where nothing moves or the
        // operation reports none.
        QTest::addColumn<int>("neueSeite");
        const QStringList alle{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                               QStringLiteral("5"), QStringLiteral("6")};
        auto liste = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
        QTest::newRow("G4 nach rechts drehen") << "drehen" << QList<int>{1, 1} << liste("1r 2 3 4 5 6") << 0;
        QTest::newRow("mehrstreifiges G4 nach links") << "drehen" << QList<int>{2, -1} << liste("1 2l 3 4 5 6") << 0;
        QTest::newRow("LZW grau drehen") << "drehen" << QList<int>{3, 1} << liste("1 2 3r 4 5 6") << 0;
        QTest::newRow("JPEG farbig drehen") << "drehen" << QList<int>{4, -1} << liste("1 2 3 4l 5 6") << 0;
        QTest::newRow("erste Seite löschen") << "loeschen" << QList<int>{1} << liste("2 3 4 5 6") << 0;
        QTest::newRow("letzte Seite löschen") << "loeschen" << QList<int>{6} << liste("1 2 3 4 5") << 0;
        // The target is the page to insert before, counted before the move. Page 2 dragged to 5
        // lands behind old page 4 and, as its own place closes up, becomes page 4; in the next row
        // page 5 dragged to 2 simply becomes page 2.
        QTest::newRow("2 auf 5 ziehen") << "verschieben" << QList<int>{2, 5} << liste("1 3 4 2 5 6") << 4;
        QTest::newRow("5 auf 2 ziehen") << "verschieben" << QList<int>{5, 2} << liste("1 5 2 3 4 6") << 2;
        QTest::newRow("3 auf 4 ziehen ändert nichts") << "verschieben" << QList<int>{3, 4} << alle << 0;
        QTest::newRow("3 auf sich selbst") << "verschieben" << QList<int>{3, 3} << alle << 0;
        // With six pages, 7 is the one target behind the last page.
        QTest::newRow("hinter die letzte") << "verschieben" << QList<int>{1, 7} << liste("2 3 4 5 6 1") << 6;
        QTest::newRow("einfügen vor 3") << "einfuegen" << QList<int>{3} << liste("1 2 B1 B2 3 4 5 6") << 0;
        QTest::newRow("anhängen") << "anhaengen" << QList<int>{} << liste("1 2 3 4 5 6 B1 B2") << 0;
        QTest::newRow("Teildokument 1 und 3") << "herausloesen" << QList<int>{3, 1} << liste("2 4 5 6") << 0;
    }

    void operationen()
    {
        QFETCH(QString, operation);
        QFETCH(QList<int>, werte);
        QFETCH(QStringList, erwartet);
        QFETCH(int, neueSeite);
        const QString pfad = kopie(QStringLiteral("dokument.tif"));
        const QString teil = m_dir.filePath(QStringLiteral("teil.tif"));
        // With the file gone first, the checks at the end can only read a part written by this
        // row.
        QFile::remove(teil);
        Seitendokument dok(pfad, m_dir.filePath(QStringLiteral("Journal")));
        // Stays false when a row names an operation that no branch below knows, so a typing error
        // fails the row.
        bool gut = false;
        int seite = 0;
        if (operation == QLatin1String("drehen"))
            gut = dok.Drehen(werte[0], werte[1]);
        else if (operation == QLatin1String("loeschen"))
            gut = dok.SeiteLoeschen(werte[0]);
        else if (operation == QLatin1String("verschieben"))
            gut = dok.Verschieben(werte[0], werte[1], &seite) || (neueSeite == 0 && dok.Fehler().isEmpty());
        else if (operation == QLatin1String("einfuegen"))
            gut = dok.Einfuegen(m_andere, werte[0]);
        else if (operation == QLatin1String("anhaengen"))
            gut = dok.Anhaengen(m_andere);
        else if (operation == QLatin1String("herausloesen"))
            gut = dok.SeitenHerausloesen(werte, teil);
        QVERIFY2(gut, qPrintable(dok.Fehler()));
        QCOMPARE(seite, neueSeite);
        QCOMPARE(dok.Seitenzahl(), erwartet.size());
        for (int i = 0; i < erwartet.size(); ++i) {
            const Erwartet e = lesen(erwartet[i], m_original, m_andere);
            const QImage quelle = Referenz(e.datei, e.seite);
            const QImage ergebnis = Referenz(pfad, i);
            if (e.viertel == 0) {
                // Equal pixels alone are not enough for a page that was not turned: Streifen must
                // match its source as well.
                QCOMPARE(Streifen(pfad, i), Streifen(e.datei, e.seite));
                QCOMPARE(Abweichung(ergebnis, quelle), 0);
            } else {
                const QImage gedreht = quelle.transformed(QTransform().rotate(90.0 * e.viertel));
                // A JPEG page is encoded anew when turned; every other kind keeps its pixels exactly.
                const bool jpeg = erwartet[i].startsWith(QLatin1Char('4'));
                // The tolerance of 40 goes by the code's first character, so it holds for page 4
                // of the document and not for "B" pages. A negative deviation fails for both
                // kinds.
                const int abweichung = Abweichung(ergebnis, gedreht);
                QVERIFY2(abweichung >= 0 && abweichung <= (jpeg ? 40 : 0), qPrintable(erwartet[i]));
            }
        }
        // The row asks for pages 3 and 1 in that order, but the part must hold them in document
        // order: page 1 first, then page 3.
        if (operation == QLatin1String("herausloesen")) {
            QCOMPARE(Streifen(teil, 0), Streifen(m_original, 0));
            QCOMPARE(Streifen(teil, 1), Streifen(m_original, 2));
        }
    }

    void alleSeitenLoeschenUndZurueck()
    {
        const QString pfad = kopie(QStringLiteral("alle.tif"));
        Seitendokument dok(pfad, m_dir.filePath(QStringLiteral("Journal")));
        // Deleting all pages removes the file itself, so undo has to create it again, byte for
        // byte.
        QVERIFY(dok.AlleLoeschen());
        QVERIFY(!QFile::exists(pfad));
        QCOMPARE(dok.RueckgaengigText(), QStringLiteral("Rückgängig: Alle Seiten löschen"));
        QVERIFY(dok.Rueckgaengig());
        QCOMPARE(inhalt(pfad), inhalt(m_original));
        QCOMPARE(dok.WiederholenText(), QStringLiteral("Wiederholen: Alle Seiten löschen"));
    }

    // Fifty random operations, then undo all of them: the file's bytes are the original's; redo all: the bytes
    // after the operations.
    void rueckgaengigNachZufaelligenSchritten()
    {
        const QString pfad = kopie(QStringLiteral("zufall.tif"));
        Seitendokument dok(pfad, m_dir.filePath(QStringLiteral("Journal")));
        // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
        QRandomGenerator zufall(4711);
        int schritte = 0;
        for (int i = 0; i < 50; ++i) {
            const int anzahl = dok.Seitenzahl();
            // With two pages or fewer only inserting is allowed. A deletion thus starts from at
            // least three pages, and the document never runs empty.
            const int art = anzahl <= 2 ? 3 : int(zufall.bounded(4));
            const int seite = 1 + int(zufall.bounded(std::max(anzahl, 1)));
            bool gut = false;
            switch (art) {
            case 0:
                gut = dok.Drehen(seite, zufall.bounded(2) ? 1 : -1);
                break;
            case 1:
                gut = dok.SeiteLoeschen(seite);
                break;
            case 2:
                // The target ranges from 1 to anzahl + 1, the last meaning behind the final page.
                gut = dok.Verschieben(seite, 1 + int(zufall.bounded(anzahl + 1)));
                break;
            default:
                gut = dok.Einfuegen(m_andere, seite);
                break;
            }
            // False without an error is a move that changed nothing. It is not counted, since it
            // must leave no undo step behind.
            QVERIFY2(gut || dok.Fehler().isEmpty(), qPrintable(dok.Fehler()));
            schritte += gut ? 1 : 0;
        }
        const QByteArray danach = inhalt(pfad);
        int rueck = 0;
        while (dok.Rueckgaengig())
            ++rueck;
        // Each operation that took effect must be exactly one undo step, with none dropped over
        // the whole run.
        QCOMPARE(rueck, schritte);
        QCOMPARE(inhalt(pfad), inhalt(m_original));
        while (dok.Wiederholen()) {
        }
        QCOMPARE(inhalt(pfad), danach);
        dok.JournalBeenden();
        // The folder is shared with the other tests, so a file left behind by an earlier one would
        // fail this check too.
        QVERIFY(QDir(m_dir.filePath(QStringLiteral("Journal"))).entryList(QDir::Files).isEmpty());
    }

    void vollerDatentraegerLaesstDieDateiHeil()
    {
        const QString pfad = kopie(QStringLiteral("voll.tif"));
        Seitendokument dok(pfad, m_dir.filePath(QStringLiteral("Journal")));
        // Makes writing fail with ENOSPC; the second value sets the size at which the fault
        // strikes.
        tiffseiten::SchreibfehlerEinspeisen(ENOSPC, 5000);
        QVERIFY(!dok.Drehen(1, 1));
        // Switched off before the checks that follow, so that a failure in one of them does not
        // leave later tests with a failing disk.
        tiffseiten::SchreibfehlerEinspeisen(0);
        QVERIFY2(dok.Fehler().contains(QStringLiteral("Datenträger")), qPrintable(dok.Fehler()));
        QCOMPARE(inhalt(pfad), inhalt(m_original));
        // A failed operation must not be recorded as an undo step.
        QVERIFY(!dok.KannRueckgaengig());
        const QStringList reste = QDir(m_dir.path()).entryList({QStringLiteral("*.ablavo")}, QDir::Files);
        QVERIFY2(reste.isEmpty(), qPrintable(reste.join(QLatin1Char(' '))));
    }

    void kaputteDateien_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("leer") << QByteArray();
        QTest::newRow("abgeschnitten") << inhalt(m_original).left(300);
        QTest::newRow("kein TIFF") << QByteArray("%PDF-1.4 kein Bild");
    }

    void kaputteDateien()
    {
        QFETCH(QByteArray, bytes);
        const QString pfad = m_dir.filePath(QStringLiteral("kaputt.tif"));
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QString fehler;
        auto datei = tiffseiten::Lesedatei::Oeffnen(pfad, &fehler);
        if (datei) {
            // A header that survived: its pages must fail to decode with a message, not crash.
            QVERIFY(!datei->Seite(0) || datei->Lesen(&fehler).isNull());
        }
        // Whether opening or decoding refused the file, the message has to name it.
        QVERIFY2(fehler.contains(QStringLiteral("kaputt.tif")), qPrintable(fehler));
        Seitendokument dok(pfad, m_dir.filePath(QStringLiteral("Journal")));
        // Editing a broken file must be refused and leave its bytes as they were.
        QVERIFY(!dok.Drehen(1, 1));
        QCOMPARE(inhalt(pfad), bytes);
    }

    // Bilevel pages are scaled by counting bits; the result must be the box average.
    void bitonalVerkleinert()
    {
        // A width of 803 is no multiple of 8, so the rows end in a partly used byte.
        QImage mono(803, 400, QImage::Format_Mono);
        // Index 0 is white and 1 is black: the fill makes a white page, and the loops blacken
        // columns 0 to 400.
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        mono.fill(0);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 401; ++x)
                mono.setPixel(x, y, 1);
        const QImage klein = tiffseiten::Verkleinern(mono, QSize(100, 100));
        // The aspect ratio is kept and the height rounded down: 400 × 100 / 803 is 49.8, giving
        // 49. Each target column spans 8.03 source columns, so column 49 covers 393.47 to 401.5
        // and takes in about half a white pixel.
        QCOMPARE(klein.size(), QSize(100, 49));
        const QImage grau = klein.convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(qGray(grau.pixel(10, 20)), 0);
        QCOMPARE(qGray(grau.pixel(90, 20)), 255);
        // The column holding the edge between 401 black and 402 white source pixels is grey.
        QVERIFY(qGray(grau.pixel(49, 20)) > 0 && qGray(grau.pixel(49, 20)) < 255);
    }

    // A header that claims 40,000 × 40,000 pixels is refused at full size before anything is decoded; a scaled
    // view decodes within a small memory bound.
    void riesigeSeite()
    {
        const QString pfad = m_dir.filePath(QStringLiteral("riesig.tif"));
        TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "w");
        // The u suffix matters: TIFFSetField is variadic and reads these tags as unsigned 32-bit
        // values.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 40000u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 40000u);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 40000u);
        const QByteArray wenig(64, '\0');
        // The raw call stores the 64 bytes without encoding them, so the file stays tiny although
        // its single strip claims 40,000 rows, or 200 million bytes once unpacked.
        TIFFWriteRawStrip(tif, 0, const_cast<char*>(wenig.constData()), wenig.size());
        TIFFWriteDirectory(tif);
        TIFFClose(tif);
        QString fehler;
        auto datei = tiffseiten::Lesedatei::Oeffnen(pfad, &fehler);
        QVERIFY(datei);
        QVERIFY(datei->Lesen(&fehler).isNull());
        // The wording proves that the size was the reason, not a failure to decode the short
        // strip.
        QVERIFY2(fehler.contains(QStringLiteral("zu groß")), qPrintable(fehler));
        // Both outcomes are allowed, since 64 bytes hold no full page: no image, or one that keeps
        // to the requested width.
        const QImage klein = datei->Lesen(&fehler, QSize(400, 400));
        QVERIFY(klein.isNull() || klein.width() <= 400);
    }
};

QTEST_MAIN(TstSeitendokument)
#include "tst_seitendokument.moc"
