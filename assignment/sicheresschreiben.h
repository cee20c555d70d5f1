#pragma once

#include "platform/dateizugriff.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Files for TIRVO's inbox appear under their final names only when they are complete: the content goes to a
// temporary name in the same folder that TIRVO does not pick up ("~" + base name + ".ablavo"), is flushed to
// disk and then renamed without replacing anything. The temporary file of a base name is created exclusively and
// serves as the claim on that base name, so two workstations handing over the same name get different numbers.
// A writer holds an OS lock on each of its temporary files until it has renamed it: a temporary file whose lock
// is free belongs to a writer that is gone (killed, crashed, switched off) and is cleared away by `Aufraeumen`.
namespace sicheresschreiben {

inline constexpr int KeineGewoehnlicheDatei = dateizugriff::KeineGewoehnlicheDatei;

// Readable German cause of a file system error number ("Der Datenträger ist voll." ...).
QString Ursache(int fehlerNr);
// The same for a file that is read ("Die Quelldatei … existiert nicht." ...).
QString QuellUrsache(const QString& datei, int fehlerNr);

using Dateistand = dateizugriff::Dateistand;
using dateizugriff::StandLesen;
using dateizugriff::Vorhanden;

// What was read from a source: the file as it was opened and how many bytes came.
struct Quelllesung
{
    Dateistand stand;
    qint64 gelesen = 0;
    // Whether `pfad` is still exactly what was read: the same file, as long as what was read, unchanged since.
    bool Unveraendert(const QString& pfad) const;
};

// The user's message for a source that changed while it was handed over.
QString QuelleVeraendert(const QString& datei);

struct Anspruch;

// A file being written under a temporary name, locked while it is written. Destroying it without
// `Abschliessen` removes the temporary file.
class TempDatei final
{
public:
    TempDatei() = default;
    ~TempDatei();
    TempDatei(const TempDatei&) = delete;
    TempDatei& operator=(const TempDatei&) = delete;

    // Creates `pfad` exclusively and locks it. false with `FehlerNr()` set; EEXIST when it is already there.
    bool Anlegen(const QString& pfad);
    bool Schreiben(const char* daten, qint64 laenge);
    bool Schreiben(const QByteArray& daten) { return Schreiben(daten.constData(), daten.size()); }
    // Copies the whole content of `quelle` (opened for reading beside other programs); `Quelle` then tells
    // what was copied.
    bool Kopieren(const QString& quelle);
    // Starts writing what is there to disk without waiting (several files then share one flush).
    void Anstossen();
    // Flushes the content to disk; the file stays open, locked and under its temporary name.
    bool Sichern();
    // Renames the saved file to `ziel` and releases it; fails (EEXIST) when `ziel` exists in any form.
    bool Abschliessen(const QString& ziel);
    void Verwerfen();

    const QString& Pfad() const { return m_pfad; }
    int FehlerNr() const { return m_fehler; }
    // The last error concerned the source of `Kopieren`, not the file being written.
    bool FehlerBeiQuelle() const { return m_quellfehler; }
    void LetzteAenderungSetzen(qint64 msSeitEpoche) { m_mtime = msSeitEpoche; }
    const Quelllesung& Quelle() const { return m_quelle; }

private:
    friend bool Beanspruchen(const QString&, const QStringList&, Anspruch&, TempDatei&);
    bool fehler(int nr);
    void rueckschreibenAnstossen(qint64 neu);

    QString m_pfad;
    dateizugriff::Datei m_datei = dateizugriff::Keine;
    int m_fehler = 0;
    qint64 m_mtime = -1;
    bool m_gesichert = false;
    bool m_fertig = false;
    bool m_quellfehler = false;
    qint64 m_geschrieben = 0;
    qint64 m_angestossen = 0;
    Quelllesung m_quelle;
};

// Temporary name in `ordner` for the final file named `basis` (+ extension): "~" + basis + ".ablavo". A name
// that would be longer than a file system allows is shortened to its beginning and a checksum of the whole, so
// that only the final name limits the length.
QString TempName(const QString& ordner, const QString& basis);

// A claimed free base name of the collision rule: `basis` (+ "_" + n) such that none of `basis` + each of
// `endungen` exists in any form and the claim file (the temporary file) was created by us.
struct Anspruch
{
    QString basis;     // full path without extension, numbered where needed
    int nummer = 0;    // 0: unnumbered
};

// Clears the folder of what writers that are gone left behind (`Aufraeumen`), then finds and claims the first
// free base name; the claim's temporary file is opened in `temp`. false with `temp.FehlerNr()` when the folder
// cannot be written or the final names would be too long (ENAMETOOLONG).
bool Beanspruchen(const QString& zielname, const QStringList& endungen, Anspruch& anspruch, TempDatei& temp);

// Name of the n-th candidate: `zielname` or `zielname` + "_" + n.
QString Kandidat(const QString& zielname, int n);

// Removes the temporary files in `ordner` whose writer is gone. Where such a writer had already given the side
// file its final name but not yet the document (a hand-over cut off between the two renames), that side file is
// removed as well: the hand-over is undone, and its source, which is deleted only after both files are complete,
// can be handed over again. Returns how many temporary files were removed.
int Aufraeumen(const QString& ordner);

// Makes the directory entries of `ordner` durable (after renames).
void OrdnerSichern(const QString& ordner);

// Test seam: a hand-over passes named steps ("angelegt", "kopiert", "seitendatei", "zwischen", "fertig"). In
// builds with test hooks a test can act there (append to the source, or end the process as a kill would).
void Haltepunkt(const char* name);

#ifdef ABLAVO_TEST_HOOKS
// Test seam: the `nach`-th following write call fails with `fehlerNr` (0 switches it off).
void FehlerEinspeisen(int fehlerNr, int nach = 0);
// Test seam: called at every `Haltepunkt` (empty switches it off).
void HaltepunktSetzen(std::function<void(const char* name)> beiHalt);
#endif

} // namespace sicheresschreiben
