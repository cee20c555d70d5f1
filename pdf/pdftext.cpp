/*
 * Reads the text of a PDF page by page and looks for the first plate in it. Failures come back as
 * ordinary text, so callers tell them apart by comparing with the constants. The searches work on
 * the Volltextanalyse passed in and replace what it held.
 */
#include "pdf/pdftext.h"

#include "common/programmmodul.h"
#include "common/warten.h"
#include "pdf/volltextanalyse.h"
#include "scan/pdfmodul.h"

#include <QFileInfo>

#include <optional>

QStringList PDFSeitentexteLesen(const QString& FileName, int NurSeite)
{
    // A file of no bytes is no PDF; the library would report it as a damaged one anyway. Loading a pipe would wait
    // for a writer.
    const QFileInfo info(FileName);
    if (!info.isFile() || info.size() == 0)
        return {QString::fromUtf8(KeinePDFDatei)};
    // An optional, so that loading can fail inside the try while the object lives on after it.
    std::optional<pdfmodul::Dokument> geladen;
    try {
        geladen.emplace(FileName);
    } catch (const programmmodul::ModulFehler&) {
        return {QString::fromUtf8(KeinePDFDatei)}; // an incomplete installation reads no PDF
    }
    const pdfmodul::Dokument& dokument = *geladen;
    switch (dokument.Ergebnis()) {
    case pdfmodul::Laden::Gut:
        break;
    case pdfmodul::Laden::Kennwort:
        return {QString::fromUtf8(PDFMitKennwort)};
    case pdfmodul::Laden::Unlesbar:
        return {QString::fromUtf8(KeinePDFDatei)};
    }
    const int seiten = dokument.Seitenzahl();
    int von = 0;
    int bis = seiten;
    // Pages count from 1 here: NurSeite 3 gives von 2 and bis 3, so only index 2 is read. 0 or
    // less reads them all.
    if (NurSeite > 0) {
        if (NurSeite > seiten)
            return {QString::fromUtf8(KeinTextPDF)};
        von = NurSeite - 1;
        bis = NurSeite;
    }
    QStringList texte;
    bool mitText = false;
    for (int i = von; i < bis; ++i) {
        texte << dokument.Seitentext(i);
        mitText = mitText || !texte.constLast().trimmed().isEmpty();
    }
    // One page with more than blanks is enough; empty pages then keep their entry, so the entries
    // stay in step with the pages read.
    if (!mitText)
        return {QString::fromUtf8(KeinTextPDF)};
    return texte;
}

QString PDFTextLesen(const QString& FileName, int NurSeite)
{
    return PDFSeitentexteLesen(FileName, NurSeite).join(QLatin1String("\r\n"));
}

QString PDFtoString(const QString& FileName, int NurSeite)
{
    // Captured by value, so the worker has its own copies.
    return ImHintergrund([FileName, NurSeite] { return PDFTextLesen(FileName, NurSeite); });
}

QString KfzKennzeichenInPDFText(const QString& text, Volltextanalyse& analyse)
{
    analyse.Reset();
    analyse.TextSetzen(QString(text).remove(QLatin1String("\r\n")));
    analyse.KennzeichenSuchen(false);
    if (analyse.lbKennzeichen.isEmpty())
        return {};
    // Works on a copy, so the list in analyse keeps its entry.
    return QString(analyse.lbKennzeichen.first()).remove(QLatin1String("\r\n"));
}

QString KfzKennzeichenInErkanntemText(const QString& text, Volltextanalyse& analyse)
{
    analyse.Reset();
    // Line breaks stay in the text handed over, unlike above, and are cut from the result instead.
    analyse.TextSetzen(text);
    analyse.KennzeichenSuchen(true);
    if (analyse.lbKennzeichen.isEmpty())
        return {};
    return QString(analyse.lbKennzeichen.first()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

QString KfzKennzeichenInTextPDFSuchen(const QString& Dateiname, Volltextanalyse& analyse)
{
    return KfzKennzeichenInPDFText(PDFtoString(Dateiname, 0), analyse);
}
