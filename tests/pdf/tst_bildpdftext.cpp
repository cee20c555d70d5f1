#include "pdf/bildpdftext.h"
#include "pdf/formpdfimport.h"
#include "pdf/volltextanalyse.h"
#include "scan/texterkennung.h"
#include "scan/tiffpdf.h"
#include "scan/tiffseiten.h"
#include "tests/testsupport/testumgebung.h"
#include "tiffvorlagen.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A PDF made of one scanned page (bilevel G4 through the TIFF to PDF converter): no text of its own.
void bildPdfSchreiben(const QString& pdf, const QStringList& zeilen)
{
    constexpr int Dpi = 150;
    const QImage seite = tiffvorlagen::Textseite(zeilen, Dpi);
    const QString tif = pdf + QStringLiteral(".tif");
    tiffseiten::Schreibdatei datei;
    QVERIFY(datei.Anlegen(tif));
    QVERIFY(datei.BildSchreiben(seite.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), Dpi, Dpi,
                                tiffseiten::Kompression::G4));
    QVERIFY(datei.Abschliessen());
    QString fehler;
    QCOMPARE(tiffpdf::IMG2PDF(tif, pdf, &fehler), 0);
    QFile::remove(tif);
}

} // namespace

// The PDF import's plate search on a PDF of pictures: recognised once per version of the file.
class TstBildPdfText : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Testumgebung> m_umgebung;

private slots:
    void initTestCase() { m_umgebung = std::make_unique<Testumgebung>(); }

    void kennzeichenDatumUndSpeicher()
    {
        const QString pdf = m_umgebung->Datei(QStringLiteral("scan.pdf"));
        bildPdfSchreiben(pdf, {QStringLiteral("Schadenmeldung vom 12.03.2024"), QStringLiteral("Kennzeichen: HH-AB 123")});
        TformPDFImport form;
        QSignalSpy gefunden(&form, &TformPDFImport::KennzeichenGefunden);
        const qint64 vorher = texterkennung::ErkannteSeiten();
        QCOMPARE(form.KfzKennzeichenInTextPDFSuchen(pdf), QStringLiteral("HH-AB 123"));
        QCOMPARE(gefunden.count(), 1);
        QCOMPARE(texterkennung::ErkannteSeiten(), vorher + 1);

        // The date search uses the same text.
        const std::optional<QString> text = bildPdfTexte().Bekannt(pdf);
        QVERIFY(text.has_value());
        Volltextanalyse analyse(nullptr);
        analyse.TextSetzen(*text);
        analyse.DatumSuchen(0);
        QCOMPARE(analyse.lbDatum, QStringList{QStringLiteral("12.03.2024")});

        // A second search recognises nothing.
        QCOMPARE(form.KfzKennzeichenInTextPDFSuchen(pdf), QStringLiteral("HH-AB 123"));
        QCOMPARE(texterkennung::ErkannteSeiten(), vorher + 1);

        // A changed file is a new version.
        QVERIFY(QFile::remove(pdf));
        bildPdfSchreiben(pdf, {QStringLiteral("Kennzeichen: B-XY 4711"), QStringLiteral("neuer Schaden")});
        QFile datei(pdf);
        QVERIFY(datei.open(QIODevice::ReadWrite));
        QVERIFY(datei.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        datei.close();
        QCOMPARE(form.KfzKennzeichenInTextPDFSuchen(pdf), QStringLiteral("B-XY 4711"));
        QCOMPARE(texterkennung::ErkannteSeiten(), vorher + 2);
    }
};

QTEST_MAIN(TstBildPdfText)
#include "tst_bildpdftext.moc"
