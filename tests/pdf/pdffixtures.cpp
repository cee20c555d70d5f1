/*
 * Draws small PDF documents with QPdfWriter, encrypts copies with qpdf and reads back rotation and
 * text for comparison. Reading needs both libraries: qpdf supplies the rotation and writes an
 * upright copy, from which Qt PDF takes the text. qpdf reports errors by exception, so a source it
 * cannot read leaves these functions that way.
 */
#include "pdffixtures.h"

#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace pdffixtures {

void TextPdf(const QString& datei, const QStringList& seiten)
{
    QPdfWriter schreiber(datei);
    // At 72 dpi one unit is one point, so the coordinates and the pixel size of the font below are
    // points.
    schreiber.setResolution(72);
    QPainter maler(&schreiber);
    QFont schrift(QStringLiteral("DejaVu Sans"));
    schrift.setPixelSize(12);
    maler.setFont(schrift);
    for (int i = 0; i < seiten.size(); ++i) {
        if (i > 0)
            schreiber.newPage();
        int y = 60;
        for (const QString& zeile : seiten.at(i).split(QLatin1Char('\n'))) {
            maler.drawText(50, y, zeile);
            y += 20;
        }
    }
}

void BildPdf(const QString& datei)
{
    QPdfWriter schreiber(datei);
    QPainter maler(&schreiber);
    maler.fillRect(QRect(100, 100, 2000, 1000), Qt::black);
}

void Verschluesseln(const QString& quelle, const QString& ziel)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(quelle).constData());
    // The writer reads the name again in write(): it must outlive the writer.
    const QByteArray name = QFile::encodeName(ziel);
    QPDFWriter schreiber(pdf, name.constData());
    schreiber.setR6EncryptionParameters("geheim", "besitzer", true, true, true, true, true, true, qpdf_r3p_full, true);
    schreiber.write();
}

QList<Seite> Seiten(const QString& datei)
{
    QList<Seite> ergebnis;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(QFile::encodeName(datei).constData());
    for (auto& seite : QPDFPageDocumentHelper(pdf).getAllPages()) {
        // The lookup includes values inherited from the page tree; a page without one counts as 0.
        QPDFObjectHandle drehung = seite.getAttribute("/Rotate", false);
        ergebnis.append(Seite{drehung.isInteger() ? drehung.getIntValueAsInt() : 0, QString()});
        // Qt PDF reads a page turned by 180° backwards; the text is compared upright.
        seite.rotatePage(0, false);
    }
    QTemporaryDir ordner;
    const QString aufrecht = ordner.filePath(QStringLiteral("aufrecht.pdf"));
    const QByteArray name = QFile::encodeName(aufrecht);
    // The temporary writer is destroyed at the end of this statement, which closes the file before
    // Qt PDF loads it.
    QPDFWriter(pdf, name.constData()).write();
    QPdfDocument dokument;
    if (dokument.load(aufrecht) == QPdfDocument::Error::None) {
        // If loading fails, the rotations are still returned and the texts stay empty.
        for (int i = 0; i < dokument.pageCount() && i < ergebnis.size(); ++i)
            ergebnis[i].text = dokument.getAllText(i).text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    return ergebnis;
}

} // namespace pdffixtures
