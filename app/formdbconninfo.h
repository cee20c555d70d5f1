#pragma once

#include <QWidget>

// "Verbindung zur TIRVO-Datenbank herstellen": the wait panel of the start. The main window borrows panelMain
// while the connection is checked and gives it back afterwards.
class TformDBConnInfo final : public QWidget
{
    Q_OBJECT
public:
    explicit TformDBConnInfo(QWidget* parent = nullptr);

    QWidget* panelMain() const { return m_panelMain; }
    // Puts the panel back into this window, hidden.
    void PanelZurueck();

private:
    QWidget* m_panelMain = nullptr;
};
