// Stands in for the TIRVO program on an X display: one top-level window of the given class and title that writes
// every key event it receives to standard output, one line each:
//   druck|los KEYSYM MODIFIKATOREN echt|synthetisch      (e.g. "druck y Mod1 echt", "druck Shift_L - echt")
// "bereit" comes once the window is shown. With --einmal it closes after its first key.
//   tirvoattrappe KLASSE TITEL [--einmal]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string modifikatoren(unsigned zustand)
{
    std::string text;
    for (const auto& [maske, name] : {std::pair{ShiftMask, "Shift"}, {ControlMask, "Control"}, {Mod1Mask, "Mod1"}})
        if (zustand & maske)
            text += (text.empty() ? "" : "+") + std::string(name);
    return text.empty() ? "-" : text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const bool einmal = argc > 3 && std::strcmp(argv[3], "--einmal") == 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 300, 200, 0, 0, 0xFFFFFF);
    XClassHint klasse{argv[1], argv[1]};
    XSetClassHint(d, w, &klasse);
    XWMHints hinweise{};
    hinweise.flags = InputHint;
    hinweise.input = True;
    XSetWMHints(d, w, &hinweise);
    XStoreName(d, w, argv[2]);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(argv[2]),
                    static_cast<int>(std::strlen(argv[2])));
    XSelectInput(d, w, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(d, w);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify) {
            std::printf("bereit\n");
        } else if (e.type == MappingNotify) {
            XRefreshKeyboardMapping(&e.xmapping);
        } else if (e.type == KeyPress || e.type == KeyRelease) {
            KeySym symbol = NoSymbol;
            char text[16];
            XLookupString(&e.xkey, text, sizeof text, &symbol, nullptr);
            const char* name = XKeysymToString(symbol);
            std::printf("%s %s %s %s\n", e.type == KeyPress ? "druck" : "los", name ? name : "?",
                        modifikatoren(e.xkey.state).c_str(), e.xkey.send_event ? "synthetisch" : "echt");
            if (einmal) {
                std::fflush(stdout);
                XDestroyWindow(d, w);
                XCloseDisplay(d);
                return 0;
            }
        }
        std::fflush(stdout);
    }
}
