#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Files of the inbox at the level of the Windows API: a new file held open (which marks its writer as alive),
// durable writes, renames that never replace anything, a look at a file that follows links. Every call answers 0
// or the Windows error code.
namespace win32 {

using Datei = void*; // a HANDLE; nullptr when none

struct Dateiangaben
{
    std::uint64_t geraet = 0; // volume serial number
    std::uint64_t knoten = 0; // file index on that volume
    std::int64_t groesse = -1;
    std::int64_t aenderungNs = 0; // last modification, nanoseconds since 1970
    bool regulaer = false;        // a file on a disk, not a folder, pipe or device
};

// The code for a source that is no regular file.
inline constexpr unsigned long KeineGewoehnlicheDatei = 222; // ERROR_BAD_FILE_TYPE

// Creates `pfad`, never an existing one. While the handle is open, nobody else can open the file for writing or
// take it for the leftover of a writer that is gone; it can still be renamed and read.
unsigned long NeuAnlegen(const std::wstring& pfad, Datei& datei);
// Opens a source for reading beside other programs (also ones still writing it); only regular files.
unsigned long QuelleOeffnen(const std::wstring& pfad, Datei& datei, Dateiangaben& angaben);
unsigned long Schreiben(Datei datei, const void* daten, std::size_t laenge);
// `gelesen` is 0 at the end.
unsigned long Lesen(Datei datei, void* daten, std::size_t laenge, std::size_t& gelesen);
// Sets the last modification (milliseconds since 1970; negative: unchanged), then writes everything to disk.
unsigned long Sichern(Datei datei, std::int64_t aenderungMs);
unsigned long Schliessen(Datei datei);
// Renames without replacing: ERROR_ALREADY_EXISTS when `nach` exists; written through to disk.
unsigned long UmbenennenOhneErsetzen(const std::wstring& von, const std::wstring& nach);
// Removes the name; a file still open elsewhere with delete sharing goes when its last handle closes.
unsigned long Loeschen(const std::wstring& pfad);
// Opens the file of a writer that is gone, so that it can be removed: nullptr while any writer still has it open.
Datei VerwaistOeffnen(const std::wstring& pfad);

unsigned long AngabenLesen(const std::wstring& pfad, Dateiangaben& angaben);
// Whether the name exists in any form: a file, a folder, also a link that points nowhere.
bool Vorhanden(const std::wstring& pfad);
// The names in `ordner` (without "." and ".."); only names beginning with `praefix` and ending with `endung`.
std::vector<std::wstring> NamenIn(const std::wstring& ordner, const std::wstring& praefix = {},
                                  const std::wstring& endung = {});
// The longest file name the folder's volume takes, in UTF-16 units.
std::size_t NameHoechstens(const std::wstring& ordner);

// The errno value for a Windows error code, so that one table of causes serves every system (EIO for codes
// without a counterpart; -1 for KeineGewoehnlicheDatei).
int AlsErrno(unsigned long fehler);

#ifdef ABLAVO_TEST_HOOKS
// Test seam: the `nach`-th following call of NeuAnlegen, Schreiben or Sichern fails with `fehler`.
void FehlerEinspeisen(unsigned long fehler, int nach = 0);
#endif

} // namespace win32
