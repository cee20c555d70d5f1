#include "app/spaeterefenster.h"

#include "assignment/formzuordnung.h"
#include "settings/dm.h"

#include <QLabel>
#include <QVBoxLayout>

Platzhalterfenster::Platzhalterfenster(const QString& titel, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(titel);
}

Aufnahmefenster::Aufnahmefenster(const QString& titel, int modus, QWidget* parent)
    : Platzhalterfenster(titel, parent), ZuOrd(modus < 0 ? nullptr : new TformZuordnung(*this, *DM, this)), m_modus(modus)
{
    auto* fensterLayout = new QVBoxLayout(this);
    fensterLayout->setContentsMargins(0, 0, 0, 0);
    m_panelMain = new QWidget(this);
    m_panelMain->setObjectName(QStringLiteral("panelMain"));
    fensterLayout->addWidget(m_panelMain);
    auto* layout = new QHBoxLayout(m_panelMain);
    layout->setContentsMargins(0, 0, 0, 0);
    if (ZuOrd) {
        ZuOrd->hide();
        ZuOrd->panelZuordnung()->setParent(m_panelMain);
        layout->addWidget(ZuOrd->panelZuordnung());
    }
    auto* beschriftung = new QLabel(titel, m_panelMain);
    QFont fett = beschriftung->font();
    fett.setBold(true);
    beschriftung->setFont(fett);
    beschriftung->setAlignment(Qt::AlignCenter);
    layout->addWidget(beschriftung, 1);
}

Aufnahmefenster::~Aufnahmefenster()
{
    // The form goes first: its panel sits among this window's widgets.
    delete ZuOrd;
    PanelZurueck();
}

void Aufnahmefenster::PanelZurueck()
{
    // Read once: the weak pointer is null when the tab holding the panel went first.
    QWidget* panel = m_panelMain;
    if (panel && panel->parentWidget() != this) {
        panel->setParent(this);
        layout()->addWidget(panel);
    }
}

void Aufnahmefenster::FormShow()
{
    if (ZuOrd)
        ZuOrd->SetZuordnungsTyp(static_cast<tZuordnungsTyp>(m_modus));
}

