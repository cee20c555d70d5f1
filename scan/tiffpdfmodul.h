#pragma once

#include <QString>

namespace tiffpdf {

// The table of the program module "tiffpdf" (qpdf and libtiff); the functions are those of tiffpdf.h.
struct Modul
{
    int (*IMG2PDF)(const QString& tif, const QString& pdf, QString* fehler);
#ifdef ABLAVO_TEST_HOOKS
    void (*SchreibfehlerEinspeisen)(int fehlerNr);
#endif
};

} // namespace tiffpdf
