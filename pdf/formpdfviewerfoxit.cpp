/*
 * Shows a PDF in a window of its own with the page tools beside it. The viewer is not built with
 * the window but by viewerErzeugen, at the first show or the first setPDFDatei, and only if the
 * component check succeeds. Closing the window closes the document and keeps the viewer for the
 * next use.
 */
#include "pdf/formpdfviewerfoxit.h"

#include "pdf/formcheckfoxit.h"
#include "pdf/pdfbetrachter.h"
#include "platform/meldungen.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

TformPDFViewerFoxit::TformPDFViewerFoxit(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Foxit PDF-Viewer"));
    resize(900, 700);
    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(0, 0, 0, 0);
    auto* mitte = new QHBoxLayout;
    aussen->addLayout(mitte, 1);

    auto* seite = new QWidget(this);
    auto* seitenLayout = new QVBoxLayout(seite);
    seitenLayout->setContentsMargins(0, 0, 0, 0);
    m_werkzeuge = new PdfWerkzeuge(seite);
    seitenLayout->addWidget(m_werkzeuge, 1);
    m_btnPDFLaden = new QPushButton(QStringLiteral("PDF laden"), seite);
    m_btnPDFLaden->setObjectName(QStringLiteral("btnPDFLaden"));
    // Stays hidden when the window is opened for a given file; AusMastermenueZeigen reveals it,
    // and it remains visible from then on.
    m_btnPDFLaden->hide();
    seitenLayout->addWidget(m_btnPDFLaden);
    mitte->addWidget(seite);

    m_panelFoxit = new QWidget(this);
    m_panelFoxit->setObjectName(QStringLiteral("panelFoxit"));
    auto* foxitLayout = new QVBoxLayout(m_panelFoxit);
    foxitLayout->setContentsMargins(0, 0, 0, 0);
    mitte->addWidget(m_panelFoxit, 1);

    m_statusBar = new QStatusBar(this);
    m_statusBar->hide();
    aussen->addWidget(m_statusBar);

    m_werkzeuge->btnAenderungSpeichern->setEnabled(false);
    connect(m_btnPDFLaden, &QPushButton::clicked, this, [this] {
        const QString datei = meldungen().DateiOeffnen(
            {QStringLiteral("PDF laden"), QString(), QStringLiteral("PDF-Dateien (*.pdf);;Alle Dateien (*)")});
        // A cancelled dialog returns an empty name. The window can also be open without a viewer,
        // in which case the chosen file is ignored.
        if (!datei.isEmpty() && m_betrachter) {
            m_betrachter->OpenFile(datei);
            m_werkzeuge->btnAenderungSpeichern->setEnabled(false);
        }
    });
}

// May be called repeatedly: an existing viewer is kept and reported as success. False means that
// the user has already been told, so callers simply stop.
bool TformPDFViewerFoxit::viewerErzeugen()
{
    if (m_betrachter)
        return true;
    if (!formCheckFoxit().CheckFoxit()) {
        meldungen().Fehler(QStringLiteral("Foxit Reader ist leider nicht verfügbar!"));
        return false;
    }
    m_betrachter = new PdfBetrachter(m_panelFoxit);
    m_panelFoxit->layout()->addWidget(m_betrachter);
    m_werkzeuge->Verbinden(m_betrachter);
    return true;
}

void TformPDFViewerFoxit::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    viewerErzeugen();
}

void TformPDFViewerFoxit::AusMastermenueZeigen()
{
    // Asked before show, so that the window does not open empty and showEvent does not add its own
    // error message.
    if (!formCheckFoxit().CheckFoxit()) {
        meldungen().Information(QStringLiteral("Foxit Reader leider nicht verfügbar."));
        return;
    }
    m_btnPDFLaden->show();
    show();
    raise();
}

void TformPDFViewerFoxit::setPDFDatei(const QString& datei)
{
    if (!viewerErzeugen())
        return;
    m_betrachter->OpenFile(datei);
    // A newly opened document has no changes to save, whatever state the button had for the
    // previous one.
    m_werkzeuge->btnAenderungSpeichern->setEnabled(false);
}

void TformPDFViewerFoxit::closeEvent(QCloseEvent* e)
{
    // Releases the file when the window goes away; the tools that act on a document are disabled
    // with it.
    if (m_betrachter)
        m_betrachter->CloseFile();
    m_werkzeuge->btnAenderungSpeichern->setEnabled(false);
    m_werkzeuge->btnPDFAnhaengen->setEnabled(false);
    QWidget::closeEvent(e);
}
