#pragma once

#include "updater/dateitausch.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// "Ablavo Update": waits for the main program to end, swaps in the downloaded files and starts it again.
class Updatefenster final : public QWidget
{
    Q_OBJECT
public:
    // laeuft: whether the main program still runs (its file is busy or its instance answers).
    Updatefenster(updmgr::Dateitausch& tausch, std::function<bool()> laeuft, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tick();
    void ausfuehren();

    static constexpr int Schritte = 60;

    updmgr::Dateitausch& m_tausch;
    std::function<bool()> m_laeuft;
    QLabel* m_zeile;
    QProgressBar* m_balken;
    QPushButton* m_abbrechen;
    QTimer m_timer;
    int m_ticks = 0;
};
