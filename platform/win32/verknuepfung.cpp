/*
 * Looks up special folders and writes or reads shell links through the shell's COM objects. Both
 * link functions create a shell link object and ask it for its file interface; writing sets the
 * fields before saving, reading loads the file before querying them. Creating, loading or saving
 * decides the returned HRESULT, while the results of single fields do not affect it.
 */
#include "verknuepfung.h"

#include "comzeiger.h"

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace win32 {

namespace {

} // namespace

std::wstring SpezialOrdner(int csidl)
{
    wchar_t pfad[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, pfad)))
        return {};
    return pfad;
}

std::wstring SendenAnOrdner()
{
    PWSTR pfad = nullptr;
    std::wstring ordner;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_SendTo, 0, nullptr, &pfad)))
        ordner = pfad;
    // The buffer must be freed whether or not the call succeeded; CoTaskMemFree accepts null.
    CoTaskMemFree(pfad);
    return ordner;
}

long VerknuepfungSchreiben(const std::wstring& linkDatei, const Verknuepfung& v)
{
    // Locals are destroyed in reverse order, so `com` outlives the interface pointers declared
    // after it; keep it first.
    ComBereich com;
    ComZeiger<IShellLinkW> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.ausgabe());
    if (FAILED(hr))
        return hr;
    link->SetPath(v.ziel.c_str());
    link->SetArguments(v.argumente.c_str());
    link->SetWorkingDirectory(v.arbeitsordner.c_str());
    link->SetDescription(v.beschreibung.c_str());
    // Without an icon file or with index -1 the link gets no icon entry of its own.
    if (!v.iconDatei.empty() && v.iconIndex >= 0)
        link->SetIconLocation(v.iconDatei.c_str(), v.iconIndex);
    ComZeiger<IPersistFile> datei;
    hr = link->QueryInterface(IID_IPersistFile, datei.ausgabe());
    if (FAILED(hr))
        return hr;
    hr = datei->Save(linkDatei.c_str(), TRUE);
    return FAILED(hr) ? hr : S_OK;
}

long VerknuepfungLesen(const std::wstring& linkDatei, Verknuepfung& v)
{
    ComBereich com;
    ComZeiger<IShellLinkW> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.ausgabe());
    if (FAILED(hr))
        return hr;
    ComZeiger<IPersistFile> datei;
    hr = link->QueryInterface(IID_IPersistFile, datei.ausgabe());
    if (FAILED(hr))
        return hr;
    hr = datei->Load(linkDatei.c_str(), STGM_READ);
    if (FAILED(hr))
        return hr;
    // The buffer is reused for each field and copied only on success, so a failed query leaves
    // that field of `v` as the caller passed it.
    wchar_t puffer[INFOTIPSIZE] = {};
    WIN32_FIND_DATAW fund{};
    // SLGP_RAWPATH returns the path as stored, with environment variables unexpanded.
    if (SUCCEEDED(link->GetPath(puffer, INFOTIPSIZE, &fund, SLGP_RAWPATH)))
        v.ziel = puffer;
    if (SUCCEEDED(link->GetArguments(puffer, INFOTIPSIZE)))
        v.argumente = puffer;
    if (SUCCEEDED(link->GetWorkingDirectory(puffer, INFOTIPSIZE)))
        v.arbeitsordner = puffer;
    if (SUCCEEDED(link->GetDescription(puffer, INFOTIPSIZE)))
        v.beschreibung = puffer;
    int index = -1;
    if (SUCCEEDED(link->GetIconLocation(puffer, INFOTIPSIZE, &index))) {
        v.iconDatei = puffer;
        // Index -1 marks "no icon", which the writing function skips, so a link read and written
        // again gains no icon entry.
        v.iconIndex = v.iconDatei.empty() ? -1 : index;
    }
    return S_OK;
}

} // namespace win32
