#pragma once

#include <QString>

// The conversion of a multi-page TIFF into a PDF of one image per page. A bilevel page in one G4 strip goes in
// with its strip unchanged (CCITT G4 needs no decoding); every other page is stored as its decoded pixels,
// compressed losslessly. Each page is as large as its pixels at its resolution. The PDF appears under its name
// only when it is complete. The conversion is done by the program module "tiffpdf" (qpdf), loaded with the first one.
namespace tiffpdf {

// 0 on success; otherwise 1 with `fehler` (German, naming the cause) set, and no file at `pdf`.
int IMG2PDF(const QString& tif, const QString& pdf, QString* fehler);

// The PDF name for `FileName`: its name with ".pdf"; while that exists, name + "_" + n + ".pdf", n = 1, 2, …
QString NeuerName(const QString& FileName);

#ifdef ABLAVO_TEST_HOOKS
// Test seam: the next PDF written fails with `fehlerNr`, as a full disk does.
void SchreibfehlerEinspeisen(int fehlerNr);
#endif

} // namespace tiffpdf
