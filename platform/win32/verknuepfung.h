#pragma once

#include <string>

// Special folders and shell links on Windows.
namespace win32 {

struct Verknuepfung
{
    std::wstring ziel;
    std::wstring argumente;
    std::wstring arbeitsordner;
    std::wstring beschreibung;
    std::wstring iconDatei;
    int iconIndex = -1;
};

// The folder of a CSIDL constant, empty when Windows knows none.
std::wstring SpezialOrdner(int csidl);
// The current user's "Senden an" folder.
std::wstring SendenAnOrdner();

// 0 (S_OK) on success, else the failing HRESULT.
long VerknuepfungSchreiben(const std::wstring& linkDatei, const Verknuepfung& v);
long VerknuepfungLesen(const std::wstring& linkDatei, Verknuepfung& v);

} // namespace win32
