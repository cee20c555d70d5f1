// The X11 implementation of the remote control: its own display connection, XTest for keys to whatever has the
// focus, XSendEvent for keys into one window. X windows have no child controls, so the searches among
// descendants find nothing.
#include "platform/fernsteuerung.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <optional>
#include <vector>

namespace fernsteuerung {

namespace {

// Xlib reports errors through one handler per process; while a trap is set, errors are noted instead of ending
// the program.
int g_fehlercode = 0;

// Keeps the code of the latest error. Xlib ignores the return value, and a handler must not send
// requests of its own, so noting the code is all that happens here.
int fehlerMerken(Display*, XErrorEvent* e)
{
    g_fehlercode = e->error_code;
    return 0;
}

// Holds the process-wide handler for one scope. Traps may nest, as NachVorn around HatFokus shows,
// but they share g_fehlercode and an inner one sets it to 0, so Code() must be read with no other
// trap opened in between.
class Fehlerfalle
{
public:
    explicit Fehlerfalle(Display* d) : m_d(d)
    {
        // Requests are queued and their errors arrive later; the sync delivers errors of earlier
        // requests to the old handler before this one takes over.
        XSync(m_d, False);
        g_fehlercode = 0;
        m_alt = XSetErrorHandler(fehlerMerken);
    }
    ~Fehlerfalle()
    {
        // Errors of the trapped requests have to arrive while fehlerMerken is still installed;
        // without the sync they could reach the old handler, and Xlib's default one ends the
        // program.
        XSync(m_d, False);
        XSetErrorHandler(m_alt);
    }
    Fehlerfalle(const Fehlerfalle&) = delete;
    Fehlerfalle& operator=(const Fehlerfalle&) = delete;

    // The error code of the requests so far (0: none).
    int Code()
    {
        XSync(m_d, False);
        return g_fehlercode;
    }

private:
    Display* m_d;
    int (*m_alt)(Display*, XErrorEvent*) = nullptr;
};

// The key symbol of a virtual-key code: letters as their unshifted symbol, so that Shift decides the case as on
// Windows; other codes of the Latin-1 range are their own symbol.
KeySym tastensymbol(int taste)
{
    // These codes have to be caught before the Latin-1 rule below: NumMinus is 0x6D, which as a
    // symbol would be the letter m.
    switch (taste) {
    case vk::Tab: return XK_Tab;
    case vk::Enter: return XK_Return;
    case vk::Umschalt: return XK_Shift_L;
    case vk::Strg: return XK_Control_L;
    case vk::Alt: return XK_Alt_L;
    case vk::NumMinus: return XK_KP_Subtract;
    case vk::NumPlus: return XK_KP_Add;
    case vk::NumGeteilt: return XK_KP_Divide;
    case vk::NumMal: return XK_KP_Multiply;
    default: break;
    }
    // 'A' (0x41) becomes 0x61, the symbol of a, and 0xC4 (Ä) becomes 0xE4 (ä). 0xD7 is the
    // multiplication sign and has no lower case; adding 0x20 would give the division sign.
    if ((taste >= 'A' && taste <= 'Z') || (taste >= 0xC0 && taste <= 0xDE && taste != 0xD7))
        return static_cast<KeySym>(taste + 0x20);
    return static_cast<KeySym>(taste);
}

KeySym zeichensymbol(char32_t zeichen)
{
    if (zeichen == U'\t')
        return XK_Tab;
    if (zeichen == U'\r' || zeichen == U'\n')
        return XK_Return;
    if ((zeichen >= 0x20 && zeichen <= 0x7E) || (zeichen >= 0xA0 && zeichen <= 0xFF))
        return zeichen;
    // Other characters use X's Unicode range of symbols: the euro sign U+20AC gives 0x010020AC.
    return 0x01000000 | zeichen;
}

// The modifier state for a key event built by hand. Alt is taken as Mod1, and X counts the middle
// button as 2 and the right one as 3.
unsigned zustandsmaske(Tasten tasten)
{
    unsigned maske = 0;
    if (tasten & Umschalt)
        maske |= ShiftMask;
    if (tasten & Strg)
        maske |= ControlMask;
    if (tasten & Alt)
        maske |= Mod1Mask;
    if (tasten & MausLinks)
        maske |= Button1Mask;
    if (tasten & MausMitte)
        maske |= Button2Mask;
    if (tasten & MausRechts)
        maske |= Button3Mask;
    return maske;
}

// Owns the display connection. Keys for the focused window pass through mitFokus, which checks and
// sends under one server grab; PostKeyExHWND leaves the focus aside and sends events straight to a
// window. Both ways get their key codes from tastencode, which may borrow unused codes of the
// layout until the destructor returns them.
class X11Fernsteuerung final : public Fernsteuerung
{
public:
    X11Fernsteuerung(Display* d, const Zeitgeber& zeit) : m_d(d), m_wurzel(DefaultRootWindow(d)), m_zeit(zeit)
    {
        XDisplayKeycodes(m_d, &m_ersterCode, &m_letzterCode);
    }

    ~X11Fernsteuerung() override
    {
        // The layout's spare keys are given back.
        for (const KeyCode code : m_umbelegt) {
            KeySym leer = NoSymbol;
            XChangeKeyboardMapping(m_d, code, 1, &leer, 1);
        }
        XCloseDisplay(m_d);
    }
    X11Fernsteuerung(const X11Fernsteuerung&) = delete;
    X11Fernsteuerung& operator=(const X11Fernsteuerung&) = delete;

    QList<Fensterangaben> Hauptfenster() override
    {
        QList<Fensterangaben> liste;
        // A window can vanish between the listing and the questions about it; the trap turns that
        // into a failed query instead of the program's end.
        const Fehlerfalle falle(m_d);
        for (const Window w : oberste())
            if (std::optional<Fensterangaben> a = angaben(w))
                liste.append(*a);
        return liste;
    }

    QList<Fensterangaben> Nachfahren(Fenster) override { return {}; }

    bool Existiert(Fenster fenster) override
    {
        if (fenster == 0)
            return false;
        Fehlerfalle falle(m_d);
        XWindowAttributes a;
        return XGetWindowAttributes(m_d, static_cast<Window>(fenster), &a) != 0 && falle.Code() == 0;
    }

    bool HatFokus(Fenster fenster) override
    {
        if (!Existiert(fenster))
            return false;
        Fehlerfalle falle(m_d);
        Window fokus = None;
        int zurueck = 0;
        XGetInputFocus(m_d, &fokus, &zurueck);
        // The focus may lie on the window or on one of its descendants.
        for (Window w = fokus; w != None && w != PointerRoot && w != m_wurzel;) {
            if (w == static_cast<Window>(fenster))
                return true;
            Window wurzel = None, eltern = None;
            Window* kinder = nullptr;
            unsigned anzahl = 0;
            if (!XQueryTree(m_d, w, &wurzel, &eltern, &kinder, &anzahl))
                break;
            if (kinder)
                XFree(kinder);
            // Climbs one level. The walk ends without a hit at the root, or at once when the focus
            // is None or PointerRoot, which name no window.
            w = eltern;
        }
        return false;
    }

    bool SendKey(Fenster fenster, int taste, bool strg, bool alt, bool umschalt) override
    {
        // Comes before mitFokus, because under the server grab the window manager could not act on
        // the request. If the focus did not arrive in time, mitFokus sends nothing and returns
        // false.
        NachVorn(fenster);
        return mitFokus(fenster, [&] { tasteMitZustand(taste, strg, alt, umschalt); });
    }

    bool PostKeyEx32(Fenster fokus, int taste, Tasten tasten, bool) override
    {
        return mitFokus(fokus, [&] {
            // Strg with Umschalt gives Ctrl down, Shift down, the key, Shift up, Ctrl up. Mouse
            // button bits are not in the table and have no effect here. Unlike tasteMitZustand,
            // this does not look at which keys are physically down.
            const std::pair<Taste, KeySym> reihe[] = {{Strg, XK_Control_L}, {Umschalt, XK_Shift_L}, {Alt, XK_Alt_L}};
            for (const auto& [t, symbol] : reihe)
                if (tasten & t)
                    XTestFakeKeyEvent(m_d, tastencode(symbol).first, True, CurrentTime);
            druecken(tastencode(tastensymbol(taste)).first);
            for (auto t = std::rbegin(reihe); t != std::rend(reihe); ++t)
                if (tasten & t->first)
                    XTestFakeKeyEvent(m_d, tastencode(t->second).first, False, CurrentTime);
        });
    }

    bool SendText(Fenster fokus, const QString& text) override
    {
        return mitFokus(fokus, [&] {
            const KeyCode shift = tastencode(XK_Shift_L).first;
            for (const char32_t zeichen : text.toUcs4()) {
                // Shift is pressed around the single character that needs it. A character without
                // a key code is skipped by druecken; the result of SendText tells of the focus
                // alone.
                const auto [code, umschalten] = tastencode(zeichensymbol(zeichen));
                if (umschalten)
                    XTestFakeKeyEvent(m_d, shift, True, CurrentTime);
                druecken(code);
                if (umschalten)
                    XTestFakeKeyEvent(m_d, shift, False, CurrentTime);
            }
        });
    }

    // A top-level window's text is its title.
    void TextSetzen(Fenster fenster, const QString& text) override
    {
        if (!Existiert(fenster))
            return;
        const Fehlerfalle falle(m_d);
        const QByteArray utf8 = text.toUtf8();
        XChangeProperty(m_d, static_cast<Window>(fenster), atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.constData()),
                        static_cast<int>(utf8.size()));
        XStoreName(m_d, static_cast<Window>(fenster), text.toLatin1().constData());
    }

    // Buttons are child controls, which X windows do not have.
    void Klicken(Fenster) override {}

    void NachVorn(Fenster fenster) override
    {
        if (!Existiert(fenster))
            return;
        const Fehlerfalle falle(m_d);
        const Window w = static_cast<Window>(fenster);
        XMapRaised(m_d, w);
        if (mitFensterverwalter()) {
            // Asked as a pager would, so that the window manager's focus-stealing rule lets it through.
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
            e.xclient.format = 32;
            e.xclient.data.l[0] = 2;
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(m_d, m_wurzel, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        } else {
            // Without a window manager there is nobody to ask, so the focus is set directly. A
            // window that is not viewable yet raises an error, which the trap takes up.
            XSetInputFocus(m_d, w, RevertToParent, CurrentTime);
        }
        XSync(m_d, False);
        // The window manager answers in its own time; the focus is there within moments or not at all.
        const QDeadlineTimer frist(1000);
        // Asks at once and then about every 5 ms for up to 1000 ms. The outcome is not returned;
        // SendKey learns it from the check in mitFokus.
        while (!HatFokus(fenster) && !frist.hasExpired())
            QThread::msleep(5);
    }

    void Pause(int ms) override { m_zeit.pause(ms); }
    void Warten(int ms) override { m_zeit.warten(ms); }
    void EreignisseVerarbeiten() override { QCoreApplication::processEvents(); }

private:
    // The key with Ctrl, Alt and Shift set as wanted against their physical state, and set back afterwards.
    void tasteMitZustand(int taste, bool strg, bool alt, bool umschalt)
    {
        // One bit per key code, 32 bytes for 256 codes: code 50 is byte 6, bit 2.
        char gedrueckt[32] = {};
        XQueryKeymap(m_d, gedrueckt);
        const auto unten = [&](KeyCode c) { return c != 0 && (gedrueckt[c / 8] & (1 << (c % 8))) != 0; };
        struct Umschaltung
        {
            KeyCode code;
            bool gedrueckt;
        };
        std::vector<Umschaltung> umgeschaltet;
        const std::pair<bool, KeySym> modifikatoren[] = {{strg, XK_Control_L}, {alt, XK_Alt_L}, {umschalt, XK_Shift_L}};
        for (const auto& [gewollt, symbol] : modifikatoren) {
            const KeyCode code = tastencode(symbol).first;
            if (gewollt == unten(code))
                continue;
            // With umschalt false and the left Shift key held, Shift goes up here, the wanted key
            // follows, and the last loop presses Shift again.
            XTestFakeKeyEvent(m_d, code, gewollt, CurrentTime);
            umgeschaltet.push_back({code, gewollt});
        }
        druecken(tastencode(tastensymbol(taste)).first);
        for (auto u = umgeschaltet.rbegin(); u != umgeschaltet.rend(); ++u)
            XTestFakeKeyEvent(m_d, u->code, !u->gedrueckt, CurrentTime);
    }

    // Sends a press and a release to the window wherever the focus is. X marks such events as sent
    // by a client, and some programs ignore them. A window that is gone gives an empty text, as
    // the interface asks.
    QString PostKeyExHWND(Fenster fenster, int taste, Tasten tasten, bool) override
    {
        if (!Existiert(fenster))
            return {};
        Fehlerfalle falle(m_d);
        XKeyEvent e{};
        e.display = m_d;
        e.window = static_cast<Window>(fenster);
        e.root = m_wurzel;
        e.time = CurrentTime;
        e.same_screen = True;
        e.keycode = tastencode(tastensymbol(taste)).first;
        e.state = zustandsmaske(tasten);
        bool gesendet = true;
        for (const int art : {KeyPress, KeyRelease}) {
            e.type = art;
            XEvent ereignis{};
            ereignis.xkey = e;
            // After a failed press no release is sent. A result of 0 means the event could not be
            // put into wire form; errors from the server show up later, through falle.Code().
            gesendet = gesendet && XSendEvent(m_d, e.window, True, art == KeyPress ? KeyPressMask : KeyReleaseMask,
                                               &ereignis) != 0;
        }
        if (const int code = falle.Code()) {
            char text[256] = {};
            XGetErrorText(m_d, code, text, sizeof text);
            return QString::fromLocal8Bit(text);
        }
        return gesendet ? QString() : QStringLiteral("Die Taste konnte nicht an das Fenster gesendet werden.");
    }

    // Input for the focus of `fokus`, under a server grab: no other client can move the focus or close the window
    // between the check and the keys.
    template <typename Senden>
    bool mitFokus(Fenster fokus, Senden&& senden)
    {
        // The grab holds back other clients' requests but not this connection's, so HatFokus and
        // the key lookups still work. The function passed in must not wait for another program.
        XGrabServer(m_d);
        const bool da = HatFokus(fokus);
        if (da)
            senden();
        // Has to follow on both outcomes, as other clients stay blocked while the grab lasts; the
        // sync after it sends the release out now.
        XUngrabServer(m_d);
        XSync(m_d, False);
        return da;
    }

    Atom atom(const char* name) { return XInternAtom(m_d, name, False); }

    bool mitFensterverwalter()
    {
        return !fensterListe(m_wurzel, "_NET_SUPPORTING_WM_CHECK").empty();
    }

    std::vector<Window> fensterListe(Window w, const char* eigenschaft)
    {
        Atom typ = None;
        int format = 0;
        unsigned long anzahl = 0, rest = 0;
        unsigned char* daten = nullptr;
        std::vector<Window> liste;
        // A missing property gives format 0 and one of another type gives no items, so both end as
        // an empty list, which the callers take as not provided.
        if (XGetWindowProperty(m_d, w, atom(eigenschaft), 0, 65536, False, XA_WINDOW, &typ, &format, &anzahl, &rest,
                               &daten) == Success &&
            daten && format == 32) {
            // Xlib hands out 32-bit items as unsigned long, which is 8 bytes wide on 64-bit Linux;
            // a cast to a 32-bit type would misread them.
            const auto* fenster = reinterpret_cast<const unsigned long*>(daten);
            liste.assign(fenster, fenster + anzahl);
        }
        if (daten)
            XFree(daten);
        return liste;
    }

    // The program windows, top-most first: the window manager's stacking list, else the children of the root
    // (bottom-most first in the tree) with the first window below each that carries a class.
    std::vector<Window> oberste()
    {
        std::vector<Window> liste = fensterListe(m_wurzel, "_NET_CLIENT_LIST_STACKING");
        if (liste.empty()) {
            Window wurzel = None, eltern = None;
            Window* kinder = nullptr;
            unsigned anzahl = 0;
            if (XQueryTree(m_d, m_wurzel, &wurzel, &eltern, &kinder, &anzahl) && kinder) {
                for (unsigned i = 0; i < anzahl; ++i)
                    if (const Window w = mitKlasse(kinder[i]))
                        liste.push_back(w);
                XFree(kinder);
            }
        }
        // Both sources list the bottom-most window first: a, b, c turns into c, b, a, so the
        // searches meet the top-most match first.
        return {liste.rbegin(), liste.rend()};
    }

    // Goes depth first, the window itself before its children. A window manager may wrap a
    // program's window in a frame without a class, and this finds the window inside. None means
    // that no window in this branch carries a class.
    Window mitKlasse(Window w)
    {
        XClassHint hinweis{};
        if (XGetClassHint(m_d, w, &hinweis)) {
            XFree(hinweis.res_name);
            XFree(hinweis.res_class);
            return w;
        }
        Window wurzel = None, eltern = None;
        Window* kinder = nullptr;
        unsigned anzahl = 0;
        Window gefunden = None;
        if (XQueryTree(m_d, w, &wurzel, &eltern, &kinder, &anzahl) && kinder) {
            for (unsigned i = 0; i < anzahl && gefunden == None; ++i)
                gefunden = mitKlasse(kinder[i]);
            XFree(kinder);
        }
        return gefunden;
    }

    std::optional<Fensterangaben> angaben(Window w)
    {
        Fensterangaben a;
        a.fenster = w;
        XClassHint hinweis{};
        if (!XGetClassHint(m_d, w, &hinweis))
            return std::nullopt;
        a.klasse = QString::fromLocal8Bit(hinweis.res_class);
        XFree(hinweis.res_name);
        XFree(hinweis.res_class);
        a.titel = titel(w);
        XWindowAttributes attribute;
        // The width stays 0 when this query fails; the window is still listed.
        if (XGetWindowAttributes(m_d, w, &attribute))
            a.breite = attribute.width;
        return a;
    }

    QString titel(Window w)
    {
        Atom typ = None;
        int format = 0;
        unsigned long anzahl = 0, rest = 0;
        unsigned char* daten = nullptr;
        QString text;
        // The length counts 32-bit units, so up to 4096 bytes of the title are read.
        if (XGetWindowProperty(m_d, w, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &typ, &format,
                               &anzahl, &rest, &daten) == Success &&
            daten && format == 8)
            text = QString::fromUtf8(reinterpret_cast<const char*>(daten), static_cast<qsizetype>(anzahl));
        if (daten)
            XFree(daten);
        char* name = nullptr;
        if (text.isEmpty() && XFetchName(m_d, w, &name) && name) {
            text = QString::fromLatin1(name);
            XFree(name);
        }
        return text;
    }

    // The key code of a symbol and whether Shift is needed for it; a symbol the layout lacks gets a spare key
    // code, which keeps it for the rest of the run (a client reads the new layout only when it handles the
    // change, possibly after the key has gone).
    std::pair<KeyCode, bool> tastencode(KeySym symbol)
    {
        if (const auto u = m_umbelegt.constFind(symbol); u != m_umbelegt.cend())
            return {*u, false};
        int jeCode = 0;
        KeySym* belegung = XGetKeyboardMapping(m_d, static_cast<KeyCode>(m_ersterCode),
                                               m_letzterCode - m_ersterCode + 1, &jeCode);
        std::pair<KeyCode, bool> treffer{0, false};
        KeyCode frei = 0;
        for (int c = m_ersterCode; c <= m_letzterCode && belegung && treffer.first == 0; ++c) {
            // The table holds jeCode symbols per key code: with 8 as the first code and 7 symbols
            // each, code 38 starts at 30 * 7 = 210.
            const KeySym* s = belegung + (c - m_ersterCode) * jeCode;
            bool leer = true;
            for (int i = 0; i < jeCode; ++i)
                leer = leer && s[i] == NoSymbol;
            if (leer && frei == 0)
                frei = static_cast<KeyCode>(c);
            // Index 0 is the plain key, index 1 the key with Shift. Later entries, such as those
            // for AltGr, are not searched, so a symbol found just there also gets a spare code.
            if (jeCode > 0 && s[0] == symbol)
                treffer = {static_cast<KeyCode>(c), false};
            else if (jeCode > 1 && s[1] == symbol)
                treffer = {static_cast<KeyCode>(c), true};
        }
        if (belegung)
            XFree(belegung);
        if (treffer.first == 0 && frei != 0) {
            // The symbol goes on both levels, so the key gives it with or without Shift.
            KeySym neu[2] = {symbol, symbol};
            XChangeKeyboardMapping(m_d, frei, 2, neu, 1);
            // The server must have the new mapping before the key event that uses it.
            XSync(m_d, False);
            m_umbelegt.insert(symbol, frei);
            treffer = {frei, false};
        }
        // Code 0 means no match and no spare code; druecken then sends nothing.
        return treffer;
    }

    void druecken(KeyCode code)
    {
        if (code == 0)
            return;
        XTestFakeKeyEvent(m_d, code, True, CurrentTime);
        XTestFakeKeyEvent(m_d, code, False, CurrentTime);
    }

    Display* m_d;
    Window m_wurzel;
    Zeitgeber m_zeit;
    int m_ersterCode = 8, m_letzterCode = 255;
    // Maps a symbol to its borrowed key code; the destructor walks it to clear those codes.
    QHash<KeySym, KeyCode> m_umbelegt;
};

} // namespace

// Gives null without a DISPLAY setting, without a reachable server or without XTest, so callers of
// Dienst must be ready for null.
std::unique_ptr<Fernsteuerung> SystemFernsteuerung(const Zeitgeber& zeit)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return nullptr;
    int ereignis = 0, fehler = 0, haupt = 0, neben = 0;
    if (!XTestQueryExtension(d, &ereignis, &fehler, &haupt, &neben)) {
        // No object owns the connection yet, so it is closed here; once X11Fernsteuerung is made,
        // its destructor does that.
        XCloseDisplay(d);
        return nullptr;
    }
    return std::make_unique<X11Fernsteuerung>(d, zeit);
}

} // namespace fernsteuerung
