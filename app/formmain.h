#pragma once

#include <QMainWindow>

class QTabWidget;

class TformMain final : public QMainWindow
{
    Q_OBJECT
public:
    explicit TformMain(QWidget* parent = nullptr);

private:
    QTabWidget* m_tabs = nullptr;
};

extern TformMain* formMain;
