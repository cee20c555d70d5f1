// Safe writing for the inbox on Windows: hand-overs built from the unit's calls the way the program makes them
// (claim "~name.ablavo" exclusively for the first free base name, document and side file flushed, side file
// renamed first, source deleted last), also by two processes at once, and failures that must leave nothing.
#include "platform/win32/dateizugriff.h"

#include <windows.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

using Pruefe = void (*)(bool, const char*);

namespace {

// Reads through the unit's own calls; a source that cannot be opened gives "<fehlt>". A read error
// ends the loop like the end of the file does, and the shortened content then fails the
// comparison.
std::string lesen(const std::wstring& pfad)
{
    win32::Datei d = nullptr;
    win32::Dateiangaben angaben;
    std::string inhalt;
    if (win32::QuelleOeffnen(pfad, d, angaben) != 0)
        return "<fehlt>";
    char puffer[4096];
    for (std::size_t n = 0; win32::Lesen(d, puffer, sizeof puffer, n) == 0 && n > 0;)
        inhalt.append(puffer, n);
    win32::Schliessen(d);
    return inhalt;
}

// Creates new files only: an existing one keeps its content and its error code comes back. Unlike
// inhaltSchreiben() it neither flushes nor sets a time.
unsigned long schreiben(const std::wstring& pfad, const std::string& inhalt)
{
    win32::Datei d = nullptr;
    unsigned long fehler = win32::NeuAnlegen(pfad, d);
    if (fehler == 0)
        fehler = win32::Schreiben(d, inhalt.data(), inhalt.size());
    win32::Schliessen(d);
    return fehler;
}

// A temporary file of a hand-over: removed unless it got its final name.
struct Temp
{
    std::wstring pfad;
    win32::Datei datei = nullptr;
    // Set once the rename has succeeded; from then on the file belongs to the inbox and the
    // destructor only closes it.
    bool fertig = false;
    ~Temp()
    {
        // Without a handle this writer did not create the file. The name may be another writer's
        // claim, so it must not be deleted.
        if (!datei)
            return;
        // Deleted while the handle is still open; closed first, the file could be taken for a
        // leftover by VerwaistOeffnen().
        if (!fertig)
            win32::Loeschen(pfad);
        win32::Schliessen(datei);
    }
};

// The first error counts, and after a failed write nothing is flushed. The fixed time in
// milliseconds is what the check of aenderungNs expects, there in nanoseconds.
unsigned long inhaltSchreiben(Temp& t, const std::string& inhalt)
{
    unsigned long fehler = win32::Schreiben(t.datei, inhalt.data(), inhalt.size());
    return fehler ? fehler : win32::Sichern(t.datei, 1700000000000LL);
}

// Hands `quelle` over into `ordner` under `basis` (numbered where taken); `name` gets the base name used.
unsigned long uebergeben(const std::wstring& ordner, const std::wstring& basis, const std::wstring& quelle,
                         std::wstring& name)
{
    const std::string inhalt = lesen(quelle);
    // Tries "Brief", "Brief_1", "Brief_2" and so on up to "Brief_9999"; if all are taken the
    // result is ERROR_FILE_EXISTS.
    for (int n = 0; n < 10000; ++n) {
        name = n == 0 ? basis : basis + L"_" + std::to_wstring(n);
        const std::wstring pdf = ordner + L"\\" + name + L".pdf";
        const std::wstring ini = ordner + L"\\" + name + L".ini";
        // One file of the pair is enough to make the name taken.
        if (win32::Vorhanden(pdf) || win32::Vorhanden(ini))
            continue;
        // This file is claim and document in one: creating it exclusively reserves the base name,
        // and later it is renamed to the PDF.
        Temp dokument{ordner + L"\\~" + name + L".ablavo"};
        unsigned long fehler = win32::NeuAnlegen(dokument.pfad, dokument.datei);
        if (fehler == ERROR_FILE_EXISTS)
            continue; // another writer has this name right now
        if (fehler)
            return fehler;
        // Continuing here destroys `dokument`, which gives the claim up again.
        if (win32::Vorhanden(pdf) || win32::Vorhanden(ini))
            continue; // finished between the look and the claim
        // Declared after `dokument` and so destroyed before it: the claim outlasts the side file's
        // temporary name.
        Temp seite{ordner + L"\\~" + name + L".ini.ablavo"};
        // The chain stops at the first error and returns it, while the destructors remove what was
        // created so far. The side file gets its final name first, so whoever sees the PDF finds
        // its .ini already there. The name is narrowed character by character, which fits the
        // ASCII names used here.
        if ((fehler = inhaltSchreiben(dokument, inhalt)) || (fehler = win32::NeuAnlegen(seite.pfad, seite.datei))
            || (fehler = inhaltSchreiben(seite, "[TIRVO]\r\nDATEI=" + std::string(name.begin(), name.end()) + "\r\n"))
            || (fehler = win32::UmbenennenOhneErsetzen(seite.pfad, ini)))
            return fehler;
        seite.fertig = true;
        // The .ini already has its final name and `seite` no longer covers it, so it has to be
        // removed by hand; otherwise half a pair would remain.
        if ((fehler = win32::UmbenennenOhneErsetzen(dokument.pfad, pdf))) {
            win32::Loeschen(ini);
            return fehler;
        }
        dokument.fertig = true;
        // The source goes last, when the pair is complete. An error here is returned although the
        // pair stays in the inbox.
        return win32::Loeschen(quelle);
    }
    return ERROR_FILE_EXISTS;
}

std::vector<std::wstring> uebrig(const std::wstring& ordner, const wchar_t* praefix)
{
    return win32::NamenIn(ordner, praefix);
}

} // namespace

// Helper role: `anzahl` hand-overs of fresh sources to one base name.
int uebergabenLaufen(const std::wstring& ordner, const std::wstring& basis, int anzahl)
{
    // The process id in the name keeps the sources of two processes apart.
    const std::wstring quellen = ordner + L"\\quellen" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(quellen.c_str(), nullptr);
    for (int i = 0; i < anzahl; ++i) {
        const std::wstring quelle = quellen + L"\\q" + std::to_wstring(i) + L".pdf";
        std::wstring name;
        // Process id and number make each content unique, so the caller can count contents to find
        // a lost or doubled hand-over.
        if (schreiben(quelle, "%PDF Prozess " + std::to_string(GetCurrentProcessId()) + " Nr. " + std::to_string(i))
            || uebergeben(ordner, basis, quelle, name))
            return 2;
    }
    // Works only on an empty folder, which it is because each hand-over deleted its source.
    RemoveDirectoryW(quellen.c_str());
    return 0;
}

// `selbst` is the executable that is started again in the helper roles "uebergaben" and
// "anspruch". The checks build on each other: Brief.pdf and Brief_1.pdf stay in the inbox until
// the end, and Brief.pdf serves the later checks.
void dateizugriffTesten(const std::wstring& ordner, const std::wstring& selbst, Pruefe pruefe)
{
    const std::wstring eingang = ordner + L"\\eingang";
    CreateDirectoryW(eingang.c_str(), nullptr);
    const std::wstring quelle = ordner + L"\\Rechnung.pdf";
    std::wstring name;

    pruefe(schreiben(quelle, "%PDF eins") == 0 && uebergeben(eingang, L"Brief", quelle, name) == 0 && name == L"Brief"
               && lesen(eingang + L"\\Brief.pdf") == "%PDF eins" && !win32::Vorhanden(quelle)
               && uebrig(eingang, L"~").empty(),
           "Sicheres Schreiben: neuer Name, Quelle erst danach gelöscht");
    pruefe(schreiben(quelle, "%PDF zwei") == 0 && uebergeben(eingang, L"Brief", quelle, name) == 0
               && name == L"Brief_1" && lesen(eingang + L"\\Brief_1.pdf") == "%PDF zwei"
               && lesen(eingang + L"\\Brief.pdf") == "%PDF eins",
           "Sicheres Schreiben: vergebener Name bekommt _1");

    // The second path differs only in case and must lead to the same file, hence equal knoten and
    // geraet. The size 9 is the length of "%PDF eins".
    win32::Dateiangaben a, b;
    pruefe(win32::AngabenLesen(eingang + L"\\Brief.pdf", a) == 0 && win32::AngabenLesen(eingang + L"\\brief.PDF", b) == 0
               && a.knoten == b.knoten && a.geraet == b.geraet && a.groesse == 9 && a.regulaer
               && a.aenderungNs == 1700000000000LL * 1000000,
           "Sicheres Schreiben: Angaben mit übernommener Änderungszeit");

    // A rename never replaces, and both files stay as they were.
    const std::wstring neu = eingang + L"\\neu.tmp";
    pruefe(schreiben(neu, "neu") == 0 && win32::UmbenennenOhneErsetzen(neu, eingang + L"\\Brief.pdf") == ERROR_ALREADY_EXISTS
               && lesen(eingang + L"\\Brief.pdf") == "%PDF eins" && lesen(neu) == "neu",
           "Sicheres Schreiben: Umbenennen ersetzt nie");
    win32::Loeschen(neu);
    pruefe(schreiben(eingang + L"\\Brief.pdf", "x") == ERROR_FILE_EXISTS && lesen(eingang + L"\\Brief.pdf") == "%PDF eins",
           "Sicheres Schreiben: Neuanlage überschreibt nie");

    // Failures leave nothing in the inbox and keep the source.
    struct Fall
    {
        const char* was;
        unsigned long fehler;
        // Which step of uebergeben() fails: 0 the creation, 1 the write, 2 the flush.
        int nach;
        // What AlsErrno() has to make of the same error code.
        int errnoWert;
    };
    for (const Fall& f : {Fall{"Sicheres Schreiben: schreibgeschützter Ordner", ERROR_ACCESS_DENIED, 0, EACCES},
                          Fall{"Sicheres Schreiben: Datenträger voll", ERROR_DISK_FULL, 1, ENOSPC},
                          Fall{"Sicheres Schreiben: Sichern scheitert", ERROR_IO_DEVICE, 2, EIO}}) {
        schreiben(quelle, "%PDF drei");
        win32::FehlerEinspeisen(f.fehler, f.nach);
        const unsigned long fehler = uebergeben(eingang, L"Fehler", quelle, name);
        // Switched off before the checks, since they read and list through the same unit.
        win32::FehlerEinspeisen(0);
        pruefe(fehler == f.fehler && win32::AlsErrno(fehler) == f.errnoWert && lesen(quelle) == "%PDF drei"
                   && uebrig(eingang, L"Fehler").empty() && uebrig(eingang, L"~").empty(),
               f.was);
        // The source survived the failure as required, but schreiben() creates new files only, so
        // the next round needs the name free.
        win32::Loeschen(quelle);
    }

    // Two processes at once, 50 hand-overs each to one base name: 100 distinct complete pairs.
    {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessW may write into the command line, so it gets a buffer of its own; the
        // quotes keep paths with spaces in one piece.
        std::wstring zeile = L"\"" + selbst + L"\" uebergaben \"" + eingang + L"\" Gleich 50";
        const bool gestartet = CreateProcessW(nullptr, zeile.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        // Runs while the other process works, so both compete for the same names.
        const int eigene = uebergabenLaufen(eingang, L"Gleich", 50);
        // Starts as a failure. If the wait times out, the exit code read is STILL_ACTIVE, which is
        // not 0 either.
        DWORD ende = 1;
        if (gestartet) {
            WaitForSingleObject(pi.hProcess, 120000);
            GetExitCodeProcess(pi.hProcess, &ende);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        // 100 names with 100 different contents mean that nothing was overwritten or handed over
        // twice.
        const std::vector<std::wstring> pdfs = win32::NamenIn(eingang, L"Gleich", L".pdf");
        std::set<std::string> inhalte;
        bool paare = true;
        for (const std::wstring& pdf : pdfs) {
            inhalte.insert(lesen(eingang + L"\\" + pdf));
            // Cuts ".pdf" off: "Gleich_7.pdf" needs "Gleich_7.ini".
            paare = paare && win32::Vorhanden(eingang + L"\\" + pdf.substr(0, pdf.size() - 4) + L".ini");
        }
        pruefe(gestartet && ende == 0 && eigene == 0 && pdfs.size() == 100 && inhalte.size() == 100 && paare
                   && uebrig(eingang, L"~").empty(),
               "Sicheres Schreiben: zwei Prozesse, 100 verschiedene vollständige Paare");
    }

    // The claim of a writer that is alive cannot be taken for a leftover; once it is gone (killed), it can.
    {
        const std::wstring claim = eingang + L"\\~Offen.ablavo";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::wstring zeile = L"\"" + selbst + L"\" anspruch \"" + claim + L"\"";
        const bool gestartet = CreateProcessW(nullptr, zeile.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        // Gives the other process up to 500 times 10 ms, about 5 seconds, to create its claim.
        for (int i = 0; i < 500 && !win32::Vorhanden(claim); ++i)
            Sleep(10);
        const win32::Datei lebend = win32::VerwaistOeffnen(claim);
        pruefe(gestartet && win32::Vorhanden(claim) && !lebend, "Sicheres Schreiben: Anspruch eines lebenden Schreibers");
        win32::Schliessen(lebend);
        if (gestartet) {
            // The process gets no chance to clean up, so the file stays behind as a real leftover.
            TerminateProcess(pi.hProcess, 1);
            // TerminateProcess returns before the process is gone; only after its end is its
            // handle on the claim sure to be closed.
            WaitForSingleObject(pi.hProcess, 10000);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
        const win32::Datei verwaist = win32::VerwaistOeffnen(claim);
        // Deleted while `verwaist` is still held, and only if the leftover could be opened.
        const bool geloescht = verwaist && win32::Loeschen(claim) == 0;
        win32::Schliessen(verwaist);
        pruefe(geloescht && !win32::Vorhanden(claim), "Sicheres Schreiben: Anspruch eines beendeten Schreibers wird frei");
    }

    win32::Datei d = nullptr;
    win32::Dateiangaben angaben;
    // The unit's own code for this case has no errno counterpart, which AlsErrno() reports as -1.
    pruefe(win32::QuelleOeffnen(eingang, d, angaben) == win32::KeineGewoehnlicheDatei
               && win32::AlsErrno(win32::KeineGewoehnlicheDatei) == -1,
           "Sicheres Schreiben: ein Ordner ist keine Quelle");

    // The folder can be removed only once it is empty.
    for (const std::wstring& rest : win32::NamenIn(eingang))
        win32::Loeschen(eingang + L"\\" + rest);
    RemoveDirectoryW(eingang.c_str());
}

// Helper role: holds a new claim file open until killed.
int anspruchHalten(const std::wstring& pfad)
{
    win32::Datei d = nullptr;
    if (win32::NeuAnlegen(pfad, d) != 0)
        return 2;
    // The handle stays open on purpose: it is what marks the claim as alive until
    // dateizugriffTesten() ends this process.
    Sleep(INFINITE);
    return 0;
}
