/*
 * Checks the window with advice on scanning and the separator sheets it offers as PDF files.
 * Before the first test the program folder is pointed at a temporary directory and messages are
 * sent to a scripted recorder, so no dialog waits for a click. The tests then cover the search for
 * a sheet, the message for a missing one, the sheets put in place by the build, and the window's
 * texts and buttons.
 */
#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "scan/formscaninfo.h"

#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TstFormScanInfo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Not owned here: the object belongs to the message system once it has been handed over in
    // initTestCase.
    GeskripteteMeldungen* m_meldungen = nullptr;

private slots:
    void initTestCase()
    {
        programmordner::Festlegen(m_dir.path());
        auto meldungen = std::make_unique<GeskripteteMeldungen>();
        // The pointer must be taken before the move, which leaves the local unique_ptr empty.
        m_meldungen = meldungen.get();
        MeldungenEinsetzen(std::move(meldungen));
    }

    // The sheets are found in the program folder (else beside the executable); a missing sheet is reported, not
    // opened.
    void blattdateien_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("imProgrammordner");
        QTest::newRow("Text im Programmordner") << QStringLiteral("TrennSeiteText.pdf") << true;
        QTest::newRow("fehlt") << QStringLiteral("Fehlt.pdf") << false;
    }
    void blattdateien()
    {
        QFETCH(QString, name);
        QFETCH(bool, imProgrammordner);
        const QString eigene = QDir(m_dir.path()).filePath(name);
        QFile::remove(eigene);
        if (imProgrammordner) {
            // An empty file will do, since this row only compares the path found and does not open
            // the sheet.
            QFile f(eigene);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // An empty result means the sheet is neither in the program folder nor beside the
        // executable, so the name used for that row must not exist there.
        const QString erwartet = imProgrammordner ? eigene : QString();
        QCOMPARE(TformScanInfo::Blattdatei(name), erwartet);
        if (erwartet.isEmpty()) {
            // Drops earlier messages, so that the list compared below holds just the one from this
            // call.
            m_meldungen->Leeren();
            TformScanInfo fenster;
            QVERIFY(!fenster.BlattOeffnen(name));
            QCOMPARE(m_meldungen->GezeigteTexte(), QStringList{QStringLiteral("Das Trennblatt Fehlt.pdf wurde nicht gefunden.")});
        }
    }

    // The build puts both sheets beside the program: one A4 page each.
    void mitgelieferteBlaetter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Text") << QStringLiteral("TrennSeiteText.pdf");
        QTest::newRow("Barcode") << QStringLiteral("TrennSeiteBarcode.pdf");
    }
    void mitgelieferteBlaetter()
    {
        QFETCH(QString, name);
        QPdfDocument pdf;
        // ABLAVO_BUILD_DIR must be set to the build directory; without it the path starts at /bin
        // and loading fails.
        QCOMPARE(pdf.load(qEnvironmentVariable("ABLAVO_BUILD_DIR") + QStringLiteral("/bin/") + name), QPdfDocument::Error::None);
        QCOMPARE(pdf.pageCount(), 1);
        // A4 is 210 by 297 mm, or 595.28 by 841.89 points, which rounds to 595 by 842.
        QCOMPARE(pdf.pagePointSize(0).toSize(), QSize(595, 842));
    }

    void fenster()
    {
        TformScanInfo info;
        QCOMPARE(info.windowTitle(), QStringLiteral("Informationen zum Scannen mit Ablavo"));
        QVERIFY(!info.isModal());
        const QStringList zeilen = TformScanInfo::Infotext().split(QLatin1Char('\n'));
        // The number of lines is fixed because the checks below address lines by index; a line
        // added to the text shifts them.
        QCOMPARE(zeilen.size(), 25);
        QCOMPARE(zeilen.at(1), QString());
        QCOMPARE(zeilen.at(5), QStringLiteral("Wenn die Vorlagenqualität so schlecht ist, dass Sie nur bei Graustufen "
                                              "etwas erkennen können, dann scannen "));
        QCOMPARE(zeilen.last(), QStringLiteral("Trennung mit Barcode funktioniert nur bei schwarz/weiß-Scans !!! Bei "
                                               "Graustufen/Farbe werden Barcodes NICHT erkannt!"));
        QStringList knoepfe;
        // The buttons come in the order of the child tree, so the comparison covers their order as
        // well as their texts.
        for (const QPushButton* k : info.findChildren<QPushButton*>())
            knoepfe.append(k->text());
        QCOMPARE(knoepfe, (QStringList{QStringLiteral("Text-Trennblatt anzeigen /drucken"),
                                       QStringLiteral("Barcode-Trennblatt anzeigen /drucken"),
                                       QStringLiteral("Fenster schließen")}));
    }
};

QTEST_MAIN(TstFormScanInfo)
#include "tst_formscaninfo.moc"
