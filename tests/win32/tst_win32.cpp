// Tests of the Windows units of the platform layers; runs under Wine here and on Windows alike.
//   tst_win32                      runs every case, ends with "N passed, N failed"
//   tst_win32 halten DATEI         holds DATEI's in-use lock until killed
//   tst_win32 fenster KLASSE TITEL shows a top-level window of that class and caption until killed
//   tst_win32 attrappe PROTOKOLL   stands in for TIRVO's new-style window and records what reaches it
// With the path of a recorded remote-control sequence as its argument, the run replays it against the stand-in.
#include "platform/win32/dateiversion.h"
#include "platform/win32/fernsteuerung.h"
#include "platform/win32/prozesse.h"
#include "platform/win32/sperre.h"
#include "platform/win32/verknuepfung.h"

#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace {

int bestanden = 0;
int fehlgeschlagen = 0;

void pruefe(bool bedingung, const char* was)
{
    if (bedingung) {
        ++bestanden;
    } else {
        ++fehlgeschlagen;
        std::printf("FEHLER: %s\n", was);
    }
}

std::wstring eigeneDatei()
{
    std::wstring pfad(32768, L'\0');
    pfad.resize(GetModuleFileNameW(nullptr, pfad.data(), static_cast<DWORD>(pfad.size())));
    return pfad;
}

std::wstring klein(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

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
    explicit Helfer(const std::wstring& argumente)
    {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE schreiben = nullptr;
        CreatePipe(&m_lesen, &schreiben, &sa, 0);
        SetHandleInformation(m_lesen, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = schreiben;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring zeile = L"\"" + eigeneDatei() + L"\" " + argumente;
        m_laeuft = CreateProcessW(nullptr, zeile.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &m_pi) != 0;
        CloseHandle(schreiben);
        char c = 0;
        DWORD gelesen = 0;
        // "bereit\n" from the helper, or the end of the pipe when it failed
        while (m_laeuft && ReadFile(m_lesen, &c, 1, &gelesen, nullptr) && gelesen == 1 && c != '\n') {
        }
    }
    ~Helfer() { beenden(); }
    Helfer(const Helfer&) = delete;
    Helfer& operator=(const Helfer&) = delete;

    bool laeuft() const { return m_laeuft; }
    unsigned long pid() const { return m_pi.dwProcessId; }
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

void bereitMelden()
{
    std::printf("bereit\n");
    std::fflush(stdout);
}

int halten(const std::wstring& datei)
{
    win32::Sperre sperre;
    if (win32::SperreBelegen(datei, sperre) != 0)
        return 2;
    bereitMelden();
    Sleep(INFINITE);
    return 0;
}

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

std::wstring ausUtf8(const std::string& text)
{
    std::wstring ergebnis(text.size(), L'\0');
    ergebnis.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                                 ergebnis.data(), static_cast<int>(ergebnis.size()))));
    return ergebnis;
}

std::string inUtf8(const std::wstring& text)
{
    std::string ergebnis(text.size() * 4, '\0');
    ergebnis.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                                 ergebnis.data(), static_cast<int>(ergebnis.size()),
                                                                 nullptr, nullptr)));
    return ergebnis;
}

std::vector<std::wstring> zeilenLesen(const std::wstring& datei)
{
    std::vector<std::wstring> zeilen;
    FILE* f = _wfopen(datei.c_str(), L"rb");
    if (!f)
        return zeilen;
    std::string zeile;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        if (c == '\n') {
            zeilen.push_back(ausUtf8(zeile));
            zeile.clear();
        } else if (c != '\r') {
            zeile += static_cast<char>(c);
        }
    }
    std::fclose(f);
    return zeilen;
}

// --- the stand-in TIRVO window: what reaches it, in the notation of the remote control's recording ---

std::wstring g_protokoll;

void protokollieren(const std::wstring& zeile)
{
    if (FILE* f = _wfopen(g_protokoll.c_str(), L"ab")) {
        const std::string utf8 = inUtf8(zeile) + "\n";
        std::fwrite(utf8.data(), 1, utf8.size(), f);
        std::fclose(f);
    }
}

std::wstring hex2(WPARAM taste)
{
    wchar_t text[8] = {};
    std::swprintf(text, 8, L"%02X", static_cast<unsigned>(taste));
    return text;
}

LRESULT CALLBACK attrappeNachricht(HWND h, UINT nachricht, WPARAM w, LPARAM l)
{
    const auto* name = reinterpret_cast<const std::wstring*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (!name)
        return DefWindowProcW(h, nachricht, w, l);
    const auto bits = static_cast<unsigned long>(l);
    switch (nachricht) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Keys posted into the window carry no repeat count; the scan code is the key's own.
        if ((bits & 0xFFFF) == 0 && ((bits >> 16) & 0xFF) == MapVirtualKeyW(static_cast<UINT>(w), MAPVK_VK_TO_VSC) &&
            (nachricht == WM_SYSKEYDOWN) == ((bits >> 29 & 1) != 0))
            protokollieren(L"PostKeyExHWND [" + *name + L"] " + hex2(w) + (bits >> 29 & 1 ? L" Alt" : L""));
        else
            protokollieren(L"FEHLER Taste " + hex2(w));
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if ((bits >> 30) != 3)
            protokollieren(L"FEHLER Loslassen ohne Bits 30 und 31");
        return 0;
    case WM_SETTEXT:
        protokollieren(L"TextSetzen [" + *name + L"] \"" + reinterpret_cast<const wchar_t*>(l) + L"\"");
        break;
    case BM_CLICK:
        protokollieren(L"Klicken [" + *name + L"]");
        return 0;
    default:
        break;
    }
    return DefWindowProcW(h, nachricht, w, l);
}

HWND attrappenFenster(const wchar_t* klasse, const wchar_t* titel, HWND eltern, int breite)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = attrappeNachricht;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = klasse;
    RegisterClassW(&wc);
    const HWND h = CreateWindowExW(0, klasse, titel, eltern ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW, 0, 0,
                                   breite, 20, eltern, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new std::wstring(titel)));
    return h;
}

int attrappe(const std::wstring& protokoll)
{
    g_protokoll = protokoll;
    const HWND tirvo = attrappenFenster(L"TFormSessionMain", L"TIRVO", nullptr, 400);
    const HWND blatt = attrappenFenster(L"TAdvTabSheet", L"Kunden", tirvo, 380);
    attrappenFenster(L"TEdit", L"plz", blatt, 50);
    attrappenFenster(L"TLabeledEdit", L"name", blatt, 200);
    attrappenFenster(L"TButton", L"Selektion", blatt, 80);
    ShowWindow(tirvo, SW_SHOW);
    bereitMelden();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

// Replays a recorded sequence of the remote control through the Win32 unit; the stand-in must record the same
// messages and keys.
void fernsteuerungTesten(const std::wstring& ordner, const std::wstring& ablaufDatei)
{
    const std::wstring protokoll = ordner + L"\\attrappe.txt";
    DeleteFileW(protokoll.c_str());
    Helfer helfer(L"attrappe \"" + protokoll + L"\"");
    win32::Fenster tirvo = 0;
    for (const win32::Fensterangaben& a : win32::Hauptfenster())
        if (!tirvo && a.klasse == L"TFormSessionMain")
            tirvo = a.fenster;
    pruefe(tirvo != 0, "Fernsteuerung: Fenster nach Klasse gefunden");
    pruefe(win32::FindAWindow(L"TFormSession", L"TIRVO") == tirvo, "Fernsteuerung: FindAWindow nach Klasse und Titel");
    pruefe(win32::FindAWindow(L"TMainForm", L"TIRVO") == 0, "Fernsteuerung: andere Klasse nicht");

    std::vector<std::pair<std::wstring, win32::Fenster>> namen{{L"TIRVO", tirvo}};
    for (const win32::Fensterangaben& a : win32::Nachfahren(tirvo))
        namen.emplace_back(a.titel, a.fenster);
    const auto fenster = [&](const std::wstring& zeile) -> win32::Fenster {
        const std::size_t auf = zeile.find(L'['), zu = zeile.find(L']');
        for (const auto& [name, f] : namen)
            if (auf != std::wstring::npos && zu != std::wstring::npos && zeile.substr(auf + 1, zu - auf - 1) == name)
                return f;
        return 0;
    };
    const std::vector<std::wstring> ablauf = zeilenLesen(ablaufDatei);
    pruefe(!ablauf.empty(), "Fernsteuerung: Ablauf gelesen");
    std::vector<std::wstring> erwartet;
    for (const std::wstring& zeile : ablauf) {
        const std::wstring schritt = zeile.substr(0, zeile.find(L' '));
        const std::wstring rest = zeile.substr(zeile.find(L']') + 1);
        if (schritt == L"NachVorn") {
            win32::NachVorn(fenster(zeile));
        } else if (schritt == L"PostKeyExHWND") {
            const unsigned taste = static_cast<unsigned>(std::wcstoul(rest.c_str(), nullptr, 16));
            const bool alt = rest.find(L" Alt") != std::wstring::npos;
            pruefe(win32::PostKeyExHWND(fenster(zeile), static_cast<int>(taste), alt ? win32::TasteAlt : 0u, false) == 0,
                   "Fernsteuerung: Taste gesendet");
            erwartet.push_back(zeile);
        } else if (schritt == L"TextSetzen") {
            win32::TextSetzen(fenster(zeile), rest.substr(2, rest.size() - 3));
            erwartet.push_back(zeile);
        } else if (schritt == L"Klicken") {
            win32::Klicken(fenster(zeile));
            erwartet.push_back(zeile);
        } else if (schritt == L"Warten" || schritt == L"Pause") {
            Sleep(50); // long enough for the stand-in to take what was posted before
        } else {
            pruefe(false, "Fernsteuerung: unbekannter Schritt");
        }
    }
    std::vector<std::wstring> angekommen;
    for (int i = 0; i < 200 && angekommen.size() < erwartet.size(); ++i, Sleep(25))
        angekommen = zeilenLesen(protokoll);
    pruefe(angekommen == erwartet, "Fernsteuerung: die Attrappe hat dieselbe Folge aufgezeichnet");
    for (const std::wstring& z : angekommen)
        std::printf("  Attrappe: %s\n", inUtf8(z).c_str());
    helfer.beenden();
    pruefe(!win32::Existiert(tirvo) && win32::PostKeyExHWND(tirvo, 'K', 0, false) == 0,
           "Fernsteuerung: geschlossenes Fenster bekommt nichts");
}

void sperreTesten(const std::wstring& ordner)
{
    const std::wstring datei = ordner + L"\\AblavoTIRVO.ldb";
    win32::Sperre erste;
    pruefe(win32::SperreBelegen(datei, erste) == 0 && erste.warAllein, "Sperre: der Erste ist allein");
    win32::SperreFreigeben(erste);
    {
        Helfer halter(L"halten \"" + datei + L"\"");
        pruefe(halter.laeuft(), "Sperre: Halter gestartet");
        win32::Sperre zweite;
        pruefe(win32::SperreBelegen(datei, zweite) == 0 && !zweite.warAllein, "Sperre: ein anderer hält sie");
        win32::SperreFreigeben(zweite);
        halter.beenden(); // killed, not ended regularly
        win32::Sperre dritte;
        pruefe(win32::SperreBelegen(datei, dritte) == 0 && dritte.warAllein, "Sperre: frei nach dem Tod des Halters");
        win32::SperreFreigeben(dritte);
    }
    win32::Sperre ungueltig;
    pruefe(win32::SperreBelegen(ordner + L"\\fehlt\\x.ldb", ungueltig) == ERROR_PATH_NOT_FOUND,
           "Sperre: Fehlercode bei fehlendem Ordner");
}

void prozesseTesten(const std::wstring& ordner)
{
    Helfer helfer(L"halten \"" + ordner + L"\\prozess.ldb\"");
    bool gefunden = false;
    for (const win32::Prozess& p : win32::LaufendeProzesse())
        gefunden = gefunden || (p.pid == helfer.pid() && klein(p.programmDatei) == klein(eigeneDatei()));
    pruefe(gefunden, "Prozesse: Helfer mit Programmdatei gefunden");
}

void fensterTesten()
{
    Helfer tirvo(L"fenster TMainForm \"TIRVO.5 - Kunde\"");
    pruefe(tirvo.laeuft(), "Fenster: Helfer gestartet");
    const std::wstring datei = win32::ProgrammDateiZuFenster(L"TMainForm", {L"tirvo.5", L"TIRVO.5", L"ia.2"});
    pruefe(klein(datei) == klein(eigeneDatei()), "Fenster: TIRVO-Fenster nach Klasse und Titel gefunden");
    pruefe(win32::ProgrammDateiZuFenster(L"TMainForm", {L"IA.2"}).empty(), "Fenster: anderer Titel nicht");
    pruefe(win32::ProgrammDateiZuFenster(L"TFormSessionMain", {}).empty(), "Fenster: andere Klasse nicht");
}

void verknuepfungTesten(const std::wstring& ordner)
{
    win32::Verknuepfung v;
    v.ziel = eigeneDatei();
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
    pruefe(win32::Dateiversion(eigeneDatei()) == L"3.7.10.42", "Dateiversion des Testprogramms");
    const std::wstring ohne = ordner + L"\\ohne.txt";
    HANDLE h = CreateFileW(ohne.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(h);
    pruefe(win32::Dateiversion(ohne).empty(), "Dateiversion: Datei ohne Versionsblock");
    DeleteFileW(ohne.c_str());
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::wstring> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == L"halten")
        return halten(args[1]);
    if (args.size() == 3 && args[0] == L"fenster")
        return fenster(args[1], args[2]);
    if (args.size() == 2 && args[0] == L"attrappe")
        return attrappe(args[1]);

    const std::wstring ordner = tempOrdner();
    sperreTesten(ordner);
    prozesseTesten(ordner);
    fensterTesten();
    verknuepfungTesten(ordner);
    dateiversionTesten(ordner);
    if (args.size() == 1)
        fernsteuerungTesten(ordner, args[0]);
    else
        pruefe(false, "Fernsteuerung: kein Ablauf angegeben");
    RemoveDirectoryW(ordner.c_str());
    std::printf("%d passed, %d failed\n", bestanden, fehlgeschlagen);
    return fehlgeschlagen == 0 ? 0 : 1;
}
