/*
 * Builds PDF files in a temporary directory, reads their text, edits their pages and compares the
 * results with exact texts, rotations and messages. initTestCase lays down the shared fixtures
 * once, and later tests pick them up by bare name through pfad, so it has to run first. The page
 * tests write their own document, drive PdfSeitenbearbeitung through open, change and save, and
 * read the pages back from its current display file. The failure tests check the message and that
 * a refused call leaves the page count as it was.
 */
#include "pdf/formcheckfoxit.h"
#include "pdf/pdfseiten.h"
#include "pdf/pdftext.h"
#include "pdf/volltextanalyse.h"
#include "pdffixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using pdffixtures::Seite;
using Seiten = QList<Seite>;

// Qt Test runs the private slots as tests in the order declared here; a slot ending in _data
// supplies the rows for the slot it is named after, which then runs once per row.
class TestPdfDokument : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pdfText_data();
    void pdfText();
    void nurSeite();
    void langesDokumentImHintergrund();
    void kennzeichenUeberZeilenende();
    void seitenwerkzeuge();
    void nieOhneSeiten_data();
    void nieOhneSeiten();
    void fehlschlagLaesstOriginal_data();
    void fehlschlagLaesstOriginal();
    void kaputtesAnhaengen_data();
    void kaputtesAnhaengen();
    void sichSelbstAnhaengen();
    void kaputtesOeffnen_data();
    void kaputtesOeffnen();
    void checkFoxit();

private:
    // Only joins the names and does not check that the file exists, so tests can also ask for
    // "fehlt.pdf", which nothing creates.
    QString pfad(const QString& name) const { return m_ordner.filePath(name); }
    QByteArray inhalt(const QString& datei) const;
    // Shared by all tests and removed with its contents when the test object goes, so a test that
    // writes a document needs a name of its own.
    QTemporaryDir m_ordner;
};

void TestPdfDokument::initTestCase()
{
    // A failure here keeps all the other tests from running, since none of them can work without
    // the fixtures.
    QVERIFY(m_ordner.isValid());
    // Has to come first: the password-protected, the truncated and the unreadable fixture are all
    // made from this file.
    pdffixtures::TextPdf(pfad("text.pdf"), {"Seite eins\nzweite Zeile", "Seite zwei"});
    pdffixtures::BildPdf(pfad("bild.pdf"));
    pdffixtures::Verschluesseln(pfad("text.pdf"), pfad("kennwort.pdf"));
    // Opening for writing creates the file, and the temporary QFile closes it again at the end of
    // the statement, which leaves 0 bytes.
    QFile(pfad("leer.pdf")).open(QIODevice::WriteOnly);
    QFile keine(pfad("keine.pdf"));
    QVERIFY(keine.open(QIODevice::WriteOnly));
    keine.write("Dies ist ein Brief, kein PDF.\r\n");
    keine.close();
    QFile kaputt(pfad("kaputt.pdf"));
    QVERIFY(kaputt.open(QIODevice::WriteOnly));
    // Keeps the beginning of a real PDF but cuts off the end, where the format has its trailer and
    // the pointer to the cross-reference data.
    kaputt.write(inhalt(pfad("text.pdf")).left(200));
    kaputt.close();
    QFile::copy(pfad("text.pdf"), pfad("gesperrt.pdf"));
    // Only the owner's write bit remains, so reading fails for an ordinary user. Root ignores
    // these bits, which is why kaputtesOeffnen skips this file then.
    QFile::setPermissions(pfad("gesperrt.pdf"), QFileDevice::WriteOwner);
    QDir(m_ordner.path()).mkdir(QStringLiteral("ordner.pdf"));
    // A plain blocking open of a pipe waits for a writer, and none ever comes here. The pipe rows
    // therefore finish only if the code under test does not open it that way.
    QCOMPARE(mkfifo(QFile::encodeName(pfad("pipe.pdf")).constData(), 0600), 0);
    // A well-formed PDF with an empty page tree: the library can read it, yet there is nothing to
    // append from it.
    QPDF ohneSeiten;
    ohneSeiten.emptyPDF();
    const QByteArray name = QFile::encodeName(pfad("ohneseiten.pdf"));
    QPDFWriter(ohneSeiten, name.constData()).write();
}

QByteArray TestPdfDokument::inhalt(const QString& datei) const
{
    QFile f(datei);
    // A file that cannot be opened gives the same empty array as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestPdfDokument::pdfText_data()
{
    QTest::addColumn<QString>("datei");
    QTest::addColumn<QString>("erwartet");
    // The line break within page 1 and the change to page 2 both come out as "\r\n", and nothing
    // follows the last page.
    QTest::newRow("text") << "text.pdf" << "Seite eins\r\nzweite Zeile\r\nSeite zwei";
    QTest::newRow("ohne text") << "bild.pdf" << KeinTextPDF;
    QTest::newRow("kennwort") << "kennwort.pdf" << "Text der PDF-Datei mit Kennwort geschützt";
    // Empty, foreign, truncated, missing and pipe all give one and the same message here; only
    // PdfSeitenbearbeitung tells these causes apart.
    QTest::newRow("leer") << "leer.pdf" << KeinePDFDatei;
    QTest::newRow("kein pdf") << "keine.pdf" << KeinePDFDatei;
    QTest::newRow("kaputt") << "kaputt.pdf" << KeinePDFDatei;
    QTest::newRow("fehlt") << "fehlt.pdf" << KeinePDFDatei;
    QTest::newRow("pipe") << "pipe.pdf" << KeinePDFDatei;
}

void TestPdfDokument::pdfText()
{
    QFETCH(QString, datei);
    QFETCH(QString, erwartet);
    // Page 0 stands for the whole document; nurSeite shows that single pages count from 1.
    QCOMPARE(PDFtoString(pfad(datei), 0), erwartet);
    Volltextanalyse analyse(nullptr);
    // Runs for the failing rows too: the plate must come back empty there, and no message may be
    // taken for document text.
    QCOMPARE(KfzKennzeichenInTextPDFSuchen(pfad(datei), analyse), QString());
}

void TestPdfDokument::nurSeite()
{
    QCOMPARE(PDFtoString(pfad("text.pdf"), 2), QStringLiteral("Seite zwei"));
    // The document has two pages, so page 3 lies past the end; that gives the message for missing
    // text.
    QCOMPARE(PDFtoString(pfad("text.pdf"), 3), QString::fromUtf8(KeinTextPDF));
}

void TestPdfDokument::langesDokumentImHintergrund()
{
    QStringList seiten;
    for (int i = 1; i <= 2000; ++i)
        seiten << QStringLiteral("Seite %1 vom 01.02.2020").arg(i);
    // Only the last page carries a plate, so finding it below proves that the text was read to the
    // end.
    seiten.last() += QStringLiteral("\nKennzeichen: B-XY 1234");
    const QString datei = pfad("lang.pdf");
    pdffixtures::TextPdf(datei, seiten);

    // The window's events keep running while the text is read.
    bool ereignisseLiefen = false;
    // A zero timer fires only once an event loop runs. Nothing but PDFtoString can run one before
    // the check, so the flag shows that events were handled during the reading.
    QTimer::singleShot(0, this, [&] { ereignisseLiefen = true; });
    const QString text = PDFtoString(datei, 0);
    QVERIFY(ereignisseLiefen);
    QVERIFY(text.startsWith(QStringLiteral("Seite 1 vom 01.02.2020\r\nSeite 2 ")));
    // Each page holds the date once, so 2000 hits mean that no page was lost or read twice.
    QCOMPARE(text.count(QStringLiteral("01.02.2020")), 2000);
    Volltextanalyse analyse(nullptr);
    QCOMPARE(KfzKennzeichenInPDFText(text, analyse), QStringLiteral("B-XY 1234"));
}

void TestPdfDokument::kennzeichenUeberZeilenende()
{
    const QString datei = pfad("zeilenende.pdf");
    pdffixtures::TextPdf(datei, {"Kennzeichen: HH-AB 123\nTarif Kasko"});
    Volltextanalyse analyse(nullptr);
    // The line's plate and the next line's first word meet without a blank; the word's capital joins the plate.
    QCOMPARE(KfzKennzeichenInTextPDFSuchen(datei, analyse), QStringLiteral("HH-AB123T "));
    // Both lines arrive as one entry, so the search sees "123Tarif" and takes the T as the letter
    // that may follow the digits.
    QCOMPARE(analyse.Zeilen(), QStringList{"Kennzeichen: HH-AB 123Tarif Kasko"});
}

void TestPdfDokument::seitenwerkzeuge()
{
    const QString datei = pfad("werkzeuge.pdf");
    const QString anhang = pfad("anhang.pdf");
    pdffixtures::TextPdf(datei, {"Seite 1", "Seite 2", "Seite 3", "Seite 4"});
    pdffixtures::TextPdf(anhang, {"Anhang 1", "Anhang 2"});
    // Taken before any change, to prove further down that editing leaves the document alone until
    // Save.
    const QByteArray vorher = inhalt(datei);

    PdfSeitenbearbeitung pdf;
    QString fehler;
    QVERIFY2(pdf.OpenFile(datei, &fehler), qPrintable(fehler));
    QCOMPARE(pdf.PageCount(), 4);
    QVERIFY(!pdf.Geaendert());

    // Checks the count the object reports and the pages really in its display file, so the two
    // cannot drift apart unnoticed.
    auto pruefen = [&](const Seiten& erwartet) {
        QCOMPARE(pdf.PageCount(), erwartet.size());
        QCOMPARE(pdffixtures::Seiten(pdf.Anzeigedatei()), erwartet);
    };
    // Page indexes start at 0 and the rotation counts quarter turns: (1, 1) sets the second page
    // to 90°.
    QVERIFY(pdf.SetPageRotate(1, 1, &fehler));
    pruefen({{0, "Seite 1"}, {90, "Seite 2"}, {0, "Seite 3"}, {0, "Seite 4"}});
    // Absolute: 270° after 90° is 270°, not 360°.
    QVERIFY(pdf.SetPageRotate(1, 3, &fehler));
    pruefen({{0, "Seite 1"}, {270, "Seite 2"}, {0, "Seite 3"}, {0, "Seite 4"}});
    QVERIFY(pdf.SetPageRotate(1, 0, &fehler));
    QVERIFY(pdf.SetPageRotate(2, 2, &fehler));
    pruefen({{0, "Seite 1"}, {0, "Seite 2"}, {180, "Seite 3"}, {0, "Seite 4"}});
    // Takes the first index and a count. A rotation belongs to its page and moves with it: "Seite
    // 3" keeps its 180° although it is now at index 1.
    QVERIFY(pdf.DeletePage(0, 1, &fehler));
    pruefen({{0, "Seite 2"}, {180, "Seite 3"}, {0, "Seite 4"}});
    // The position is the index the new pages start at, so PageCount() appends; both pages of the
    // other file come in, in their order.
    QVERIFY(pdf.InsertPage(pdf.PageCount(), anhang, &fehler));
    pruefen({{0, "Seite 2"}, {180, "Seite 3"}, {0, "Seite 4"}, {0, "Anhang 1"}, {0, "Anhang 2"}});
    QVERIFY(pdf.SetPageRotate(4, 1, &fehler));
    // "Ab hier löschen" on page 4: that page and all after it (the count may run past the end).
    QVERIFY(pdf.DeletePage(3, pdf.PageCount() - 3 + 1, &fehler));
    // With five pages the count was 5 - 3 + 1 = 3 from index 3, where only two pages were left;
    // both are gone, including the one just rotated.
    pruefen({{0, "Seite 2"}, {180, "Seite 3"}, {0, "Seite 4"}});
    // Three pages remain, so index 3 is one past the last. The next call asks for four quarter
    // turns, which is refused and not wrapped round to 0.
    QVERIFY(!pdf.SetPageRotate(3, 1, &fehler));
    QVERIFY(!pdf.SetPageRotate(0, 4, &fehler));

    QVERIFY(pdf.Geaendert());
    // After all these changes the document still has its first bytes, because the changes go to a
    // separate working copy until Save.
    QCOMPARE(inhalt(datei), vorher);
    QVERIFY2(pdf.Save(&fehler), qPrintable(fehler));
    QVERIFY(!pdf.Geaendert());
    // Once saved, the display file is the document itself again, and no working file with its name
    // is left beside it.
    QCOMPARE(pdf.Anzeigedatei(), datei);
    QCOMPARE(pdffixtures::Seiten(datei), (Seiten{{0, "Seite 2"}, {180, "Seite 3"}, {0, "Seite 4"}}));
    QCOMPARE(QDir(m_ordner.path()).entryList({"werkzeuge*"}), QStringList{"werkzeuge.pdf"});

    // Reopened, the saved state is the starting point; unsaved changes are dropped on close.
    QVERIFY(pdf.OpenFile(datei, &fehler));
    QCOMPARE(pdf.PageCount(), 3);
    QVERIFY(pdf.DeletePage(0, 1, &fehler));
    // The path has to be fetched before CloseFile, which deletes the copy.
    const QString arbeitskopie = pdf.Anzeigedatei();
    pdf.CloseFile();
    QVERIFY(!QFile::exists(arbeitskopie));
    QCOMPARE(pdffixtures::Seiten(datei).size(), 3);
}

void TestPdfDokument::nieOhneSeiten_data()
{
    QTest::addColumn<int>("seiten");
    QTest::addColumn<int>("zuvorGeloescht");
    QTest::addColumn<int>("anzahl");
    // "Seite löschen" is one page, "Ab hier löschen" on the first page every page (its count may run past the end).
    QTest::newRow("einzige Seite") << 1 << 0 << 1;
    QTest::newRow("ab hier auf Seite 1") << 3 << 0 << 3;
    QTest::newRow("ab hier über das Ende") << 3 << 0 << 4;
    // Two pages with the last deleted beforehand: what counts is the one page left now, not the
    // two still in the file on disk.
    QTest::newRow("letzte nach Änderung") << 2 << 1 << 1;
}

void TestPdfDokument::nieOhneSeiten()
{
    QFETCH(int, seiten);
    QFETCH(int, zuvorGeloescht);
    QFETCH(int, anzahl);
    // The row's values go into the name, for example alle_3_0_4.pdf, so no row meets the document
    // of another.
    const QString datei = pfad(QStringLiteral("alle_%1_%2_%3.pdf").arg(seiten).arg(zuvorGeloescht).arg(anzahl));
    QStringList texte;
    for (int i = 1; i <= seiten; ++i)
        texte << QStringLiteral("Seite %1").arg(i);
    pdffixtures::TextPdf(datei, texte);
    const QByteArray vorher = inhalt(datei);
    PdfSeitenbearbeitung pdf;
    QString fehler;
    QVERIFY(pdf.OpenFile(datei, &fehler));
    // Deletes from the end, so page index 0 is still there for the attempt below; with 2 pages and
    // 1 deleted this is DeletePage(1, 1).
    if (zuvorGeloescht > 0)
        QVERIFY(pdf.DeletePage(seiten - zuvorGeloescht, zuvorGeloescht, &fehler));
    const int uebrig = pdf.PageCount();
    const QString zuvor = pdf.Anzeigedatei();

    QVERIFY(!pdf.DeletePage(0, anzahl, &fehler));
    QVERIFY2(fehler.startsWith(QStringLiteral("Es können nicht alle Seiten gelöscht werden")), qPrintable(fehler));
    QVERIFY(fehler.contains(QStringLiteral("„Datei löschen“")));
    QCOMPARE(pdf.PageCount(), uebrig);
    // A refused deletion must not switch to another working file either.
    QCOMPARE(pdf.Anzeigedatei(), zuvor);
    // Save also succeeds with nothing to save, and then the file must stay the same byte for byte.
    // After an earlier deletion it does change, so only its page count is compared.
    QVERIFY(pdf.Save(&fehler));
    if (zuvorGeloescht == 0)
        QCOMPARE(inhalt(datei), vorher);
    QCOMPARE(pdffixtures::Seiten(datei).size(), uebrig);
}

void TestPdfDokument::fehlschlagLaesstOriginal_data()
{
    QTest::addColumn<QString>("ursache");
    QTest::newRow("schreibgeschuetzt") << "schreibgeschuetzt";
    QTest::newRow("platte voll") << "voll";
}

void TestPdfDokument::fehlschlagLaesstOriginal()
{
    QFETCH(QString, ursache);
    const QString datei = pfad("bleibt_" + ursache + ".pdf");
    QStringList seiten;
    // The saved document has to be larger than the 1024 bytes allowed below, or the write would
    // fit and Save would succeed.
    for (int i = 1; i <= 30; ++i)
        seiten << QStringLiteral("Seite %1").arg(i);
    pdffixtures::TextPdf(datei, seiten);
    const QByteArray vorher = inhalt(datei);
    PdfSeitenbearbeitung pdf;
    QString fehler;
    QVERIFY(pdf.OpenFile(datei, &fehler));
    QVERIFY(pdf.DeletePage(0, 1, &fehler));

    bool ok = true;
    if (ursache == "schreibgeschuetzt") {
        // The directory stays writable, so renaming a new file over this one would still work.
        // Save has to refuse because of the file's own permission.
        QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        ok = pdf.Save(&fehler);
        QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
        // A file size limit makes every write past it fail as a full disk would.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error; by default the signal
        // would end the test program.
        rlimit alt{};
        getrlimit(RLIMIT_FSIZE, &alt);
        rlimit eng = alt;
        // Lowers only the soft limit, which a process may raise again up to the hard limit without
        // special rights.
        eng.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &eng);
        ok = pdf.Save(&fehler);
        // The limit holds for the whole process, so it is lifted before the first check: a failing
        // check leaves the function at once and would pass the limit on to later tests.
        setrlimit(RLIMIT_FSIZE, &alt);
    }
    QVERIFY(!ok);
    QVERIFY2(fehler.startsWith(QStringLiteral("Die Änderungen können nicht in ")), qPrintable(fehler));
    QCOMPARE(inhalt(datei), vorher);
    // The failed Save keeps the pending deletion, 29 of 30 pages, so the user can simply try
    // again.
    QVERIFY(pdf.Geaendert());
    QCOMPARE(pdf.PageCount(), 29);
    QCOMPARE(QDir(m_ordner.path()).entryList({"bleibt_" + ursache + "*"}), QStringList{"bleibt_" + ursache + ".pdf"});
    // Once the cause is gone the same changes can be saved.
    QVERIFY2(pdf.Save(&fehler), qPrintable(fehler));
    QCOMPARE(pdffixtures::Seiten(datei).size(), 29);
}

void TestPdfDokument::kaputtesAnhaengen_data()
{
    QTest::addColumn<QString>("datei");
    QTest::addColumn<QString>("grund");
    QTest::newRow("kein pdf") << "keine.pdf" << "Die Datei ist keine PDF-Datei.";
    QTest::newRow("leer") << "leer.pdf" << "Die Datei ist leer (0 Byte), also keine PDF-Datei.";
    QTest::newRow("kennwort") << "kennwort.pdf" << "Die PDF-Datei ist mit einem Kennwort geschützt.";
    QTest::newRow("fehlt") << "fehlt.pdf" << "Die Datei ist nicht (mehr) vorhanden.";
    // This file opens without an error, so its missing pages need a check of their own.
    QTest::newRow("ohne seiten") << "ohneseiten.pdf" << "Die PDF-Datei hat keine Seiten.";
}

void TestPdfDokument::kaputtesAnhaengen()
{
    QFETCH(QString, datei);
    QFETCH(QString, grund);
    const QString dokument = pfad("anhaengen.pdf");
    pdffixtures::TextPdf(dokument, {"Seite 1"});
    PdfSeitenbearbeitung pdf;
    QString fehler;
    QVERIFY(pdf.OpenFile(dokument, &fehler));
    QVERIFY(!pdf.InsertPage(1, pfad(datei), &fehler));
    // The file that could not be taken is named, not the document.
    QCOMPARE(fehler.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Die Datei %1 kann nicht angehängt werden:").arg(QDir::toNativeSeparators(pfad(datei))));
    QCOMPARE(fehler.section(QLatin1Char('\n'), 1, 1), grund);
    QCOMPARE(pdf.PageCount(), 1);
    // A failed insertion must not mark the document as changed, or the user would be asked to save
    // nothing.
    QVERIFY(!pdf.Geaendert());
}

void TestPdfDokument::sichSelbstAnhaengen()
{
    const QString datei = pfad("selbst.pdf");
    pdffixtures::TextPdf(datei, {"Seite 1"});
    PdfSeitenbearbeitung pdf;
    QString fehler;
    QVERIFY(pdf.OpenFile(datei, &fehler));
    // Appending the document to itself doubles it.
    QVERIFY(pdf.InsertPage(1, datei, &fehler));
    // Source and target are the same file here, so the page has to be read in full before or apart
    // from the change.
    QCOMPARE(pdffixtures::Seiten(pdf.Anzeigedatei()), (Seiten{{0, "Seite 1"}, {0, "Seite 1"}}));
}

void TestPdfDokument::kaputtesOeffnen_data()
{
    QTest::addColumn<QString>("datei");
    QTest::addColumn<QString>("grund");
    QTest::newRow("leer") << "leer.pdf" << "Die Datei ist leer (0 Byte), also keine PDF-Datei.";
    QTest::newRow("kein pdf") << "keine.pdf" << "Die Datei ist keine PDF-Datei.";
    // The beginning of the file is still that of a PDF, so the reason is damage, unlike the letter
    // in keine.pdf.
    QTest::newRow("beschaedigt") << "kaputt.pdf" << "Die PDF-Datei ist beschädigt.";
    QTest::newRow("kennwort") << "kennwort.pdf" << "Die PDF-Datei ist mit einem Kennwort geschützt.";
    QTest::newRow("fehlt") << "fehlt.pdf" << "Die Datei ist nicht (mehr) vorhanden.";
    // A folder and a pipe share one reason, as neither is a regular file.
    QTest::newRow("ordner") << "ordner.pdf" << "Das ist keine Datei, sondern ein Ordner oder ein Gerät.";
    QTest::newRow("pipe") << "pipe.pdf" << "Das ist keine Datei, sondern ein Ordner oder ein Gerät.";
    QTest::newRow("keine berechtigung") << "gesperrt.pdf" << "Die Datei darf nicht gelesen werden (keine Berechtigung).";
}

void TestPdfDokument::kaputtesOeffnen()
{
    QFETCH(QString, datei);
    QFETCH(QString, grund);
    // Root can read the file in spite of its permission bits, so OpenFile would succeed and the
    // row would fail.
    if (datei == QLatin1String("gesperrt.pdf") && geteuid() == 0)
        QSKIP("root reads every file");
    PdfSeitenbearbeitung pdf;
    QString fehler;
    QVERIFY(!pdf.OpenFile(pfad(datei), &fehler));
    // The kind in German first, the library's own words (if any) only after it.
    const QStringList zeilen = fehler.split(QLatin1Char('\n'));
    QCOMPARE(zeilen.at(0),
             QStringLiteral("Die PDF-Datei %1 kann nicht bearbeitet werden:").arg(QDir::toNativeSeparators(pfad(datei))));
    QCOMPARE(zeilen.at(1), grund);
    // The library's detail is optional. If present, the message has exactly four lines, with the
    // detail in the last.
    if (zeilen.size() > 2) {
        QCOMPARE(zeilen.size(), 4);
        QVERIFY2(zeilen.at(3).startsWith(QStringLiteral("Technische Angabe: ")), qPrintable(fehler));
    }
    QVERIFY(!pdf.IstOffen());
    // After a failed open, page calls have to return false, as there is no document to work on.
    QVERIFY(!pdf.SetPageRotate(0, 1, &fehler));
}

void TestPdfDokument::checkFoxit()
{
    QVERIFY(PdfKomponenteLaedt());
    int pruefungen = 0;
    // Counts its runs: two calls of CheckFoxit with one run show that the first result is
    // remembered.
    TformCheckFoxit form([&] { ++pruefungen; return true; });
    QVERIFY(form.CheckFoxit());
    QVERIFY(form.CheckFoxit());
    QCOMPARE(pruefungen, 1);
    TformCheckFoxit ohne([] { return false; });
    QVERIFY(!ohne.CheckFoxit());
    // Gepruft records that the check has run, not that it passed.
    QVERIFY(ohne.Gepruft);
}

QTEST_MAIN(TestPdfDokument)
#include "tst_pdfdokument.moc"
