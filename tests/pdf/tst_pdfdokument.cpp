#include "pdf/formcheckfoxit.h"
#include "pdf/pdfseiten.h"
#include "pdf/pdftext.h"
#include "pdf/volltextanalyse.h"
#include "pdffixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using pdffixtures::Seite;
using Seiten = QList<Seite>;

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
    void abHierAbErsterSeite();
    void fehlschlagLaesstOriginal_data();
    void fehlschlagLaesstOriginal();
    void kaputtesAnhaengen();
    void kaputtesOeffnen_data();
    void kaputtesOeffnen();
    void checkFoxit();

private:
    QString pfad(const QString& name) const { return m_ordner.filePath(name); }
    QByteArray inhalt(const QString& datei) const;
    QTemporaryDir m_ordner;
};

void TestPdfDokument::initTestCase()
{
    QVERIFY(m_ordner.isValid());
    pdffixtures::TextPdf(pfad("text.pdf"), {"Seite eins\nzweite Zeile", "Seite zwei"});
    pdffixtures::BildPdf(pfad("bild.pdf"));
    pdffixtures::Verschluesseln(pfad("text.pdf"), pfad("kennwort.pdf"));
    QFile(pfad("leer.pdf")).open(QIODevice::WriteOnly);
    QFile keine(pfad("keine.pdf"));
    QVERIFY(keine.open(QIODevice::WriteOnly));
    keine.write("Dies ist ein Brief, kein PDF.\r\n");
    keine.close();
    QFile kaputt(pfad("kaputt.pdf"));
    QVERIFY(kaputt.open(QIODevice::WriteOnly));
    kaputt.write(inhalt(pfad("text.pdf")).left(200));
    kaputt.close();
}

QByteArray TestPdfDokument::inhalt(const QString& datei) const
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestPdfDokument::pdfText_data()
{
    QTest::addColumn<QString>("datei");
    QTest::addColumn<QString>("erwartet");
    QTest::newRow("text") << "text.pdf" << "Seite eins\r\nzweite Zeile\r\nSeite zwei";
    QTest::newRow("ohne text") << "bild.pdf" << KeinTextPDF;
    QTest::newRow("kennwort") << "kennwort.pdf" << "Text der PDF-Datei mit Kennwort geschützt";
    QTest::newRow("leer") << "leer.pdf" << KeinePDFDatei;
    QTest::newRow("kein pdf") << "keine.pdf" << KeinePDFDatei;
    QTest::newRow("kaputt") << "kaputt.pdf" << KeinePDFDatei;
    QTest::newRow("fehlt") << "fehlt.pdf" << KeinePDFDatei;
}

void TestPdfDokument::pdfText()
{
    QFETCH(QString, datei);
    QFETCH(QString, erwartet);
    QCOMPARE(PDFtoString(pfad(datei), 0), erwartet);
    Volltextanalyse analyse(nullptr);
    QCOMPARE(KfzKennzeichenInTextPDFSuchen(pfad(datei), analyse), QString());
}

void TestPdfDokument::nurSeite()
{
    QCOMPARE(PDFtoString(pfad("text.pdf"), 2), QStringLiteral("Seite zwei"));
    QCOMPARE(PDFtoString(pfad("text.pdf"), 3), QString::fromUtf8(KeinTextPDF));
}

void TestPdfDokument::langesDokumentImHintergrund()
{
    QStringList seiten;
    for (int i = 1; i <= 2000; ++i)
        seiten << QStringLiteral("Seite %1 vom 01.02.2020").arg(i);
    seiten.last() += QStringLiteral("\nKennzeichen: B-XY 1234");
    const QString datei = pfad("lang.pdf");
    pdffixtures::TextPdf(datei, seiten);

    // The window's events keep running while the text is read.
    bool ereignisseLiefen = false;
    QTimer::singleShot(0, this, [&] { ereignisseLiefen = true; });
    const QString text = PDFtoString(datei, 0);
    QVERIFY(ereignisseLiefen);
    QVERIFY(text.startsWith(QStringLiteral("Seite 1 vom 01.02.2020\r\nSeite 2 ")));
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
    QCOMPARE(analyse.Zeilen(), QStringList{"Kennzeichen: HH-AB 123Tarif Kasko"});
}

void TestPdfDokument::seitenwerkzeuge()
{
    const QString datei = pfad("werkzeuge.pdf");
    const QString anhang = pfad("anhang.pdf");
    pdffixtures::TextPdf(datei, {"Seite 1", "Seite 2", "Seite 3", "Seite 4"});
    pdffixtures::TextPdf(anhang, {"Anhang 1", "Anhang 2"});
    const QByteArray vorher = inhalt(datei);

    PdfSeitenbearbeitung pdf;
    QString fehler;
    QVERIFY2(pdf.OpenFile(datei, &fehler), qPrintable(fehler));
    QCOMPARE(pdf.PageCount(), 4);
    QVERIFY(!pdf.Geaendert());

    auto pruefen = [&](const Seiten& erwartet) {
        QCOMPARE(pdf.PageCount(), erwartet.size());
        QCOMPARE(pdffixtures::Seiten(pdf.Anzeigedatei()), erwartet);
    };
    QVERIFY(pdf.SetPageRotate(1, 1, &fehler));
    pruefen({{0, "Seite 1"}, {90, "Seite 2"}, {0, "Seite 3"}, {0, "Seite 4"}});
    // Absolute: 270° after 90° is 270°, not 360°.
    QVERIFY(pdf.SetPageRotate(1, 3, &fehler));
    pruefen({{0, "Seite 1"}, {270, "Seite 2"}, {0, "Seite 3"}, {0, "Seite 4"}});
    QVERIFY(pdf.SetPageRotate(1, 0, &fehler));
    QVERIFY(pdf.SetPageRotate(2, 2, &fehler));
    pruefen({{0, "Seite 1"}, {0, "Seite 2"}, {180, "Seite 3"}, {0, "Seite 4"}});
    QVERIFY(pdf.DeletePage(0, 1, &fehler));
    pruefen({{0, "Seite 2"}, {180, "Seite 3"}, {0, "Seite 4"}});
    QVERIFY(pdf.InsertPage(pdf.PageCount(), anhang, &fehler));
    pruefen({{0, "Seite 2"}, {180, "Seite 3"}, {0, "Seite 4"}, {0, "Anhang 1"}, {0, "Anhang 2"}});
    QVERIFY(pdf.SetPageRotate(4, 1, &fehler));
    // "Ab hier löschen" on page 4: that page and all after it (the count may run past the end).
    QVERIFY(pdf.DeletePage(3, pdf.PageCount() - 3 + 1, &fehler));
    pruefen({{0, "Seite 2"}, {180, "Seite 3"}, {0, "Seite 4"}});
    QVERIFY(!pdf.SetPageRotate(3, 1, &fehler));
    QVERIFY(!pdf.SetPageRotate(0, 4, &fehler));

    QVERIFY(pdf.Geaendert());
    QCOMPARE(inhalt(datei), vorher);
    QVERIFY2(pdf.Save(&fehler), qPrintable(fehler));
    QVERIFY(!pdf.Geaendert());
    QCOMPARE(pdf.Anzeigedatei(), datei);
    QCOMPARE(pdffixtures::Seiten(datei), (Seiten{{0, "Seite 2"}, {180, "Seite 3"}, {0, "Seite 4"}}));
    QCOMPARE(QDir(m_ordner.path()).entryList({"werkzeuge*"}), QStringList{"werkzeuge.pdf"});

    // Reopened, the saved state is the starting point; unsaved changes are dropped on close.
    QVERIFY(pdf.OpenFile(datei, &fehler));
    QCOMPARE(pdf.PageCount(), 3);
    QVERIFY(pdf.DeletePage(0, 1, &fehler));
    const QString arbeitskopie = pdf.Anzeigedatei();
    pdf.CloseFile();
    QVERIFY(!QFile::exists(arbeitskopie));
    QCOMPARE(pdffixtures::Seiten(datei).size(), 3);
}

void TestPdfDokument::abHierAbErsterSeite()
{
    const QString datei = pfad("alle.pdf");
    pdffixtures::TextPdf(datei, {"Seite 1", "Seite 2", "Seite 3"});
    PdfSeitenbearbeitung pdf;
    QString fehler;
    QVERIFY(pdf.OpenFile(datei, &fehler));
    QVERIFY(pdf.DeletePage(0, pdf.PageCount() - 0 + 1, &fehler));
    QCOMPARE(pdf.PageCount(), 0);
    QVERIFY(pdf.Save(&fehler));
    QCOMPARE(pdffixtures::Seiten(datei).size(), 0);
    QVERIFY(pdf.OpenFile(datei, &fehler));
    QCOMPARE(pdf.PageCount(), 0);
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
        QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        ok = pdf.Save(&fehler);
        QFile::setPermissions(datei, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
        // A file size limit makes every write past it fail as a full disk would.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit alt{};
        getrlimit(RLIMIT_FSIZE, &alt);
        rlimit eng = alt;
        eng.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &eng);
        ok = pdf.Save(&fehler);
        setrlimit(RLIMIT_FSIZE, &alt);
    }
    QVERIFY(!ok);
    QVERIFY2(fehler.startsWith(QStringLiteral("Die Änderungen können nicht in ")), qPrintable(fehler));
    QCOMPARE(inhalt(datei), vorher);
    QVERIFY(pdf.Geaendert());
    QCOMPARE(pdf.PageCount(), 29);
    QCOMPARE(QDir(m_ordner.path()).entryList({"bleibt_" + ursache + "*"}), QStringList{"bleibt_" + ursache + ".pdf"});
    // Once the cause is gone the same changes can be saved.
    QVERIFY2(pdf.Save(&fehler), qPrintable(fehler));
    QCOMPARE(pdffixtures::Seiten(datei).size(), 29);
}

void TestPdfDokument::kaputtesAnhaengen()
{
    const QString datei = pfad("anhaengen.pdf");
    pdffixtures::TextPdf(datei, {"Seite 1"});
    PdfSeitenbearbeitung pdf;
    QString fehler;
    QVERIFY(pdf.OpenFile(datei, &fehler));
    for (const char* name : {"keine.pdf", "leer.pdf", "kennwort.pdf", "fehlt.pdf"}) {
        fehler.clear();
        QVERIFY2(!pdf.InsertPage(1, pfad(name), &fehler), name);
        QVERIFY(fehler.startsWith(QStringLiteral("Die Seiten der PDF-Datei ")));
        QCOMPARE(pdf.PageCount(), 1);
        QVERIFY(!pdf.Geaendert());
    }
    // Appending the document to itself doubles it.
    QVERIFY(pdf.InsertPage(1, datei, &fehler));
    QCOMPARE(pdffixtures::Seiten(pdf.Anzeigedatei()), (Seiten{{0, "Seite 1"}, {0, "Seite 1"}}));
}

void TestPdfDokument::kaputtesOeffnen_data()
{
    QTest::addColumn<QString>("datei");
    QTest::newRow("leer") << "leer.pdf";
    QTest::newRow("kein pdf") << "keine.pdf";
    QTest::newRow("kennwort") << "kennwort.pdf";
    QTest::newRow("fehlt") << "fehlt.pdf";
}

void TestPdfDokument::kaputtesOeffnen()
{
    QFETCH(QString, datei);
    PdfSeitenbearbeitung pdf;
    QString fehler;
    QVERIFY(!pdf.OpenFile(pfad(datei), &fehler));
    QVERIFY2(fehler.startsWith(QStringLiteral("Die PDF-Datei ")), qPrintable(fehler));
    QVERIFY(!pdf.IstOffen());
    QVERIFY(!pdf.SetPageRotate(0, 1, &fehler));
}

void TestPdfDokument::checkFoxit()
{
    QVERIFY(PdfKomponenteLaedt());
    int pruefungen = 0;
    TformCheckFoxit form([&] { ++pruefungen; return true; });
    QVERIFY(form.CheckFoxit());
    QVERIFY(form.CheckFoxit());
    QCOMPARE(pruefungen, 1);
    TformCheckFoxit ohne([] { return false; });
    QVERIFY(!ohne.CheckFoxit());
    QVERIFY(ohne.Gepruft);
}

QTEST_MAIN(TestPdfDokument)
#include "tst_pdfdokument.moc"
