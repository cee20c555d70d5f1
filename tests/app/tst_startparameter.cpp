/*
 * Runs three table-driven checks on how a program start is read. The splitter cuts one line of
 * text into parameters, first as a whole list and then call by call through a shared position. The
 * text form is written from an argument list and split again, which must give back the same list.
 * The last check hands a complete command line to ZweiteInstanzAuswerten and compares the PDFs and
 * mails it takes over. That check works on real files in a temporary folder, because existence and
 * file kind decide what is accepted.
 */
#include "app/startparameter.h"
#include "platform/einzelinstanz.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test finds the slots through the meta-object and pairs each test with the slot of the same
// name plus _data. Renaming one of a pair without the other leaves the test without its rows.
class TestStartparameter : public QObject
{
    Q_OBJECT
private slots:
    void splitParamStr_data();
    void splitParamStr();
    void textFormZurueck_data();
    void textFormZurueck();
    void zweiteInstanzAuswerten_data();
    void zweiteInstanzAuswerten();
};

void TestStartparameter::splitParamStr_data()
{
    QTest::addColumn<QString>("zeile");
    QTest::addColumn<QStringList>("parameter");

    QTest::newRow("plain") << "prog.exe a.pdf b.eml" << QStringList{"prog.exe", "a.pdf", "b.eml"};
    QTest::newRow("quoted path with blanks")
        << R"("C:\Program Files\Ablavo\AblavoTIRVO.exe" "C:\Eigene Dateien\Angebot Müller.pdf")"
        << QStringList{R"(C:\Program Files\Ablavo\AblavoTIRVO.exe)", R"(C:\Eigene Dateien\Angebot Müller.pdf)"};
    // Quotes only switch blank handling on and off and are dropped wherever they stand, so text
    // before, inside and behind them joins into one parameter: ab cd.
    QTest::newRow("quotes inside a parameter") << R"(a"b c"d e)" << QStringList{"ab cd", "e"};
    QTest::newRow("pairs of quotes between parameters are skipped") << R"(a "" "" b)" << QStringList{"a", "b"};
    QTest::newRow("empty quotes inside a parameter") << R"(a""b)" << QStringList{"ab"};
    QTest::newRow("open quote runs to the end") << R"(a "b c d)" << QStringList{"a", "b c d"};
    QTest::newRow("lone quote at the end") << R"(a ")" << QStringList{"a"};
    // The literal is split before b because a hex escape takes in every hex digit that follows:
    // \x1fb would be read as one character.
    QTest::newRow("tabs, line breaks, control characters")
        << "\t\r\n a\x01\x1f" "b\tc" << QStringList{"a", "b", "c"};
    QTest::newRow("blank stays inside quotes, tab too") << "\"a\tb\"" << QStringList{"a\tb"};
    // The NUL is joined on as a QChar because conversion from a plain literal would stop there.
    // The input then has five characters, and the c behind the NUL must not appear.
    QTest::newRow("NUL ends the text") << QString("a b") + QChar(0) + "c" << QStringList{"a", "b"};
    // The backslash before the second quote does not escape it. The quote closes the parameter,
    // and x becomes one of its own.
    QTest::newRow("backslashes are plain characters") << R"("C:\Ordner\" x)" << QStringList{R"(C:\Ordner\)", "x"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only blanks and pairs") << R"(   ""   )" << QStringList{};
    QTest::newRow("REGSERVER is a parameter like any other") << "prog /REGSERVER" << QStringList{"prog", "/REGSERVER"};
}

void TestStartparameter::splitParamStr()
{
    QFETCH(QString, zeile);
    QFETCH(QStringList, parameter);
    QCOMPARE(ParameterListe(zeile), parameter);

    // Step by step: each call returns the next parameter and the position behind it; at the end it stays empty.
    qsizetype pos = 0;
    for (const QString& p : parameter) {
        const qsizetype vorher = pos;
        QCOMPARE(SplitParamStr(zeile, pos), p);
        // Every parameter found must move the position on; a loop that calls until nothing is left
        // could otherwise hang on the same spot.
        QVERIFY(pos > vorher);
    }
    // Asked twice, since a further call at the end must stay harmless and must not start again at
    // the front.
    QCOMPARE(SplitParamStr(zeile, pos), QString());
    QCOMPARE(SplitParamStr(zeile, pos), QString());
    QVERIFY(pos <= zeile.size());
}

void TestStartparameter::textFormZurueck_data()
{
    QTest::addColumn<QStringList>("argumente");
    QTest::newRow("blanks and umlauts") << QStringList{"/opt/Ablavo/AblavoTIRVO", "/home/jörg/Eigene Dateien/Ä Ö Ü.pdf",
                                                       "nv"};
    // The blank makes quotes necessary, so the final backslash comes to stand right before the
    // closing quote. The round trip holds only while neither side treats that pair as an escape.
    QTest::newRow("trailing backslash with a blank") << QStringList{"prog", R"(C:\Mein Ordner\)", "b"};
    QTest::newRow("tab and line break in a name") << QStringList{"prog", "a\tb.pdf", "c\nd.eml"};
    QTest::newRow("5000 characters") << QStringList{"prog", "/tmp/" + QString(4990, QChar(u'ß')) + ".pdf"};
}

void TestStartparameter::textFormZurueck()
{
    QFETCH(QStringList, argumente);
    QCOMPARE(ParameterListe(KommandozeileAlsText(argumente)), argumente);
}

void TestStartparameter::zweiteInstanzAuswerten_data()
{
    QTest::addColumn<QStringList>("argumente"); // %1 = the folder
    QTest::addColumn<bool>("nurText");
    QTest::addColumn<QStringList>("pdfListe");
    QTest::addColumn<QStringList>("pdfs");
    QTest::addColumn<QStringList>("mails");

    const QString p = "prog";
    QTest::newRow("program path only") << QStringList{p} << false << QStringList{} << QStringList{} << QStringList{};
    // PDFs must exist to be taken over, so fehlt.pdf drops out. The ending counts in any letter
    // case, and the order of the arguments is kept.
    QTest::newRow("two existing PDFs and a missing one")
        << QStringList{p, "%1/Angebot Müller.pdf", "%1/fehlt.pdf", "%1/zwei.PDF"} << false << QStringList{}
        << QStringList{"%1/Angebot Müller.pdf", "%1/zwei.PDF"} << QStringList{};
    // Mails are not looked up on disk. Only the last ending counts, so a name ending in .pdf.eml
    // is a mail.
    QTest::newRow("mail names whether or not they exist")
        << QStringList{p, "%1/gibt es nicht.eml", "%1/Brief.EML", "%1/Angebot Müller.pdf.eml"} << false
        << QStringList{} << QStringList{}
        << QStringList{"%1/gibt es nicht.eml", "%1/Brief.EML", "%1/Angebot Müller.pdf.eml"};
    // Of two names that differ only in case the first one stays, in its own spelling. Angebot
    // Müller.pdf is left out because pdfListe already holds it in another spelling.
    QTest::newRow("letter case decides nothing")
        << QStringList{p, "%1/zwei.PDF", "%1/zwei.pdf", "%1/Angebot Müller.pdf", "%1/x.eml", "%1/X.EML"} << false
        << QStringList{"%1/angebot müller.PDF"} << QStringList{"%1/zwei.PDF"} << QStringList{"%1/x.eml"};
    // The word may stand inside a longer name and in any letter case; one such argument empties
    // the whole result, including the valid PDF before it.
    QTest::newRow("REGSERVER anywhere") << QStringList{p, "%1/Angebot Müller.pdf", "%1/Regserver-Anleitung.eml"}
                                        << false << QStringList{} << QStringList{} << QStringList{};
    // Ordner.pdf has the right ending but is a directory, and bild.tif exists but has the wrong
    // ending. Neither stops the arguments behind them.
    QTest::newRow("directory, other files, empty arguments")
        << QStringList{p, "%1/Ordner.pdf", "%1/bild.tif", "", "nv", "%1/zwei.pdf"} << false << QStringList{}
        << QStringList{"%1/zwei.pdf"} << QStringList{};
    // Works only through the argument list: the splitter drops quotes, so the text form could not
    // carry this name.
    QTest::newRow("a double quote in a name") << QStringList{p, "%1/Brief \"Meier\".pdf"} << false << QStringList{}
                                               << QStringList{"%1/Brief \"Meier\".pdf"} << QStringList{};
    QTest::newRow("5000-character names") << QStringList{p, "%1/" + QString(5000, 'n') + ".pdf",
                                                        "%1/" + QString(5000, 'm') + ".eml"}
                                          << false << QStringList{} << QStringList{}
                                          << QStringList{"%1/" + QString(5000, 'm') + ".eml"};
    // Both names are completed with arbeitsordner, and the results are absolute paths.
    QTest::newRow("relative names from the sender's folder") << QStringList{p, "zwei.pdf", "unter/c.eml"} << false
                                                             << QStringList{} << QStringList{"%1/zwei.pdf"}
                                                             << QStringList{"%1/unter/c.eml"};
    // With argumente left empty the evaluation has to split the text, blank in the file name
    // included.
    QTest::newRow("text form only") << QStringList{p, "%1/Angebot Müller.pdf", "%1/zwei.pdf"} << true
                                    << QStringList{"%1/zwei.pdf"} << QStringList{"%1/Angebot Müller.pdf"}
                                    << QStringList{};
}

void TestStartparameter::zweiteInstanzAuswerten()
{
    QFETCH(QStringList, argumente);
    QFETCH(bool, nurText);
    QFETCH(QStringList, pdfListe);
    QFETCH(QStringList, pdfs);
    QFETCH(QStringList, mails);

    // The folder holds zwei.PDF and zwei.pdf side by side, so on a case-sensitive file system a
    // dropped second name is due to the comparison and not to a missing file.
    QTemporaryDir ordner;
    for (const char* name : {"Angebot Müller.pdf", "zwei.PDF", "zwei.pdf", "Brief \"Meier\".pdf", "bild.tif"}) {
        QFile f(ordner.filePath(QString::fromUtf8(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(ordner.path()).mkdir("Ordner.pdf"));
    auto einsetzen = [&](QStringList liste) {
        for (QString& a : liste)
            a.replace("%1", ordner.path());
        return liste;
    };
    Kommandozeile zeile;
    zeile.text = KommandozeileAlsText(einsetzen(argumente));
    if (!nurText)
        zeile.argumente = einsetzen(argumente);
    zeile.arbeitsordner = ordner.path();

    const Uebernahme ergebnis = ZweiteInstanzAuswerten(zeile, einsetzen(pdfListe), {});
    QCOMPARE(ergebnis.pdfs, einsetzen(pdfs));
    QCOMPARE(ergebnis.mails, einsetzen(mails));
    // Each flag must be true exactly when its list has entries.
    QCOMPARE(ergebnis.PdfHinzugefuegt(), !pdfs.isEmpty());
    QCOMPARE(ergebnis.MailHinzugefuegt(), !mails.isEmpty());
}

QTEST_GUILESS_MAIN(TestStartparameter)
#include "tst_startparameter.moc"
