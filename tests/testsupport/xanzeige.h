#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A private X display for tests that need what a real window system does (frames, titles): an Xvfb server on
// a display number it picks itself and an openbox window manager on it, both started by this object and
// stopped by their process ids when it goes. Nothing else on the machine is touched.
class XAnzeige final
{
public:
    XAnzeige();
    ~XAnzeige();
    XAnzeige(const XAnzeige&) = delete;
    XAnzeige& operator=(const XAnzeige&) = delete;

    // Empty when the server and the window manager are running; else what went wrong.
    QString Fehler() const { return m_fehler; }
    // The display name, ":N".
    QString Name() const { return m_name; }

    // The titles (_NET_WM_NAME, else WM_NAME) of the windows the window manager manages, as the window system
    // shows them.
    QStringList Fenstertitel() const;

private:
    bool fensterverwalterBereit() const;

    QProcess m_server;
    QProcess m_fensterverwalter;
    QString m_name;
    QString m_fehler;
};
