#pragma once

#include "assignment/zuordnungshost.h"

#include <QString>

#include <optional>
#include <QWidget>

class PdfBetrachter;
class PdfWerkzeuge;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class TformZuordnung;

// The window of the tab "PDF-Import": the PDF work list's document beside its assignment form. The main window
// takes panelMain into its tab and merges menuReaderAuswaehlen into its menu bar while the tab is in use.
class TformPDFImport final : public QWidget, public Zuordnungshost
{
    Q_OBJECT
public:
    explicit TformPDFImport(QWidget* parent = nullptr);
    ~TformPDFImport() override;

    QWidget* panelMain() const { return m_panelMain; }
    QMenu* menuReaderAuswaehlen() const { return m_menuReader; }
    // The window's assignment form (made with this window as its host): its panel goes beside the document
    // view, its file list is the PDF work list, its "In neuen Dateien automatisch nach Kfz-Kennz. suchen" decides
    // the plate search, and a plate found lands on its plate page.
    void ZuordnungEinbetten(TformZuordnung* zuOrd);
    TformZuordnung* ZuOrd() const { return m_zuOrd; }
    // The logged-in user, whose inbox the hand-over uses.
    void SetAnmeldung(const Anmeldestand* anmeldung) { m_anmeldung = anmeldung; }

    // The show routine, after the main window has filled the work list. Its last step shows the assignment
    // form (ZuordnungZeigen) unless it stopped early.
    void FormShow();

    // The stand-alone check of the viewer: the integrated one exists and is the chosen reader.
    bool IntegrierterReaderAktiv() const;
    QString FileName() const { return m_fileName; }
    PdfBetrachter* Betrachter() const { return m_betrachter; }
    PdfWerkzeuge* Werkzeuge() const { return m_werkzeuge; }
    QTimer* Timer1() const { return m_timer1; }
    QAction* actIntegriert() const { return m_actIntegriert; }
    QAction* actStandard() const { return m_actStandard; }

    // The first plate in the PDF's text (empty if none); a plate found is announced by KennzeichenGefunden. A PDF
    // of pictures only is recognised (when recognition is available), with progress, once per file version.
    QString KfzKennzeichenInTextPDFSuchen(const QString& Dateiname);
    // The recognised text of an image-only PDF; nullopt when cancelled, failed, or the document was left.
    std::optional<QString> BilderkennungMitFortschritt(const QString& Dateiname);

    // The assignment form's host.
    void DateiZeigen(const QString& FileName) override;
    void DateiVerbergen() override;
    bool VorBelegzuordnung(QString& fileName) override;
    void KfzKzSuchen() override { KennzeichenSuchen(); }
    void NachBelegzuordnung() override {}
    QString TirvoExpPfad() override { return TirvoExpPfadFuer(m_anmeldung); }
    std::function<Dokumenttext()> DokumenttextLeser(const QString& fileName) override;

public slots:
    // Before the hand-over: no viewer may hold the file open. Never cancels.
    bool VorZuordnung();
    // The assignment form's plate search (its event KfzKzSuchen) and the timer's.
    void KennzeichenSuchen();

signals:
    void KennzeichenGefunden(const QString& kennzeichen);
    // Step 3 of the show routine, the assignment form's: plate search group visible, its show routine, its mode
    // (ztPDF for more than one work list entry, else ztEinzelPDF), entry 0 selected, DateilisteChange.
    void ZuordnungZeigen();

private:
    void readerUmschalten();
    void einstellungSpeichern();
    void integriertZeigen(bool integriert);
    void viewerErzeugen();
    void fokusfolgeOrdnen();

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
    TformZuordnung* m_zuOrd = nullptr;
    const Anmeldestand* m_anmeldung = nullptr;
};
