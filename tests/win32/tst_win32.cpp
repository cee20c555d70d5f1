// Tests of the Windows units of the platform layers; runs under Wine here and on Windows alike.
//   tst_win32                      runs every case, ends with "N passed, N failed"
//   tst_win32 halten DATEI         holds DATEI's in-use lock until killed
//   tst_win32 fenster KLASSE TITEL shows a top-level window of that class and caption until killed
//   tst_win32 uebergaben ORDNER BASIS N   hands N fresh files over into ORDNER under BASIS
//   tst_win32 anspruch DATEI       holds the new claim file DATEI open until killed
//   tst_win32 attrappe KLASSE TITEL PROTOKOLL   stands in for TIRVO's window and records what reaches it
// With the recorded remote-control sequences for TIRVO's new-style and classic window as its arguments, the run
// replays them against the stand-in.
#include "platform/win32/dateiversion.h"
#include "platform/win32/prozesse.h"
#include "platform/win32/sperre.h"
#include "platform/win32/verknuepfung.h"
#include "platform/win32/wiascanner.h"

#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

// Declared by hand rather than through a header, so a changed parameter list shows up only when
// linking. The cases get pruefe as a pointer because the counters are local to this file.
void datenobjektTesten(const std::wstring& ordner, void (*pruefe)(bool, const char*));
void dateizugriffTesten(const std::wstring& ordner, const std::wstring& selbst, void (*pruefe)(bool, const char*));
int uebergabenLaufen(const std::wstring& ordner, const std::wstring& basis, int anzahl);
int anspruchHalten(const std::wstring& pfad);
void fernsteuerungTesten(const std::wstring& ablaufDatei, const std::wstring& klasse, const std::wstring& titel,
                         const std::wstring& protokoll, const std::function<void()>& attrappeBeenden,
                         void (*pruefe)(bool, const char*));
int attrappeLaufen(const std::wstring& klasse, const std::wstring& titel, const std::wstring& protokoll);

namespace {

int bestanden = 0;
int fehlgeschlagen = 0;

// A failed check is counted and printed, but the run goes on, so one run shows all failures.
void pruefe(bool bedingung, const char* was)
{
    if (bedingung) {
        ++bestanden;
    } else {
        ++fehlgeschlagen;
        std::printf("FEHLER: %s\n", was);
    }
}

// 32768 characters hold the longest path Windows allows, so a path beyond MAX_PATH is not cut off.
// The string is then shortened to the returned length.
std::wstring eigeneDatei()
{
    std::wstring pfad(32768, L'\0');
    pfad.resize(GetModuleFileNameW(nullptr, pfad.data(), static_cast<DWORD>(pfad.size())));
    return pfad;
}

// Windows paths ignore case, and two system calls may spell the same path differently, so paths
// are compared in this form.
std::wstring klein(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The process id keeps runs at the same time apart: process 1234 gets ablavo-win32-1234.
// GetTempPathW already ends in a backslash, so none is added.
std::wstring tempOrdner()
{
    wchar_t basis[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, basis);
    std::wstring ordner = std::wstring(basis) + L"ablavo-win32-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(ordner.c_str(), nullptr);
    return ordner;
}

// A second copy of this program in one of its helper roles; returns once it reports ready.
class Helfer
{
public:
    // Starts the helper with its standard output connected to a pipe and blocks until it has
    // printed a line or ended.
    explicit Helfer(const std::wstring& argumente)
    {
        // The handles are inheritable so that the child can write into the pipe; the reading end
        // is taken out again below, as only this process needs it.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE schreiben = nullptr;
        CreatePipe(&m_lesen, &schreiben, &sa, 0);
        SetHandleInformation(m_lesen, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = schreiben;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // CreateProcessW may write into the command line, so it needs a buffer of its own rather
        // than a constant.
        std::wstring zeile = L"\"" + eigeneDatei() + L"\" " + argumente;
        m_laeuft = CreateProcessW(nullptr, zeile.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &m_pi) != 0;
        // Our copy of the writing end has to go before reading starts. While it is open the pipe
        // never reports its end, and a helper that failed before "bereit" would block this process
        // for good.
        CloseHandle(schreiben);
        char c = 0;
        DWORD gelesen = 0;
        // "bereit\n" from the helper, or the end of the pipe when it failed
        while (m_laeuft && ReadFile(m_lesen, &c, 1, &gelesen, nullptr) && gelesen == 1 && c != '\n') {
        }
    }
    // Ends the helper when the test leaves its scope, so a failed check leaves no process behind.
    ~Helfer() { beenden(); }
    // A copy would close the same handles a second time.
    Helfer(const Helfer&) = delete;
    Helfer& operator=(const Helfer&) = delete;

    // Tells that the process was started and not yet ended through beenden(), not that it reported
    // ready.
    bool laeuft() const { return m_laeuft; }
    unsigned long pid() const { return m_pi.dwProcessId; }
    // TerminateProcess returns before the process is gone, so the wait is needed: the tests check
    // right afterwards that its lock is free or its window has vanished. Further calls, such as
    // the destructor's, return at once.
    void beenden()
    {
        if (!m_laeuft)
            return;
        TerminateProcess(m_pi.hProcess, 1);
        WaitForSingleObject(m_pi.hProcess, 10000);
        CloseHandle(m_pi.hProcess);
        CloseHandle(m_pi.hThread);
        CloseHandle(m_lesen);
        m_laeuft = false;
    }

private:
    PROCESS_INFORMATION m_pi{};
    HANDLE m_lesen = nullptr;
    bool m_laeuft = false;
};

// The helper's half of the handshake with Helfer. Call it only once the lock or window is in
// place, since the test goes on from here.
void bereitMelden()
{
    std::printf("bereit\n");
    std::fflush(stdout);
}

// If the lock cannot be taken, it returns without reporting; the pipe closes and the waiting test
// continues. Otherwise the lock lasts until the process is killed.
int halten(const std::wstring& datei)
{
    win32::Sperre sperre;
    if (win32::SperreBelegen(datei, sperre) != 0)
        return 2;
    bereitMelden();
    Sleep(INFINITE);
    return 0;
}

// The window is created without WS_VISIBLE, so fensterTesten also requires that a hidden window is
// found. The message loop keeps it answering messages from other processes.
int fenster(const std::wstring& klasse, const std::wstring& titel)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = klasse.c_str();
    RegisterClassW(&wc);
    if (!CreateWindowExW(0, klasse.c_str(), titel.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                         wc.hInstance, nullptr))
        return 2;
    bereitMelden();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

// Goes through the lock's life: free, held by another process, and free again once that process
// was killed.
void sperreTesten(const std::wstring& ordner)
{
    const std::wstring datei = ordner + L"\\AblavoTIRVO.ldb";
    win32::Sperre erste;
    pruefe(win32::SperreBelegen(datei, erste) == 0 && erste.warAllein, "Sperre: der Erste ist allein");
    // Must be released before the helper starts, or the helper would not be the one who holds it
    // alone.
    win32::SperreFreigeben(erste);
    {
        Helfer halter(L"halten \"" + datei + L"\"");
        pruefe(halter.laeuft(), "Sperre: Halter gestartet");
        win32::Sperre zweite;
        // A lock held by someone else is no error: the call still returns 0, and only warAllein
        // tells the difference.
        pruefe(win32::SperreBelegen(datei, zweite) == 0 && !zweite.warAllein, "Sperre: ein anderer hält sie");
        win32::SperreFreigeben(zweite);
        halter.beenden(); // killed, not ended regularly
        win32::Sperre dritte;
        pruefe(win32::SperreBelegen(datei, dritte) == 0 && dritte.warAllein, "Sperre: frei nach dem Tod des Halters");
        win32::SperreFreigeben(dritte);
    }
    // A real failure, here a folder that does not exist, comes back as the Windows error code.
    win32::Sperre ungueltig;
    pruefe(win32::SperreBelegen(ordner + L"\\fehlt\\x.ldb", ungueltig) == ERROR_PATH_NOT_FOUND,
           "Sperre: Fehlercode bei fehlendem Ordner");
}

void prozesseTesten(const std::wstring& ordner)
{
    Helfer helfer(L"halten \"" + ordner + L"\\prozess.ldb\"");
    bool gefunden = false;
    // The program file alone would also match this test itself, which runs from the same file; the
    // process id singles out the helper.
    for (const win32::Prozess& p : win32::LaufendeProzesse())
        gefunden = gefunden || (p.pid == helfer.pid() && klein(p.programmDatei) == klein(eigeneDatei()));
    pruefe(gefunden, "Prozesse: Helfer mit Programmdatei gefunden");
}

void fensterTesten()
{
    Helfer tirvo(L"fenster TMainForm \"TIRVO.5 - Kunde\"");
    pruefe(tirvo.laeuft(), "Fenster: Helfer gestartet");
    // One fitting entry in the list of titles is enough. The next check passes only "IA.2", which
    // does not occur in the helper's caption, and must get an empty path.
    const std::wstring datei = win32::ProgrammDateiZuFenster(L"TMainForm", {L"tirvo.5", L"TIRVO.5", L"ia.2"});
    pruefe(klein(datei) == klein(eigeneDatei()), "Fenster: TIRVO-Fenster nach Klasse und Titel gefunden");
    pruefe(win32::ProgrammDateiZuFenster(L"TMainForm", {L"IA.2"}).empty(), "Fenster: anderer Titel nicht");
    pruefe(win32::ProgrammDateiZuFenster(L"TFormSessionMain", {}).empty(), "Fenster: andere Klasse nicht");
}

// Writes a shortcut and reads it back. Paths may return in other case, but arguments and
// description must come back unchanged.
void verknuepfungTesten(const std::wstring& ordner)
{
    win32::Verknuepfung v;
    v.ziel = eigeneDatei();
    // A quoted path with a blank, followed by a second argument, shows that the quotes survive.
    v.argumente = L"\"C:\\Dokumente\\mit Leer.pdf\" nv";
    v.arbeitsordner = ordner;
    v.beschreibung = L"Dateien an TIRVO senden";
    const std::wstring link = ordner + L"\\AblavoTIRVO.lnk";
    pruefe(win32::VerknuepfungSchreiben(link, v) == 0, "Verknüpfung geschrieben");
    win32::Verknuepfung gelesen;
    pruefe(win32::VerknuepfungLesen(link, gelesen) == 0, "Verknüpfung gelesen");
    pruefe(klein(gelesen.ziel) == klein(v.ziel), "Verknüpfung: Ziel");
    pruefe(gelesen.argumente == v.argumente, "Verknüpfung: Argumente");
    pruefe(klein(gelesen.arbeitsordner) == klein(v.arbeitsordner), "Verknüpfung: Arbeitsordner");
    pruefe(gelesen.beschreibung == v.beschreibung, "Verknüpfung: Beschreibung");
    pruefe(!win32::SendenAnOrdner().empty(), "Senden-an-Ordner bekannt");
    DeleteFileW(link.c_str());
}

void dateiversionTesten(const std::wstring& ordner)
{
    // The expected number is the one in this program's own version resource, so both have to be
    // changed together.
    pruefe(win32::Dateiversion(eigeneDatei()) == L"3.7.10.42", "Dateiversion des Testprogramms");
    const std::wstring ohne = ordner + L"\\ohne.txt";
    HANDLE h = CreateFileW(ohne.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Opened with share mode 0, the file could not be read by Dateiversion until this handle is
    // closed.
    CloseHandle(h);
    pruefe(win32::Dateiversion(ohne).empty(), "Dateiversion: Datei ohne Versionsblock");
    DeleteFileW(ohne.c_str());
}

// Whatever scanners the machine has (none under Wine): each listed one has an id, and a device that is not there
// is reported as such rather than as a failed scan, with no page handed on.
void wiaTesten(const std::wstring& ordner)
{
    long fehler = 0;
    // Without any scanner the loop does not run and this stays true, so the check also passes on
    // such a machine.
    bool alleMitId = true;
    for (const win32::WiaGeraet& g : win32::WiaScanner(&fehler))
        alleMitId = alleMitId && !g.id.empty();
    pruefe(alleMitId, "WIA: jedes Gerät hat eine Kennung");
    int seiten = 0;
    const std::atomic<bool> abbrechen{false};
    // The callback counts pages, so seiten == 0 proves that it was not called. abbrechen stays
    // false, which rules out a cancelled scan as the reason for the status.
    const win32::WiaStatus status = win32::WiaScannen(L"{00000000-0000-0000-0000-000000000000}\\9999", {}, ordner,
                                                      [&](const std::wstring&) { return ++seiten > 0; }, abbrechen);
    pruefe(status == win32::WiaStatus::KeinGeraet && seiten == 0, "WIA: fehlendes Gerät heißt kein Gerät");
}

} // namespace

// A known first word with the right number of arguments selects a helper role; anything else runs
// the tests, with the arguments taken as the two recorded sequences.
int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::wstring> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == L"halten")
        return halten(args[1]);
    if (args.size() == 3 && args[0] == L"fenster")
        return fenster(args[1], args[2]);
    if (args.size() == 4 && args[0] == L"uebergaben")
        return uebergabenLaufen(args[1], args[2], std::stoi(args[3]));
    if (args.size() == 2 && args[0] == L"anspruch")
        return anspruchHalten(args[1]);
    if (args.size() == 4 && args[0] == L"attrappe")
        return attrappeLaufen(args[1], args[2], args[3]);

    const std::wstring ordner = tempOrdner();
    sperreTesten(ordner);
    prozesseTesten(ordner);
    fensterTesten();
    verknuepfungTesten(ordner);
    dateiversionTesten(ordner);
    datenobjektTesten(ordner, pruefe);
    dateizugriffTesten(ordner, eigeneDatei(), pruefe);
    // A run without the sequences counts as failed rather than leaving the replay out unnoticed.
    pruefe(args.size() == 2, "Fernsteuerung: beide Abläufe angegeben");
    // Matched by position: the first argument is replayed against the new-style window, the second
    // against the classic one.
    const std::pair<const wchar_t*, const wchar_t*> tirvoFenster[] = {{L"TFormSessionMain", L"TIRVO"},
                                                                       {L"TMainForm", L"TIRVO.5 - Kunde"}};
    for (std::size_t i = 0; i < args.size() && i < 2; ++i) {
        const auto [klasse, titel] = tirvoFenster[i];
        const std::wstring protokoll = ordner + L"\\attrappe.txt";
        DeleteFileW(protokoll.c_str());
        // Caption and path are quoted because they may contain blanks, as "TIRVO.5 - Kunde" does.
        Helfer attrappe(L"attrappe " + std::wstring(klasse) + L" \"" + titel + L"\" \"" + protokoll + L"\"");
        fernsteuerungTesten(args[i], klasse, titel, protokoll, [&] { attrappe.beenden(); }, pruefe);
        DeleteFileW(protokoll.c_str());
    }
    wiaTesten(ordner);
    // Windows removes only an empty folder, which is why the cases delete their files themselves.
    RemoveDirectoryW(ordner.c_str());
    std::printf("%d passed, %d failed\n", bestanden, fehlgeschlagen);
    return fehlgeschlagen == 0 ? 0 : 1;
}
