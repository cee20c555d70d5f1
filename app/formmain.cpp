#include "app/formmain.h"

#include "settings/dm.h"

#include <QLabel>
#include <QTabWidget>

TformMain* formMain = nullptr;

TformMain::TformMain(QWidget* parent) : QMainWindow(parent), m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(QStringLiteral("Ablavo für TIRVO Version %1").arg(QString::fromLatin1(TDM::sVersion)));
    for (const char* titel : {"Kunde/Vertrag suchen", "PDF-Import", "Scannen", "Email-Import"})
        m_tabs->addTab(new QWidget(m_tabs), QString::fromUtf8(titel));
    setCentralWidget(m_tabs);
    resize(1100, 760);
}
