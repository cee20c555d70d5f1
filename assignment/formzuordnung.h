#pragma once

#include "assignment/dateiliste.h"
#include "assignment/dateinameeinstellung.h"
#include "assignment/hintergrundsuche.h"
#include "assignment/trefferliste.h"
#include "assignment/uebergabe.h"
#include "assignment/uebergabeaufbau.h"
#include "assignment/zuordnungsregeln.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QGroupBox;
class QDateEdit;
class QTimeEdit;
class QPlainTextEdit;
class QSplitter;
class QStandardItemModel;
class QToolButton;
class QAction;
class QMenu;
class TformKalender2015;

// The assignment form: a host moves panelZuordnung into its own area, sets the mode and the events, fills the
// file list and calls FormShow. The record search, the file name and the rules live in the logic library.
class TformZuordnung final : public QWidget
{
    Q_OBJECT
public:
    explicit TformZuordnung(QWidget* parent = nullptr);
    ~TformZuordnung() override;

    QString FileName;
    bool LetzteSeiteTIF = true;
    // The host's file list (hosts skip paths already listed, set ItemIndex and call DateilisteChange).
    ::Dateiliste* const Dateiliste;
    QWidget* const panelZuordnung;

    // Events; the sender is the control used, or nothing. VorBelegzuordnung returns false to cancel the
    // hand-over.
    std::function<void(QObject*)> DateiZeigen;
    std::function<void(QObject*)> DateiVerbergen;
    std::function<bool(QObject*)> VorBelegzuordnung;
    std::function<void(QObject*)> KfzKzSuchen;
    std::function<void(QObject*)> NachBelegzuordnung;

    tZuordnungsTyp ZuordnungsTyp() const { return FZuordnungsTyp; }
    void SetZuordnungsTyp(tZuordnungsTyp typ);
    bool EinstellButtonsZeigen() const { return FEinstellButtonsZeigen; }
    void SetEinstellButtonsZeigen(bool zeigen);

    void FormShow();
    void DateilisteChange();
    void MaskeLeeren();
    void SeiteOeffnen(tSeite seite);
    tSeite AktuelleSeite() const;

    // Rebuilds "Dateiname für TIRVO".
    void DateinameGenerieren();
    // "Datei an TIRVO übergeben", "Datei auslassen", "Datei löschen".
    void DateiAnTirvoUebergeben();
    void DateiAuslassenClick();
    void DateiLoeschenClick();
    // What the form shows, as the hand-over reads it.
    Formstand UebergabeStand();
    // The inbox of the logged-in user; the main window hands in the target directories window's. Unset, the
    // saved directory settings give it.
    std::function<QString()> TirvoExpPfadLesen;
    // Reopens "Belegart auswählen:" (at every show and after the document types window).
    void BelegartenOeffnen();

    // The target directory rule: with "Mehrere Zielverzeichnisse benutzen" the drop-down over the named
    // target directories is shown (first row chosen), otherwise hidden. Run at every show; the main window
    // runs it again after the target directories window has closed.
    void ZielverzeichnisRegel();
    bool MehrereZielverzeichnisse() const { return m_mehrereVerz; }
    // `verzeichnis` of the chosen target directory row, empty when none is chosen.
    QString Zielverzeichnis() const;
    // The text of "Zugriff": the ticked rights joined by "; ".
    QString Zugriff() const;
    // The appointment panel as the hand-over reads it.
    Terminangaben TerminAngaben() const;
    // The appointment panel rule (target, assignment and page).
    void TerminPanelRegel();
    // The "Belegart auswählen:" row and the document date after a show and after the scheme window.
    void Anzeigeregeln();
    // Opens the file name scheme window modally, then rebuilds the name and reapplies the display rules.
    void SchemaEinstellen();
    // Shows or hides the plate group and sizes the top area to its visible content.
    void KfzGruppeZeigen(bool zeigen);
    // The calendar of the document date; the main window hands in the program's one instance, otherwise the
    // form makes its own on first use.
    TformKalender2015* Kalender = nullptr;
    // Double-click on the document date.
    void BelegdatumKalender();
    // Spin button of the document date (+1 / -1 day).
    void BelegdatumDrehen(int tage);
    // Process lists below a record list (customers, the customer's contracts, contracts, plates).
    bool ProzesslisteAn(tListe liste) const;
    void ProzesslisteSchalten(tListe liste, bool an);
    Trefferliste* Prozessliste(tListe liste) const;
    // "Mit diesem Vorgang zur Vorgang-Seite wechseln" for the selected row of a process list.
    void ZurVorgangSeite(tListe liste);

    // State a test and the hand-over read.
    QString KundeAktName, KundeAktPLZ, KundeAktTIRVOID, VertragAktNR;
    bool MitVorgangStarten = false;
    QString VoNr;
    int KfzMinZeichen = 2, VertragMinZeichen = 2, GesellMinZeichen = 2;
    bool EnterGedrueckt = false;
    int MerkKundenGridHoehe = 0;
    Trefferliste* Liste(tListe liste) const;
    // The selected row of a list (-1 none).
    int AusgewaehlteZeile(tListe liste) const;
    void ZeileWaehlen(tListe liste, int zeile);
    // The keystroke searches run in the background; true while the newest one has not ended.
    bool SucheLaeuft() const;
    bool SucheLaeuft(tListe liste) const;
    // Opens the searches' own connections to TIRVO, so that the first keystroke finds them ready (the host calls
    // it before the form takes input); true when all are open.
    bool SuchverbindungenVorbereiten();

    // Controls the hosts and tests reach.
    QLineEdit* editName = nullptr;
    QLineEdit* editPLZ = nullptr;
    QLineEdit* editOrt = nullptr;
    QPushButton* btnKundeSuchen = nullptr;
    QCheckBox* cbVertraegeZeigen = nullptr;
    QLineEdit* editVertragsnummer = nullptr;
    QComboBox* cboxVertragStatus = nullptr;
    QLineEdit* editKfzKennzeichen = nullptr;
    QLineEdit* editGesellschaft = nullptr;
    QLineEdit* editSchadenKunde = nullptr;
    QLineEdit* editSNR = nullptr;
    QLineEdit* editSNRI = nullptr;
    QPushButton* btnSchadenSuchen = nullptr;
    QLineEdit* editVoNr = nullptr;
    QLineEdit* editBetreff = nullptr;
    QLineEdit* editVSNr = nullptr;
    QPushButton* btnVorgangSuchen = nullptr;
    QLabel* lblVorgangName = nullptr;
    QLabel* lblVorgangVertrag = nullptr;
    QComboBox* cboxKfzAb = nullptr;
    QComboBox* cboxVertragAb = nullptr;
    QComboBox* cboxGesellAb = nullptr;
    QLabel* lblVertragStatus = nullptr;
    QLabel* lblKfzStatus = nullptr;
    QLabel* lblGesellStatus = nullptr;
    QComboBox* cboxBelegart = nullptr;
    QComboBox* cboxDokTyp = nullptr;
    QLineEdit* editBelegdatum = nullptr;
    QLineEdit* editDateiname = nullptr;
    QCheckBox* cbOriginalDateiname = nullptr;
    QRadioButton* rbKunde = nullptr;
    QRadioButton* rbVertrag = nullptr;
    QRadioButton* rbXML = nullptr;
    QRadioButton* rbXMLTermin = nullptr;
    QRadioButton* rbVerzeichnis = nullptr;
    QCheckBox* cbQuelldateiLoeschen = nullptr;
    QCheckBox* cbEmailSenden = nullptr;
    QCheckBox* cbMaskeLeeren = nullptr;
    QCheckBox* cbMarkierteSeiten = nullptr;
    QCheckBox* cbTextTrennseite = nullptr;
    QCheckBox* cbBarcodeTrennseite = nullptr;
    QCheckBox* cbAutoKfzSuche = nullptr;
    QGroupBox* gbKfz = nullptr;
    QPushButton* btnUebergeben = nullptr;
    QPushButton* btnNameKopieren = nullptr;
    QPushButton* btnVSNrKopieren = nullptr;
    QPushButton* btnKundeAufrufen = nullptr;
    QPushButton* btnVertragAufrufen = nullptr;
    QPushButton* btnHilfe = nullptr;
    QPushButton* btnAuslassen = nullptr;
    QPushButton* btnLoeschen = nullptr;
    QCheckBox* cbDokumenteZeigen = nullptr;
    QListView* lbDateien = nullptr;
    QTabWidget* pcSeiten = nullptr;
    QWidget* panelOben = nullptr;
    QLineEdit* editVertragFilter = nullptr;
    QComboBox* cboxFilterStatus = nullptr;
    QComboBox* cboxFilterAb = nullptr;
    QCheckBox* cbVorgaengeKunde = nullptr;
    QCheckBox* cbVorgaengeVertrag = nullptr;
    QCheckBox* cbVorgaengeKfz = nullptr;
    QToolButton* btnDatumAuf = nullptr;
    QToolButton* btnDatumAb = nullptr;
    QComboBox* cboxZielverzeichnis = nullptr;
    QComboBox* cboxZugriff = nullptr;
    QComboBox* cboxVonAn = nullptr;
    QPushButton* btnBelegarten = nullptr;
    QPushButton* btnSchema = nullptr;
    QPushButton* btnVerzeichnisse = nullptr;
    QPushButton* btnTrennInfo = nullptr;
    // The appointment panel " Termin setzen ".
    QGroupBox* gbTermin = nullptr;
    QComboBox* cboxVon = nullptr;
    QComboBox* cboxFuer = nullptr;
    QRadioButton* rbTerminZuVertrag = nullptr;
    QRadioButton* rbTerminZuKunde = nullptr;
    QRadioButton* rbArtTermin = nullptr;
    QRadioButton* rbArtAufgabe = nullptr;
    QRadioButton* rbArtVorgang = nullptr;
    QDateEdit* dateTermin = nullptr;
    QLabel* lblEnddatum = nullptr;
    QDateEdit* dateEnde = nullptr;
    QLineEdit* editGrund = nullptr;
    QPlainTextEdit* memoInfo = nullptr;
    QComboBox* cboxPrio = nullptr;
    QGroupBox* gbAlarm = nullptr;
    QDateEdit* dateAlarm = nullptr;
    QTimeEdit* timeAlarm = nullptr;
    // Context menus: "Vorgänge zeigen" of the customer and contract lists; the process lists' entries.
    QAction* actVorgaengeKunde = nullptr;
    QAction* actVorgaengeKundenVertrag = nullptr;
    QAction* actVorgangInTirvo = nullptr;
    QAction* actZurVorgangSeite = nullptr;

signals:
    // Double-click on the document date: the calendar opens on this date (invalid for "today").
    void KalenderGewuenscht(const QDate& datum);
    // The three settings buttons (document types, target directories) the main window answers.
    void BelegartenEinstellen();
    void VerzeichnisseEinstellen();
    // Help by keyword ("Hilfe") or by context number (the help buttons of the rows).
    void HilfeGewuenscht(const QString& schluesselwort);
    void HilfeKontextGewuenscht(int kontext);
    // "Vorgang in TIRVO.5 aufrufen" (the remote control of TIRVO answers it).
    void VorgangInTirvoAufrufen(const QString& nummer);
    // A click on "Maske leeren": the main window stores it as the logged-in user's setting.
    void MaskeLeerenGeaendert(bool maskeLeeren);
    // "Info" of the separation options.
    void TrennseitenInfo();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void aufbauen();
    void listeGeoeffnet(tListe liste);
    // The final figure of a keystroke search in its status line, or why it has none.
    void sucheBeendet(tListe liste, const QString& fehler);
    QLabel* statuszeile(tListe liste) const;
    // False, with the hint shown, when a typed text cannot occur in TIRVO.
    static bool suchtexteSuchbar(const QStringList& texte);
    void kundenZeileGewaehlt();
    void vertragSuchen();
    void kfzSuchen();
    void gesellschaftSuchen();
    void kundeSuchen();
    void schadenSuchen();
    void vorgangSuchen();
    void kundenseiteZuruecksetzen();
    void schadenseiteZuruecksetzen();
    void zeileGewaehlt(tListe liste);
    void uebergabeKnopf(bool an);
    void datumGeaendert();
    Treffer abfragen(const QString& sql);
    void prozesslisteFuellen(tListe liste, const QString& art, const QString& key);
    QTableView* ansicht(tListe liste) const { return m_ansichten.value(static_cast<int>(liste)); }
    QWidget* prozessAnsicht(tListe liste);
    void obenBemessen();
    void zugriffAnzeigen();
    void terminVorgaben();
    void vertraegeZeigenGeklickt(bool an);
    UebergabeFenster uebergabeFenster();
    // After a hand-over or a skipped file: the name field and the open page's search start afresh.
    void seiteZuruecksetzen();

    tZuordnungsTyp FZuordnungsTyp = ztEinzelPDF;
    bool FEinstellButtonsZeigen = false;
    DateinameEinstellung m_schema;
    QHash<int, Trefferliste*> m_listen;
    QHash<int, QTableView*> m_ansichten;
    TirvoAbfragen* m_abfragen = nullptr;
    Hintergrundsuche* m_vertragSuche = nullptr;
    Hintergrundsuche* m_kfzSuche = nullptr;
    Hintergrundsuche* m_gesellSuche = nullptr;
    QWidget* m_uebergabeBereich = nullptr;
    QWidget* m_belegartZeile = nullptr;
    QWidget* m_datumZeile = nullptr;
    QGroupBox* m_trenngruppe = nullptr;
    QComboBox* m_speichernAls = nullptr;
    QStringList TIRVOOrdnerKunde, TIRVOOrdnerVertrag, TIRVOVonAn;
    QComboBox* cboxOrdner = nullptr;
    struct ProzessTeil
    {
        Trefferliste* liste = nullptr;
        QTableView* ansicht = nullptr;
        QSplitter* splitter = nullptr;
        bool an = false;
    };
    QHash<int, ProzessTeil> m_prozesse;
    QSplitter* m_kundenSplitter = nullptr;
    QWidget* m_kundenPanel = nullptr;
    QWidget* m_vertragPanel = nullptr;
    QWidget* m_kundenOben = nullptr;
    QStandardItemModel* m_zugriff = nullptr;
    QStandardItemModel* m_ziele = nullptr;
    QWidget* m_zielZeile = nullptr;
    QWidget* m_dateinameZeile = nullptr;
    QWidget* m_doktypZeile = nullptr;
    QWidget* m_ordnerZeile = nullptr;
    QWidget* m_vonAnZeile = nullptr;
    QWidget* m_zuordnungZeile = nullptr;
    QWidget* m_optionenZeile = nullptr;
    bool m_mehrereVerz = false;
    bool m_datumSperre = false;
    // The remote control of TIRVO is not part of this program yet: its buttons and menu entry stay hidden.
    static constexpr bool FernsteuerungDa = false;
};
