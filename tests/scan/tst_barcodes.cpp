/*
 * Checks the barcode reader with pictures drawn by the zint program, which must be installed and
 * on the search path. Each row encodes a text, turns the picture and reads it three ways: the
 * separator search, the search for all kinds, and GetBarcode on a saved file, which must agree
 * with the separator search. A last test covers input without any barcode.
 */
#include "scan/barcodes.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

// The decoder on pictures from the zint command line.
class TstBarcodes : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Gives each picture a file name of its own within m_dir.
    int m_nr = 0;

    // Returns a null image if zint cannot be started or reports an error; the caller has to check
    // for that.
    QImage zint(int symbologie, const QString& daten)
    {
        const QString datei = m_dir.filePath(QStringLiteral("b%1.png").arg(++m_nr));
        const int rc = QProcess::execute(QStringLiteral("zint"), {QStringLiteral("-b"), QString::number(symbologie),
                                                                  QStringLiteral("--scale=2"), QStringLiteral("-o"), datei,
                                                                  QStringLiteral("-d"), daten});
        if (rc != 0)
            return {};
        return QImage(datei);
    }

private slots:
    // Separator reading knows only Interleaved 2 of 5 of at least eight digits; "Barcode lesen" knows them all.
    void symbologien_data()
    {
        // symbologie is the number zint expects after -b, drehung an angle in degrees. trenn and
        // alle are the expected results, each with the kind of code in front of the colon.
        QTest::addColumn<int>("symbologie");
        QTest::addColumn<QString>("daten");
        QTest::addColumn<int>("drehung");
        QTest::addColumn<QStringList>("trenn");
        QTest::addColumn<QStringList>("alle");
        QTest::newRow("I25 Trennblatt") << 3 << QStringLiteral("99881122") << 0
                                        << QStringList{QStringLiteral("I2/5:99881122")}
                                        << QStringList{QStringLiteral("I2/5:99881122")};
        // Upside down, the digits must still come out in their printed order.
        QTest::newRow("I25 kopfüber") << 3 << QStringLiteral("99881122") << 180
                                      << QStringList{QStringLiteral("I2/5:99881122")}
                                      << QStringList{QStringLiteral("I2/5:99881122")};
        QTest::newRow("I25 lang") << 3 << QStringLiteral("9988112200471100") << 0
                                  << QStringList{QStringLiteral("I2/5:9988112200471100")}
                                  << QStringList{QStringLiteral("I2/5:9988112200471100")};
        // Six digits are below the minimum of eight, so only the full search reports them.
        QTest::newRow("I25 zu kurz") << 3 << QStringLiteral("123456") << 0 << QStringList{}
                                     << QStringList{QStringLiteral("I2/5:123456")};
        QTest::newRow("Code 128") << 20 << QStringLiteral("A-4711") << 0 << QStringList{}
                                  << QStringList{QStringLiteral("CODE-128:A-4711")};
        QTest::newRow("QR") << 58 << QStringLiteral("Dokument 7") << 0 << QStringList{}
                            << QStringList{QStringLiteral("QR-Code:Dokument 7")};
    }
    void symbologien()
    {
        QFETCH(int, symbologie);
        QFETCH(QString, daten);
        QFETCH(int, drehung);
        QFETCH(QStringList, trenn);
        QFETCH(QStringList, alle);
        QImage bild = zint(symbologie, daten);
        QVERIFY(!bild.isNull());
        bild = bild.transformed(QTransform().rotate(drehung));
        QCOMPARE(barcodes::TrennBarcodes(bild), trenn);
        QCOMPARE(barcodes::AlleBarcodes(bild), alle);
        // PNG loses nothing, so GetBarcode sees the same pixels as the two calls above.
        const QString datei = m_dir.filePath(QStringLiteral("ausschnitt.png"));
        QVERIFY(bild.save(datei));
        // The old entry shows that GetBarcode replaces the list rather than adding to it.
        QStringList ergebnisse{QStringLiteral("alt")};
        QCOMPARE(barcodes::GetBarcode(datei, ergebnisse), int(trenn.size()));
        QCOMPARE(ergebnisse, trenn);
    }

    void nichtsLesbares()
    {
        QImage weiss(300, 200, QImage::Format_Grayscale8);
        weiss.fill(255);
        QCOMPARE(barcodes::AlleBarcodes(weiss), QStringList{});
        QCOMPARE(barcodes::AlleBarcodes(QImage()), QStringList{});
        QStringList ergebnisse{QStringLiteral("alt")};
        // A missing file counts as no barcode: the result is 0 and the old entry is gone.
        QCOMPARE(barcodes::GetBarcode(m_dir.filePath(QStringLiteral("fehlt.png")), ergebnisse), 0);
        QVERIFY(ergebnisse.isEmpty());
    }
};

QTEST_MAIN(TstBarcodes)
#include "tst_barcodes.moc"
