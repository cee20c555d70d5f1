/*
 * Builds a PDF from a TIFF page by page as qpdf objects and then writes it in one pass. For each
 * page bildObjekt either registers the raw G4 strip with the shared Streifenlieferant or stores
 * decoded pixels, and IMG2PDF places the image on a page of its physical size. The registered
 * strips are read only while schreiben runs, when the writer calls provideStreamData, so the
 * source must stay open until then. Failures arrive as text or as exceptions, and IMG2PDF turns
 * both into the return value 1.
 */
#include "scan/tiffpdfmodul.h"

#include "assignment/sicheresschreiben.h"
#include "common/programmmodul.h"
#include "scan/anmerkungen.h"
#include "scan/tiffseiten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <tiffio.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <vector>
#include <memory>

#include <fcntl.h>
#include <unistd.h>
#include <string>

namespace tiffpdf {

namespace {

#ifdef ABLAVO_TEST_HOOKS
// Error number the next write reports instead of its own result; schreiben sets it back to 0, so
// it affects one PDF.
int g_fehlerNr = 0;
#endif

using Objekt = QPDFObjectHandle;

std::string alsText(const QByteArray& bytes) { return std::string(bytes.constData(), std::size_t(bytes.size())); }

// Reverses the bit order of a byte by swapping nibbles, then pairs, then neighbours: 0x16 becomes
// 0x61, then 0x94, then 0x68.
quint8 bitsUmkehren(quint8 b)
{
    b = quint8((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = quint8((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return quint8((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Hands the G4 strips to the writer when it writes them, read from the TIFF at that moment: the PDF's images
// are never all in memory at once.
class Streifenlieferant final : public QPDFObjectHandle::StreamDataProvider
{
public:
    // Keeps a reference only: the TIFF must outlive the writing of the PDF.
    explicit Streifenlieferant(tiffseiten::Lesedatei& tif) : m_tif(tif) {}
    // The key is object number and generation, so the image must already be an indirect object
    // when it is registered.
    void Merken(QPDFObjGen objekt, int seite, bool umkehren) { m_seiten[objekt] = {seite, umkehren}; }

    void provideStreamData(QPDFObjGen const& objekt, Pipeline* ziel) override
    {
        const auto [seite, umkehren] = m_seiten.at(objekt);
        // The page has to be selected again: the loop in IMG2PDF has moved on to the last page by
        // the time the writer asks for a strip.
        if (!m_tif.Seite(seite))
            throw std::runtime_error("Seite der TIFF-Datei nicht lesbar");
        const tmsize_t groesse = TIFFRawStripSize(m_tif.Handle(), 0);
        m_puffer.resize(std::size_t(std::max<tmsize_t>(groesse, 0)));
        // A short read counts as a failure too; the exception ends the writer's run and is caught
        // in schreiben.
        if (groesse <= 0 || TIFFReadRawStrip(m_tif.Handle(), 0, m_puffer.data(), groesse) != groesse)
            throw std::runtime_error("Seite der TIFF-Datei nicht lesbar");
        // CCITTFaxDecode takes the code with the most significant bit first, so strips filled from
        // the low bit are mirrored byte by byte.
        if (umkehren)
            for (unsigned char& b : m_puffer)
                b = bitsUmkehren(b);
        ziel->write(m_puffer.data(), m_puffer.size());
        ziel->finish();
    }

private:
    tiffseiten::Lesedatei& m_tif;
    std::map<QPDFObjGen, std::pair<int, bool>> m_seiten;
    std::vector<unsigned char> m_puffer;
};

// The image object of the current page: the G4 strip as it is, or the decoded pixels.
bool bildObjekt(QPDF& pdf, tiffseiten::Lesedatei& tif, int seite, const std::shared_ptr<Streifenlieferant>& lieferant,
                Objekt& bild, QString* fehler)
{
    const tiffseiten::SeitenInfo info = tif.Info();
    bild = Objekt::newStream(&pdf);
    Objekt dict = bild.getDict();
    dict.replaceKey("/Type", Objekt::newName("/XObject"));
    dict.replaceKey("/Subtype", Objekt::newName("/Image"));
    // Annotations are drawn over the page image: such a page goes in as pixels.
    const anmerkungen::Liste liste = anmerkungen::Dekodieren(tif.Anmerkungen());
    if (info.IstEinstreifenG4() && liste.isEmpty()) {
        // Checked while the page is being built, so that an unusable strip is reported here and
        // not in the middle of writing.
        if (TIFFRawStripSize(tif.Handle(), 0) <= 0) {
            *fehler = QStringLiteral("Eine Seite der TIFF-Datei kann nicht gelesen werden.");
            return false;
        }
        // Registration needs an object number, which the stream gets here; the dictionary is then
        // fetched again through the new handle.
        bild = pdf.makeIndirectObject(bild);
        dict = bild.getDict();
        lieferant->Merken(bild.getObjGen(), seite, info.fuellreihenfolge == FILLORDER_LSB2MSB);
        dict.replaceKey("/Width", Objekt::newInteger(info.breite));
        dict.replaceKey("/Height", Objekt::newInteger(info.hoehe));
        dict.replaceKey("/BitsPerComponent", Objekt::newInteger(1));
        dict.replaceKey("/ColorSpace", Objekt::newName("/DeviceGray"));
        Objekt parameter = Objekt::newDictionary();
        // A negative K stands for pure two-dimensional coding, which is G4.
        parameter.replaceKey("/K", Objekt::newInteger(-1));
        parameter.replaceKey("/Columns", Objekt::newInteger(info.breite));
        parameter.replaceKey("/Rows", Objekt::newInteger(info.hoehe));
        // The code's white runs are the pixels of value 0: black where 0 means black.
        parameter.replaceKey("/BlackIs1", Objekt::newBool(info.photometrie == PHOTOMETRIC_MINISBLACK));
        bild.replaceStreamData(lieferant, Objekt::newName("/CCITTFaxDecode"), parameter);
        return true;
    }
    QImage pixel = tif.Lesen(fehler);
    if (pixel.isNull())
        return false;
    pixel = anmerkungen::Einbrennen(pixel, liste);
    QByteArray daten;
    int bits = 8;
    const char* farbraum = "/DeviceGray";
    // The format is that of the image after the annotations were drawn, not necessarily the one
    // Lesen delivered.
    if (pixel.format() == QImage::Format_Mono) {
        bits = 1;
        // QImage pads its rows to 32 bits, PDF rows end at the next byte: 1700 pixels take 213
        // bytes here but 216 in the image.
        const int bytes = (pixel.width() + 7) / 8;
        daten.reserve(qsizetype(bytes) * pixel.height());
        // PDF grey: 1 is white; the decoded page has 1 for black.
        for (int y = 0; y < pixel.height(); ++y) {
            const uchar* zeile = pixel.constScanLine(y);
            for (int i = 0; i < bytes; ++i)
                daten.append(char(~zeile[i]));
        }
    } else if (pixel.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < pixel.height(); ++y)
            daten.append(reinterpret_cast<const char*>(pixel.constScanLine(y)), pixel.width());
    } else {
        farbraum = "/DeviceRGB";
        const QImage rgb = pixel.convertToFormat(QImage::Format_RGB888);
        // Row by row for the same padding: five RGB pixels are 15 bytes out of a row of 16.
        for (int y = 0; y < rgb.height(); ++y)
            daten.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    }
    dict.replaceKey("/Width", Objekt::newInteger(pixel.width()));
    dict.replaceKey("/Height", Objekt::newInteger(pixel.height()));
    dict.replaceKey("/BitsPerComponent", Objekt::newInteger(bits));
    dict.replaceKey("/ColorSpace", Objekt::newName(farbraum));
    // Left unfiltered here; the writer compresses it with Flate.
    bild.replaceStreamData(alsText(daten), Objekt::newNull(), Objekt::newNull());
    return true;
}

// Length in PDF units of 1/72 inch: 1654 pixels at 200 per inch give 595.44. A resolution of 0 or
// less counts as 200.
double punkte(quint32 pixel, float aufloesung)
{
    return double(pixel) * 72.0 / double(aufloesung > 0 ? aufloesung : 200.0f);
}

// The PDF is written under a temporary name beside its target and then linked to its name, which must still be
// free: it appears complete or not at all. It is not flushed to disk here: it is an intermediate file, and the
// hand-over that follows writes the inbox copy durably.
bool schreiben(QPDF& dokument, const QString& pdfPfad, QString* fehler)
{
    // The temporary file lies in the target's folder because a hard link cannot cross file
    // systems.
    const QFileInfo ziel(pdfPfad);
    const QByteArray temp =
        QFile::encodeName(ziel.absolutePath() + QStringLiteral("/~") + ziel.fileName() + QStringLiteral(".ablavo"));
    const QByteArray endgueltig = QFile::encodeName(pdfPfad);
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *fehler = sicheresschreiben::Ursache(errno);
        return false;
    }
    FILE* datei = ::fdopen(fd, "wb");
    int nr = 0;
    try {
        QPDFWriter schreiber(dokument);
        // The false leaves closing the file to this function, which needs the result of fclose.
        schreiber.setOutputFile(temp.constData(), datei, false);
        // The images are stored as they are and the page contents are a line each: nothing to decode or
        // compress.
        schreiber.setDecodeLevel(qpdf_dl_none);
        schreiber.setCompressStreams(false);
        schreiber.write();
    } catch (const std::exception& e) {
        // qpdf reports by exception; errno gives the cause if a system call set it, otherwise a
        // general I/O error is assumed.
        nr = errno != 0 ? errno : EIO;
    }
#ifdef ABLAVO_TEST_HOOKS
    if (g_fehlerNr != 0) {
        nr = g_fehlerNr;
        g_fehlerNr = 0;
    }
#endif
    // Closing writes out what stdio still buffers, so a full disk may show up only here. An
    // earlier error keeps precedence.
    if (std::fclose(datei) != 0 && nr == 0)
        nr = errno;
    // Unlike a rename, link fails with EEXIST when the name is taken and leaves the existing file
    // alone.
    if (nr == 0 && ::link(temp.constData(), endgueltig.constData()) != 0)
        nr = errno;
    ::unlink(temp.constData());
    if (nr != 0) {
        *fehler = nr == EEXIST ? QStringLiteral("Die Datei %1 existiert bereits.").arg(QDir::toNativeSeparators(pdfPfad))
                               : sicheresschreiben::Ursache(nr);
        return false;
    }
    return true;
}

} // namespace

// What the program calls, through the table below.
namespace umsetzung {

// Collects messages in a local text, so the helpers can write to their pointer even when the
// caller passes null for fehler. The source is declared before the document and thus outlives it
// and its strip provider.
int IMG2PDF(const QString& tif, const QString& pdf, QString* fehler)
{
    QString text;
    auto quelle = tiffseiten::Lesedatei::Oeffnen(tif, &text);
    if (!quelle) {
        if (fehler)
            *fehler = text;
        return 1;
    }
    try {
        auto dokument = QPDF::create();
        dokument->emptyPDF();
        QPDFPageDocumentHelper seiten(*dokument);
        auto lieferant = std::make_shared<Streifenlieferant>(*quelle);
        for (int i = 0; i < quelle->Seitenzahl(); ++i) {
            Objekt bild;
            // When Seite fails it sets no text; the message then names the page, counted from 1.
            if (!quelle->Seite(i) || !bildObjekt(*dokument, *quelle, i, lieferant, bild, &text)) {
                if (fehler)
                    *fehler = text.isEmpty() ? QStringLiteral("Seite %1 kann nicht gelesen werden.").arg(i + 1) : text;
                return 1;
            }
            const tiffseiten::SeitenInfo info = quelle->Info();
            const double breite = punkte(info.breite, info.aufloesungX);
            const double hoehe = punkte(info.hoehe, info.aufloesungY);
            // An image fills the unit square in PDF, so the matrix stretches it to the page: width
            // 595.44 and height 841.68 for 1654 × 2338 pixels at 200 per inch.
            const std::string inhalt = "q " + QPDFObjectHandle::newReal(breite, 4).unparse() + " 0 0 " +
                                       QPDFObjectHandle::newReal(hoehe, 4).unparse() + " 0 0 cm /Im0 Do Q\n";
            Objekt mittel = Objekt::newDictionary();
            Objekt xobjekte = Objekt::newDictionary();
            xobjekte.replaceKey("/Im0", bild);
            mittel.replaceKey("/XObject", xobjekte);
            Objekt seite = Objekt::newDictionary();
            seite.replaceKey("/Type", Objekt::newName("/Page"));
            seite.replaceKey("/MediaBox", Objekt::newArray({Objekt::newInteger(0), Objekt::newInteger(0),
                                                            Objekt::newReal(breite, 4), Objekt::newReal(hoehe, 4)}));
            seite.replaceKey("/Contents", Objekt::newStream(dokument.get(), inhalt));
            seite.replaceKey("/Resources", mittel);
            // The false appends the page at the end, which keeps the order of the TIFF.
            seiten.addPage(QPDFPageObjectHelper(dokument->makeIndirectObject(seite)), false);
        }
        // schreiben consults errno after an exception; a value left over from reading would name
        // the wrong cause.
        errno = 0;
        if (!schreiben(*dokument, pdf, &text)) {
            if (fehler)
                *fehler = text;
            return 1;
        }
    } catch (const std::exception& e) {
        if (fehler)
            *fehler = QString::fromLocal8Bit(e.what());
        return 1;
    }
    return 0;
}

#ifdef ABLAVO_TEST_HOOKS
void SchreibfehlerEinspeisen(int fehlerNr)
{
    g_fehlerNr = fehlerNr;
}
#endif

} // namespace umsetzung

#ifdef ABLAVO_TEST_HOOKS
// Initialised by position: the order must match the fields of Modul.
const Modul tabelle{umsetzung::IMG2PDF, umsetzung::SchreibfehlerEinspeisen};
#else
const Modul tabelle{umsetzung::IMG2PDF};
#endif

} // namespace tiffpdf

ABLAVO_PROGRAMMMODUL(tiffpdf::tabelle)
