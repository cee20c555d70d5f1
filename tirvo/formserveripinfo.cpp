/*
 * Shows a scrollable help page in a dialog with a close button. The constructor builds only the
 * frame; showEvent adds the text once, and the missing scroll area widget is the sign that this is
 * still to be done.
 */
#include "tirvo/formserveripinfo.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

TformServerIPInfo::TformServerIPInfo(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Wo finde ich die IP-Adresse des Servers"));
    resize(560, 480);
    auto* layout = new QVBoxLayout(this);
    m_seite = new QScrollArea(this);
    // Lets the label follow the width of the scroll area, so that its text wraps instead of
    // running out sideways.
    m_seite->setWidgetResizable(true);
    layout->addWidget(m_seite);
    auto* btnSchliessen = new QPushButton(QStringLiteral("Fenster schließen"), this);
    layout->addWidget(btnSchliessen, 0, Qt::AlignRight);
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
}

void TformServerIPInfo::showEvent(QShowEvent* event)
{
    // Laying out the wrapped text is the costly part of this window: it is done when the window is first shown,
    // not while the program starts.
    if (!m_seite->widget()) {
        auto* text = new QLabel;
        text->setWordWrap(true);
        text->setTextFormat(Qt::RichText);
        text->setText(QStringLiteral(
            "<h3>IP-Adresse des Servers ermitteln</h3>"
            "<p>1. Öffnen Sie auf dem Server, auf dem die TIRVO Datenbank liegt, die Eingabeaufforderung "
            "(Start, „cmd“ eingeben und mit der Eingabetaste bestätigen).</p>"
            "<p>2. Geben Sie dort <b>ipconfig</b> ein und drücken Sie die Eingabetaste.</p>"
            "<p>3. Notieren Sie den Wert hinter „IPv4-Adresse“, zum Beispiel <b>192.168.178.34</b>.</p>"
            "<p>4. Tragen Sie diesen Wert hier im Feld „IP-Adresse des Servers:“ ein.</p>"));
        // The scroll area takes ownership of the label, which is why it was created without a
        // parent.
        m_seite->setWidget(text);
    }
    // The window can be shown again after the user scrolled down; each showing starts at the top.
    m_seite->verticalScrollBar()->setValue(0);
    QDialog::showEvent(event);
}
