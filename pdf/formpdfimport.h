#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class PdfBetrachter;
class PdfWerkzeuge;
class QAction;
class QLabel;
class QMenu;
class QTimer;

// The window of the tab "PDF-Import": the PDF work list's document beside its assignment form. The main window
// takes panelMain into its tab and merges menuReaderAuswaehlen into its menu bar while the tab is in use.
class TformPDFImport final : public QWidget
{
    Q_OBJECT
public:
    explicit TformPDFImport(QWidget* parent = nullptr);
    ~TformPDFImport() override;

    QWidget* panelMain() const { return m_panelMain; }
    QMenu* menuReaderAuswaehlen() const { return m_menuReader; }
    // The assignment form's panel, placed beside the document view.
    void ZuordnungEinbetten(QWidget* panelZuordnung);

    // What the window needs from its assignment form, set by whoever creates the form: its option "In neuen
    // Dateien automatisch nach Kfz-Kennz. suchen", and its DateilisteChange (the reader switch shows the selected
    // document again through it; without it the displayed file is shown again directly).
    std::function<bool()> AutomatischKfzSuchen;
    std::function<void()> DateilisteChange;

    // The show routine, after the main window has filled the work list. Emits ZuordnungZeigen at its end
    // unless it stopped early.
    void FormShow();

    // The stand-alone check of the viewer: the integrated one exists and is the chosen reader.
    bool IntegrierterReaderAktiv() const;
    QString FileName() const { return m_fileName; }
    PdfBetrachter* Betrachter() const { return m_betrachter; }
    PdfWerkzeuge* Werkzeuge() const { return m_werkzeuge; }
    QTimer* Timer1() const { return m_timer1; }
    QAction* actIntegriert() const { return m_actIntegriert; }
    QAction* actStandard() const { return m_actStandard; }

    // The first plate in the PDF's text (empty if none); a plate found is announced by KennzeichenGefunden.
    QString KfzKennzeichenInTextPDFSuchen(const QString& Dateiname);

public slots:
    void DateiZeigen(const QString& FileName);
    void DateiVerbergen();
    // Before the hand-over: no viewer may hold the file open. Never cancels.
    bool VorZuordnung();
    // The assignment form's plate search (its event KfzKzSuchen) and the timer's.
    void KennzeichenSuchen();

signals:
    void KennzeichenGefunden(const QString& kennzeichen);
    // Step 3 of the show routine belongs to the assignment form: plate search group visible, its show routine,
    // its mode (ztPDF for more than one work list entry, else ztEinzelPDF), entry 0 selected, DateilisteChange.
    void ZuordnungZeigen();

private:
    void readerUmschalten();
    void einstellungSpeichern();
    void integriertZeigen(bool integriert);
    void viewerErzeugen();

    QWidget* m_panelMain = nullptr;
    QWidget* m_panelZuordnung = nullptr;
    QWidget* m_panelFoxit = nullptr;
    QWidget* m_panelBrowser = nullptr;
    QLabel* m_lblBrowser = nullptr;
    PdfBetrachter* m_betrachter = nullptr; // FoxitPDFSDK1: created on the first show with the component present
    PdfWerkzeuge* m_werkzeuge = nullptr;
    QMenu* m_menuReader = nullptr;
    QAction* m_actIntegriert = nullptr;
    QAction* m_actStandard = nullptr;
    QAction* m_actSpeichern = nullptr;
    QTimer* m_timer1 = nullptr;
    QString m_fileName;
    bool m_integriert = true;
};
