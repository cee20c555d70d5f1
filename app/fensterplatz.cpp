#include "app/fensterplatz.h"

#include "app/hauptfenster.h"

#include <QRect>
#include <QTimer>
#include <QWidget>

namespace fensterplatz {
namespace {

QSize rahmenzugabe(const QWidget& fenster)
{
    return fenster.frameGeometry().size() - fenster.geometry().size();
}

void anwenden(QWidget& fenster, const QRect& rahmen)
{
    fenster.move(rahmen.topLeft()); // a window's position includes its frame
    fenster.resize(rahmen.size() - rahmenzugabe(fenster));
}

// Watches the window until the window system has framed and placed it, and applies the outer bounds again
// until they hold. Qt tells of a new frame by no event of its own, and a window manager may still place a
// window it has just framed. Gives up after a few seconds: a window system that draws no frame leaves inner
// and outer bounds equal.
class RahmenAbwarten final : public QTimer
{
public:
    RahmenAbwarten(QWidget& fenster, const QRect& rahmen)
        : QTimer(&fenster), m_fenster(fenster), m_rahmen(rahmen)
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
        if (rahmenzugabe(m_fenster).isNull())
            return;
        if (m_fenster.frameGeometry() == m_rahmen) {
            if (++m_ruhig >= Ruhig)
                beenden();
            return;
        }
        m_ruhig = 0;
        ++m_anwendungen;
        anwenden(m_fenster, m_rahmen);
    }

    void beenden()
    {
        stop();
        deleteLater();
    }

    QWidget& m_fenster;
    QRect m_rahmen;
    int m_ticks = 0;
    int m_ruhig = 0;
    int m_anwendungen = 0;
};

} // namespace

void AeussereGrenzenSetzen(QWidget& fenster, const QRect& rahmen)
{
    anwenden(fenster, rahmen);
    if (rahmenzugabe(fenster).isNull())
        new RahmenAbwarten(fenster, rahmen);
}

void Herstellen(QWidget& fenster)
{
    const auto platz = hauptfenster::FensterplatzLesen();
    if (!platz)
        return;
    if (platz->maximieren)
        fenster.setWindowState(fenster.windowState() | Qt::WindowMaximized);
    else
        AeussereGrenzenSetzen(fenster, hauptfenster::Anwenden(*platz, fenster.frameGeometry()));
}

void Speichern(const QWidget& fenster)
{
    hauptfenster::FensterplatzSpeichern({fenster.isMaximized(), fenster.frameGeometry()});
}

} // namespace fensterplatz
