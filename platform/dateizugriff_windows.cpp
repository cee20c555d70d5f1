/*
 * Carries out file operations on Windows by passing each on to the win32 layer or to a shared
 * routine. Paths go in through nativ, handles are recast between the two Datei types, and error
 * codes come back through ergebnis, with 0 taken as success. A caller opens or creates a file,
 * hands the resulting handle to the reading, writing and Sichern calls, and ends with Schliessen.
 */
#include "platform/dateizugriff.h"

#include "platform/win32/dateizugriff.h"

#include <QDir>

namespace dateizugriff {

namespace {

std::wstring nativ(const QString& pfad) { return QDir::toNativeSeparators(pfad).toStdWString(); }

win32::Datei handle(Datei datei) { return reinterpret_cast<win32::Datei>(datei); }

int ergebnis(unsigned long fehler) { return win32::AlsErrno(fehler); }

Dateistand alsStand(const win32::Dateiangaben& a)
{
    Dateistand s;
    s.geraet = a.geraet;
    s.knoten = a.knoten;
    s.groesse = a.groesse;
    s.aenderungNs = a.aenderungNs;
    s.regulaer = a.regulaer;
    return s;
}

} // namespace

bool StandLesen(const QString& pfad, Dateistand& stand, int* fehlerNr)
{
    win32::Dateiangaben angaben;
    // On failure stand stays untouched; fehlerNr may be null when the cause does not matter.
    if (const unsigned long fehler = win32::AngabenLesen(nativ(pfad), angaben)) {
        if (fehlerNr)
            *fehlerNr = ergebnis(fehler);
        return false;
    }
    stand = alsStand(angaben);
    return true;
}

bool Vorhanden(const QString& pfad) { return win32::Vorhanden(nativ(pfad)); }

// An open handle is the writer's lock on Windows: it exists from the moment the file does.
int GesperrtAnlegen(const QString& pfad, Datei& datei)
{
    win32::Datei h = nullptr;
    const int fehlerNr = ergebnis(win32::NeuAnlegen(nativ(pfad), h));
    // Failure is marked by Keine, not by a null handle, so datei is set on both paths and
    // Schliessen accepts it either way.
    datei = fehlerNr == 0 ? reinterpret_cast<Datei>(h) : Keine;
    return fehlerNr;
}

int QuelleOeffnen(const QString& pfad, Datei& datei, Dateistand& stand)
{
    win32::Datei h = nullptr;
    win32::Dateiangaben angaben;
    const int fehlerNr = ergebnis(win32::QuelleOeffnen(nativ(pfad), h, angaben));
    datei = fehlerNr == 0 ? reinterpret_cast<Datei>(h) : Keine;
    // Unlike datei, stand is written only on success.
    if (fehlerNr == 0)
        stand = alsStand(angaben);
    return fehlerNr;
}

int Schreiben(Datei datei, const char* daten, qint64 laenge)
{
    // laenge must not be negative: the unsigned cast would turn -1 into the largest possible
    // length.
    return ergebnis(win32::Schreiben(handle(datei), daten, static_cast<std::size_t>(laenge)));
}

int Lesen(Datei datei, char* daten, qint64 laenge, qint64& gelesen)
{
    std::size_t n = 0;
    const int fehlerNr = ergebnis(win32::Lesen(handle(datei), daten, static_cast<std::size_t>(laenge), n));
    // Set on failure too; it is 0 unless the call changed n.
    gelesen = static_cast<qint64>(n);
    return fehlerNr;
}

int Kopieren(Datei ein, Datei aus, const Kopierschritte& schritte, qint64& kopiert, bool& beiQuelle)
{
    return BlockweiseKopieren(ein, aus, schritte, kopiert, beiQuelle);
}

// Has no effect here, so nothing may rely on it having started any work.
void Anstossen(Datei, qint64, qint64) {}

int Sichern(Datei datei, qint64 aenderungMs) { return ergebnis(win32::Sichern(handle(datei), aenderungMs)); }

// Keine counts as already closed and gives 0.
int Schliessen(Datei datei) { return datei == Keine ? 0 : ergebnis(win32::Schliessen(handle(datei))); }

int UmbenennenOhneErsetzen(const QString& von, const QString& nach)
{
    return ergebnis(win32::UmbenennenOhneErsetzen(nativ(von), nativ(nach)));
}

int Loeschen(const QString& pfad) { return ergebnis(win32::Loeschen(nativ(pfad))); }

Datei VerwaistOeffnen(const QString& pfad)
{
    const win32::Datei h = win32::VerwaistOeffnen(nativ(pfad));
    return h ? reinterpret_cast<Datei>(h) : Keine;
}

QStringList NamenIn(const QString& ordner, const QString& praefix, const QString& endung)
{
    QStringList namen;
    // Prefix and ending are parts of names, not paths, so they skip the separator conversion.
    for (const std::wstring& name : win32::NamenIn(nativ(ordner), praefix.toStdWString(), endung.toStdWString()))
        namen << QString::fromStdWString(name);
    return namen;
}

// Counts UTF-16 units: "ä" is 1, a character outside the basic plane 2.
qsizetype NamensLaenge(const QString& name) { return name.size(); }

qsizetype NameHoechstens(const QString& ordner) { return static_cast<qsizetype>(win32::NameHoechstens(nativ(ordner))); }

void OrdnerSichern(const QString&) {}

} // namespace dateizugriff
