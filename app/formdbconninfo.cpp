/*
 * Builds a window whose bold, centred wait text sits in a panel of its own, so that the panel can
 * be shown inside another window and fetched back later.
 */
#include "app/formdbconninfo.h"

#include "app/startablauf.h"

#include <QLabel>
#include <QVBoxLayout>

TformDBConnInfo::TformDBConnInfo(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Verbindung zur TIRVO-Datenbank herstellen"));
    auto* fensterLayout = new QVBoxLayout(this);
    m_panelMain = new QWidget(this);
    m_panelMain->setObjectName(QStringLiteral("panelMain"));
    fensterLayout->addWidget(m_panelMain);
    auto* l = new QVBoxLayout(m_panelMain);
    auto* text = new QLabel(QString::fromUtf8(startablauf::Wartetext), m_panelMain);
    QFont fett = text->font();
    fett.setBold(true);
    text->setFont(fett);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    l->addWidget(text);
}

void TformDBConnInfo::PanelZurueck()
{
    m_panelMain->hide();
    // A panel that was never lent is only hidden; a returned one must rejoin the layout, which it
    // left with its parent.
    if (m_panelMain->parentWidget() != this) {
        m_panelMain->setParent(this);
        layout()->addWidget(m_panelMain);
    }
}
