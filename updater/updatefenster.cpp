/*
 * Polls the laeuft callback until it reports false, then swaps the files in the GUI thread and
 * closes the window. showEvent() queues the first poll; each busy poll rearms the single-shot
 * timer for the next. Closing the window during the wait leaves the files as they are.
 */
#include "updater/updatefenster.h"

#include "platform/meldungen.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Updatefenster::Updatefenster(updmgr::Dateitausch& tausch, std::function<bool()> laeuft, QWidget* parent)
    : QWidget(parent), m_tausch(tausch), m_laeuft(std::move(laeuft)),
      m_zeile(new QLabel(QStringLiteral("Warten bis Ablavo TIRVO beendet ist ..."), this)),
      m_balken(new QProgressBar(this)), m_abbrechen(new QPushButton(QStringLiteral("Update abbrechen"), this))
{
    setWindowTitle(QStringLiteral("Ablavo Update"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_zeile);
    m_balken->setRange(0, Schritte);
    m_balken->setTextVisible(false);
    layout->addWidget(m_balken);
    // Offered once the wait has gone round once: ends the updater and touches nothing.
    m_abbrechen->hide();
    layout->addWidget(m_abbrechen, 0, Qt::AlignRight);
    connect(m_abbrechen, &QPushButton::clicked, this, &QWidget::close);
    m_timer.setInterval(1000);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Updatefenster::tick);
    setMinimumWidth(360);
}

void Updatefenster::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the window again after the first poll must not start a second chain of polls.
    if (m_ticks == 0)
        QTimer::singleShot(0, this, &Updatefenster::tick);
}

void Updatefenster::tick()
{
    m_timer.stop();
    ++m_ticks;
    if (m_laeuft()) {
        m_balken->setValue(m_balken->value() >= Schritte ? 0 : m_balken->value() + 1);
        // The first poll comes at once, so the 60th falls after about 59 seconds.
        if (m_ticks >= Schritte)
            m_abbrechen->show();
        m_timer.start();
        return;
    }
    ausfuehren();
}

void Updatefenster::ausfuehren()
{
    m_balken->hide();
    m_abbrechen->hide();
    m_zeile->setText(QStringLiteral("Update wird ausgeführt ..."));
    // Draws the text now, because the swap blocks the event loop and a queued paint would come too
    // late.
    m_zeile->repaint();
    QString fehler;
    // An interrupted swap is finished first; if that fails, && skips the new one. NichtsZuTun
    // counts as success, so the main program starts then too.
    const bool gut = m_tausch.JournalFortsetzen(&fehler) &&
                     m_tausch.Ausfuehren(&fehler) != updmgr::Dateitausch::Ergebnis::Fehlgeschlagen;
    if (!gut) {
        meldungen().Fehler(QStringLiteral("Beim Update ist ein Fehler aufgetreten.\n"
                                          "Die Datei AblavoTIRVO.exe konnte nicht ersetzt werden!\n\n") +
                           fehler);
    } else {
        const QString haupt = m_tausch.Hauptprogramm();
        QProcess::startDetached(haupt, {}, QFileInfo(haupt).absolutePath());
    }
    close();
}
