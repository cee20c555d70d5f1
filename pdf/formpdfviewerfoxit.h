#pragma once

#include <QWidget>

class PdfBetrachter;
class PdfWerkzeuge;
class QPushButton;
class QStatusBar;

// The stand-alone PDF viewer with the page tools ("Foxit PDF-Viewer"), opened from the master menu.
class TformPDFViewerFoxit final : public QWidget
{
    Q_OBJECT
public:
    explicit TformPDFViewerFoxit(QWidget* parent = nullptr);

    // The master menu's entry: asks the component check first, then shows the window with "PDF laden".
    void AusMastermenueZeigen();
    // Opens the file given.
    void setPDFDatei(const QString& datei);

    PdfBetrachter* Betrachter() const { return m_betrachter; }
    PdfWerkzeuge* Werkzeuge() const { return m_werkzeuge; }
    QPushButton* btnPDFLaden() const { return m_btnPDFLaden; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool viewerErzeugen();

    QWidget* m_panelFoxit = nullptr;
    PdfBetrachter* m_betrachter = nullptr;
    PdfWerkzeuge* m_werkzeuge = nullptr;
    QPushButton* m_btnPDFLaden = nullptr;
    QStatusBar* m_statusBar = nullptr;
};
