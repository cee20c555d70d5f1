#include "app/fensterplatz.h"

#include "app/hauptfenster.h"

#include <QMargins>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace fensterplatz {
namespace {

// The frame as the window system reports it now: QWidget keeps a copy that is not renewed while the window
// keeps its place.
QMargins rahmen(const QWidget& fenster)
{
    return fenster.windowHandle() ? fenster.windowHandle()->frameMargins() : QMargins();
}

QRect aussen(const QWidget& fenster)
{
    return fenster.geometry().marginsAdded(rahmen(fenster));
}

bool ohneRahmen(const QWidget& fenster)
{
    return rahmen(fenster).isNull();
}

// Inner bounds are what every window system places exactly.
void anwenden(QWidget& fenster, const QRect& grenzen)
{
    fenster.setGeometry(grenzen.marginsRemoved(rahmen(fenster)));
}

// Watches the window until the window system has framed and placed it, and applies the outer bounds again
// until they hold. Qt tells of a new frame by no event of its own, and a window manager may still place a
// window it has just framed. Gives up after a few seconds: a window system that draws no frame leaves inner
// and outer bounds equal.
class RahmenAbwarten final : public QTimer
{
public:
    RahmenAbwarten(QWidget& fenster, const QRect& grenzen)
        : QTimer(&fenster), m_fenster(fenster), m_grenzen(grenzen)
    {
        setInterval(50);
        connect(this, &QTimer::timeout, this, &RahmenAbwarten::pruefen);
        start();
    }

private:
    static constexpr int Frist = 100; // ticks
    static constexpr int Ruhig = 4;   // ticks in place before the watch ends
    static constexpr int MaxAnwendungen = 8;

    void pruefen()
    {
        ++m_ticks;
        if (m_fenster.isMaximized() || m_ticks > Frist || m_anwendungen > MaxAnwendungen) {
            beenden();
            return;
        }
        if (ohneRahmen(m_fenster))
            return;
        if (aussen(m_fenster) == m_grenzen) {
            if (++m_ruhig >= Ruhig)
                beenden();
            return;
        }
        m_ruhig = 0;
        ++m_anwendungen;
        anwenden(m_fenster, m_grenzen);
    }

    void beenden()
    {
        stop();
        deleteLater();
    }

    QWidget& m_fenster;
    QRect m_grenzen;
    int m_ticks = 0;
    int m_ruhig = 0;
    int m_anwendungen = 0;
};

} // namespace

void AeussereGrenzenSetzen(QWidget& fenster, const QRect& grenzen)
{
    anwenden(fenster, grenzen);
    if (ohneRahmen(fenster))
        new RahmenAbwarten(fenster, grenzen);
}

void Herstellen(QWidget& fenster)
{
    const auto platz = hauptfenster::FensterplatzLesen();
    if (!platz)
        return;
    if (platz->maximieren)
        fenster.setWindowState(fenster.windowState() | Qt::WindowMaximized);
    else
        AeussereGrenzenSetzen(fenster, hauptfenster::Anwenden(*platz, aussen(fenster)));
}

void Speichern(const QWidget& fenster)
{
    hauptfenster::FensterplatzSpeichern({fenster.isMaximized(), aussen(fenster)});
}

} // namespace fensterplatz
