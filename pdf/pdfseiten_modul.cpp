/*
 * Counts pages and carries out page changes with qpdf, as the two functions of the module's table.
 * Both read through lesen, which turns a failure into a Lesefehler with the reason in German, and
 * both catch what is thrown further down and return -1. Aendern changes the document in memory and
 * writes the result to a second file. No state is kept between calls.
 */
#include "pdf/pdfseitenmodul.h"

#include "common/programmmodul.h"

#include <QFile>
#include <QFileInfo>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <vector>

namespace pdfseiten {
namespace {

QString technisch(const std::exception& e)
{
    return QStringLiteral("\n\nTechnische Angabe: ") + QString::fromLocal8Bit(e.what());
}

bool hatPdfKopf(const QString& datei)
{
    // The library looks for the header within the first KB as well.
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) && f.read(1024).contains("%PDF-");
}

// Why a file could not be read, in the user's words.
QString lesefehlerGrund(const QString& datei, const std::exception& e)
{
    // System errors come first: QFileInfo gives size 0 for a missing file too, which would then be
    // called empty.
    if (const auto* system = dynamic_cast<const QPDFSystemError*>(&e)) {
        switch (system->getErrno()) {
        case ENOENT:
            return QStringLiteral("Die Datei ist nicht (mehr) vorhanden.") + technisch(e);
        case EACCES:
        case EPERM:
            return QStringLiteral("Die Datei darf nicht gelesen werden (keine Berechtigung).") + technisch(e);
        default:
            return QStringLiteral("Die Datei kann nicht gelesen werden.") + technisch(e);
        }
    }
    if (QFileInfo(datei).size() == 0)
        return QStringLiteral("Die Datei ist leer (0 Byte), also keine PDF-Datei.") + technisch(e);
    // Tested before the library's code, as a file of another kind would otherwise be called
    // damaged.
    if (!hatPdfKopf(datei))
        return QStringLiteral("Die Datei ist keine PDF-Datei.") + technisch(e);
    if (const auto* qpdf = dynamic_cast<const QPDFExc*>(&e)) {
        switch (qpdf->getErrorCode()) {
        case qpdf_e_password:
            return QStringLiteral("Die PDF-Datei ist mit einem Kennwort geschützt.") + technisch(e);
        case qpdf_e_unsupported:
            return QStringLiteral("Die PDF-Datei nutzt ein Verfahren (etwa eine Verschlüsselung), das hier nicht "
                                  "unterstützt wird.") +
                   technisch(e);
        // Goes on to the damaged text below, like an exception of another type.
        default:
            break;
        }
    }
    return QStringLiteral("Die PDF-Datei ist beschädigt.") + technisch(e);
}

// A document that cannot be read, with the reason in the user's words and the library's text after it.
class Lesefehler final : public std::runtime_error
{
public:
    // The reason is worked out here, when the reading has just failed, as it looks at the file
    // again.
    Lesefehler(const QString& datei, const std::exception& e)
        : std::runtime_error(e.what()), Datei(datei), Grund(lesefehlerGrund(datei, e))
    {
    }
    Lesefehler(const QString& datei, const QString& grund)
        : std::runtime_error(grund.toStdString()), Datei(datei), Grund(grund)
    {
    }
    QString Datei;
    QString Grund;
};

std::shared_ptr<QPDF> lesen(const QString& datei)
{
    // A folder or a pipe under a PDF name: opening a pipe would wait for a writer.
    const QFileInfo info(datei);
    // A missing file passes, so that the library's ENOENT gives the reason.
    if (info.exists() && !info.isFile())
        throw Lesefehler(datei, QStringLiteral("Das ist keine Datei, sondern ein Ordner oder ein Gerät."));
    try {
        auto pdf = QPDF::create();
        pdf->setSuppressWarnings(true);
        // No password is given, so a file that needs one to open throws.
        pdf->processFile(QFile::encodeName(datei).constData());
        return pdf;
    } catch (const std::exception& e) {
        throw Lesefehler(datei, e);
    }
}

void schreiben(QPDF& pdf, const QString& datei)
{
    // The writer keeps the name until write() is done.
    const QByteArray name = QFile::encodeName(datei);
    QPDFWriter schreiber(pdf, name.constData());
    schreiber.write();
}

int seitenzahl(QPDF& pdf)
{
    return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

// The change itself; `fremde` keeps documents whose pages are copied in until the writer is done with them.
void anwenden(QPDF& pdf, const Auftrag& auftrag, std::vector<std::shared_ptr<QPDF>>& fremde)
{
    switch (auftrag.art) {
    case Aenderung::Drehen: {
        auto seiten = QPDFPageDocumentHelper(pdf).getAllPages();
        // false sets the angle instead of adding to it: wert 3 gives 270°, whatever the page had
        // before. at() throws for an index out of range, and Aendern reports that as a failure.
        seiten.at(static_cast<size_t>(auftrag.seite)).rotatePage(auftrag.wert * 90, false);
        return;
    }
    case Aenderung::Loeschen: {
        QPDFPageDocumentHelper helfer(pdf);
        const auto seiten = helfer.getAllPages();
        // With 5 pages, seite 3 and wert 4 this is min(5, 7) = 5, so indices 3 and 4 go. The list
        // is a copy taken once, so removing a page does not shift the indices.
        const size_t bis = std::min(seiten.size(), static_cast<size_t>(auftrag.seite) + static_cast<size_t>(auftrag.wert));
        for (size_t i = static_cast<size_t>(auftrag.seite); i < bis; ++i)
            helfer.removePage(seiten[i]);
        return;
    }
    case Aenderung::Einfuegen: {
        auto anderes = lesen(auftrag.fremdeDatei);
        fremde.push_back(anderes);
        QPDFPageDocumentHelper ziel(pdf);
        auto vorhanden = ziel.getAllPages();
        const auto neue = QPDFPageDocumentHelper(*anderes).getAllPages();
        // Without this, an unchanged document would count as changed.
        if (neue.empty())
            throw Lesefehler(auftrag.fremdeDatei, QStringLiteral("Die PDF-Datei hat keine Seiten."));
        for (size_t i = 0; i < neue.size(); ++i) {
            const size_t stelle = static_cast<size_t>(auftrag.seite) + i;
            QPDFPageObjectHelper seite = neue[i];
            if (stelle < vorhanden.size()) {
                ziel.addPageAt(seite, true, vorhanden[stelle]);
            } else {
                // false adds at the end. Appending comes here for each page: with 5 pages and
                // seite 5, stelle starts at 5.
                ziel.addPage(seite, false);
            }
        }
        return;
    }
    }
}

int Seitenzahl(const QString& datei, QString* grund)
{
    try {
        // The temporary pointer lives to the end of the statement, so the reference is valid
        // throughout.
        return seitenzahl(*lesen(datei));
    } catch (const std::exception& e) {
        // A Lesefehler brings its reason along; it is worked out here for what is thrown while
        // counting.
        const auto* lesefehler = dynamic_cast<const Lesefehler*>(&e);
        *grund = lesefehler ? lesefehler->Grund : lesefehlerGrund(datei, e);
        return -1;
    }
}

int Aendern(const Auftrag& auftrag, const QString& quelle, const QString& ziel, Fehler* fehler)
{
    try {
        auto pdf = lesen(quelle);
        std::vector<std::shared_ptr<QPDF>> fremde;
        anwenden(*pdf, auftrag, fremde);
        const int seiten = seitenzahl(*pdf);
        schreiben(*pdf, ziel);
        return seiten;
    } catch (const std::exception& e) {
        // Removes a partly written file, so ziel must never be the same as quelle.
        QFile::remove(ziel);
        // Reading errors from lesen arrive as Lesefehler, so a system error is put down to
        // writing.
        if (const auto* lesefehler = dynamic_cast<const Lesefehler*>(&e))
            *fehler = {true, lesefehler->Datei, lesefehler->Grund};
        else if (dynamic_cast<const QPDFSystemError*>(&e))
            *fehler = {false, {}, QStringLiteral("Die Arbeitskopie kann nicht geschrieben werden.") + technisch(e)};
        else
            *fehler = {false, {}, QStringLiteral("Die PDF-Datei ist beschädigt.") + technisch(e)};
        return -1;
    }
}

// Filled by position, so the order must match the fields of Modul.
const Modul tabelle{Seitenzahl, Aendern};

} // namespace
} // namespace pdfseiten

ABLAVO_PROGRAMMMODUL(pdfseiten::tabelle)
