#pragma once

#include "assignment/dateiliste.h"
#include "assignment/doktyplernen.h"
#include "assignment/dateinameeinstellung.h"
#include "assignment/trefferliste.h"
#include "assignment/uebergabe.h"
#include "assignment/vorschlaege.h"
#include "assignment/zuordnungsregeln.h"
#include "tirvo/suchbefehle.h"

#include "mail/mailkomponist.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

namespace dokumentanzeige {
class Empfaenger;
}
class Hintergrundsuche;
class TirvoAbfragen;
class Vorschlagssuche;
class TDM;
class Zuordnungshost;

// What the user has entered on the six record pages and in the hand-over area. The view writes a field as its
// control changes and shows the fields again whenever the form changes them itself (Zuordnung::Geaendert).
struct Zuordnungseingaben
{
    // "Kunde / Vertrag", with the filter of the customer's contracts.
    QString name, plz, ort;
    bool vertraegeZeigen = true;
    QString vertragFilter;
    QString filterStatus = QStringLiteral("Alle Stati");
    QString filterAb = QStringLiteral("3");
    // "Vertragsnummer", "Kfz-Kennzeichen", "Gesellschaft", "Schaden", "Vorgang".
    QString vertragsnummer;
    QString vertragStatus = QStringLiteral("Alle Stati");
    QString kennzeichen;
    QString gesellschaft;
    QString schadenKunde, snr, snri;
    QString voNr, betreff, vsnr;

    // Hand-over area.
    QString belegart; // the chosen document type; empty: none
    QString dokTyp;
    QString ordner;
    bool zuordnungVertrag = true; // "Zuordnung ": "Vertrag" (else "Kunde")
    UebergabeZiel ziel = UebergabeZiel::Verzeichnis;
    QList<bool> zugriffHaken; // one per right of Zuordnung::Rechte
    QString belegdatum;       // the date field as shown, a blank for each missing digit
    QString dateiname;        // "Dateiname für TIRVO" as it stands
    bool originalDateiname = false;
    int zielverzeichnis = -1; // row of Zuordnung::Zielverzeichnisse, -1 none
    bool quelldateiLoeschen = false;
    bool maskeLeeren = false;
    bool emailSenden = true;
    bool speichernAlsPDF = true; // "Speichern als" "PDF" (else "TIF")
    Terminangaben termin;        // the appointment panel's fields (its open state is the form's rule)
};

// What the form shows besides the entries: enabled buttons, visible rows and lists, status texts.
struct Zuordnungsanzeige
{
    bool uebergabeAktiv = false; // "Datei an TIRVO übergeben"
    bool kundeAufrufenAktiv = false, vertragAufrufenAktiv = false;
    SeitenWechsel seite;  // buttons and radios the open page offers
    bool terminPanelOffen = false;
    bool kundenlisteSichtbar = false, vertragslisteSichtbar = false;
    QHash<int, bool> listeSichtbar; // by tListe: the record list of a page is shown
    QHash<int, QString> status;     // by tListe: "n Treffer!" under the contract, plate and insurer lists
    QHash<int, bool> statusFehler;  // by tListe: the status says why the search found nothing
    QString vorgangName, vorgangVertrag;
    QString letzteUebergabe; // the hand-over status line: the file that reached the inbox, or what it waits for
};

// The assignment form without its window: mode, file list, the record lists of the six pages with their
// background searches and selections, the hand-over area's entries and every rule that ties them together.
// It reads the settings database through the data module and TIRVO through the named connection it is given,
// calls its host for what only the host can do, and tells its view through signals.
class Zuordnung final : public QObject
{
    Q_OBJECT
public:
    Zuordnung(TDM& dm, Zuordnungshost& host, const QString& tirvoVerbindung, QObject* parent = nullptr);
    ~Zuordnung() override;

    QString FileName;
    bool LetzteSeiteTIF = true;
    ::Dateiliste* const Dateiliste;

    tZuordnungsTyp ZuordnungsTyp() const { return FZuordnungsTyp; }
    void SetZuordnungsTyp(tZuordnungsTyp typ);
    const ModusAnzeige& Modus() const { return m_modus; }

    Zuordnungseingaben& Eingaben() { return m_e; }
    const Zuordnungseingaben& Eingaben() const { return m_e; }
    const Zuordnungsanzeige& Anzeige() const { return m_a; }

    // What FormShow reads from both databases and the registry: the lists of the hand-over area, the rights
    // with their default ticks, the target directory rule, the minimum character counts. Then the pages start
    // afresh on "Kunde / Vertrag" with today as document date and an empty mask.
    void VorgabenLaden();
    // "Belegart auswählen:" again (after the document types window); the choice stays when still listed.
    void BelegartenLaden();
    // The target directory rule (at every show and after the target directories window).
    void ZielverzeichnisRegel();
    QStringList Belegarten, Dokumententypen, TIRVOOrdnerKunde, TIRVOOrdnerVertrag, TIRVOVonAn, Rechte;
    // `MailsVersenden` of the dispatch settings, read at every show: "Email senden" is offered only then.
    bool MailsVersenden = false;
    // The composer of the partner mails, made on first use and kept.
    std::unique_ptr<Mailkomponist> NeueMail;
    QStringList TerminBenutzer; // "Von" and "Für", read when the appointment panel first opens
    bool MehrereZielverzeichnisse = false;
    QList<std::pair<QString, QString>> Zielverzeichnisse; // bezeichnung, verzeichnis
    QString Zielverzeichnis() const;
    // The folders "TIRVO Ordner:" offers for the chosen assignment.
    const QStringList& Ordner() const;
    QString Zugriff() const;
    DateinameEinstellung& Schema() { return m_schema; }
    // The "Belegart auswählen:" row and the document date row (scheme and "Original Dateiname benutzen").
    bool BelegartZeileSichtbar() ;
    bool DatumZeileSichtbar() ;

    void DateilisteChange();
    void MaskeLeeren();
    tSeite Seite() const { return m_seite; }
    void SeiteOeffnen(tSeite seite);
    void DateinameGenerieren();
    void TerminPanelRegel();

    // Searches of the six pages, from the entries.
    void VertragSuchen();
    void KfzSuchen();
    void KfzEnter(); // Enter in the plate field: one search whatever the minimum
    // "Kfz-Kennzeichen suchen": the host searches the document's text.
    void KfzKzSuchen();
    void GesellschaftSuchen();
    void KundeSuchen();
    void SchadenSuchen();
    void VorgangSuchen();
    // The customer's contract filter changed: the contract list is read again when it is open.
    void VertragsfilterGeaendert();
    void VertraegeZeigenSchalten(bool an);
    void ZuordnungWaehlen(bool vertrag);
    void ZielWaehlen(UebergabeZiel ziel);
    void OriginalDateinameSchalten(bool an);
    // "Suche ab" of the contract, plate and insurer pages: the count is used and stored; a text that is not a
    // number stands as 2. Returns the count.
    int MinZeichenWaehlen(tListe liste, const QString& text);
    int KfzMinZeichen = 2, VertragMinZeichen = 2, GesellMinZeichen = 2;
    bool EnterGedrueckt = false;

    Trefferliste* Liste(tListe liste) const;
    // The selected row of a list (-1 none). ZeileWaehlen is the user's (or the form's) choice of a row.
    int AusgewaehlteZeile(tListe liste) const;
    void ZeileWaehlen(tListe liste, int zeile);
    // The keystroke searches run in the background; true while the newest one has not ended.
    bool SucheLaeuft() const;
    // Opens the searches' own connections to TIRVO, so that the first keystroke finds them ready (the view runs it
    // before the form takes input); true when all are open.
    bool SuchverbindungenVorbereiten();

    // Process lists below a record list (customers, the customer's contracts, contracts, plates).
    bool ProzesslisteAn(tListe liste) const;
    void ProzesslisteSchalten(tListe liste, bool an);
    Trefferliste* Prozessliste(tListe liste) const;
    int ProzessZeile(tListe liste) const;
    void ProzessZeileWaehlen(tListe liste, int zeile);
    // "Mit diesem Vorgang zur Vorgang-Seite wechseln" for the selected row of a process list.
    void ZurVorgangSeite(tListe liste);
    // NUMMER of the selected process of a process list (empty: none).
    QString ProzessNummer(tListe liste) const;

    // The TIRVO document view while "Dokumente zum Kunden/Vertrag zeigen" is ticked (nullptr: off). Switching it
    // on runs the row selection of the open page once, so the view shows the current record.
    void DokumentanzeigeSchalten(dokumentanzeige::Empfaenger* anzeige);

    // "Name kopieren", "VSNr kopieren": the selected record's name and contract number (empty: nothing to copy).
    QString NameZumKopieren() const;
    QString VsnrZumKopieren() const;

    QString KundeAktName, KundeAktPLZ, KundeAktTIRVOID, VertragAktNR;
    // The contract number "Vertrag in TIRVO aufrufen" sends: the selected contract of the open page's list (the
    // customer's contracts, contracts, plates, claims); empty on the other pages.
    QString VertragsnummerZumAufrufen() const;
    // "Kunde in TIRVO aufrufen", "Vertrag in TIRVO aufrufen", "Vorgang in TIRVO.5 aufrufen" (the selected process
    // of a process list) through the program's remote control of TIRVO.
    void KundeInTirvoAufrufen();
    void VertragInTirvoAufrufen();
    void VorgangInTirvoAufrufen(tListe prozessliste);
    // Whether a remote control serves on this system (else its buttons and menu entry stay hidden).
    static bool FernsteuerungDa();
    // The TIRVO program window last found.
    quint64 TIRVOHandle = 0;
    bool MitVorgangStarten = false;
    QString VoNr;

    // The hand-over's data from the open page, the selected rows and the entries.
    Uebergabedaten UebergabedatenErzeugen();
    // "Datei an TIRVO übergeben", "Datei auslassen", "Datei löschen".
    UebergabeErgebnis DateiAnTirvoUebergeben();
    void DateiAuslassen();
    void DateiLoeschen();
    // After a hand-over or a skipped file: the name field and the open page's search start afresh.
    void SeiteZuruecksetzen();

    // Proposals from the shown document's text (per-user switches "VorschlaegeAnzeigen", "BelegartVorschlagen";
    // on unless switched off): the records it names, best first, and a document type learned from past
    // hand-overs. Nothing is taken over without the user's step.
    static constexpr auto SchalterVorschlaege = "VorschlaegeAnzeigen";
    static constexpr auto SchalterBelegart = "BelegartVorschlagen";
    const QList<vorschlaege::Vorschlag>& Vorschlaege() const { return m_vorschlaege; }
    const std::optional<doktyplernen::Vorschlag>& BelegartVorschlag() const { return m_belegartVorschlag; }
    // As if the user had searched the proposal's number on its page and picked its row.
    void VorschlagUebernehmen(int index);
    void BelegartVorschlagUebernehmen();

signals:
    // Entries or display changed; the view shows them again.
    void Geaendert();
    // The transfer of the partner mail in percent; -1 when it is over.
    void MailFortschritt(int prozent);
    // The lists of the hand-over area were read again (document types, folders, rights, target directories).
    void ListenGeladen();
    void SeiteGewechselt(tSeite seite);
    void ModusGewechselt();
    // The form chose a row itself (after a list opened); the view follows without choosing again.
    void AuswahlGesetzt(tListe liste, int zeile);
    void ProzessAuswahlGesetzt(tListe liste, int zeile);
    void ProzesslisteGeschaltet(tListe liste, bool an);
    // A record list was opened by a search the user started (the view may put the focus there).
    void ListeGeoeffnet(tListe liste);
    // What only the window can do during a hand-over.
    void BelegdatumFokussieren();
    void VerzeichnisseAufklappen();
    void BelegartenAufklappen();
    // The proposals changed (a document's text was read, or the document is no longer shown).
    void VorschlaegeGeaendert();

private:
    QSqlDatabase tirvo() const;
    Treffer abfragen(const QString& sql);
    void listeGeoeffnet(tListe liste);
    void kundenZeileGewaehlt();
    void vertragAnDokumentanzeige(const Trefferliste* liste, int zeile);
    void vorgangZeileGewaehlt(int zeile);
    void kundenseiteZuruecksetzen();
    void schadenseiteZuruecksetzen();
    void keystrokeSuche(tListe liste, const QString& text, int minZeichen, const QString& sql,
                        const QList<tirvo::Suchspalte>& spalten);
    // The final figure of a keystroke search in its status line, or why it has none.
    void sucheBeendet(tListe liste, const QString& fehler);
    // False, with the hint shown, when a typed text cannot occur in the TIRVO column it is compared with.
    bool suchtexteSuchbar(const QList<std::pair<QString, QList<tirvo::Suchspalte>>>& texte);
    // The column lengths of the connected database, read on its first search.
    const tirvo::Spaltenlaengen& spaltenlaengen();
    void uebergabeKnopf(bool an);
    void prozesslisteFuellen(tListe liste, const QString& art, const QString& key);
    UebergabeFenster uebergabeFenster();
    void partnermailSenden(const Uebergabedaten& d, const QString& neuerName);
    Hintergrundsuche* suche(tListe liste) const;
    tListe seitenliste() const;
    QString kopierwert(tListe sonst, const char* feld) const;

    TDM& m_dm;
    Zuordnungshost& m_host;
    QString m_tirvoVerbindung;
    tZuordnungsTyp FZuordnungsTyp = ztEinzelPDF;
    ModusAnzeige m_modus;
    tSeite m_seite = tSeite::spKundeVertrag;
    DateinameEinstellung m_schema;
    Zuordnungseingaben m_e;
    Zuordnungsanzeige m_a;
    QHash<int, Trefferliste*> m_listen;
    QHash<int, int> m_auswahl;
    QHash<int, Hintergrundsuche*> m_suchen;
    TirvoAbfragen* m_abfragen = nullptr;
    tirvo::Spaltenlaengen m_spaltenlaengen;
    QString m_spaltenDatenbank; // the database m_spaltenlaengen were asked of
    dokumentanzeige::Empfaenger* m_dokumentanzeige = nullptr;
    struct Prozess
    {
        Trefferliste* liste = nullptr;
        int zeile = -1;
        bool an = false;
    };
    QHash<int, Prozess> m_prozesse;

    void vorschlaegeStarten();
    void vorschlaegeVerwerfen();
    void vorschlaegeAngekommen();
    void lernen(const QString& belegart, const QString& datei);
    const doktyplernen::Modell* modell();
    Vorschlagssuche* m_vorschlagssuche = nullptr;
    QList<vorschlaege::Vorschlag> m_vorschlaege;
    std::optional<doktyplernen::Vorschlag> m_belegartVorschlag;
    std::optional<doktyplernen::Modell> m_modell;
    quint64 m_modellStand = 0;
    // By tListe: the record (TIRVOIDNR) a taken-over proposal selects once its list opens.
    QHash<int, QString> m_vorgemerkt;
};
