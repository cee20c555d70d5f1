#pragma once

#include "assignment/dateiliste.h"
#include "assignment/dateinameeinstellung.h"
#include "assignment/hintergrundsuche.h"
#include "assignment/trefferliste.h"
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

    // Events; the sender is the control used, or nothing. VorBelegzuordnung returns false to cancel the hand-over.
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
    // "Datei an TIRVO übergeben": the hand-over is wired here by the main window.
    void DateiAnTirvoUebergeben();

    // State a test and the hand-over read.
    QString KundeAktName, KundeAktPLZ, KundeAktTIRVOID, VertragAktNR;
    bool MitVorgangStarten = false;
    QString VoNr;
    int KfzMinZeichen = 2, VertragMinZeichen = 2, GesellMinZeichen = 2;
    bool EnterGedrueckt = false;
    Trefferliste* Liste(tListe liste) const;
    // The selected row of a list (-1 none).
    int AusgewaehlteZeile(tListe liste) const;
    void ZeileWaehlen(tListe liste, int zeile);
    // The keystroke searches run in the background; true while the newest one has not arrived.
    bool SucheLaeuft() const;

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

signals:
    // Double-click on the document date: the calendar opens on this date (invalid for "today").
    void KalenderGewuenscht(const QDate& datum);
    // The three settings buttons (document types, target directories) the main window answers.
    void BelegartenEinstellen();
    void VerzeichnisseEinstellen();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void aufbauen();
    void listeGeoeffnet(tListe liste);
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

    tZuordnungsTyp FZuordnungsTyp = ztEinzelPDF;
    bool FEinstellButtonsZeigen = false;
    DateinameEinstellung m_schema;
    QHash<int, Trefferliste*> m_listen;
    QHash<int, QTableView*> m_ansichten;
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
};
