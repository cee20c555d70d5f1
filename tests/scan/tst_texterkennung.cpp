/*
 * Checks text recognition on pages rendered for the purpose, both through
 * texterkennung::TextErkennen and through the window TformWordOCR that reports failures. The
 * images are written as black and white TIFF files into a temporary directory, and the recognised
 * text is compared, partly with blanks removed. Messages go to a scripted receiver that the tests
 * clear before the calls whose messages they count. The last test points TESSDATA_PREFIX at
 * folders of its own and puts the former value back at the end.
 */
#include "platform/meldungen.h"
#include "scan/formwordocr.h"
#include "scan/texterkennung.h"
#include "scan/tiffseiten.h"
#include "tiffvorlagen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Dpi = 150;

QImage textseite(const QStringList& zeilen, qreal grad = 0)
{
    return tiffvorlagen::Textseite(zeilen, Dpi, grad);
}

// G4 stores one bit per pixel, so the pages are reduced to black and white first. The threshold
// gives plain edges where other dithering would scatter dots around the letters.
void tiffSchreiben(const QString& pfad, const QList<QImage>& seiten)
{
    tiffseiten::Schreibdatei datei;
    QVERIFY(datei.Anlegen(pfad));
    for (const QImage& s : seiten)
        QVERIFY(datei.BildSchreiben(s.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), Dpi, Dpi,
                                    tiffseiten::Kompression::G4));
    QVERIFY(datei.Abschliessen());
}

// simplified() turns line breaks and runs of blanks into single spaces, which are then removed:
// "Erste Seite\nHamburg" becomes "ErsteSeiteHamburg". The comparison thus does not depend on how
// recognition breaks lines.
QString ohneLeerraum(QString s)
{
    return s.simplified().remove(QLatin1Char(' '));
}

const QStringList Brief = {QStringLiteral("Sehr geehrte Damen und Herren,"),
                           QStringLiteral("hiermit kündige ich meinen Vertrag"),
                           QStringLiteral("zur Hausratversicherung fristgerecht"),
                           QStringLiteral("zum nächsten Termin. Bitte senden"),
                           QStringLiteral("Sie mir eine Bestätigung zu.")};

} // namespace

// Recognition on the real engine with the system's language data: one engine for the whole program.
class TstTexterkennung : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    GeskripteteMeldungen* m_meldungen = nullptr;

    QString datei(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        auto meldungen = std::make_unique<GeskripteteMeldungen>();
        // Taken before the move, after which the local unique_ptr is empty; the tests read the
        // messages through this pointer.
        m_meldungen = meldungen.get();
        MeldungenEinsetzen(std::move(meldungen));
    }

    // Three pages come back in their order, joined without anything between them.
    void dreiSeitenInReihenfolge()
    {
        tiffSchreiben(datei(QStringLiteral("drei.tif")),
                      {textseite({QStringLiteral("Erste Seite Hamburg")}), textseite({QStringLiteral("Zweite Seite Bremen")}),
                       textseite({QStringLiteral("Dritte Seite Kiel")})});
        QString text, fehler;
        QVERIFY2(texterkennung::TextErkennen(datei(QStringLiteral("drei.tif")), &text, &fehler), qPrintable(fehler));
        const QString flach = ohneLeerraum(text);
        const qsizetype eins = flach.indexOf(QStringLiteral("ErsteSeiteHamburg"));
        const qsizetype zwei = flach.indexOf(QStringLiteral("ZweiteSeiteBremen"));
        const qsizetype drei = flach.indexOf(QStringLiteral("DritteSeiteKiel"));
        // Position 0 for the first page means that nothing precedes it, and the rising positions
        // prove the order. A text that was not found gives -1 and fails as well.
        QVERIFY2(eins == 0 && zwei > eins && drei > zwei, qPrintable(text));
        // The third text has to end the result: its position plus its 15 characters must be the
        // full length.
        QCOMPARE(flach.size(), drei + QStringLiteral("DritteSeiteKiel").size());
    }

    // Pages that lie upside down or slightly skewed read as if upright.
    void gedrehteSeitenWieAufrecht_data()
    {
        QTest::addColumn<qreal>("grad");
        QTest::newRow("kopfüber") << qreal(180);
        QTest::newRow("3 Grad schief") << qreal(3);
    }
    void gedrehteSeitenWieAufrecht()
    {
        QFETCH(qreal, grad);
        const QString pfad = datei(QStringLiteral("gedreht.tif"));
        tiffSchreiben(pfad, {textseite(Brief, grad)});
        QString text, fehler;
        QVERIFY2(texterkennung::TextErkennen(pfad, &text, &fehler), qPrintable(fehler));
        // Blanks are kept in this comparison, so the words of the line have to be separated
        // correctly too.
        QVERIFY2(text.contains(QStringLiteral("hiermit kündige ich meinen Vertrag")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Hausratversicherung")), qPrintable(text));
    }

    // Files without text give an empty text; files that cannot be read fail, and the window reports that only
    // while its reporting is on.
    void leereUndDefekteDateien_data()
    {
        // The values "leer" and "fehlt" are not file contents but select a case: a blank page, or
        // no file at all. Other values are written to the file as they are.
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<bool>("gut");
        QTest::newRow("0 Byte") << QByteArray() << true;
        QTest::newRow("leere Seite") << QByteArrayLiteral("leer") << true;
        // Starts with the signature of a little-endian TIFF, but no valid directory follows. The
        // literal keeps the zero byte, as its length comes from the array and not from a
        // terminator.
        QTest::newRow("kein Bild") << QByteArrayLiteral("II*\0 das ist kein TIFF") << false;
        QTest::newRow("fehlt") << QByteArrayLiteral("fehlt") << false;
    }
    void leereUndDefekteDateien()
    {
        QFETCH(QByteArray, inhalt);
        QFETCH(bool, gut);
        const QString pfad = datei(QStringLiteral("fall.tif"));
        // The rows share one file name; without the removal, the row "fehlt" would find the file
        // of the row before.
        QFile::remove(pfad);
        if (inhalt == "leer") {
            tiffSchreiben(pfad, {textseite({})});
        } else if (inhalt != "fehlt") {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(inhalt);
        }
        // The old content shows that the function clears the text itself, also when it fails.
        QString text = QStringLiteral("alt"), fehler;
        QCOMPARE(texterkennung::TextErkennen(pfad, &text, &fehler), gut);
        QCOMPARE(ohneLeerraum(text), QString());
        // An error text must be present exactly when the call fails.
        QCOMPARE(fehler.isEmpty(), gut);

        TformWordOCR fenster;
        // The same file is read with reporting on and off: the returned text is empty both times,
        // and only the message may differ.
        for (bool melden : {true, false}) {
            m_meldungen->Leeren();
            fenster.bFehlerMelden = melden;
            QCOMPARE(ohneLeerraum(fenster.TextErkennen(pfad)), QString());
            const QStringList erwartet = !gut && melden ? QStringList{QStringLiteral("Fehler bei der Texterkennung!")}
                                                        : QStringList{};
            QCOMPARE(m_meldungen->GezeigteTexte(), erwartet);
        }
    }

    // Only pure black counts; the area is clipped to the image.
    void schwarzePixel_data()
    {
        QTest::addColumn<QImage>("bild");
        QTest::addColumn<QRect>("bereich");
        QTest::addColumn<int>("anzahl");
        // Fills an 8-bit image with the grey value and then converts it, so the same brightness
        // can be tested in several formats.
        const auto grau = [](int wert, QImage::Format format) {
            QImage b(40, 30, QImage::Format_Grayscale8);
            b.fill(wert);
            return b.convertToFormat(format);
        };
        // Index 1 is black by the colour table. The left 20 of 40 columns are set, so counting on
        // the wrong side or with swapped colours gives a different number.
        QImage halb(40, 30, QImage::Format_Mono);
        halb.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        halb.fill(0);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                halb.setPixel(x, y, 1);
        QImage beinahe(40, 30, QImage::Format_RGB32);
        // Qt's qGray would turn this blue of 2 into 2 * 5 / 32, rounded down to 0. The expected
        // count of 0 therefore requires looking at the colour channels and not at a grey value.
        beinahe.fill(qRgb(0, 0, 2));
        QTest::newRow("weiß") << grau(255, QImage::Format_Grayscale8) << QRect(0, 0, 40, 30) << 0;
        QTest::newRow("grau") << grau(128, QImage::Format_RGB32) << QRect(0, 0, 40, 30) << 0;
        QTest::newRow("fast schwarz") << beinahe << QRect(0, 0, 40, 30) << 0;
        QTest::newRow("schwarz grau") << grau(0, QImage::Format_Grayscale8) << QRect(5, 5, 10, 10) << 100;
        QTest::newRow("schwarz farbig") << grau(0, QImage::Format_RGB32) << QRect(0, 0, 40, 30) << 1200;
        // The area covers columns 10 to 29, of which 10 to 19 are black: 10 * 30 = 300.
        QTest::newRow("bitonal halb") << halb << QRect(10, 0, 20, 30) << 300;
        // The bits lie in reverse order within each byte, yet the count must stay the same. As the
        // area starts at column 10, in the middle of a byte, a wrong bit order would show.
        QTest::newRow("bitonal umgekehrt") << halb.convertToFormat(QImage::Format_MonoLSB) << QRect(10, 0, 20, 30) << 300;
        // From (30, 20), only 10 columns and 10 rows remain inside the 40 x 30 image, hence 100
        // and not 2500.
        QTest::newRow("über den Rand") << grau(0, QImage::Format_Grayscale8) << QRect(30, 20, 50, 50) << 100;
    }
    void schwarzePixel()
    {
        QFETCH(QImage, bild);
        QFETCH(QRect, bereich);
        QFETCH(int, anzahl);
        QCOMPARE(texterkennung::SchwarzePixel(bild, bereich), anzahl);
    }

    // Without "deu" there is no recognition and one message naming the package; without "osd" recognition stays,
    // with a message of its own.
    void fehlendeSprachdaten_data()
    {
        QTest::addColumn<QStringList>("dateien");
        QTest::addColumn<bool>("verfuegbar");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("keine") << QStringList{} << false << QStringLiteral("tesseract-ocr-deu");
        QTest::newRow("nur deu") << QStringList{QStringLiteral("deu.traineddata")} << true
                                 << QStringLiteral("tesseract-ocr-osd");
    }
    void fehlendeSprachdaten()
    {
        QFETCH(QStringList, dateien);
        QFETCH(bool, verfuegbar);
        QFETCH(QString, meldung);
        // Kept so that the variable can be put back at the end, since it applies to the whole
        // process.
        const QByteArray vorher = qgetenv("TESSDATA_PREFIX");
        const QString system = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/");
        // The number of files makes the name differ between the rows (tessdata-0, tessdata-1), so
        // the first folder stays empty.
        const QString ordner = datei(QStringLiteral("tessdata-") + QString::number(dateien.size()));
        QDir().mkpath(ordner);
        for (const QString& d : dateien)
            QVERIFY(QFile::link(system + d, QDir(ordner).filePath(d)));
        // Set before the window is created, so that its check for language data finds this folder
        // and not the system's.
        qputenv("TESSDATA_PREFIX", QFile::encodeName(ordner + QLatin1Char('/')));
        m_meldungen->Leeren();
        {
            // The window lives only inside this block and is gone before the environment is
            // restored.
            TformWordOCR fenster;
            QCOMPARE(fenster.IstWordOCRVerfuegbar(), verfuegbar);
            // The second call must give the same answer without another message; the next line
            // expects one in total.
            QCOMPARE(fenster.IstWordOCRVerfuegbar(), verfuegbar);
            QCOMPARE(m_meldungen->GezeigteTexte().size(), 1);
            QVERIFY2(m_meldungen->GezeigteTexte().first().contains(meldung), qPrintable(m_meldungen->GezeigteTexte().first()));
            if (!verfuegbar) {
                fenster.bFehlerMelden = true;
                // Clears the message about the package, so that only the one from the failed
                // recognition is counted below.
                m_meldungen->Leeren();
                QCOMPARE(fenster.TextErkennen(datei(QStringLiteral("drei.tif"))), QString());
                QCOMPARE(m_meldungen->GezeigteTexte(), QStringList{QStringLiteral("Fehler bei der Texterkennung!")});
            }
        }
        // An empty value is treated like a missing one, and the variable is removed.
        if (vorher.isEmpty())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", vorher);
    }
};

QTEST_MAIN(TstTexterkennung)
#include "tst_texterkennung.moc"
