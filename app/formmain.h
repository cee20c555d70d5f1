#pragma once

#include "app/hauptfenster.h"
#include "app/startparameter.h"
#include "assignment/zuordnungshost.h"
#include "assignment/zuordnungsregeln.h"
#include "platform/dropdaten.h"

#include <QAbstractButton>
#include <QMainWindow>

#include <functional>

class Anmeldestand;
class Dateiliste;
class Programmfenster;
class TformZuordnung;
class QAction;
class QLabel;
class QListView;
class QMimeData;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolBar;
namespace mailabruf {
class Abrufsteuerung;
struct Abrufende;
} // namespace mailabruf

// The small close button on a tab: the system's window-close symbol, 14 x 14, flat, with hot tracking.
class TrwCloseButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TrwCloseButton(QWidget* parent = nullptr);
    bool HotTrack = true;
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* ereignis) override;
    void enterEvent(QEnterEvent* ereignis) override;
    void leaveEvent(QEvent* ereignis) override;

private:
    bool m_heiss = false;
};

// The frame of the program: the intake tool bar, the four tabs with the hosted panels, the main menu and the
// start-up sequence. It hosts the search tab's assignment form, which shows no documents.
class OnlineUpdate;

class TformMain final : public QMainWindow, public Zuordnungshost
{
    Q_OBJECT
public:
    explicit TformMain(QWidget* parent = nullptr);
    ~TformMain() override;

    // The program's own arguments, for the start.
    QStringList Programmparameter;
    Kommandozeile EigeneKommandozeile;

    // Showing the tabs, as the tool bar, a second start and the drop handler use them.
    void PDFImportZeigen(bool vonWerkzeugleiste);
    void MailImportZeigen1Click();
    void ScanZeigen();
    void ReCalculateButtonPositions();
    // Appends the PDF files of a folder (path ending with a separator) to the PDF work list. The walk runs on a
    // worker thread; the status line counts the files found meanwhile.
    void DateienEinlesen(const QString& Pfad, bool MitUnterverzeichnissen);
    // Files dropped on the window: PDF and EML files (also those of dropped folders) go to their work lists and
    // their tabs show; missing files and duplicates are reported in one message each.
    void Drop(const QMimeData& daten);
    // A command line received from a second start (or the program's own at the end of the start).
    void ZweiteInstanzGestartet(const Kommandozeile& kommandozeile);

    // The windows this one hosts and opens; set once, when this window has been made.
    void FensterVerbinden(Programmfenster* fenster);
    // An intake window's assignment form: its requests (help, the user's "Maske leeren", the settings windows,
    // the calendar) end here; its settings buttons follow the menu.
    void ZuordnungVerbinden(TformZuordnung* form);

    // The two work lists: the file lists of the PDF import and mail import windows' assignment forms.
    Dateiliste* PDFArbeitsliste() const;
    Dateiliste* MailArbeitsliste() const;
    // The search tab's assignment form; exists from the end of the start on.
    TformZuordnung* Suchform() const { return ZuOrd; }

    // Help requests of every window end here (AppHelp first).
    void HilfeSchluesselwort(const QString& schluesselwort);
    void HilfeKontext(int kontext);
    void HilfeInhalt();

    QTabWidget* PageControlMain() const { return m_pageControl; }
    QMenu* Masterfunktionen() const { return m_mnuMaster; }
    bool EinstellungsbuttonsZeigen() const;

    // The search tab's form shows no documents and hands nothing over.
    void DateiZeigen(const QString&) override {}
    void DateiVerbergen() override {}
    bool VorBelegzuordnung(QString&) override { return false; }
    void KfzKzSuchen() override {}
    void NachBelegzuordnung() override {}
    QString TirvoExpPfad() override;

protected:
    void showEvent(QShowEvent* ereignis) override;
    void closeEvent(QCloseEvent* ereignis) override;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;
    void resizeEvent(QResizeEvent* ereignis) override;
    void dragEnterEvent(QDragEnterEvent* ereignis) override;
    void dragMoveEvent(QDragMoveEvent* ereignis) override;
    void dropEvent(QDropEvent* ereignis) override;

private:
    friend class StartMitHauptfenster;

    void menueAufbauen();
    void werkzeugleisteAufbauen();
    void tabsAufbauen();
    void FormShow();
    void timAfterShowTimer();
    void tabZeigen(QWidget* tab);
    void tbPDFImportClick();
    void tbVerzeichnisLadenClick(bool mitUnterverzeichnissen);
    void btnEmlImportClick();
    // Mails into the work list of the tab "Email-Import", which is shown.
    void MailsAufnehmen(const QStringList& dateien);
    // "Mails jetzt abrufen": the new mails of every account set to be fetched, off this thread.
    void MailsAbrufen();
    // The same in the background (per-user "Mails automatisch abrufen alle … Minuten"): the mails join the work
    // list without taking the user to the tab, and a failure shows only in the status line.
    void MailsImHintergrundAbrufen();
    void mailsAbrufen(bool imHintergrund);
    mailabruf::Abrufsteuerung& mailabrufsteuerung();
    void mailabrufFertig(const mailabruf::Abrufende& ende, bool imHintergrund);
    // Stops a background fetch at its next safe point and waits for it, handling the events its bookings need.
    void mailabrufBeenden();
    // Into the work list without changing the tab in front.
    void mailsInDieArbeitsliste(const QStringList& dateien);
    void mailabrufTaktSetzen();
    void FenstergroesseSpeichern();
    void EinstellungsbuttonsClick();
    void VerknuepfungErstellen();
    void VerknuepfungLoeschen();
    void LerndatenLoeschen();
    void VersionshistorieZeigen();
    void hilfeZeigen(const QString& adresse);
    bool anmelden();

    void kommandozeileUebernehmen(const Kommandozeile& kommandozeile);
    void ZuordnungsformenEinstellButtons(bool zeigen);
    void SuchformErzeugen();
    void TIRVOVerbindungsfensterZeigen(bool modal);
    void FensterZeigen(QWidget* fenster);
    bool mausradAlsTaste(QObject* objekt, QEvent* ereignis);
#ifdef ABLAVO_TEST_HOOKS
    // Whole-program tests read the window's state from this file after each handled command line.
    void TestzustandSchreiben();
    int m_kommandozeilen = 0;
#endif
    void AutomatischeUpdatepruefung();
    static constexpr int AutomatischeUpdatepruefungNachMs = 3000;
    OnlineUpdate& onlineUpdate();
    void MailtabellenSicherstellen();
    QTextEdit* infoText();
    // Sends the due mails of this workstation's outbox and shows how many wait.
    void PostausgangAbarbeiten();

    QTabWidget* m_pageControl = nullptr;
    QWidget* tsSuchen = nullptr;
    QWidget* tsPDFImport = nullptr;
    QWidget* tsScan = nullptr;
    QWidget* tsMailimport = nullptr;
    QWidget* panelZuordnungsbereich = nullptr;
    QWidget* PanelInfo = nullptr;
    QTextEdit* RichEditInfo = nullptr; // made by infoText()
    QProgressBar* ProgressBarBackup = nullptr;
    QLabel* m_statuszeile = nullptr;
    QLabel* m_postausgangStatus = nullptr;
    QTimer* m_postausgangTakt = nullptr;
    bool m_postausgangLaeuft = false;
    mailabruf::Abrufsteuerung* m_mailabruf = nullptr; // made with the first fetch
    QTimer* m_mailabrufTakt = nullptr;
    QTimer* timAfterShow = nullptr;
    QMenu* m_mnuMaster = nullptr;
    QAction* m_actVersionshistorie = nullptr;
    QAction* m_actEinstellungsbuttons = nullptr;
    QMenu* m_mnuHilfe = nullptr;
    QHash<QWidget*, TrwCloseButton*> m_schliessKnoepfe;
    QHash<QWidget*, QString> m_tabTitel;
    QList<QWidget*> m_tabs;
    Programmfenster* m_fenster = nullptr;
    TformZuordnung* ZuOrd = nullptr;
    QString m_pdfStartordner;
    hauptfenster::Tastenfolge m_tasten;
    bool m_gezeigt = false;
    bool m_nachAnzeigeGelaufen = false;
    bool m_pdfMenueEingefuegt = false;
    dropdaten::TShellDropper ShellDropper1;
    OnlineUpdate* m_onlineUpdate = nullptr;
};

extern TformMain* formMain;
