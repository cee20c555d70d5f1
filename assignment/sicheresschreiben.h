#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Files for TIRVO's inbox appear under their final names only when they are complete: the content goes to a
// temporary name in the same folder that TIRVO does not pick up ("~" + base name + ".ablavo"), is flushed to
// disk and then renamed without replacing anything. The temporary file of a base name is created exclusively and
// serves as the claim on that base name, so two workstations handing over the same name get different numbers.
namespace sicheresschreiben {

// Readable German cause of a file system error number ("Der Datenträger ist voll." ...).
QString Ursache(int fehlerNr);
// The same for a file that is read ("Die Quelldatei … existiert nicht." ...).
QString QuellUrsache(const QString& datei, int fehlerNr);

// A file being written under a temporary name. Destroying it without `Abschliessen` removes the temporary file.
class TempDatei final
{
public:
    TempDatei() = default;
    ~TempDatei();
    TempDatei(const TempDatei&) = delete;
    TempDatei& operator=(const TempDatei&) = delete;

    // Creates `pfad` exclusively. false with `FehlerNr()` set; EEXIST when it is already there.
    bool Anlegen(const QString& pfad);
    bool Schreiben(const char* daten, qint64 laenge);
    bool Schreiben(const QByteArray& daten) { return Schreiben(daten.constData(), daten.size()); }
    // Copies the whole content of `quelle` (opened for reading beside other programs).
    bool Kopieren(const QString& quelle);
    // Starts writing what is there to disk without waiting (several files then share one flush).
    void Anstossen();
    // Flushes the content to disk and closes; the file stays under its temporary name.
    bool Sichern();
    // Renames the saved file to `ziel`; fails (EEXIST) when `ziel` exists.
    bool Abschliessen(const QString& ziel);
    void Verwerfen();

    const QString& Pfad() const { return m_pfad; }
    int FehlerNr() const { return m_fehler; }
    // The last error concerned the source of `Kopieren`, not the file being written.
    bool FehlerBeiQuelle() const { return m_quellfehler; }
    int Deskriptor() const { return m_fd; }
    void LetzteAenderungSetzen(qint64 msSeitEpoche) { m_mtime = msSeitEpoche; }

private:
    bool fehler(int nr);
    void rueckschreibenAnstossen(qint64 neu);

    QString m_pfad;
    int m_fd = -1;
    int m_fehler = 0;
    qint64 m_mtime = -1;
    bool m_fertig = false;
    bool m_quellfehler = false;
    qint64 m_geschrieben = 0;
    qint64 m_angestossen = 0;
};

// Temporary name in `ordner` for the final file named `basis` (+ extension): "~" + basis + ".ablavo".
QString TempName(const QString& ordner, const QString& basis);

// A claimed free base name of the collision rule: `basis` (+ "_" + n) such that none of `basis` + each of
// `endungen` exists and the claim file (the temporary file) was created by us.
struct Anspruch
{
    QString basis;     // full path without extension, numbered where needed
    int nummer = 0;    // 0: unnumbered
};

// Finds and claims the first free base name; the claim's temporary file is opened in `temp`. false with
// `temp.FehlerNr()` when the folder cannot be written.
bool Beanspruchen(const QString& zielname, const QStringList& endungen, Anspruch& anspruch, TempDatei& temp);

// Name of the n-th candidate: `zielname` or `zielname` + "_" + n.
QString Kandidat(const QString& zielname, int n);

// Makes the directory entries of `ordner` durable (after renames).
void OrdnerSichern(const QString& ordner);

#ifdef ABLAVO_TEST_HOOKS
// Test seam: the `nach`-th following write call fails with `fehlerNr` (0 switches it off).
void FehlerEinspeisen(int fehlerNr, int nach = 0);
#endif

} // namespace sicheresschreiben
