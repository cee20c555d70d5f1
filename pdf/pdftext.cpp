#include "pdf/pdftext.h"

#include "common/warten.h"
#include "pdf/volltextanalyse.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>

QStringList PDFSeitentexteLesen(const QString& FileName, int NurSeite)
{
    // A file of no bytes is no PDF; the library would report it as a damaged one anyway. Loading a pipe would wait
    // for a writer.
    const QFileInfo info(FileName);
    if (!info.isFile() || info.size() == 0)
        return {QString::fromUtf8(KeinePDFDatei)};
    QPdfDocument dokument;
    switch (dokument.load(FileName)) {
    case QPdfDocument::Error::None:
        break;
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return {QString::fromUtf8(PDFMitKennwort)};
    default:
        return {QString::fromUtf8(KeinePDFDatei)};
    }
    const int seiten = dokument.pageCount();
    int von = 0;
    int bis = seiten;
    if (NurSeite > 0) {
        if (NurSeite > seiten)
            return {QString::fromUtf8(KeinTextPDF)};
        von = NurSeite - 1;
        bis = NurSeite;
    }
    QStringList texte;
    bool mitText = false;
    for (int i = von; i < bis; ++i) {
        texte << dokument.getAllText(i).text();
        mitText = mitText || !texte.constLast().trimmed().isEmpty();
    }
    dokument.close();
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
    return ImHintergrund([FileName, NurSeite] { return PDFTextLesen(FileName, NurSeite); });
}

QString KfzKennzeichenInPDFText(const QString& text, Volltextanalyse& analyse)
{
    analyse.Reset();
    analyse.TextSetzen(QString(text).remove(QLatin1String("\r\n")));
    analyse.KennzeichenSuchen(false);
    if (analyse.lbKennzeichen.isEmpty())
        return {};
    return QString(analyse.lbKennzeichen.first()).remove(QLatin1String("\r\n"));
}

QString KfzKennzeichenInErkanntemText(const QString& text, Volltextanalyse& analyse)
{
    analyse.Reset();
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
