/*
 * Starts an X display of its own with Xvfb and openbox and reads the titles of the windows on it.
 * The order in the constructor matters: the server's output gives the display name, the window
 * manager needs that name, and only a probe window shows that it is at work. A step that fails
 * leaves its reason in m_fehler and ends the start. Each query opens a short-lived xcb connection
 * of its own.
 */
#include "tests/testsupport/xanzeige.h"

#include <QDeadlineTimer>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/prctl.h>
#include <xcb/xcb.h>

namespace {

// Owns one xcb connection for the length of a scope; copying is off because two owners would
// disconnect it twice. xcb_connect returns an object even when it fails, so Offen must be asked
// before anything else is read from it.
struct Verbindung
{
    explicit Verbindung(const QString& name) : c(xcb_connect(name.toLocal8Bit().constData(), &bildschirm)) {}
    ~Verbindung() { xcb_disconnect(c); }
    Verbindung(const Verbindung&) = delete;
    Verbindung& operator=(const Verbindung&) = delete;
    bool Offen() const { return xcb_connection_has_error(c) == 0; }
    xcb_window_t Wurzel() const
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < bildschirm && it.rem; ++i)
            xcb_screen_next(&it);
        return it.data->root;
    }
    xcb_atom_t Atom(const char* name) const
    {
        // xcb replies are allocated with malloc and belong to the caller, hence the deleter. The 0
        // lets the server create an atom it does not know, so XCB_ATOM_NONE here means that the
        // request failed.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> antwort(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(qstrlen(name)), name),
                                  nullptr),
            &std::free);
        return antwort ? antwort->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    // The property's bytes; empty when the window has none.
    QByteArray Eigenschaft(xcb_window_t fenster, xcb_atom_t name) const
    {
        // The length counts units of 4 bytes: 4096 allows 16384 bytes, enough for 4096 window IDs
        // in a list.
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> antwort(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, fenster, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr),
            &std::free);
        if (!antwort)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(antwort.get())),
                          xcb_get_property_value_length(antwort.get()));
    }

    xcb_connection_t* c;
    int bildschirm = 0;
};

} // namespace

XAnzeige::XAnzeige()
{
    // A test that dies takes its display with it.
    for (QProcess* p : {&m_server, &m_fensterverwalter})
        p->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -displayfd: the server takes the first free display number and writes it to its standard output.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    if (!m_server.waitForStarted(10000)) {
        m_fehler = QStringLiteral("Xvfb startet nicht: ") + m_server.errorString();
        return;
    }
    QByteArray nummer;
    const QDeadlineTimer frist(15000);
    // The number may arrive in pieces, so only the newline ends it: "1" followed by "2\n" gives
    // :12 and not :1. A server that exits ends the loop early.
    while (!nummer.contains('\n') && !frist.hasExpired() && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(200);
        nummer += m_server.readAllStandardOutput();
    }
    if (!nummer.contains('\n')) {
        m_fehler = QStringLiteral("Xvfb nennt keine Anzeige");
        return;
    }
    m_name = QLatin1Char(':') + QString::fromLatin1(nummer.trimmed());

    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    umwelt.insert(QStringLiteral("DISPLAY"), m_name);
    m_fensterverwalter.setProcessEnvironment(umwelt);
    m_fensterverwalter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // On a loaded machine the window manager may need long, or end before it manages anything: it gets a second
    // start before the test gives up.
    QString grund;
    for (int versuch = 0; versuch < 2; ++versuch) {
        m_fensterverwalter.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_fensterverwalter.waitForStarted(10000)) {
            m_fehler = QStringLiteral("openbox startet nicht: ") + m_fensterverwalter.errorString();
            return;
        }
        const QDeadlineTimer wmFrist(30000);
        // An openbox that exits ends this wait at once, so the second start need not sit out the
        // 30 s.
        while (m_fensterverwalter.state() == QProcess::Running && !wmFrist.hasExpired()) {
            if (fensterverwalterBereit())
                return;
            QThread::msleep(50);
        }
        grund = m_fensterverwalter.state() == QProcess::Running
                    ? QStringLiteral("nach 30 s")
                    : QStringLiteral("beendet mit Code %1").arg(m_fensterverwalter.exitCode());
        // QProcess cannot start again while its process runs, so the old one must be gone before
        // the next round.
        m_fensterverwalter.kill();
        m_fensterverwalter.waitForFinished(5000);
    }
    m_fehler = QStringLiteral("openbox meldet sich nicht als Fensterverwalter (%1)").arg(grund);
}

XAnzeige::~XAnzeige()
{
    // The window manager goes first, while its display still exists.
    for (QProcess* p : {&m_fensterverwalter, &m_server}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

// Ready once it manages a window: a probe window mapped before that would stay unframed for good.
bool XAnzeige::fensterverwalterBereit() const
{
    const Verbindung v(m_name);
    // Window managers that follow the EWMH standard set this property on the root window. While it
    // is missing, the costlier probe below is spared.
    if (!v.Offen() || v.Eigenschaft(v.Wurzel(), v.Atom("_NET_SUPPORTING_WM_CHECK")).isEmpty())
        return false;
    const xcb_window_t probe = xcb_generate_id(v.c);
    xcb_create_window(v.c, XCB_COPY_FROM_PARENT, probe, v.Wurzel(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(v.c, probe);
    // xcb buffers its requests, so without the flush the window might not be mapped before the
    // first pause.
    xcb_flush(v.c);
    bool verwaltet = false;
    // 40 rounds of 25 ms give the window manager about one second. If that is not enough, the
    // constructor calls again and a new probe window is made.
    for (int versuch = 0; versuch < 40 && !verwaltet; ++versuch) {
        QThread::msleep(25);
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> baum(
            xcb_query_tree_reply(v.c, xcb_query_tree(v.c, probe), nullptr), &std::free);
        // A window manager that takes over the window puts it into a frame, so its parent is then
        // no longer the root.
        verwaltet = baum && baum->parent != v.Wurzel();
    }
    xcb_destroy_window(v.c, probe);
    xcb_flush(v.c);
    return verwaltet;
}

QStringList XAnzeige::Fenstertitel() const
{
    const Verbindung v(m_name);
    if (!v.Offen())
        return {};
    const QByteArray liste = v.Eigenschaft(v.Wurzel(), v.Atom("_NET_CLIENT_LIST"));
    const xcb_atom_t netName = v.Atom("_NET_WM_NAME");
    QStringList titel;
    // A window ID takes 4 bytes, so a list of 8 bytes gives two rounds, at 0 and 4. memcpy is used
    // since the byte array promises no alignment for xcb_window_t.
    for (qsizetype i = 0; i + 4 <= liste.size(); i += 4) {
        xcb_window_t fenster = 0;
        std::memcpy(&fenster, liste.constData() + i, sizeof fenster);
        QByteArray name = v.Eigenschaft(fenster, netName);
        // Windows without the UTF-8 title fall back to the older WM_NAME. One with neither still
        // adds an empty entry, so the result has one title per listed window.
        if (name.isEmpty())
            name = v.Eigenschaft(fenster, XCB_ATOM_WM_NAME);
        titel << QString::fromUtf8(name);
    }
    return titel;
}
