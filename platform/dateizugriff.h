#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Files of TIRVO's inbox at the level of the operating system: a new file created exclusively and locked for its
// writer, durable writes, renames that never replace anything, a look at a file that follows links. Error numbers
// are errno values on every system (the Windows side maps its own codes onto them), so one table of causes serves.
namespace dateizugriff {

// An open file: a descriptor, or a HANDLE on Windows.
using Datei = std::intptr_t;
inline constexpr Datei Keine = -1;

// Error number for a file that is not a regular file (a pipe, a device, a folder).
inline constexpr int KeineGewoehnlicheDatei = -1;

// What a look at a file (following links) tells: which file it is, its size and its last change.
struct Dateistand
{
    quint64 geraet = 0;
    quint64 knoten = 0;
    qint64 groesse = -1;
    qint64 aenderungNs = 0; // last modification, nanoseconds since 1970
    bool regulaer = false;
    friend bool operator==(const Dateistand&, const Dateistand&) = default;
    qint64 AenderungMs() const { return aenderungNs / 1000000; }
};

// false with `fehlerNr` when the file cannot be looked at.
bool StandLesen(const QString& pfad, Dateistand& stand, int* fehlerNr = nullptr);
// A name that exists in any form: a file, a folder, also a link that points nowhere.
bool Vorhanden(const QString& pfad);

// Creates `pfad` exclusively (EEXIST when the name exists in any form) and holds its writer's lock until the file
// is closed; the file is never seen unlocked by anyone clearing up.
int GesperrtAnlegen(const QString& pfad, Datei& datei);
// Opens a source for reading beside other programs, never blocking (a pipe is refused, not waited for); only
// regular files (`KeineGewoehnlicheDatei`).
int QuelleOeffnen(const QString& pfad, Datei& datei, Dateistand& stand);
int Schreiben(Datei datei, const char* daten, qint64 laenge);
// `gelesen` is 0 at the end.
int Lesen(Datei datei, char* daten, qint64 laenge, qint64& gelesen);

// What a copy reports and asks for on its way.
struct Kopierschritte
{
    // Before each block; an error number stops the copy (test seams).
    std::function<int()> vorBlock;
    // After each block, with its size.
    std::function<void(qint64)> nachBlock;
};
// Copies the rest of `ein` to `aus` in the system's fastest way. `kopiert` counts what arrived; on an error
// `beiQuelle` tells whether reading the source failed.
int Kopieren(Datei ein, Datei aus, const Kopierschritte& schritte, qint64& kopiert, bool& beiQuelle);
// The same by reading and writing blocks (where the system has no faster way, or refuses it for these files).
int BlockweiseKopieren(Datei ein, Datei aus, const Kopierschritte& schritte, qint64& kopiert, bool& beiQuelle);

// Starts writing the bytes [von, bis) to disk without waiting, where the system can (several files then share one
// flush).
void Anstossen(Datei datei, qint64 von, qint64 bis);
// Sets the last modification (milliseconds since 1970; negative: unchanged), then flushes the file to disk.
int Sichern(Datei datei, qint64 aenderungMs);
int Schliessen(Datei datei);
// Renames without replacing anything: EEXIST when `nach` exists in any form.
int UmbenennenOhneErsetzen(const QString& von, const QString& nach);
int Loeschen(const QString& pfad);

// Opens a temporary file whose writer is gone, holding its lock, so that it can be removed safely: Keine while
// a writer holds it or when it is no regular file of its own.
Datei VerwaistOeffnen(const QString& pfad);

// The names in `ordner`; with `praefix`/`endung` only those (an inbox may hold thousands of documents).
QStringList NamenIn(const QString& ordner, const QString& praefix = {}, const QString& endung = {});
// The length of a file name as the file system counts it (bytes here, UTF-16 units on Windows), and the longest
// the folder's file system takes.
qsizetype NamensLaenge(const QString& name);
qsizetype NameHoechstens(const QString& ordner);
// Makes the folder's entries durable (after renames); Windows writes renames through by itself.
void OrdnerSichern(const QString& ordner);

} // namespace dateizugriff
