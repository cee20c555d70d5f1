/*
 * Converts one TIFF with six kinds of pages to PDF and checks the result from outside, with qpdf
 * for the structure and the program pdfimages for the pixels. initTestCase writes the TIFF that
 * the tests share. Two further tests cover the choice of a free file name and the absence of
 * leftovers after a failed conversion.
 */
#include "scan/tiffpdf.h"
#include "scan/tiffseiten.h"
#include "tiffvorlagen.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cerrno>

using namespace tiffvorlagen;

class TstTiffPdf : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_tif;
    // The position in the list is the page number in the TIFF and in the PDF; the resolutions are
    // needed again to work out the page sizes.
    QList<Vorlage> m_seiten{{Art::G4, 300},      {Art::G4SchwarzIstEins, 200}, {Art::G4Bitumgekehrt, 300},
                            {Art::G4MehrereStreifen, 200}, {Art::LzwGrau, 300},       {Art::JpegFarbe, 200}};

private slots:
    void initTestCase()
    {
        m_tif = m_dir.filePath(QStringLiteral("dokument.tif"));
        Schreiben(m_tif, m_seiten);
    }

    // Every page: its size from pixels and resolution, its pixels as pdfimages extracts them equal to the TIFF's,
    // and a single-strip G4 page's strip unchanged in the PDF (bit-reversed where the TIFF stores the low bit
    // first).
    void seitenGleich()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("dokument.pdf"));
        QString fehler;
        // IMG2PDF returns 0 on success and 1 on failure, with the reason in fehler.
        QCOMPARE(tiffpdf::IMG2PDF(m_tif, pdf, &fehler), 0);
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
        QPDF dokument;
        dokument.processFile(QFile::encodeName(pdf).constData());
        auto seiten = QPDFPageDocumentHelper(dokument).getAllPages();
        QCOMPARE(int(seiten.size()), m_seiten.size());
        const QString prefix = m_dir.filePath(QStringLiteral("bild"));
        // Needs pdfimages on the search path. It numbers the images through the whole document,
        // which equals the page index as long as a page holds exactly one image.
        QCOMPARE(QProcess::execute(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, prefix}), 0);
        auto tif = tiffseiten::Lesedatei::Oeffnen(m_tif, &fehler);
        QVERIFY(tif);
        for (int i = 0; i < m_seiten.size(); ++i) {
            QVERIFY(tif->Seite(i));
            const tiffseiten::SeitenInfo info = tif->Info();
            QPDFObjectHandle box = seiten[std::size_t(i)].getObjectHandle().getKey("/MediaBox");
            // Entries 2 and 3 of the box are its right and upper edge in points, 72 to the inch:
            // 600 pixels at 300 dpi give 144.
            QCOMPARE(box.getArrayItem(2).getNumericValue(), double(info.breite) * 72.0 / m_seiten[i].dpi);
            QCOMPARE(box.getArrayItem(3).getNumericValue(), double(info.hoehe) * 72.0 / m_seiten[i].dpi);
            const QImage extrahiert(prefix + QStringLiteral("-%1.png").arg(i, 3, 10, QLatin1Char('0')));
            QCOMPARE(Abweichung(extrahiert, Referenz(m_tif, i)), 0);
            auto bilder = seiten[std::size_t(i)].getImages();
            QCOMPARE(int(bilder.size()), 1);
            QPDFObjectHandle bild = bilder.begin()->second;
            const bool g4 = info.IstEinstreifenG4();
            // The fax filter must appear on exactly those pages that hold a single G4 strip; the
            // others must not carry it.
            QCOMPARE(bild.getDict().getKey("/Filter").unparse() == "/CCITTFaxDecode", g4);
            if (g4) {
                QByteArray strip = Streifen(m_tif, i).first();
                // This page stores the low bit first, so the expected bytes are mirrored: bit k
                // moves to 7 - k, and 0x01 becomes 0x80.
                if (m_seiten[i].art == Art::G4Bitumgekehrt)
                    for (char& c : strip) {
                        quint8 b = quint8(c), r = 0;
                        for (int k = 0; k < 8; ++k)
                            r = quint8(r | (((b >> k) & 1) << (7 - k)));
                        c = char(r);
                    }
                // The raw stream data is still compressed, so equality means that the strip was
                // copied and not encoded again.
                auto roh = bild.getRawStreamData();
                QCOMPARE(QByteArray(reinterpret_cast<const char*>(roh->getBuffer()), qsizetype(roh->getSize())), strip);
            }
        }
    }

    // A name counts as taken once the file exists: name.pdf is followed by name_1.pdf and
    // name_2.pdf.
    void neuerNameZaehlt()
    {
        const QString tif = m_dir.filePath(QStringLiteral("name.tif"));
        QCOMPARE(tiffpdf::NeuerName(tif), QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("name.pdf"))));
        // Opening the temporary QFile for writing creates an empty file, which is closed at the
        // end of the statement.
        QFile(m_dir.filePath(QStringLiteral("name.pdf"))).open(QIODevice::WriteOnly);
        QCOMPARE(tiffpdf::NeuerName(tif), QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("name_1.pdf"))));
        QFile(m_dir.filePath(QStringLiteral("name_1.pdf"))).open(QIODevice::WriteOnly);
        QCOMPARE(tiffpdf::NeuerName(tif), QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("name_2.pdf"))));
    }

    void fehlerHinterlassenNichts()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("voll.pdf"));
        QString fehler;
        // Makes writing fail as on a full disk, without having to fill one.
        tiffpdf::SchreibfehlerEinspeisen(ENOSPC);
        QCOMPARE(tiffpdf::IMG2PDF(m_tif, pdf, &fehler), 1);
        QVERIFY2(fehler.contains(QStringLiteral("Datenträger")), qPrintable(fehler));
        QVERIFY(!QFile::exists(pdf));
        // Neither the PDF nor a file ending in .ablavo may remain in the folder.
        QVERIFY(QDir(m_dir.path()).entryList({QStringLiteral("*.ablavo")}, QDir::Files).isEmpty());
        const QString kaputt = m_dir.filePath(QStringLiteral("kaputt.tif"));
        // Creates a TIFF of 0 bytes, so this time reading fails; the message has to name the file.
        QFile(kaputt).open(QIODevice::WriteOnly);
        QCOMPARE(tiffpdf::IMG2PDF(kaputt, pdf, &fehler), 1);
        QVERIFY2(fehler.contains(QStringLiteral("kaputt.tif")), qPrintable(fehler));
        QVERIFY(!QFile::exists(pdf));
    }
};

QTEST_MAIN(TstTiffPdf)
#include "tst_tiffpdf.moc"
