#pragma once

#include "assignment/zuordnung.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;
class QTableView;
class Suchseite;
class TformKalender2015;
class Uebergabebereich;
class Zuordnungshost;

// The assignment form's window over its Zuordnung: a host moves panelZuordnung into its own area, sets the mode,
// fills the file list and calls FormShow; it answers the form through its Zuordnungshost. The controls carry
// object names (tests and the test control channel find them so); hosts use the named methods below.
class TformZuordnung final : public QWidget
{
    Q_OBJECT
public:
    TformZuordnung(Zuordnungshost& host, TDM& dm, QWidget* parent = nullptr);
    ~TformZuordnung() override;

    Zuordnung& Kern() { return *m_kern; }
    QWidget* panelZuordnung() const { return m_panelZuordnung; }
    ::Dateiliste* Dateiliste() const { return m_kern->Dateiliste; }
    const QString& FileName() const { return m_kern->FileName; }
    bool LetzteSeiteTIF() const { return m_kern->LetzteSeiteTIF; }
    void SetLetzteSeiteTIF(bool wert) { m_kern->LetzteSeiteTIF = wert; }

    tZuordnungsTyp ZuordnungsTyp() const { return m_kern->ZuordnungsTyp(); }
    void SetZuordnungsTyp(tZuordnungsTyp typ) { m_kern->SetZuordnungsTyp(typ); }
    bool EinstellButtonsZeigen() const { return m_einstellButtons; }
    void SetEinstellButtonsZeigen(bool zeigen);

    void FormShow();
    // "Dokumente zum Kunden/Vertrag zeigen": the host answers DokumentanzeigeGeschaltet(true) by showing the view
    // and handing it in here; the view's own close box comes back as DokumentanzeigeGeschlossen (box unticked).
    bool DokumenteZeigen() const;
    void DokumentanzeigeVerbinden(dokumentanzeige::Empfaenger* anzeige);
    void DokumentanzeigeGeschlossen();
    void DateilisteChange() { m_kern->DateilisteChange(); }
    void MaskeLeeren() { m_kern->MaskeLeeren(); }
    void SeiteOeffnen(tSeite seite) { m_kern->SeiteOeffnen(seite); }
    tSeite AktuelleSeite() const { return m_kern->Seite(); }
    void DateinameGenerieren() { m_kern->DateinameGenerieren(); }
    // Reopens "Belegart auswählen:" (after the document types window).
    void BelegartenOeffnen() { m_kern->BelegartenLaden(); }
    // The target directory rule, again after the target directories window.
    void ZielverzeichnisRegel() { m_kern->ZielverzeichnisRegel(); }
    // Opens the file name scheme window modally, then rebuilds the name and reapplies the display rules.
    void SchemaEinstellen();

    // What hosts set and read of the form.
    void MaskeLeerenSetzen(bool maskeLeeren);
    bool AutomatischKfzSuchen() const;
    // Shows or hides the plate group and sizes the top area to its visible content.
    void KfzGruppeZeigen(bool zeigen);
    // A plate the host found in the document: the plate page opens and searches it.
    void KennzeichenEintragen(const QString& kennzeichen);
    QString Belegdatum() const;
    void SetBelegdatum(const QString& datum);
    bool MarkierteSeitenZuordnen() const;
    bool TextTrennseite() const;
    bool BarcodeTrennseite() const;
    // "Trennung vor dem Speichern prüfen" (kept per user, off by default).
    bool TrennungPruefen() const;
    // "Text-Trennseite" can be set only while text recognition is available.
    void TextTrennungErlauben(bool erlaubt);
    void DateilisteZeigen(bool zeigen);
    void ObenHoeheSetzen(int hoehe);
    // The calendar of the document date; the main window hands in the program's one instance, otherwise the
    // form makes its own on first use.
    void SetKalender(TformKalender2015* kalender) { m_kalender = kalender; }

signals:
    // Double-click on the document date: the calendar opens on this date (invalid for "today").
    void KalenderGewuenscht(const QDate& datum);
    // The settings buttons of document types and target directories, which the main window answers.
    void BelegartenEinstellen();
    void VerzeichnisseEinstellen();
    // Help by keyword ("Hilfe") or by context number (the help buttons of the rows).
    void HilfeGewuenscht(const QString& schluesselwort);
    void HilfeKontextGewuenscht(int kontext);
    // A click on "Maske leeren": the main window stores it as the logged-in user's setting.
    void MaskeLeerenGeaendert(bool maskeLeeren);
    // "Info" of the separation options.
    void TrennseitenInfo();
    // The box "Dokumente zum Kunden/Vertrag zeigen" was ticked or unticked.
    void DokumentanzeigeGeschaltet(bool an);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    template <class W> W* feld(const char* name) const;
    void aufbauen();
    void seitenAufbauen();
    void vorschlaegeAufbauen(QVBoxLayout* l);
    void vorschlaegeAnzeigen();
    void seitenVerbinden();
    void eingabeVerbinden(const char* name, QString* ziel, void (Zuordnung::*jeTaste)(),
                          void (Zuordnung::*mitEnter)());
    void uebergabeVerbinden();
    void knoepfeAufbauen();
    void listenVerbinden();
    void anzeigen();
    void listenFuellen();
    void modusAnzeigen();
    void seiteAnzeigen(tSeite seite);
    void auswahlAnzeigen(tListe liste, int zeile);
    void prozesseAnzeigen(tListe liste, bool an);
    void obenBemessen();
    void anzeigeregeln();
    void datumGeaendert();
    void belegdatumDrehen(int tage);
    void belegdatumKalender();
    QTableView* ansicht(tListe liste) const;
    QTableView* prozessAnsicht(tListe liste) const;
    Suchseite* seiteMit(tListe liste) const;
    void zugriffAnzeigen();

    Zuordnung* m_kern;
    // A host holds the panel among its own widgets; it goes with the form all the same.
    QPointer<QWidget> m_panelZuordnung;

    QHash<QString, QWidget*> m_felder;
    // The controls whose events the form filters, held so that a control dying in a host's window is never
    // looked up.
    QPointer<QLineEdit> m_datumFeld, m_kfzFeld;
    QPointer<QWidget> m_zugriffListe;
    QList<Suchseite*> m_seiten;
    QTabWidget* m_pcSeiten = nullptr;
    QWidget* m_panelOben = nullptr;
    QListView* m_lbDateien = nullptr;
    QGroupBox* m_trenngruppe = nullptr;
    QGroupBox* m_gbKfz = nullptr;
    QGroupBox* m_gbVorschlaege = nullptr;
    QTreeWidget* m_lvVorschlaege = nullptr;
    QCheckBox* m_dokumenteZeigen = nullptr;
    Uebergabebereich* m_uebergabe = nullptr;
    QWidget* m_optionenZeile = nullptr;
    QLabel* m_statuszeile = nullptr;
    QProgressBar* m_mailFortschritt = nullptr;
    QStandardItemModel* m_zugriff = nullptr;
    QStandardItemModel* m_ziele = nullptr;
    QAction* m_actVorgaengeKunde = nullptr;
    QAction* m_actVorgaengeKundenVertrag = nullptr;
    QAction* m_actVorgangInTirvo = nullptr;
    QAction* m_actZurVorgangSeite = nullptr;
    TformKalender2015* m_kalender = nullptr;
    bool m_einstellButtons = false;
    // True while the form shows its core's state: the controls' change signals are the form's own then.
    bool m_zeigen = false;
    bool m_datumSperre = false;
    int m_merkKundenGridHoehe = 0;
};
