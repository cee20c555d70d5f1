#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Scanners through Windows Image Acquisition (the WIA service every Windows has), for the scan window's device
// interface. Pages are transferred one at a time as BMP files.
namespace win32 {

struct WiaGeraet
{
    std::wstring id;
    std::wstring name;
};

enum class WiaStatus {
    Gut,            // every page read (end of the feeder, the page limit or the one flatbed page)
    Abgebrochen,
    KeinGeraet,     // no such scanner, or no WIA service
    KeineVorlagen,  // the feeder was empty at the first page
    Papierstau,
    Belegt,
    NichtBereit,    // off, unplugged, warming up or waiting for the user
    Fehler,
};

struct WiaEinstellungen
{
    int modus = 0;        // 0 black and white, 1 grey, 2 colour
    int aufloesung = 300;
    bool einzug = false;  // from the feeder (else the flatbed)
    bool duplex = false;
    int seitenLimit = 0;  // 0: until the feeder is empty
};

// The local scanners WIA knows; empty when there are none or the service is missing (`fehler` then holds the
// failing call's HRESULT, 0 when the list is merely empty).
std::vector<WiaGeraet> WiaScanner(long* fehler = nullptr);

// Scans with device `id`. Each page is written as a BMP file into `ordner` and handed to `seite` (which may move
// or delete it); when `seite` returns false or `abbrechen` is set the scan stops after that page.
WiaStatus WiaScannen(const std::wstring& id, const WiaEinstellungen& einstellungen, const std::wstring& ordner,
                     const std::function<bool(const std::wstring& datei)>& seite, const std::atomic<bool>& abbrechen);

} // namespace win32
