/*
 * Lists the local WIA scanners and scans pages from one of them into numbered bitmap files. A scan
 * opens the device by its id, sets the paper source on the device and the image settings on its
 * first child item, then fetches page after page until the paper, the limit or the caller ends it.
 * Each page is moved into the target folder before the callback sees it. Small helpers wrap the
 * property storage, where settings the device rejects are passed over, and WIA errors are reduced
 * to a few status values.
 */
#include "platform/win32/wiascanner.h"

#include "platform/win32/comzeiger.h"

#include <windows.h>

#include <objbase.h>
#include <sti.h>
#include <wia.h>

namespace win32 {

namespace {

// The WIA device manager lives in a separate service process, hence the local server context.
HRESULT geraeteverwaltung(ComZeiger<IWiaDevMgr>& verwaltung)
{
    return CoCreateInstance(CLSID_WiaDevMgr, nullptr, CLSCTX_LOCAL_SERVER, IID_IWiaDevMgr, verwaltung.ausgabe());
}

PROPSPEC nachNummer(PROPID id)
{
    PROPSPEC angabe{};
    angabe.ulKind = PRSPEC_PROPID;
    angabe.propid = id;
    return angabe;
}

// Reads one property and hands it to `nehmen` while its value is valid.
template<typename Nehmen>
void lesen(IWiaPropertyStorage* eigenschaften, PROPID id, Nehmen nehmen)
{
    PROPSPEC angabe = nachNummer(id);
    PROPVARIANT wert;
    PropVariantInit(&wert);
    if (SUCCEEDED(eigenschaften->ReadMultiple(1, &angabe, &wert)))
        nehmen(wert);
    // Frees a string held in the value, so `nehmen` has to copy what it wants to keep.
    PropVariantClear(&wert);
}

// Writes one property where the device has it; a device without it keeps its own setting.
void schreiben(IWiaPropertyStorage* eigenschaften, PROPID id, PROPVARIANT& wert)
{
    PROPSPEC angabe = nachNummer(id);
    eigenschaften->WriteMultiple(1, &angabe, &wert, WIA_IPA_FIRST);
}

// Gives an empty string when the property is missing or of another type; zahlLesen gives 0 in the
// same cases.
std::wstring textLesen(IWiaPropertyStorage* eigenschaften, PROPID id)
{
    std::wstring text;
    lesen(eigenschaften, id, [&](const PROPVARIANT& wert) {
        if (wert.vt == VT_BSTR && wert.bstrVal)
            text = wert.bstrVal;
    });
    return text;
}

LONG zahlLesen(IWiaPropertyStorage* eigenschaften, PROPID id)
{
    LONG zahl = 0;
    lesen(eigenschaften, id, [&](const PROPVARIANT& wert) {
        if (wert.vt == VT_I4 || wert.vt == VT_UI4)
            zahl = wert.lVal;
    });
    return zahl;
}

void zahlSetzen(IWiaPropertyStorage* eigenschaften, PROPID id, LONG zahl)
{
    PROPVARIANT wert;
    PropVariantInit(&wert);
    wert.vt = VT_I4;
    wert.lVal = zahl;
    schreiben(eigenschaften, id, wert);
}

void formatSetzen(IWiaPropertyStorage* eigenschaften, const GUID& format)
{
    PROPVARIANT wert;
    PropVariantInit(&wert);
    // The variant takes a non-const pointer, so it gets a local copy. It must not be passed to
    // PropVariantClear, which would try to free this stack address.
    GUID kopie = format;
    wert.vt = VT_CLSID;
    wert.puuid = &kopie;
    schreiben(eigenschaften, WIA_IPA_FORMAT, wert);
}

// Groups the errors by what the user can do; codes not listed end as Fehler. An empty feeder is
// handled in the scan loop before this is called.
WiaStatus statusFuer(HRESULT ergebnis)
{
    switch (ergebnis) {
    case WIA_ERROR_PAPER_JAM:
        return WiaStatus::Papierstau;
    case WIA_ERROR_BUSY:
    case WIA_ERROR_DEVICE_LOCKED:
        return WiaStatus::Belegt;
    case WIA_ERROR_OFFLINE:
    case WIA_ERROR_WARMING_UP:
    case WIA_ERROR_USER_INTERVENTION:
    case WIA_ERROR_DEVICE_COMMUNICATION:
        return WiaStatus::NichtBereit;
    default:
        return WiaStatus::Fehler;
    }
}

// The item that delivers the pages: the device's first child.
HRESULT scanobjekt(IWiaItem* wurzel, ComZeiger<IWiaItem>& objekt)
{
    ComZeiger<IEnumWiaItem> kinder;
    HRESULT hr = wurzel->EnumChildItems(kinder.adresse());
    if (FAILED(hr))
        return hr;
    ULONG geholt = 0;
    hr = kinder->Next(1, objekt.adresse(), &geholt);
    // S_FALSE, meaning no child item, passes as success in FAILED(), so it is turned into a real
    // failure; otherwise the caller would go on with an empty pointer.
    return hr == S_OK && geholt == 1 ? S_OK : E_FAIL;
}

} // namespace

std::vector<WiaGeraet> WiaScanner(long* fehler)
{
    const ComBereich com;
    std::vector<WiaGeraet> geraete;
    if (fehler)
        *fehler = 0;
    ComZeiger<IWiaDevMgr> verwaltung;
    HRESULT hr = geraeteverwaltung(verwaltung);
    ComZeiger<IEnumWIA_DEV_INFO> liste;
    if (SUCCEEDED(hr))
        hr = verwaltung->EnumDeviceInfo(WIA_DEVINFO_ENUM_LOCAL, liste.adresse());
    if (FAILED(hr)) {
        // `fehler` lets the caller tell a failed query from a machine without scanners; both
        // return an empty list.
        if (fehler)
            *fehler = hr;
        return geraete;
    }
    for (;;) {
        ComZeiger<IWiaPropertyStorage> info;
        ULONG geholt = 0;
        if (liste->Next(1, info.adresse(), &geholt) != S_OK || geholt != 1)
            break;
        // The upper half of the type value holds the device class; cameras and other devices are
        // skipped.
        if (GET_STIDEVICE_TYPE(zahlLesen(info.get(), WIA_DIP_DEV_TYPE)) != StiDeviceTypeScanner)
            continue;
        geraete.push_back({textLesen(info.get(), WIA_DIP_DEV_ID), textLesen(info.get(), WIA_DIP_DEV_NAME)});
    }
    return geraete;
}

WiaStatus WiaScannen(const std::wstring& id, const WiaEinstellungen& einstellungen, const std::wstring& ordner,
                     const std::function<bool(const std::wstring& datei)>& seite, const std::atomic<bool>& abbrechen)
{
    const ComBereich com;
    ComZeiger<IWiaDevMgr> verwaltung;
    if (FAILED(geraeteverwaltung(verwaltung)))
        return WiaStatus::KeinGeraet;
    // COM expects a BSTR with its length prefix here, not a plain wide string; it is freed before
    // the result is examined so that no return path leaks it.
    BSTR geraetId = SysAllocString(id.c_str());
    ComZeiger<IWiaItem> wurzel;
    const HRESULT geoeffnet = verwaltung->CreateDevice(geraetId, wurzel.adresse());
    SysFreeString(geraetId);
    if (FAILED(geoeffnet))
        return geoeffnet == WIA_ERROR_BUSY ? WiaStatus::Belegt : WiaStatus::KeinGeraet;

    ComZeiger<IWiaPropertyStorage> geraeteigenschaften;
    // A device without this interface is still scanned, with its own paper source.
    if (SUCCEEDED(wurzel->QueryInterface(IID_IWiaPropertyStorage,
                                         geraeteigenschaften.ausgabe()))) {
        zahlSetzen(geraeteigenschaften.get(), WIA_DPS_DOCUMENT_HANDLING_SELECT,
                   einstellungen.einzug ? (FEEDER | (einstellungen.duplex ? DUPLEX : 0)) : FLATBED);
        zahlSetzen(geraeteigenschaften.get(), WIA_DPS_PAGES, 1);
    }
    ComZeiger<IWiaItem> objekt;
    if (FAILED(scanobjekt(wurzel.get(), objekt)))
        return WiaStatus::Fehler;
    ComZeiger<IWiaPropertyStorage> eigenschaften;
    ComZeiger<IWiaDataTransfer> uebertragung;
    if (FAILED(objekt->QueryInterface(IID_IWiaPropertyStorage, eigenschaften.ausgabe())) ||
        FAILED(objekt->QueryInterface(IID_IWiaDataTransfer, uebertragung.ausgabe())))
        return WiaStatus::Fehler;
    static const LONG datentyp[] = {WIA_DATA_THRESHOLD, WIA_DATA_GRAYSCALE, WIA_DATA_COLOR};
    static const LONG tiefe[] = {1, 8, 24};
    // Indexes both tables, so anything outside 0 to 2 falls back to 0. Mode 1 gives grayscale with
    // 8 bits, mode 5 gives black and white with 1 bit.
    const int modus = einstellungen.modus < 0 || einstellungen.modus > 2 ? 0 : einstellungen.modus;
    zahlSetzen(eigenschaften.get(), WIA_IPA_DATATYPE, datentyp[modus]);
    zahlSetzen(eigenschaften.get(), WIA_IPA_DEPTH, tiefe[modus]);
    zahlSetzen(eigenschaften.get(), WIA_IPS_XRES, einstellungen.aufloesung);
    zahlSetzen(eigenschaften.get(), WIA_IPS_YRES, einstellungen.aufloesung);
    zahlSetzen(eigenschaften.get(), WIA_IPA_TYMED, TYMED_FILE);
    formatSetzen(eigenschaften.get(), WiaImgFmt_BMP);

    for (int nummer = 1;; ++nummer) {
        // The file name stays null, which makes WIA choose a temporary file itself.
        STGMEDIUM medium{};
        medium.tymed = TYMED_FILE;
        const HRESULT hr = uebertragung->idtGetData(&medium, nullptr);
        // An empty feeder is an error only before the first page. After three pages the fourth
        // request ends here with Gut.
        if (hr == WIA_ERROR_PAPER_EMPTY)
            return nummer == 1 && einstellungen.einzug ? WiaStatus::KeineVorlagen : WiaStatus::Gut;
        // S_FALSE reports a cancelled transfer; it is a success code, so the FAILED test below
        // would let it through.
        if (hr == S_FALSE)
            return WiaStatus::Abgebrochen;
        if (FAILED(hr))
            return statusFuer(hr);
        const std::wstring datei = ordner + L"\\seite" + std::to_wstring(nummer) + L".bmp";
        // The temporary file may lie on another volume, where a move works only as a copy; a page
        // of the same name from an earlier scan is replaced.
        const bool verschoben = medium.lpszFileName &&
                                MoveFileExW(medium.lpszFileName, datei.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
        // Deletes WIA's temporary file where it is still there.
        ReleaseStgMedium(&medium);
        if (!verschoben)
            return WiaStatus::Fehler;
        // The callback runs first, so a page already scanned is still handed over when a cancel
        // request arrives.
        if (!seite(datei) || abbrechen.load())
            return WiaStatus::Abgebrochen;
        // The flatbed ends after one page. With the feeder, a limit of 3 stops after page 3, and 0
        // or less means no limit.
        if (!einstellungen.einzug || (einstellungen.seitenLimit > 0 && nummer >= einstellungen.seitenLimit))
            return WiaStatus::Gut;
    }
}

} // namespace win32
