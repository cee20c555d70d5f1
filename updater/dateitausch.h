#pragma once

#include <QList>
#include <QString>

// The file swap of the updater: the downloaded main program and libraries replace the old ones in the program
// folder once the main program has ended. A journal makes the swap complete even when the updater is killed
// half-way: the next run finishes it. The main program's name is never missing: the old file is copied to its
// backup name and the new one renamed over it.
namespace updmgr {

struct Programmnamen
{
    QString haupt;            // "AblavoTIRVO.exe"
    QString neu;              // "AblavoTIRVOu.dat"
    QString sicherung;        // "AblavoTIRVOBak.exe"
    QString bibliothekEndung; // ".dll"

    // Windows names; on other systems without ".exe" and with ".so" libraries.
    static Programmnamen FuerSystem();
};

struct Tausch
{
    QString neu;
    QString ziel;
    QString sicherung;
};

class Dateitausch final
{
public:
    explicit Dateitausch(QString ordner, Programmnamen namen = Programmnamen::FuerSystem());

    QString Hauptprogramm() const;
    // The main program still runs: its file cannot be opened for writing.
    bool HauptprogrammBelegt() const;

    // What lies ready: "upd" + name libraries and the new main program.
    QList<Tausch> Geplant() const;

    enum class Ergebnis { NichtsZuTun, Getauscht, Fehlgeschlagen };
    // Swaps all planned files; a failing step restores the old files of this run. fehler: the cause in German.
    Ergebnis Ausfuehren(QString* fehler = nullptr);
    // Finishes the swap of an updater that ended half-way (its journal is still there). True when nothing is left.
    bool JournalFortsetzen(QString* fehler = nullptr);

    QString JournalDatei() const;

private:
    bool tauschen(const Tausch& t, QString* fehler) const;
    bool sichern(const Tausch& t, QString* fehler) const;
    bool journalSchreiben(const QList<Tausch>& plan, QString* fehler) const;
    QList<Tausch> journalLesen() const;
    QString pfad(const QString& name) const;

    QString m_ordner;
    Programmnamen m_namen;
};

} // namespace updmgr
