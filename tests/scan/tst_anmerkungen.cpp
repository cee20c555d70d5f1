/*
 * Runs annotated TIFF pages through the work a document does with them and checks that the
 * annotations arrive where they should. The document tests share one six-page original that they
 * only read: each takes a copy, changes it through Seitendokument and compares the result with the
 * original. Seitendokument counts pages from 1, while Streifen and Referenz count from 0, hence
 * the many "- 1". The last two tests need no file and check hit testing and the decoding of stored
 * annotation text directly. Slots ending in _data fill a table, and QTest runs the slot of the
 * same name once per row.
 */
#include "scan/anmerkungen.h"
#include "scan/seitendokument.h"
#include "scan/tiffpdf.h"
#include "scan/tiffseiten.h"
#include "tiffvorlagen.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

using namespace tiffvorlagen;
using anmerkungen::Werkzeug;

namespace {

// Reads the whole file for byte comparisons. A file that cannot be opened gives an empty array,
// just like an empty file.
QByteArray inhalt(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two annotations whose order matters: beispiel().mid(1) drops the note and leaves the line. The
// umlauts in the note's text have to survive being stored and read back.
anmerkungen::Liste beispiel()
{
    anmerkungen::Anmerkung notiz = anmerkungen::Neu(Werkzeug::FarbigeNotiz, {30, 40}, {200, 120}, 300);
    notiz.text = QStringLiteral("Rückruf über Schäden");
    anmerkungen::Anmerkung linie = anmerkungen::Neu(Werkzeug::Freihand, {10, 10}, {50, 15}, 300);
    // Adds a point beyond the two handed to Neu, so a stroke with a bend is stored too.
    linie.punkte.append(QPoint(80, 60));
    return {notiz, linie};
}

// A filled blue square: easy to find in the pixels.
anmerkungen::Liste blauesQuadrat()
{
    return {anmerkungen::Neu(Werkzeug::RechteckGefuellt, {20, 20}, {60, 60}, 300)};
}

// Uses limits instead of one exact colour, so a blue shifted a little by JPEG still counts: (10,
// 10, 240) passes, (100, 100, 255) does not.
bool blau(QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; }

} // namespace

class TstAnmerkungen : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Written once in initTestCase and then only read; it is the reference for page data and
    // pixels.
    QString m_original;

    // Rows of one table ask for the same name again, so each row relies on Kopie putting a fresh
    // original in place of the file the row before has changed.
    QString kopie(const QString& name) { return Kopie(m_original, m_dir.filePath(name)); }

private slots:
    void initTestCase()
    {
        m_original = m_dir.filePath(QStringLiteral("original.tif"));
        Schreiben(m_original, SechsSeiten());
    }

    // The annotations of page 2 go wherever the page goes, turned with it; no other page gets any, and the
    // annotated page's own data stays as it was.
    void gehenMitDerSeite_data()
    {
        // The meaning of werte depends on operation: page and quarter turns for "drehen", the page
        // for "loeschen", source and target for "verschieben", the list of pages for
        // "herausloesen". seiteDanach is where the annotated page 2 ends up, in the part file if
        // inTeildatei is set.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<int>>("werte");
        QTest::addColumn<bool>("inTeildatei");
        QTest::addColumn<int>("seiteDanach");
        QTest::addColumn<int>("viertel");
        QTest::newRow("keine Änderung") << "" << QList<int>{} << false << 2 << 0;
        QTest::newRow("nach rechts gedreht") << "drehen" << QList<int>{2, 1} << false << 2 << 1;
        QTest::newRow("nach links gedreht") << "drehen" << QList<int>{2, -1} << false << 2 << -1;
        QTest::newRow("Seite davor gelöscht") << "loeschen" << QList<int>{1} << false << 1 << 0;
        // The page goes in front of the old page 5, giving the order 1 3 4 2 5 6, so it ends up as
        // page 4 and not 5.
        QTest::newRow("2 auf 5 gezogen") << "verschieben" << QList<int>{2, 5} << false << 4 << 0;
        QTest::newRow("Teildokument 2 und 3") << "herausloesen" << QList<int>{2, 3} << true << 1 << 0;
    }

    void gehenMitDerSeite()
    {
        QFETCH(QString, operation);
        QFETCH(QList<int>, werte);
        QFETCH(bool, inTeildatei);
        QFETCH(int, seiteDanach);
        QFETCH(int, viertel);
        const QString pfad = kopie(QStringLiteral("dokument.tif"));
        const QString teil = m_dir.filePath(QStringLiteral("teil.tif"));
        // Clears away the part file of an earlier run, which could otherwise pass for the result
        // of this one.
        QFile::remove(teil);
        Seitendokument dok(pfad, m_dir.filePath(QStringLiteral("Journal")));
        QVERIFY2(dok.AnmerkungenSetzen(2, beispiel(), QStringLiteral("Anmerkung hinzufügen")), qPrintable(dok.Fehler()));
        QCOMPARE(Streifen(pfad, 1), Streifen(m_original, 1));
        // Stays true for the row without an operation, which checks the plain storing of
        // annotations.
        bool gut = true;
        if (operation == QLatin1String("drehen"))
            gut = dok.Drehen(werte[0], werte[1]);
        else if (operation == QLatin1String("loeschen"))
            gut = dok.SeiteLoeschen(werte[0]);
        else if (operation == QLatin1String("verschieben"))
            gut = dok.Verschieben(werte[0], werte[1]);
        else if (operation == QLatin1String("herausloesen"))
            gut = dok.SeitenHerausloesen(werte, teil);
        QVERIFY2(gut, qPrintable(dok.Fehler()));
        const QString ergebnis = inTeildatei ? teil : pfad;
        // A second document with a journal of its own reads the annotations back from the file, so
        // the comparison covers what was written and not what dok still holds.
        Seitendokument gelesen(ergebnis, m_dir.filePath(QStringLiteral("Journal2")));
        auto tif = tiffseiten::Lesedatei::Oeffnen(m_original, nullptr);
        QVERIFY(tif && tif->Seite(1));
        // The size before any turn: Drehen needs it to move the expected points along with the
        // page.
        const QSize groesse(int(tif->Info().breite), int(tif->Info().hoehe));
        // Goes through all pages, so annotations left behind at the old place or copied to a
        // neighbour are noticed as well.
        for (int seite = 1; seite <= gelesen.Seitenzahl(); ++seite)
            QCOMPARE(gelesen.Anmerkungen(seite),
                     seite == seiteDanach ? anmerkungen::Drehen(beispiel(), viertel, groesse) : anmerkungen::Liste());
        // Page data is compared only where the page was not turned.
        if (viertel == 0)
            QCOMPARE(Streifen(ergebnis, seiteDanach - 1), Streifen(m_original, 1));
        if (inTeildatei)
            QVERIFY(!HatAnmerkungen(pfad));
    }

    // Adding annotations is a step like any other: undone byte for byte, redone with the annotations.
    void rueckgaengigUndWiederholen()
    {
        const QString pfad = kopie(QStringLiteral("rueckgaengig.tif"));
        const QByteArray vorher = inhalt(pfad);
        Seitendokument dok(pfad, m_dir.filePath(QStringLiteral("Journal")));
        QVERIFY(dok.AnmerkungenSetzen(4, beispiel(), QStringLiteral("Anmerkung hinzufügen")));
        QCOMPARE(dok.RueckgaengigText(), QStringLiteral("Rückgängig: Anmerkung hinzufügen"));
        // Setting replaces the page's whole list: afterwards only the freehand line is left.
        QVERIFY(dok.AnmerkungenSetzen(4, beispiel().mid(1), QStringLiteral("Anmerkungen löschen")));
        QCOMPARE(dok.Anmerkungen(4), beispiel().mid(1));
        QVERIFY(dok.Rueckgaengig());
        QCOMPARE(dok.Anmerkungen(4), beispiel());
        QVERIFY(dok.Rueckgaengig());
        QCOMPARE(inhalt(pfad), vorher);
        // Two steps were undone and one is redone, so both annotations are back, not the shortened
        // list of the second step.
        QVERIFY(dok.Wiederholen());
        QCOMPARE(dok.Anmerkungen(4), beispiel());
    }

    // For a TIFF that goes to TIRVO the annotations become pixels of their page: every viewer shows them. Pages
    // without annotations keep their data.
    void einbrennen_data()
    {
        // toleranz is the largest deviation allowed outside the square. The lossless pages must
        // match exactly; the JPEG page is compressed again with loss and gets some room.
        QTest::addColumn<int>("seite");
        QTest::addColumn<int>("toleranz");
        QTest::newRow("G4") << 1 << 0;
        QTest::newRow("mehrstreifiges G4") << 2 << 0;
        QTest::newRow("LZW grau") << 3 << 0;
        QTest::newRow("JPEG farbig") << 4 << 48;
    }

    void einbrennen()
    {
        QFETCH(int, seite);
        QFETCH(int, toleranz);
        const QString pfad = kopie(QStringLiteral("einbrennen.tif"));
        Seitendokument dok(pfad, m_dir.filePath(QStringLiteral("Journal")));
        QVERIFY(dok.AnmerkungenSetzen(seite, blauesQuadrat(), QStringLiteral("Anmerkung hinzufügen")));
        QVERIFY2(dok.AnmerkungenEinbrennen(), qPrintable(dok.Fehler()));
        QVERIFY(!HatAnmerkungen(pfad));
        QCOMPARE(dok.Seitenzahl(), 6);
        const QImage vorher = Referenz(m_original, seite - 1);
        const QImage nachher = Referenz(pfad, seite - 1);
        QCOMPARE(nachher.size(), vorher.size());
        // The square runs from 20 to 60 both ways: (40, 40) is its centre, and (21, 59) lies just
        // inside its lower left corner, which shows that the filling reaches the edges.
        QVERIFY(blau(nachher.pixel(40, 40)));
        QVERIFY(blau(nachher.pixel(21, 59)));
        QImage ausserhalb = nachher;
        QImage original = vorher;
        // Blanks the same 80 by 80 pixels in both pictures, so that only the rest is compared. The
        // 20 pixels beyond the square take in the JPEG blocks that its edge disturbs. The copies
        // detach on the first write, so nachher and vorher keep their pixels.
        for (QImage* bild : {&ausserhalb, &original})
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 80; ++x)
                    bild->setPixel(x, y, 0);
        QVERIFY(Abweichung(ausserhalb, original) <= toleranz);
        for (int andere = 1; andere <= 6; ++andere)
            if (andere != seite)
                QCOMPARE(Streifen(pfad, andere - 1), Streifen(m_original, andere - 1));
        // Nothing to burn in: the file stays as it is.
        const QByteArray gebrannt = inhalt(pfad);
        QVERIFY(dok.AnmerkungenEinbrennen());
        QCOMPARE(inhalt(pfad), gebrannt);
    }

    // In a PDF the annotations are drawn over the page image; a G4 page without annotations still goes in as its
    // strip.
    void imPdf()
    {
        const QString pfad = kopie(QStringLiteral("pdf.tif"));
        Seitendokument dok(pfad, m_dir.filePath(QStringLiteral("Journal")));
        QVERIFY(dok.AnmerkungenSetzen(1, blauesQuadrat(), QStringLiteral("Anmerkung hinzufügen")));
        const QString pdf = m_dir.filePath(QStringLiteral("anmerkungen.pdf"));
        QString fehler;
        QCOMPARE(tiffpdf::IMG2PDF(pfad, pdf, &fehler), 0);
        const QString prefix = m_dir.filePath(QStringLiteral("anm"));
        // pdfimages takes out the embedded pictures without rendering the page, so blue found in
        // them is part of the picture itself. It numbers its files from 000, so the first belongs
        // to page 1.
        QCOMPARE(QProcess::execute(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix}), 0);
        const QImage erste(prefix + QStringLiteral("-000.png"));
        QCOMPARE(erste.size(), Referenz(m_original, 0).size());
        QVERIFY(blau(erste.pixel(40, 40)));
        QVERIFY(!blau(erste.pixel(100, 100)));
        QPDF dokument;
        dokument.processFile(QFile::encodeName(pdf).constData());
        auto seiten = QPDFPageDocumentHelper(dokument).getAllPages();
        QCOMPARE(int(seiten.size()), 6);
        // Names the compression of the first image on page i, counted from 0. The page must have
        // an image, or begin() has nothing to point to.
        auto filter = [&](int i) {
            return seiten[std::size_t(i)].getImages().begin()->second.getDict().getKey("/Filter").unparse();
        };
        // Page 1 was G4, which knows black and white only, so with a blue square it needs another
        // filter. Page 5 has no annotations and keeps its G4 data.
        QVERIFY(filter(0) != "/CCITTFaxDecode");
        QCOMPARE(filter(4), std::string("/CCITTFaxDecode"));
    }

    // What a click on the page picks for deletion: lines near their stroke, outlines near their edge, areas
    // anywhere inside.
    void treffer_data()
    {
        // The shapes span 100 to 200 both ways and the tolerance is 4. So (150, 152), 2 pixels off
        // the line at y = 150, is a hit and (150, 190), 40 pixels off, is not; (101, 150) is 1
        // pixel from the rectangle's left edge, while its centre is 50 away.
        QTest::addColumn<int>("werkzeug");
        QTest::addColumn<QPoint>("punkt");
        QTest::addColumn<bool>("getroffen");
        QTest::newRow("Linie auf dem Strich") << int(Werkzeug::Linie) << QPoint(150, 152) << true;
        QTest::newRow("Linie daneben") << int(Werkzeug::Linie) << QPoint(150, 190) << false;
        QTest::newRow("Freihand am Knick") << int(Werkzeug::Freihand) << QPoint(200, 201) << true;
        QTest::newRow("Rechteck am Rand") << int(Werkzeug::Rechteck) << QPoint(101, 150) << true;
        QTest::newRow("Rechteck innen") << int(Werkzeug::Rechteck) << QPoint(150, 150) << false;
        QTest::newRow("gefülltes Rechteck innen") << int(Werkzeug::RechteckGefuellt) << QPoint(150, 150) << true;
        QTest::newRow("Notiz innen") << int(Werkzeug::Notiz) << QPoint(190, 110) << true;
        QTest::newRow("Textmarker außerhalb") << int(Werkzeug::Textmarker) << QPoint(250, 150) << false;
    }

    void treffer()
    {
        QFETCH(int, werkzeug);
        QFETCH(QPoint, punkt);
        QFETCH(bool, getroffen);
        anmerkungen::Anmerkung a = anmerkungen::Neu(Werkzeug(werkzeug), {100, 100}, {200, 200}, 300);
        if (a.art == Werkzeug::Linie)
            a.punkte = {QPoint(100, 150), QPoint(200, 150)};
        // The stroke turns back at (200, 200), so the click at (200, 201) tests the joint of two
        // segments.
        if (a.art == Werkzeug::Freihand)
            a.punkte = {QPoint(100, 100), QPoint(200, 200), QPoint(100, 300)};
        // A short line far from all the clicks comes first, so a hit must return index 1; an
        // answer of 0 would mean the wrong annotation. A miss returns -1.
        const anmerkungen::Liste liste{anmerkungen::Neu(Werkzeug::Linie, {0, 0}, {5, 5}, 300), a};
        QCOMPARE(anmerkungen::Treffer(liste, punkt, 4), getroffen ? 1 : -1);
    }

    // A damaged tag (another program wrote it, a cut file) means no annotations, not a failure.
    void kaputterText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("anzahl");
        QTest::newRow("kein JSON") << QByteArray("{kaputt") << 0;
        QTest::newRow("unbekanntes Werkzeug") << QByteArray("[{\"w\":9,\"p\":[1,2,3,4]}]") << 0;
        QTest::newRow("ungerade Punktzahl") << QByteArray("[{\"w\":5,\"p\":[1,2,3]}]") << 0;
        // Entries are judged one by one: the second has no points and is dropped, the first is
        // kept.
        QTest::newRow("eine gute, eine schlechte")
            << QByteArray("[{\"w\":5,\"p\":[1,2,3,4],\"f\":\"#ffff0000\",\"b\":3},{\"w\":1,\"p\":[]}]") << 1;
    }

    void kaputterText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, anzahl);
        QCOMPARE(anmerkungen::Dekodieren(text).size(), anzahl);
    }
};

QTEST_MAIN(TstAnmerkungen)
#include "tst_anmerkungen.moc"
