/*
 * Finds out whether the PDF component works by having it load a tiny document made in memory and
 * written to a temporary file. The form object runs that check at its first question and answers
 * later ones from the stored result.
 */
#include "pdf/formcheckfoxit.h"

#include "common/programmmodul.h"
#include "scan/pdfmodul.h"

#include <QByteArray>
#include <QTemporaryFile>

#include <utility>

namespace {

// A one-page document with a correct cross-reference table, built here so that the check needs no file of its
// own beside the program.
QByteArray kleinesPdf()
{
    const char* const objekte[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    };
    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> stellen;
    int nummer = 1;
    for (const char* objekt : objekte) {
        // Each position is taken just before its object is appended. The header has 9 bytes, so
        // the first table entry reads "0000000009 00000 n".
        stellen.append(pdf.size());
        pdf += QByteArray::number(nummer++) + " 0 obj\n" + objekt + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The 4 here and in /Size counts the three objects plus the free entry 0; another object would
    // change both.
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (qsizetype s : stellen)
        pdf += QByteArray::number(s).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

bool PdfKomponenteLaedt()
{
    QTemporaryFile datei;
    datei.setFileTemplate(datei.fileTemplate() + QStringLiteral(".pdf"));
    if (!datei.open())
        return false;
    datei.write(kleinesPdf());
    // Closing writes out the buffered bytes before the component opens the file; the file itself
    // stays until the object is destroyed.
    datei.close();
    try {
        // Lives inside the try block, so the document is released before the temporary file is
        // deleted.
        const pdfmodul::Dokument dokument(datei.fileName());
        return dokument.Ergebnis() == pdfmodul::Laden::Gut && dokument.Seitenzahl() == 1;
    } catch (const programmmodul::ModulFehler&) {
        return false;
    }
}

TformCheckFoxit::TformCheckFoxit() : m_pruefung(PdfKomponenteLaedt) {}

TformCheckFoxit::TformCheckFoxit(std::function<bool()> pruefung) : m_pruefung(std::move(pruefung)) {}

bool TformCheckFoxit::CheckFoxit()
{
    if (Gepruft)
        return Verfuegbar;
    // Set before the check runs: if it throws, later calls return false instead of trying again.
    Gepruft = true;
    Verfuegbar = false;
    // An empty function counts as not available, since calling it would throw.
    Verfuegbar = m_pruefung && m_pruefung();
    return Verfuegbar;
}

TformCheckFoxit& formCheckFoxit()
{
    static TformCheckFoxit form;
    return form;
}
