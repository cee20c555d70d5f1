#pragma once

#include <QDialog>

class QScrollArea;

// "Wo finde ich die IP-Adresse des Servers": how to read the server's address with ipconfig.
class TformServerIPInfo final : public QDialog
{
    Q_OBJECT
public:
    explicit TformServerIPInfo(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QScrollArea* m_seite = nullptr;
};
