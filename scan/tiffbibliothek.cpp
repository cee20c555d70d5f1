/*
 * Fetches the libtiff functions at run time and keeps them in one table of pointers. The first
 * call of tiff() runs laden(), which opens the library and looks up each function by name; later
 * calls return the same table.
 */
#include "scan/tiffbibliothek.h"

#include "common/programmmodul.h"

namespace tiffbibliothek {
namespace {

Funktionen laden()
{
    using programmmodul::Aufloesen;
    QLibrary& bibliothek = programmmodul::Systembibliothek({"tiff", 6, "libtiff"}, QStringLiteral("Seitenbilder"));
    // Starts with null pointers. A member added to Funktionen needs its own line below, or it
    // stays null and calling it crashes.
    Funktionen f{};
    // The pointer type comes from tiffio.h, but the name is only a string: the compiler does not
    // notice when it belongs to another function.
    Aufloesen(bibliothek, f.Open, "TIFFOpen");
    Aufloesen(bibliothek, f.ClientOpen, "TIFFClientOpen");
    Aufloesen(bibliothek, f.Close, "TIFFClose");
    Aufloesen(bibliothek, f.Cleanup, "TIFFCleanup");
    Aufloesen(bibliothek, f.Flush, "TIFFFlush");
    Aufloesen(bibliothek, f.GetField, "TIFFGetField");
    Aufloesen(bibliothek, f.GetFieldDefaulted, "TIFFGetFieldDefaulted");
    Aufloesen(bibliothek, f.SetField, "TIFFSetField");
    Aufloesen(bibliothek, f.SetSubDirectory, "TIFFSetSubDirectory");
    Aufloesen(bibliothek, f.WriteDirectory, "TIFFWriteDirectory");
    Aufloesen(bibliothek, f.IsTiled, "TIFFIsTiled");
    Aufloesen(bibliothek, f.NumberOfStrips, "TIFFNumberOfStrips");
    Aufloesen(bibliothek, f.NumberOfTiles, "TIFFNumberOfTiles");
    Aufloesen(bibliothek, f.DefaultStripSize, "TIFFDefaultStripSize");
    Aufloesen(bibliothek, f.RawStripSize, "TIFFRawStripSize");
    Aufloesen(bibliothek, f.ScanlineSize64, "TIFFScanlineSize64");
    Aufloesen(bibliothek, f.ReadScanline, "TIFFReadScanline");
    Aufloesen(bibliothek, f.WriteScanline, "TIFFWriteScanline");
    Aufloesen(bibliothek, f.ReadRawStrip, "TIFFReadRawStrip");
    Aufloesen(bibliothek, f.WriteRawStrip, "TIFFWriteRawStrip");
    Aufloesen(bibliothek, f.ReadRawTile, "TIFFReadRawTile");
    Aufloesen(bibliothek, f.WriteRawTile, "TIFFWriteRawTile");
    Aufloesen(bibliothek, f.ReadRGBAImageOriented, "TIFFReadRGBAImageOriented");
    Aufloesen(bibliothek, f.MergeFieldInfo, "TIFFMergeFieldInfo");
    Aufloesen(bibliothek, f.SetErrorHandler, "TIFFSetErrorHandler");
    Aufloesen(bibliothek, f.SetWarningHandler, "TIFFSetWarningHandler");
    Aufloesen(bibliothek, f.SetTagExtender, "TIFFSetTagExtender");
    return f;
}

} // namespace

const Funktionen& tiff()
{
    // The language lets one thread initialise this while others wait. If laden() throws, the table
    // counts as not initialised and the next call tries again.
    static const Funktionen funktionen = laden();
    return funktionen;
}

} // namespace tiffbibliothek
