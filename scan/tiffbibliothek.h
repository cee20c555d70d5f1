#pragma once

#include <tiffio.h>

// libtiff is loaded with the first TIFF file the program reads or writes, not with the program: it brings its
// codecs' libraries along (JPEG, WebP, JBIG, LERC, zstd), whose loading would otherwise lengthen every start.
// The functions the page files use.
namespace tiffbibliothek {

struct Funktionen
{
    decltype(&::TIFFOpen) Open;
    decltype(&::TIFFClientOpen) ClientOpen;
    decltype(&::TIFFClose) Close;
    decltype(&::TIFFCleanup) Cleanup;
    decltype(&::TIFFFlush) Flush;
    decltype(&::TIFFGetField) GetField;
    decltype(&::TIFFGetFieldDefaulted) GetFieldDefaulted;
    decltype(&::TIFFSetField) SetField;
    decltype(&::TIFFSetSubDirectory) SetSubDirectory;
    decltype(&::TIFFWriteDirectory) WriteDirectory;
    decltype(&::TIFFIsTiled) IsTiled;
    decltype(&::TIFFNumberOfStrips) NumberOfStrips;
    decltype(&::TIFFNumberOfTiles) NumberOfTiles;
    decltype(&::TIFFDefaultStripSize) DefaultStripSize;
    decltype(&::TIFFRawStripSize) RawStripSize;
    decltype(&::TIFFScanlineSize64) ScanlineSize64;
    decltype(&::TIFFReadScanline) ReadScanline;
    decltype(&::TIFFWriteScanline) WriteScanline;
    decltype(&::TIFFReadRawStrip) ReadRawStrip;
    decltype(&::TIFFWriteRawStrip) WriteRawStrip;
    decltype(&::TIFFReadRawTile) ReadRawTile;
    decltype(&::TIFFWriteRawTile) WriteRawTile;
    decltype(&::TIFFReadRGBAImageOriented) ReadRGBAImageOriented;
    decltype(&::TIFFMergeFieldInfo) MergeFieldInfo;
    decltype(&::TIFFSetErrorHandler) SetErrorHandler;
    decltype(&::TIFFSetWarningHandler) SetWarningHandler;
    decltype(&::TIFFSetTagExtender) SetTagExtender;
};

// Loaded on the first call and kept; thread-safe. Throws programmmodul::ModulFehler when libtiff is missing.
const Funktionen& tiff();

} // namespace tiffbibliothek
