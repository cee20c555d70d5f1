/*
 * Passes the conversion on to the function table of the program module, which is requested again
 * on each call, and finds a PDF name not yet taken on disk.
 */
#include "scan/tiffpdf.h"

#include "common/programmmodul.h"
#include "scan/tiffpdfmodul.h"

#include <QDir>
#include <QFileInfo>

namespace tiffpdf {
namespace {

const Modul& modul()
{
    return programmmodul::Laden<Modul>("tiffpdf");
}

} // namespace

int IMG2PDF(const QString& tif, const QString& pdf, QString* fehler)
{
    return modul().IMG2PDF(tif, pdf, fehler);
}

QString NeuerName(const QString& FileName)
{
    const QFileInfo info(FileName);
    // completeBaseName drops only the last suffix: a.b.tif gives a.b.pdf, or a.b_1.pdf if that
    // exists.
    const QString ohneEndung = info.path() + QLatin1Char('/') + info.completeBaseName();
    QString name = ohneEndung + QStringLiteral(".pdf");
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = ohneEndung + QLatin1Char('_') + QString::number(n) + QStringLiteral(".pdf");
    return QDir::toNativeSeparators(name);
}

#ifdef ABLAVO_TEST_HOOKS
void SchreibfehlerEinspeisen(int fehlerNr)
{
    modul().SchreibfehlerEinspeisen(fehlerNr);
}
#endif

} // namespace tiffpdf
