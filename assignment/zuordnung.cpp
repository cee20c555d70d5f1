/*
 * Holds the state and the rules behind the form that assigns a document to a customer, contract,
 * company, claim or process in TIRVO. The entries are in m_e, what the form shows in m_a, and the
 * hits in one Trefferliste per kind; after a change Geaendert asks the form to read them again.
 * Contract, plate and company searches run in the background as the user types, the others run at
 * once, and both ways meet in listeGeoeffnet, which picks a row and passes it to ZeileWaehlen.
 * That row sets the current customer and the proposed file name. DateiAnTirvoUebergeben then takes
 * a snapshot of everything and lets the callbacks from uebergabeFenster move the form on to the
 * next file.
 */
#include "assignment/zuordnung.h"

#include "assignment/hintergrundsuche.h"
#include "assignment/partnermail.h"
#include "assignment/tirvofernsteuerung.h"
#include "assignment/vorschlagssuche.h"
#include "assignment/zuordnungshost.h"
#include "platform/meldungen.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "settings/verzeichnisse.h"
#include "tirvo/dokumentanzeige.h"
#include "tirvo/selectbefehle.h"
#include "tirvo/suchbefehle.h"

#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The constructor makes one hit list for each entry. For a kind that is not entered here Liste()
// returns null, which most callers do not check.
constexpr tListe AlleListen[] = {tListe::Kunden,         tListe::KundenVertraege, tListe::Vertraege,
                                 tListe::KfzVertraege,   tListe::Gesellschaften,  tListe::Schaeden,
                                 tListe::Vorgaenge};
// The lists that can show the processes of their selected row in a second list below.
constexpr tListe ProzessListen[] = {tListe::Kunden, tListe::KundenVertraege, tListe::Vertraege,
                                    tListe::KfzVertraege};

int schluessel(tListe l)
{
    return static_cast<int>(l);
}

// Each field takes its type from its value. The map is sorted by key, so the field order is not
// that of the query and the record must be read by name. A row that is not there gives an empty
// record.
QSqlRecord datensatz(const QVariantMap& zeile)
{
    QSqlRecord r;
    for (auto it = zeile.cbegin(); it != zeile.cend(); ++it) {
        QSqlField f(it.key(), it.value().metaType());
        f.setValue(it.value());
        r.append(f);
    }
    return r;
}

// A contract number is searched in both its written and its normalised form.
const QList<tirvo::Suchspalte> VertragsnummerSpalten = {{"VERTRAG", "VNR", "Vertragsnummer"},
                                                        {"VERTRAG", "VNR_NORM", "Vertragsnummer"}};

// Used for the document date, whose text may still hold underscores where digits are missing:
// "12.03.____" becomes "12.03." followed by four spaces.
QString ohneUnterstriche(QString text)
{
    return text.replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

Zuordnung::Zuordnung(TDM& dm, Zuordnungshost& host, const QString& tirvoVerbindung, QObject* parent)
    : QObject(parent), Dateiliste(new ::Dateiliste(this)), m_dm(dm), m_host(host),
      m_tirvoVerbindung(tirvoVerbindung), m_schema(dm)
{
    // The lists must exist before the background searches below, because each of those is given
    // its list when it is made.
    for (tListe l : AlleListen)
        m_listen.insert(schluessel(l), new Trefferliste(l, this));
    for (tListe l : ProzessListen)
        m_prozesse.insert(schluessel(l), Prozess{new Trefferliste(tListe::VorgangsListe, this)});
    m_abfragen = new TirvoAbfragen(this);
    m_abfragen->SetVerbindungsname(m_tirvoVerbindung);
    for (tListe l : {tListe::Vertraege, tListe::KfzVertraege, tListe::Gesellschaften}) {
        auto* s = new Hintergrundsuche(Liste(l), this);
        s->SetVerbindungsname(m_tirvoVerbindung);
        m_suchen.insert(schluessel(l), s);
        // Geoeffnet selects a row while more hits may still be on their way; Fertig then only
        // settles the status line or reports the error. The selection is therefore made once per
        // opening and not again at the end.
        connect(s, &Hintergrundsuche::Geoeffnet, this, [this, l] {
            listeGeoeffnet(l);
            emit Geaendert();
        });
        connect(s, &Hintergrundsuche::Fertig, this, [this, l](const QString& fehler) {
            sucheBeendet(l, fehler);
            emit Geaendert();
        });
    }
    for (tListe l : {tListe::Vertraege, tListe::KfzVertraege, tListe::Gesellschaften, tListe::Schaeden,
                     tListe::Vorgaenge})
        m_a.listeSichtbar.insert(schluessel(l), true);
    // Takes over only the rules of the first page. Searches and emptied fields come with
    // SeiteOeffnen.
    m_a.seite = SeiteWechseln(m_seite);
    m_modus = ModusUmschalten(FZuordnungsTyp);
    m_vorschlagssuche = new Vorschlagssuche(m_tirvoVerbindung, this);
    connect(m_vorschlagssuche, &Vorschlagssuche::Fertig, this, &Zuordnung::vorschlaegeAngekommen);
}

Zuordnung::~Zuordnung() = default;

// `false` keeps Qt from opening the connection by itself, so callers test isOpen() before they ask
// TIRVO anything.
QSqlDatabase Zuordnung::tirvo() const
{
    return QSqlDatabase::database(m_tirvoVerbindung, false);
}

// Turns an error text into an exception, so the callers here deal with rows only. Code that must
// carry on after an error calls m_abfragen directly, as spaltenlaengen does.
Treffer Zuordnung::abfragen(const QString& sql)
{
    Treffer t = m_abfragen->Abfragen(sql);
    if (!t.fehler.isEmpty())
        throw DatenbankFehler(t.fehler);
    return t;
}

Trefferliste* Zuordnung::Liste(tListe liste) const
{
    return m_listen.value(schluessel(liste));
}

Hintergrundsuche* Zuordnung::suche(tListe liste) const
{
    return m_suchen.value(schluessel(liste));
}

// The remembered row can outlive the hits it was chosen from, so it is checked against the present
// list. -1 stands for a closed list, no selection or a row beyond the end.
int Zuordnung::AusgewaehlteZeile(tListe liste) const
{
    const Trefferliste* m = Liste(liste);
    const int z = m_auswahl.value(schluessel(liste), -1);
    return m && m->Offen() && z >= 0 && z < m->Anzahl() ? z : -1;
}

bool Zuordnung::SuchverbindungenVorbereiten()
{
    if (!tirvo().isOpen())
        return false;
    bool bereit = m_abfragen->Vorbereiten();
    // Vorbereiten stands on the left of && so that the remaining searches are prepared even after
    // one has failed.
    for (Hintergrundsuche* s : m_suchen)
        bereit = s->Vorbereiten() && bereit;
    // Forgetting the database name makes spaltenlaengen ask again, which is the only way to
    // replace lengths that could not be read before.
    m_spaltenDatenbank.clear();
    if (bereit)
        spaltenlaengen();
    return bereit;
}

// Checks the fields in order and stops at the first text that cannot be searched, so the user gets
// one message at a time. Empty fields are skipped.
bool Zuordnung::suchtexteSuchbar(const QList<std::pair<QString, QList<tirvo::Suchspalte>>>& texte)
{
    for (const auto& [text, spalten] : texte) {
        if (text.isEmpty())
            continue;
        if (const auto hinweis = tirvo::SuchtextHinweis(text, spalten, spaltenlaengen())) {
            meldungen().Information(*hinweis);
            return false;
        }
    }
    return true;
}

const tirvo::Spaltenlaengen& Zuordnung::spaltenlaengen()
{
    const QSqlDatabase db = tirvo();
    const QString datenbank = db.hostName() + QLatin1Char('/') + QString::number(db.port()) + QLatin1Char(':') +
                              db.databaseName();
    // Asked once per database, so that one that does not answer costs its deadline once and not at every
    // keystroke; unreadable metadata leave every length unknown (no bound) until the connections are prepared anew.
    if (datenbank != m_spaltenDatenbank) {
        m_spaltenDatenbank = datenbank;
        // Does not go through abfragen(), since an error here must not throw in the middle of
        // typing; it is treated like an answer without rows.
        const Treffer t = m_abfragen->Abfragen(tirvo::Spaltenlaengen::Abfrage());
        m_spaltenlaengen.Uebernehmen(t.fehler.isEmpty() ? t.zeilen : QList<QVariantList>{});
    }
    return m_spaltenlaengen;
}

bool Zuordnung::SucheLaeuft() const
{
    for (const Hintergrundsuche* s : m_suchen)
        if (s->Laeuft())
            return true;
    return false;
}

// --- mode and show ----------------------------------------------------------------------------------------------

void Zuordnung::SetZuordnungsTyp(tZuordnungsTyp typ)
{
    // The mode sets the delete option and the last-page flag only where it has a fixed value for
    // them; otherwise the present setting stays.
    FZuordnungsTyp = typ;
    m_modus = ModusUmschalten(typ);
    if (m_modus.quelldateiLoeschenHaken)
        m_e.quelldateiLoeschen = *m_modus.quelldateiLoeschenHaken;
    if (m_modus.letzteSeiteTIF)
        LetzteSeiteTIF = *m_modus.letzteSeiteTIF;
    if (!m_modus.uebergabeBereich)
        m_a.terminPanelOffen = false;
    emit ModusGewechselt();
    emit Geaendert();
}

// Brings the form back to its starting state. The order matters: folders and rights are read
// before the defaults are picked from them, and the minimum lengths before the first searches use
// them. Only a failure of the mail settings is caught here; an error in the TIRVO queries leaves
// as a DatenbankFehler.
void Zuordnung::VorgabenLaden()
{
    // Appointment defaults: tomorrow, normal priority, panel closed.
    const QDate morgen = QDateTime::currentDateTime().addSecs(24 * 3600).date();
    m_e.termin.datum = m_e.termin.enddatum = m_e.termin.alarmDatum = morgen;
    m_e.termin.prio = QString::fromLatin1(PrioritaetVorgabe);
    m_a.terminPanelOffen = false;
    m_a.vorgangName.clear();
    m_a.vorgangVertrag.clear();
    // The scheme may have been changed by another window meanwhile.
    m_schema.Vergessen();

    BelegartenLaden();
    try {
        MailsVersenden = m_dm.TabelleExistiert(QStringLiteral("biproeinst")) && mailversand::MailsVersenden(m_dm);
    } catch (const DatenbankFehler&) {
        MailsVersenden = false; // a damaged settings row offers no mail; the hand-over itself goes on
    }
    Dokumententypen.clear();
    if (m_dm.TabelleExistiert(QStringLiteral("dokumententypen"))) {
        QSqlQuery q = m_dm.Abfrage(QStringLiteral("select * from dokumententypen order by doktyp "));
        while (q.next())
            Dokumententypen << q.record().value(QStringLiteral("doktyp")).toString();
    }
    // Returns the first column of all rows found under the given main key.
    const auto namen = [this](const char* mainkey) {
        QStringList l;
        const Treffer t = abfragen(tirvo::RegistryNamen(QString::fromLatin1(mainkey)));
        for (const QVariantList& z : t.zeilen)
            l << z.value(0).toString();
        return l;
    };
    // Without a connection the rights are emptied, while the folder lists keep what they had.
    if (tirvo().isOpen()) {
        // The standard folder is put first because Ordner().value(0) serves as the default
        // wherever the folder is reset.
        TIRVOOrdnerKunde = QStringList{QStringLiteral("Standardordner")} + namen("TABELLEN/BRIEF/ORDNER/KUNDE");
        TIRVOOrdnerVertrag =
            QStringList{QStringLiteral("Standardordner")} + namen("TABELLEN/BRIEF/ORDNER/VERTRAG");
        TIRVOVonAn = QStringList{QString()} + namen("TABELLEN/BRIEF/VONAN");
        Rechte.clear();
        for (const QVariantList& z : abfragen(tirvo::ZugriffRechte()).zeilen)
            Rechte << z.value(0).toString();
    } else {
        Rechte.clear();
    }
    m_e.zugriffHaken = ZugriffVorgabe(Rechte);
    m_e.ordner = Ordner().value(0);
    ZielverzeichnisRegel();

    EnterGedrueckt = false;
    m_seite = tSeite::spKundeVertrag;
    uebergabeKnopf(false);
    m_e.dateiname.clear();
    m_e.belegdatum = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));

    // From here the three keystroke searches run once with their present fields, so that lists and
    // buttons agree with the new minimum lengths.
    KfzMinZeichen = MinZeichenLesen(KfzAbZeichen);
    VertragMinZeichen = MinZeichenLesen(VertragAbZeichen);
    GesellMinZeichen = MinZeichenLesen(GesellAbZeichen);
    KfzSuchen();
    VertragSuchen();
    kundenseiteZuruecksetzen();
    GesellschaftSuchen();
    for (tListe li : ProzessListen)
        ProzesslisteSchalten(li, false);
    emit ListenGeladen();
    SeiteOeffnen(tSeite::spKundeVertrag);
    MaskeLeeren();
    // Before the form takes its first keystroke.
    SuchverbindungenVorbereiten();
}

// Can run again while the form is in use: a chosen type that no longer exists is cleared, so that
// it does not get into the file name or the hand-over.
void Zuordnung::BelegartenLaden()
{
    Belegarten.clear();
    QSqlQuery q = m_dm.Abfrage(QStringLiteral("select * from belegarten order by belegart "));
    while (q.next())
        Belegarten << q.record().value(QStringLiteral("Belegart")).toString();
    if (!Belegarten.contains(m_e.belegart))
        m_e.belegart.clear();
    emit ListenGeladen();
    emit Geaendert();
}

// The table of target directories is created and read only if the settings call for a choice. The
// selection goes back to the first entry, or to -1 when there is none, and Zielverzeichnis() then
// returns an empty path.
void Zuordnung::ZielverzeichnisRegel()
{
    verzeichnisse::Felder felder;
    verzeichnisse::Laden(felder);
    MehrereZielverzeichnisse = felder.mehrereVerz;
    Zielverzeichnisse.clear();
    if (ZielverzeichnisZeile(MehrereZielverzeichnisse).auswahlSichtbar) {
        verzeichnisse::TabelleSicherstellen(m_dm);
        QSqlQuery q = m_dm.Abfrage(ZielverzeichnisseSql());
        while (q.next())
            Zielverzeichnisse.append({q.value(0).toString(), q.value(1).toString()});
    }
    m_e.zielverzeichnis = Zielverzeichnisse.isEmpty() ? -1 : 0;
    emit ListenGeladen();
    emit Geaendert();
}

QString Zuordnung::Zielverzeichnis() const
{
    const int i = m_e.zielverzeichnis;
    return i >= 0 && i < Zielverzeichnisse.size() ? Zielverzeichnisse.at(i).second : QString();
}

const QStringList& Zuordnung::Ordner() const
{
    return m_e.zuordnungVertrag ? TIRVOOrdnerVertrag : TIRVOOrdnerKunde;
}

QString Zuordnung::Zugriff() const
{
    return ZugriffText(Rechte, m_e.zugriffHaken);
}

bool Zuordnung::BelegartZeileSichtbar()
{
    return ::BelegartZeileSichtbar(m_schema.DateinameAufbau(), m_e.originalDateiname);
}

bool Zuordnung::DatumZeileSichtbar()
{
    return m_schema.MitBelegdatum();
}

// Follows the selection in the file list. Without a selection the document, its proposals and the
// hand-over button go away together. Otherwise FileName must be set before the proposals are
// started, since vorschlaegeAngekommen compares the result with it.
void Zuordnung::DateilisteChange()
{
    const int i = Dateiliste->ItemIndex();
    if (i < 0) {
        m_host.DateiVerbergen();
        FileName.clear();
        vorschlaegeVerwerfen();
        uebergabeKnopf(false);
        emit Geaendert();
        return;
    }
    FileName = Dateiliste->Pfad(i);
    emit Geaendert();
    m_host.DateiZeigen(FileName);
    vorschlaegeStarten();
}

// Resets what describes the document. Search fields, hits, date and file name stay as they are.
void Zuordnung::MaskeLeeren()
{
    m_e.belegart.clear();
    m_e.dokTyp.clear();
    m_e.ordner = Ordner().value(0);
    emit Geaendert();
}

// --- pages ------------------------------------------------------------------------------------------------------

void Zuordnung::SeiteOeffnen(tSeite seite)
{
    // Set before anything else, because the searches and panel rules called below already decide
    // by the new page.
    m_seite = seite;
    emit SeiteGewechselt(seite);
    m_a.kundeAufrufenAktiv = m_a.vertragAufrufenAktiv = false;
    const SeitenWechsel w = SeiteWechseln(seite);
    m_a.seite = w;
    // Emptying a keystroke field is a text change: its list closes as typing would close it.
    const auto leeren = [&w](unsigned flag, std::initializer_list<QString*> felder) {
        // True only if the new page empties these fields and one of them held text, so that an
        // already empty field does not set off a search.
        bool warVoll = false;
        if (w.leeren & flag)
            for (QString* f : felder) {
                warVoll = warVoll || !f->isEmpty();
                f->clear();
            }
        return warVoll;
    };
    const bool vertragLeer = leeren(sfVertragsnummer, {&m_e.vertragsnummer});
    const bool kfzLeer = leeren(sfKennzeichen, {&m_e.kennzeichen});
    leeren(sfKundeName, {&m_e.name});
    leeren(sfKundePLZ, {&m_e.plz});
    leeren(sfKundeOrt, {&m_e.ort});
    const bool gesellLeer = leeren(sfGesellschaft, {&m_e.gesellschaft});
    leeren(sfSchadenFelder, {&m_e.schadenKunde, &m_e.snr, &m_e.snri});
    leeren(sfVorgangFelder, {&m_e.voNr, &m_e.betreff, &m_e.vsnr});
    // If the page's own action runs the same search, it is left to the switch below, so that it
    // does not run twice. An emptied plate field thus searches here on the way to the claim page,
    // but only once when the action is KfzSuche.
    if (vertragLeer && w.aktion != SeitenAktion::VertragSuche)
        VertragSuchen();
    if (kfzLeer && w.aktion != SeitenAktion::KfzSuche)
        KfzSuchen();
    if (gesellLeer && w.aktion != SeitenAktion::GesellschaftSuche)
        GesellschaftSuchen();
    // Has to happen before TerminPanelRegel at the end, which opens the panel by this very choice.
    if (!w.xmlTerminErlaubt && m_e.ziel == UebergabeZiel::XMLTermin)
        m_e.ziel = UebergabeZiel::XML;
    switch (w.aktion) {
    case SeitenAktion::KfzSuche:
        KfzSuchen();
        break;
    case SeitenAktion::VertragSuche:
        VertragSuchen();
        break;
    case SeitenAktion::KundenseiteZuruecksetzen:
        kundenseiteZuruecksetzen();
        break;
    case SeitenAktion::GesellschaftSuche:
        GesellschaftSuchen();
        break;
    case SeitenAktion::SchadenseiteZuruecksetzen:
        schadenseiteZuruecksetzen();
        break;
    case SeitenAktion::Vorgangsstart:
        // ZurVorgangSeite left a number for this page. It is used up here, so that a later visit
        // to the page starts without a search.
        if (MitVorgangStarten) {
            m_e.voNr = VoNr;
            VoNr.clear();
            MitVorgangStarten = false;
            VorgangSuchen();
        }
        break;
    }
    TerminPanelRegel();
    emit Geaendert();
}

// Indexed by the page's enum value, so the order must match tSeite and a new page needs its entry
// at the same position. The customer page stands for its customer list, not for the contracts
// below it.
tListe Zuordnung::seitenliste() const
{
    static const tListe je[] = {tListe::Kunden,         tListe::Vertraege, tListe::KfzVertraege,
                                tListe::Gesellschaften, tListe::Schaeden,  tListe::Vorgaenge};
    return je[static_cast<int>(m_seite)];
}

// Decides anew whether the appointment panel is open and must be called after a change of target,
// page or assignment. The users are fetched when the panel first needs them and kept from then on;
// the first one is preset as both author and recipient.
void Zuordnung::TerminPanelRegel()
{
    const bool offen = FZuordnungsTyp != ztSuchen &&
                       TerminPanelOffen(m_e.ziel == UebergabeZiel::XMLTermin, m_e.zuordnungVertrag, m_seite);
    if (offen && TerminBenutzer.isEmpty()) {
        for (const QVariantList& z : abfragen(tirvo::TerminBenutzer()).zeilen)
            TerminBenutzer << z.value(0).toString();
        m_e.termin.von = m_e.termin.fuer = TerminBenutzer.value(0);
        emit ListenGeladen();
    }
    m_a.terminPanelOffen = offen;
    emit Geaendert();
}

// The button needs a file in any case, so callers only pass on whether their list allows the
// hand-over.
void Zuordnung::uebergabeKnopf(bool an)
{
    m_a.uebergabeAktiv = an && !FileName.isEmpty();
}

// The common end of all searches once hits are in the list: sets buttons and status, shows the
// list and selects a row. Button values that KnoepfeNachOeffnen leaves empty do not change.
void Zuordnung::listeGeoeffnet(tListe liste)
{
    Trefferliste* m = Liste(liste);
    const ListenKnoepfe k = KnoepfeNachOeffnen(liste, !FileName.isEmpty(), m->Anzahl(), m_e.vertraegeZeigen);
    uebergabeKnopf(k.uebergabe);
    if (k.kundeAufrufen)
        m_a.kundeAufrufenAktiv = *k.kundeAufrufen;
    if (k.vertragAufrufen)
        m_a.vertragAufrufenAktiv = *k.vertragAufrufen;
    if (k.statuszeile) {
        // Lists without a background search have none here and get their final count at once.
        const Hintergrundsuche* s = suche(liste);
        m_a.status.insert(schluessel(liste), s && s->Laeuft() ? QStringLiteral("Weitere Treffer werden geladen …")
                                                               : tirvo::TrefferText(m->Anzahl()));
        m_a.statusFehler.remove(schluessel(liste));
    }
    m_a.listeSichtbar.insert(schluessel(liste), true);
    // Starts with the first row. The marked id of a proposal is taken out of the map whether or
    // not it is found, so it affects this opening only; if no row matches, the first one stays
    // selected.
    int zeile = m->Anzahl() > 0 ? 0 : -1;
    // A taken-over proposal picks its own record.
    if (const QString id = m_vorgemerkt.take(schluessel(liste)); !id.isEmpty())
        for (int z = 0; z < m->Anzahl(); ++z)
            if (m->Wert(z, QStringLiteral("TIRVOIDNR")).toString().trimmed() == id) {
                zeile = z;
                break;
            }
    m_auswahl.insert(schluessel(liste), zeile);
    emit AuswahlGesetzt(liste, zeile);
    // For the customer list this opens the customer's contracts, which brings the code back into
    // this method for the contract list and ends with a contract selected there.
    ZeileWaehlen(liste, zeile);
}

// Runs on each change of a keystroke field. The old hits go first, so they never stand beside a
// newer text. With a minimum of 3, "AB" drops the running search and hides the list, while "ABC"
// starts one. A minimum of 0 also lets an empty text search.
void Zuordnung::keystrokeSuche(tListe liste, const QString& text, int minZeichen, const QString& sql,
                               const QList<tirvo::Suchspalte>& spalten)
{
    Liste(liste)->Schliessen();
    if (text.size() < minZeichen) {
        suche(liste)->Verwerfen();
        m_a.listeSichtbar.insert(schluessel(liste), false);
        m_a.status.remove(schluessel(liste));
        m_a.statusFehler.remove(schluessel(liste));
        uebergabeKnopf(false);
    } else if (tirvo().isOpen()) {
        // A text that does not suit its columns goes along as a hint, so the search can report it
        // in the list's status instead of in a message box at each keystroke.
        suche(liste)->Starten(sql, tirvo::SuchtextHinweis(text, spalten, spaltenlaengen()));
    }
    emit Geaendert();
}

// Replaces the status text set when the list opened, because only now is the number of hits final.
// On success the selection stays untouched.
void Zuordnung::sucheBeendet(tListe liste, const QString& fehler)
{
    const int k = schluessel(liste);
    if (fehler.isEmpty()) {
        m_a.status.insert(k, tirvo::TrefferText(Liste(liste)->Anzahl()));
        m_a.statusFehler.remove(k);
        return;
    }
    // The list keeps what arrived before the failure; with nothing in it the hand-over stays off.
    if (!Liste(liste)->Offen() || Liste(liste)->Anzahl() == 0) {
        m_a.listeSichtbar.insert(k, false);
        uebergabeKnopf(false);
    }
    m_a.status.insert(k, fehler);
    m_a.statusFehler.insert(k, true);
}

void Zuordnung::VertragSuchen()
{
    keystrokeSuche(tListe::Vertraege, m_e.vertragsnummer, VertragMinZeichen,
                   tirvo::VertragSuche(m_e.vertragsnummer, m_e.vertragStatus), VertragsnummerSpalten);
}

void Zuordnung::KfzSuchen()
{
    // Enter lifts the minimum length for this one search: with a minimum of 4, "B-1" finds nothing
    // while typing but is searched after Enter. The flag is reset right after, so the next
    // keystroke follows the minimum again.
    keystrokeSuche(tListe::KfzVertraege, m_e.kennzeichen, EnterGedrueckt ? 0 : KfzMinZeichen,
                   tirvo::KfzSuche(m_e.kennzeichen), {{"VT_KFZ", "KFZ102", "Kfz-Kennzeichen"}});
    EnterGedrueckt = false;
}

void Zuordnung::KfzEnter()
{
    EnterGedrueckt = true;
    KfzSuchen();
}

void Zuordnung::KfzKzSuchen()
{
    m_host.KfzKzSuchen();
}

void Zuordnung::GesellschaftSuchen()
{
    keystrokeSuche(tListe::Gesellschaften, m_e.gesellschaft, GesellMinZeichen,
                   tirvo::GesellschaftSuche(m_e.gesellschaft), {{"GESELL", "GSNAME", "Gesellschaft"}});
}

// Stores the new minimum and returns the value now in force, which may differ from the text
// entered. It starts no search; lists other than plates and contracts fall under the company
// setting.
int Zuordnung::MinZeichenWaehlen(tListe liste, const QString& text)
{
    switch (liste) {
    case tListe::KfzVertraege:
        return KfzMinZeichen = MinZeichenSetzen(KfzAbZeichen, text);
    case tListe::Vertraege:
        return VertragMinZeichen = MinZeichenSetzen(VertragAbZeichen, text);
    default:
        return GesellMinZeichen = MinZeichenSetzen(GesellAbZeichen, text);
    }
}

void Zuordnung::KundeSuchen()
{
    // Closed before the texts are checked, so a refused search does not leave the hits of an
    // earlier one on show.
    Liste(tListe::Kunden)->Schliessen();
    Liste(tListe::KundenVertraege)->Schliessen();
    if (!suchtexteSuchbar({{m_e.name, {{"KUNDE", "VNAME", "Name"}}},
                           {m_e.plz, {{"KUNDE", "VN_PLZ", "PLZ"}}},
                           {m_e.ort, {{"KUNDE", "VN_ORT", "Ort"}}}}))
        return;
    Liste(tListe::Kunden)->Oeffnen(abfragen(tirvo::KundenSuche(m_e.name, m_e.plz, m_e.ort)));
    m_a.kundenlisteSichtbar = true;
    listeGeoeffnet(tListe::Kunden);
    emit ListeGeoeffnet(tListe::Kunden);
    emit Geaendert();
}

// Empties the page without telling the form; the callers emit Geaendert after it.
void Zuordnung::kundenseiteZuruecksetzen()
{
    Liste(tListe::Kunden)->Schliessen();
    Liste(tListe::KundenVertraege)->Schliessen();
    m_e.name.clear();
    m_e.plz.clear();
    m_e.ort.clear();
    for (tListe li : {tListe::Kunden, tListe::KundenVertraege})
        Prozessliste(li)->Schliessen();
    m_a.kundenlisteSichtbar = m_a.vertragslisteSichtbar = false;
    uebergabeKnopf(false);
}

void Zuordnung::SchadenSuchen()
{
    // The three texts are joined for the test, so fields with nothing but spaces count as empty.
    // In that case there is neither a query nor a message, and the hits on show stay.
    if ((m_e.schadenKunde + m_e.snr + m_e.snri).trimmed().isEmpty() ||
        !suchtexteSuchbar({{m_e.schadenKunde, {{"KUNDE", "VNAME", "Kunde"}}},
                           {m_e.snr, {{"SCHADEN", "SCHADNR", "S-NR"}}},
                           {m_e.snri, {{"SCHADEN", "SCHADNR_I", "Eigene S-NR"}}}}))
        return;
    Liste(tListe::Schaeden)->Oeffnen(abfragen(tirvo::SchadenSuche(m_e.schadenKunde, m_e.snr, m_e.snri)));
    listeGeoeffnet(tListe::Schaeden);
    emit Geaendert();
}

void Zuordnung::schadenseiteZuruecksetzen()
{
    Liste(tListe::Schaeden)->Schliessen();
    m_e.schadenKunde.clear();
    m_e.snr.clear();
    m_e.snri.clear();
    m_a.listeSichtbar.insert(schluessel(tListe::Schaeden), false);
    uebergabeKnopf(false);
}

void Zuordnung::VorgangSuchen()
{
    // As for claims, at least one field must hold more than spaces before TIRVO is asked.
    if ((m_e.voNr + m_e.betreff + m_e.vsnr).trimmed().isEmpty() ||
        !suchtexteSuchbar({{m_e.voNr, {{"TERMIN", "NUMMER", "VoNr"}}},
                           {m_e.betreff, {{"TERMIN", "GRUND", "Betreff"}}},
                           {m_e.vsnr, {{"VERTRAG", "VNR", "VSNr"}}}}))
        return;
    Liste(tListe::Vorgaenge)->Oeffnen(abfragen(tirvo::VorgangSuche(m_e.voNr, m_e.betreff, m_e.vsnr)));
    listeGeoeffnet(tListe::Vorgaenge);
    emit Geaendert();
}

void Zuordnung::VertragsfilterGeaendert()
{
    // Selecting the same customer again reads the contracts with the new filter. As the id has not
    // changed, the filter text survives this.
    if (Liste(tListe::KundenVertraege)->Offen()) {
        kundenZeileGewaehlt();
        emit Geaendert();
    }
}

// --- rows -------------------------------------------------------------------------------------------------------

void Zuordnung::ZeileWaehlen(tListe liste, int zeile)
{
    // Kept even while the list is closed, so that AusgewaehlteZeile can use it later. Clicks,
    // newly opened lists and the switch of a process list all come through here.
    m_auswahl.insert(schluessel(liste), zeile);
    Trefferliste* m = Liste(liste);
    if (!m->Offen()) {
        emit Geaendert();
        return;
    }
    const int z = AusgewaehlteZeile(liste);
    switch (liste) {
    case tListe::Kunden:
        kundenZeileGewaehlt();
        break;
    case tListe::KundenVertraege:
    case tListe::Vertraege:
    case tListe::KfzVertraege:
        // The contracts below a customer need no new name, because kundenZeileGewaehlt has already
        // taken it from the customer's row.
        if (liste != tListe::KundenVertraege) {
            KundeAktName = m->Wert(z, QStringLiteral("VNAME")).toString();
            KundeAktPLZ = m->Wert(z, QStringLiteral("VN_PLZ")).toString();
        }
        // Has to follow the customer data set above, as the file name is built from them; the
        // document viewer below uses them too.
        DateinameGenerieren();
        vertragAnDokumentanzeige(m, z);
        if (ProzesslisteAn(liste))
            prozesslisteFuellen(liste, QStringLiteral("Vertrag"),
                                m->Wert(z, QStringLiteral("TIRVOIDNR")).toString());
        break;
    case tListe::Schaeden:
        KundeAktName = m->Wert(z, QStringLiteral("VNAME")).toString();
        KundeAktPLZ = m->Wert(z, QStringLiteral("VN_PLZ")).toString();
        DateinameGenerieren();
        break;
    case tListe::Vorgaenge:
        vorgangZeileGewaehlt(z);
        DateinameGenerieren();
        break;
    case tListe::Gesellschaften:
    case tListe::VorgangsListe:
        DateinameGenerieren();
        break;
    }
    emit Geaendert();
}

void Zuordnung::vorgangZeileGewaehlt(int zeile)
{
    // Everything is cleared first, so a process without a link, or with one that TIRVO does not
    // find, does not keep the name of the row before.
    KundeAktName.clear();
    KundeAktPLZ.clear();
    VertragAktNR.clear();
    m_a.vorgangName.clear();
    m_a.vorgangVertrag.clear();
    const Trefferliste* m = Liste(tListe::Vorgaenge);
    const QString art = m->Wert(zeile, QStringLiteral("ART")).toString();
    const QString key = m->Wert(zeile, QStringLiteral("KEY")).toString();
    const QString vor = QStringLiteral("Verknüpfter Name: ");
    // Reads a column of the first row by its name. The callers test for an empty result
    // beforehand, since at(0) needs a row.
    const auto erste = [](const Treffer& t, const char* feld) {
        return t.zeilen.at(0).at(t.felder.indexOf(QString::fromLatin1(feld))).toString();
    };
    // ART tells what KEY points to. A contract brings its customer's name and its number, a
    // customer only name and postcode, and a company only its name.
    if (art == QLatin1String("Kunde") || art == QLatin1String("Vertrag")) {
        const bool vertrag = art == QLatin1String("Vertrag");
        const Treffer t = abfragen(vertrag ? tirvo::VorgangVertrag(key) : tirvo::VorgangKunde(key));
        if (!t.zeilen.isEmpty()) {
            KundeAktName = erste(t, "VNAME");
            KundeAktPLZ = erste(t, "VN_PLZ");
            m_a.vorgangName = vor + KundeAktName;
            if (vertrag) {
                VertragAktNR = erste(t, "VNR");
                m_a.vorgangVertrag = QStringLiteral("Verknüpfter Vertrag: ") + VertragAktNR;
            }
        }
    } else if (art == QLatin1String("Gesellschaft")) {
        const Treffer t = abfragen(tirvo::VorgangGesellschaft(key));
        if (!t.zeilen.isEmpty()) {
            KundeAktName = erste(t, "GSNAME");
            m_a.vorgangName = vor + KundeAktName;
        }
    }
}

void Zuordnung::vertragAnDokumentanzeige(const Trefferliste* liste, int zeile)
{
    if (!m_dokumentanzeige || zeile < 0)
        return;
    const QString kunde = liste->Wert(zeile, QStringLiteral("KEY")).toString();
    // KEY of a contract row is its customer. The viewer is given the customer only when it
    // changes, and before the contract, so moving between contracts of one customer does not load
    // the customer again.
    if (kunde != m_dokumentanzeige->Kunde())
        m_dokumentanzeige->KundeZeigen(kunde, KundeAktName, liste->Wert(zeile, QStringLiteral("VN_STR")).toString(),
                                       KundeAktPLZ + QLatin1Char(' ') +
                                           liste->Wert(zeile, QStringLiteral("VN_ORT")).toString());
    m_dokumentanzeige->VertragZeigen(liste->Wert(zeile, QStringLiteral("TIRVOIDNR")).toString());
}

// Null switches the viewer off. Otherwise the present row is selected once more, so that a viewer
// opened later shows it without a click; if no row is selected, the first one is taken. The
// customer page prefers a contract to the customer.
void Zuordnung::DokumentanzeigeSchalten(dokumentanzeige::Empfaenger* anzeige)
{
    m_dokumentanzeige = anzeige;
    if (!anzeige)
        return;
    const auto hatZeilen = [this](tListe l) { return Liste(l)->Offen() && Liste(l)->Anzahl() > 0; };
    const auto waehlen = [this](tListe l) { ZeileWaehlen(l, std::max(0, AusgewaehlteZeile(l))); };
    switch (m_seite) {
    case tSeite::spKundeVertrag:
        if (hatZeilen(tListe::KundenVertraege))
            waehlen(tListe::KundenVertraege);
        else if (hatZeilen(tListe::Kunden))
            waehlen(tListe::Kunden);
        break;
    case tSeite::spVertragsnummer:
        if (hatZeilen(tListe::Vertraege))
            waehlen(tListe::Vertraege);
        break;
    case tSeite::spKfzKennzeichen:
        if (hatZeilen(tListe::KfzVertraege))
            waehlen(tListe::KfzVertraege);
        break;
    default:
        break;
    }
}

void Zuordnung::kundenZeileGewaehlt()
{
    Trefferliste* kunden = Liste(tListe::Kunden);
    // The contracts and both process lists belong to the customer left behind, so they are closed
    // before it is known whether a new one is selected.
    Liste(tListe::KundenVertraege)->Schliessen();
    Prozessliste(tListe::Kunden)->Schliessen();
    Prozessliste(tListe::KundenVertraege)->Schliessen();
    const int z = AusgewaehlteZeile(tListe::Kunden);
    if (kunden->Anzahl() == 0 || z < 0) {
        m_a.vertragslisteSichtbar = false;
        uebergabeKnopf(false);
        KundeAktName.clear();
        KundeAktPLZ.clear();
        KundeAktTIRVOID.clear();
        return;
    }
    KundeAktName = kunden->Wert(z, QStringLiteral("VNAME")).toString();
    KundeAktPLZ = kunden->Wert(z, QStringLiteral("VN_PLZ")).toString();
    const QString id = kunden->Wert(z, QStringLiteral("TIRVOIDNR")).toString();
    if (m_dokumentanzeige)
        m_dokumentanzeige->KundeZeigen(id, KundeAktName, kunden->Wert(z, QStringLiteral("VN_STR")).toString(),
                                       KundeAktPLZ + QLatin1Char(' ') + kunden->Wert(z, QStringLiteral("VN_ORT")).toString());
    if (m_e.vertraegeZeigen) {
        // The text filter was meant for the contracts of one customer. It survives a new search
        // for the same id and is cleared when the id changes.
        if (id != KundeAktTIRVOID)
            m_e.vertragFilter.clear();
        const std::optional<int> ab = FilterAbZeichen(m_e.filterAb);
        // Leaves before the contracts are opened and before the new id is stored, so the contract
        // list stays closed until the entry is corrected.
        if (!ab) {
            meldungen().Fehler(QStringLiteral("„%1“ ist keine gültige Zahl.").arg(m_e.filterAb));
            return;
        }
        Liste(tListe::KundenVertraege)
            ->Oeffnen(abfragen(tirvo::KundeVertraegeSuche(id, m_e.filterStatus, m_e.vertragFilter, *ab)));
        m_a.vertragslisteSichtbar = true;
        // Stored before the list is announced, so that code run by listeGeoeffnet already finds
        // the right customer id.
        KundeAktTIRVOID = id;
        listeGeoeffnet(tListe::KundenVertraege);
    } else {
        // With contracts shown, the name is built when their first row is selected; without them
        // that step is missing and is done here.
        KundeAktTIRVOID = id;
        DateinameGenerieren();
    }
    if (ProzesslisteAn(tListe::Kunden))
        prozesslisteFuellen(tListe::Kunden, QStringLiteral("Kunde"), id);
}

// Hiding the contracts also takes the assignment back to the customer, because there is no
// contract left to choose. Folders, button and appointment panel depend on that and follow in
// turn.
void Zuordnung::VertraegeZeigenSchalten(bool an)
{
    m_e.vertraegeZeigen = an;
    if (an) {
        kundenZeileGewaehlt();
    } else {
        Liste(tListe::KundenVertraege)->Schliessen();
        m_a.vertragslisteSichtbar = false;
        m_e.zuordnungVertrag = false;
        m_e.ordner = Ordner().value(0);
        emit ListenGeladen();
        uebergabeKnopf(!FileName.isEmpty() && Liste(tListe::Kunden)->Anzahl() > 0);
        TerminPanelRegel();
    }
    DateinameGenerieren();
    emit Geaendert();
}

// Customer and contract have different folder lists, so the folder goes back to the first entry.
// Assigning to a contract needs the contract list and switches it on. VertraegeZeigenSchalten sets
// the assignment itself and does not call back, so the two cannot loop.
void Zuordnung::ZuordnungWaehlen(bool vertrag)
{
    m_e.zuordnungVertrag = vertrag;
    m_e.ordner = Ordner().value(0);
    emit ListenGeladen();
    if (vertrag && !m_e.vertraegeZeigen)
        VertraegeZeigenSchalten(true);
    if (m_seite == tSeite::spKundeVertrag)
        DateinameGenerieren();
    TerminPanelRegel();
}

void Zuordnung::ZielWaehlen(UebergabeZiel ziel)
{
    m_e.ziel = ziel;
    TerminPanelRegel();
}

void Zuordnung::OriginalDateinameSchalten(bool an)
{
    m_e.originalDateiname = an;
    DateinameGenerieren();
}

// --- process lists ----------------------------------------------------------------------------------------------

bool Zuordnung::ProzesslisteAn(tListe liste) const
{
    return m_prozesse.value(schluessel(liste)).an;
}

Trefferliste* Zuordnung::Prozessliste(tListe liste) const
{
    return m_prozesse.value(schluessel(liste)).liste;
}

// Applies the same range check to the process lists as AusgewaehlteZeile does to the hit lists.
int Zuordnung::ProzessZeile(tListe liste) const
{
    const Prozess p = m_prozesse.value(schluessel(liste));
    return p.liste && p.liste->Offen() && p.zeile >= 0 && p.zeile < p.liste->Anzahl() ? p.zeile : -1;
}

void Zuordnung::ProzessZeileWaehlen(tListe liste, int zeile)
{
    // Searched with find(), so that a list without processes is ignored and does not get an empty
    // entry.
    auto it = m_prozesse.find(schluessel(liste));
    if (it != m_prozesse.end())
        it->zeile = zeile;
}

QString Zuordnung::ProzessNummer(tListe liste) const
{
    const int z = ProzessZeile(liste);
    return z < 0 ? QString() : Prozessliste(liste)->Wert(z, QStringLiteral("NUMMER")).toString();
}

void Zuordnung::ProzesslisteSchalten(tListe liste, bool an)
{
    auto it = m_prozesse.find(schluessel(liste));
    if (it == m_prozesse.end())
        return;
    it->an = an;
    emit ProzesslisteGeschaltet(liste, an);
    if (!an) {
        it->liste->Schliessen();
        return;
    }
    // Selecting the present row again fills the process list, as ZeileWaehlen sees that it is now
    // switched on.
    ZeileWaehlen(liste, m_auswahl.value(schluessel(liste), -1));
}

void Zuordnung::prozesslisteFuellen(tListe liste, const QString& art, const QString& key)
{
    Trefferliste* p = Prozessliste(liste);
    p->Oeffnen(abfragen(tirvo::VorgaengeZu(art, key)));
    const int zeile = p->Anzahl() > 0 ? 0 : -1;
    ProzessZeileWaehlen(liste, zeile);
    emit ProzessAuswahlGesetzt(liste, zeile);
}

// The number must be stored before the page opens, because SeiteOeffnen empties the page's fields
// and only then takes over number and flag. Without a selected process nothing happens.
void Zuordnung::ZurVorgangSeite(tListe liste)
{
    const QString nummer = ProzessNummer(liste);
    if (nummer.isEmpty())
        return;
    MitVorgangStarten = true;
    VoNr = nummer;
    SeiteOeffnen(tSeite::spVorgang);
}

// --- name and hand-over -----------------------------------------------------------------------------------------

QString Zuordnung::kopierwert(tListe sonst, const char* feld) const
{
    // The contract and plate pages and the claim page copy from their own list, the others from `sonst`.
    const tListe li = m_seite == tSeite::spKfzKennzeichen   ? tListe::KfzVertraege
                      : m_seite == tSeite::spVertragsnummer ? tListe::Vertraege
                      : m_seite == tSeite::spSchaden        ? tListe::Schaeden
                                                            : sonst;
    const int z = AusgewaehlteZeile(li);
    return z < 0 ? QString() : Liste(li)->Wert(z, QString::fromLatin1(feld)).toString();
}

// The company and process pages have no list of contracts and give an empty number, as does a page
// without a selected row.
QString Zuordnung::VertragsnummerZumAufrufen() const
{
    tListe li;
    switch (m_seite) {
    case tSeite::spKundeVertrag: li = tListe::KundenVertraege; break;
    case tSeite::spVertragsnummer: li = tListe::Vertraege; break;
    case tSeite::spKfzKennzeichen: li = tListe::KfzVertraege; break;
    case tSeite::spSchaden: li = tListe::Schaeden; break;
    default: return {};
    }
    const int z = AusgewaehlteZeile(li);
    return z < 0 ? QString() : Liste(li)->Wert(z, QStringLiteral("VNR")).toString();
}

using fernsteuerung::Fernsteuerung;

bool Zuordnung::FernsteuerungDa()
{
    return TirvoFernsteuerung::Dienst() != nullptr;
}

void Zuordnung::KundeInTirvoAufrufen()
{
    // Without a remote-control service the call does nothing. TIRVOHandle is replaced only by an
    // actual call.
    if (Fernsteuerung* f = TirvoFernsteuerung::Dienst())
        TIRVOHandle = TirvoFernsteuerung(*f).KundeAufrufen(KundeAktName, KundeAktPLZ);
}

void Zuordnung::VertragInTirvoAufrufen()
{
    if (Fernsteuerung* f = TirvoFernsteuerung::Dienst())
        TIRVOHandle = TirvoFernsteuerung(*f).VertragAufrufen(VertragsnummerZumAufrufen());
}

void Zuordnung::VorgangInTirvoAufrufen(tListe prozessliste)
{
    const QString nummer = ProzessNummer(prozessliste);
    if (nummer.isEmpty())
        return;
    if (Fernsteuerung* f = TirvoFernsteuerung::Dienst())
        TIRVOHandle = TirvoFernsteuerung(*f).VorgangAufrufen(nummer);
}

QString Zuordnung::NameZumKopieren() const
{
    return kopierwert(tListe::Kunden, "VNAME");
}

QString Zuordnung::VsnrZumKopieren() const
{
    return kopierwert(tListe::KundenVertraege, "VNR");
}

// Collects what the naming scheme may need and overwrites the name field with the result. It runs
// after each change of row, document type or assignment, so a name typed by hand lasts only until
// the next such change.
void Zuordnung::DateinameGenerieren()
{
    DateinameDaten d;
    d.aufbau = m_schema.DateinameAufbau();
    d.datumText = ohneUnterstriche(m_e.belegdatum);
    d.belegart = m_e.belegart;
    d.originalDateiname = m_e.originalDateiname;
    d.fileName = FileName;
    d.seite = m_seite;
    const tListe l = seitenliste();
    d.listeOffen = Liste(l)->Offen();
    d.zeile = Liste(l)->Zeile(AusgewaehlteZeile(l));
    d.vertraegeZeigen = m_e.vertraegeZeigen;
    Trefferliste* kv = Liste(tListe::KundenVertraege);
    d.vertragslisteOffen = kv->Offen();
    d.zuordnungVertrag = m_e.zuordnungVertrag;
    // If no contract is selected, the first one is used: -1 becomes row 0. The list was found not
    // to be empty, so that row exists.
    if (kv->Anzahl() > 0)
        d.vertragZeile = kv->Zeile(qMax(0, AusgewaehlteZeile(tListe::KundenVertraege)));
    d.kundeAktName = KundeAktName;
    d.vertragAktNR = VertragAktNR;
    // Passed as a function, so the query is left to the name builder and can be saved when no
    // plate is needed. Only a single hit counts; with none or two there is no value instead of a
    // chance one.
    d.kfzNachschlagen = [this](const QString& id) -> std::optional<QString> {
        const Treffer t = abfragen(tirvo::KfzNachschlagen(id));
        if (t.zeilen.size() != 1)
            return std::nullopt;
        return t.zeilen.at(0).at(0).toString();
    };
    // The switch is read only for a scheme that asks for the barcode: without it the name is built as always.
    if (d.aufbau.contains(QStringLiteral("<@barcode@>")) && m_schema.MitBarcode()) {
        d.mitBarcode = true;
        d.barcode = [this] { return m_host.Barcode(FileName); };
    }
    m_e.dateiname = ::DateinameGenerieren(d);
    emit Geaendert();
}

// Copies the form into one value, so that the hand-over works on fixed data while its callbacks
// already change the form.
Uebergabedaten Zuordnung::UebergabedatenErzeugen()
{
    Uebergabedaten d;
    d.seite = m_seite;
    d.zuordnung = m_e.zuordnungVertrag ? Zuordnungsart::Vertrag : Zuordnungsart::Kunde;
    d.ziel = m_e.ziel;
    const auto zeile = [this](tListe li) {
        return datensatz(Liste(li)->Zeile(AusgewaehlteZeile(li)));
    };
    // As for the name: with the customer's contracts listed and none chosen, the first one counts.
    Trefferliste* kv = Liste(tListe::KundenVertraege);
    // Plate and contract pages use the selected row of their own list. The other pages use the
    // customer's contracts if these are open, and otherwise an empty record.
    d.vertrag = m_seite == tSeite::spKfzKennzeichen   ? zeile(tListe::KfzVertraege)
                : m_seite == tSeite::spVertragsnummer ? zeile(tListe::Vertraege)
                : kv->Offen() && kv->Anzahl() > 0
                    ? datensatz(kv->Zeile(qMax(0, AusgewaehlteZeile(tListe::KundenVertraege))))
                    : QSqlRecord();
    d.kunde = zeile(tListe::Kunden);
    d.gesellschaft = zeile(tListe::Gesellschaften);
    d.schaden = zeile(tListe::Schaeden);
    d.vorgang = zeile(tListe::Vorgaenge);

    d.fileName = FileName;
    d.listenDatei = Dateiliste->Ausgewaehlt();
    d.belegdatumText = ohneUnterstriche(m_e.belegdatum);
    // Read from the text without underscores, the same text that goes along for display and
    // naming, so that both fields rest on the same entry.
    d.belegdatum = BelegdatumLesen(d.belegdatumText);
    d.mitBelegdatum = m_schema.MitBelegdatum();
    d.nameFeld = GueltigerDateiname(m_e.dateiname);
    d.dateinameAufbau = m_schema.DateinameAufbau();
    d.belegart = m_e.belegart;

    d.mehrereZielverzeichnisse = MehrereZielverzeichnisse;
    d.zielverzeichnis = Zielverzeichnis();
    d.tirvoExpPfad = m_host.TirvoExpPfad();

    const tirvo::SelectEinstellungen vorlagen = tirvo::MitStandardwerten(tirvo::SelectEinstellungenLesen(m_dm));
    d.iniInhaltVertrag = vorlagen.IniInhaltVertrag;
    d.iniInhaltKunde = vorlagen.IniInhaltKunde;
    d.zugriff = Zugriff();
    d.dokTyp = m_e.dokTyp;
    d.ordner = m_e.ordner;

    d.quelldateiLoeschen = m_e.quelldateiLoeschen;
    d.maskeLeeren = m_e.maskeLeeren;
    d.emailSenden = m_e.emailSenden;
    d.scanModus = FZuordnungsTyp == ztScan;
    d.letzteSeiteTIF = LetzteSeiteTIF;
    d.speichernAlsPDF = m_e.speichernAlsPDF;
    d.termin = m_e.termin;
    // The two flags come from the state of the form, overriding what m_e.termin holds; MitTermin
    // decides by them whether the envelope gets an appointment.
    d.termin.panelOffen = m_a.terminPanelOffen;
    d.termin.xmlTerminAktiv = m_a.seite.xmlTerminErlaubt;
    return d;
}

// The callbacks are the only way the hand-over acts on the form. They hold `this`, so they must
// not be used after this object is gone.
UebergabeFenster Zuordnung::uebergabeFenster()
{
    UebergabeFenster f;
    f.knopfAktivieren = [this](bool an) {
        uebergabeKnopf(an);
        emit Geaendert();
    };
    f.belegdatumFokussieren = [this] { emit BelegdatumFokussieren(); };
    f.verzeichnisseAufklappen = [this] { emit VerzeichnisseAufklappen(); };
    f.belegartenAufklappen = [this] { emit BelegartenAufklappen(); };
    // The path goes through FileName and back, so that a file exchanged by the host is known to
    // the form and to the hand-over alike.
    f.vorBelegzuordnung = [this](QString& datei) {
        FileName = datei;
        const bool weiter = m_host.VorBelegzuordnung(FileName);
        datei = FileName;
        return weiter;
    };
    f.letzteSeiteTIF = [this] { return LetzteSeiteTIF; };
    f.dateiVerbergen = [this] { m_host.DateiVerbergen(); };
    f.statusZeigen = [this](const QString& text) {
        m_a.letzteUebergabe = text;
        emit Geaendert();
    };
    // After the removal the first remaining file is selected, or none (-1) if the list is empty.
    // DateilisteChange then loads it before the page is reset for it.
    f.eintragEntfernen = [this] {
        Dateiliste->Entfernen(Dateiliste->ItemIndex());
        Dateiliste->SetItemIndex(Dateiliste->Anzahl() > 0 ? 0 : -1);
        DateilisteChange();
        SeiteZuruecksetzen();
    };
    f.dateilisteChange = [this] { DateilisteChange(); };
    f.seiteZuruecksetzen = [this] { SeiteZuruecksetzen(); };
    f.maskeLeeren = [this] { MaskeLeeren(); };
    f.dateiZaehlen = [this] {
        // A count that waits for the settings database says so in the status line meanwhile.
        auto vorher = std::exchange(m_dm.Wartehinweis, [this](const QString& text) {
            m_a.letzteUebergabe = text;
            emit Geaendert();
        });
        // Puts the former notice back on the way out, also when counting throws.
        const auto zurueck = qScopeGuard([&] { m_dm.Wartehinweis = std::move(vorher); });
        m_dm.DateiZaehlen();
    };
    if (MailsVersenden)
        f.mailVersenden = [this](const Uebergabedaten& d, const QString& neuerName) { partnermailSenden(d, neuerName); };
    return f;
}

void Zuordnung::partnermailSenden(const Uebergabedaten& d, const QString& neuerName)
{
    // The mail component is made at the first mail and kept for the next ones. If none can be
    // made, the mail is left out without a message.
    if (!NeueMail)
        NeueMail = NeuerMailkomponist();
    if (!NeueMail)
        return;
    Mailversandeinstellungen einst;
    try {
        einst = mailversand::Laden(m_dm);
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
        return;
    }
    const auto status = [this](const QString& text) {
        m_a.letzteUebergabe = text;
        emit Geaendert();
    };
    const auto fortschritt = [this](int prozent) { emit MailFortschritt(prozent); };
    PartnermailVersenden(tirvo(), einst, d, neuerName, m_dm.TempPfad(), *NeueMail, status, fortschritt);
    // -1 lies outside the percent range and marks the end of the sending.
    emit MailFortschritt(-1);
}

// Clears the way for the next document. On the three keystroke pages the emptied field runs its
// search, which also closes the list. Claim and process pages keep their fields and hits.
void Zuordnung::SeiteZuruecksetzen()
{
    m_e.dateiname.clear();
    switch (m_seite) {
    case tSeite::spKfzKennzeichen:
        m_e.kennzeichen.clear();
        KfzSuchen();
        break;
    case tSeite::spVertragsnummer:
        m_e.vertragsnummer.clear();
        VertragSuchen();
        break;
    case tSeite::spKundeVertrag:
        kundenseiteZuruecksetzen();
        break;
    case tSeite::spGesellschaft:
        m_e.gesellschaft.clear();
        GesellschaftSuchen();
        break;
    case tSeite::spSchaden:
    case tSeite::spVorgang:
        break;
    }
    emit Geaendert();
}

UebergabeErgebnis Zuordnung::DateiAnTirvoUebergeben()
{
    Uebergabedaten daten = UebergabedatenErzeugen();
    // What the hand-over teaches, taken before it moves on to the next file.
    const QString belegart = m_e.belegart;
    // Taken only if the finished search belongs to this file. During the hand-over the next file
    // is selected, which discards this result, so reading it afterwards would give the wrong text
    // or none. An empty text makes lernen do nothing.
    const QString text =
        m_vorschlagssuche->Datei() == FileName ? m_vorschlagssuche->Text().seiten.join(QLatin1Char('\n')) : QString();
    const UebergabeErgebnis ergebnis = Uebergeben(daten, uebergabeFenster());
    // Only a completed hand-over teaches the document type; an abandoned or failed one leaves the
    // model as it was.
    if (ergebnis == UebergabeErgebnis::Uebergeben) {
        m_a.letzteUebergabe = QStringLiteral("An TIRVO übergeben: %1").arg(QDir::toNativeSeparators(daten.uebergebeneDatei));
        lernen(belegart, text);
        m_host.NachBelegzuordnung();
    }
    emit Geaendert();
    return ergebnis;
}

void Zuordnung::DateiAuslassen()
{
    // Set before the call, because the hand-over code asks for this flag through the
    // letzteSeiteTIF callback.
    LetzteSeiteTIF = true;
    ::DateiAuslassen(uebergabeFenster());
    emit Geaendert();
}

void Zuordnung::DateiLoeschen()
{
    // Needed before UebergabedatenErzeugen copies the flag into the data, and the callback reads
    // it as well.
    LetzteSeiteTIF = true;
    ::DateiLoeschen(UebergabedatenErzeugen(), uebergabeFenster());
    emit Geaendert();
}

// --- proposals --------------------------------------------------------------------------------------------------

void Zuordnung::vorschlaegeVerwerfen()
{
    // Raises the search's generation, so a result still on its way is ignored. The marked ids go
    // too, as they must not select a row for another document. The form is told only if something
    // was on show.
    m_vorschlagssuche->Verwerfen();
    m_vorgemerkt.clear();
    if (m_vorschlaege.isEmpty() && !m_belegartVorschlag)
        return;
    m_vorschlaege.clear();
    m_belegartVorschlag.reset();
    emit VorschlaegeGeaendert();
}

void Zuordnung::vorschlaegeStarten()
{
    vorschlaegeVerwerfen();
    const bool datensaetze = registry::LeseBool(QLatin1String(SchalterVorschlaege), true);
    const bool belegart = registry::LeseBool(QLatin1String(SchalterBelegart), true);
    // The text serves both kinds of proposal, so it is read as soon as one switch is on. Records
    // are looked up only with their own switch on and TIRVO open.
    if (FileName.isEmpty() || (!datensaetze && !belegart))
        return;
    m_vorschlagssuche->Starten(FileName, m_host.DokumenttextLeser(FileName), datensaetze && tirvo().isOpen());
}

// Keeps the learned model until its state number changes. A failed load leaves no model behind, so
// the next call tries again.
const doktyplernen::Modell* Zuordnung::modell()
{
    if (!m_modell || m_modellStand != doktyplernen::Stand()) {
        m_modell.reset();
        try {
            // Noted before loading: if something is learned meanwhile, the numbers differ at the
            // next call and the model is loaded again.
            m_modellStand = doktyplernen::Stand();
            m_modell = doktyplernen::ModellLaden(m_dm);
        } catch (const DatenbankFehler&) {
            return nullptr; // no proposal rather than a message
        }
    }
    return &*m_modell;
}

void Zuordnung::vorschlaegeAngekommen()
{
    // The selection may have moved on since the start. The switches are read again below for the
    // same reason, as they can change while the search runs.
    if (m_vorschlagssuche->Datei() != FileName)
        return;
    if (registry::LeseBool(QLatin1String(SchalterVorschlaege), true))
        m_vorschlaege = m_vorschlagssuche->Vorschlaege();
    if (registry::LeseBool(QLatin1String(SchalterBelegart), true))
        if (const doktyplernen::Modell* m = modell()) {
            m_belegartVorschlag =
                m->Vorschlagen(doktyplernen::MerkmaleAus(m_vorschlagssuche->Text().seiten.join(QLatin1Char('\n'))));
            // The model may know types that have since been removed from the list; such a type
            // could not be chosen and is not offered.
            if (m_belegartVorschlag && !Belegarten.contains(m_belegartVorschlag->typ))
                m_belegartVorschlag.reset();
        }
    emit VorschlaegeGeaendert();
}

void Zuordnung::lernen(const QString& belegart, const QString& text)
{
    if (belegart.isEmpty() || text.isEmpty() || !registry::LeseBool(QLatin1String(SchalterBelegart), true))
        return;
    // A lesson lost is no document lost: the hand-over stands, and the window never waits for the lesson.
    try {
        // The tables are made sure of here, before the example is passed on, and a failure ends
        // the lesson without a message.
        doktyplernen::TabellenSicherstellen(m_dm);
    } catch (const DatenbankFehler&) {
        return;
    }
    // The function holds its own copies of both texts and works on the database it is given, so it
    // does not depend on the form's later state.
    m_dm.NebenbeiAusfuehren(
        [belegart, text](QSqlDatabase& db) { doktyplernen::BeispielSpeichern(db, belegart, text); });
}

// The order is the same for all kinds: open the page, which may empty its fields, then fill them,
// mark the id, and search last. The mark must be in place by then, because listeGeoeffnet uses it
// to select the proposed record among the hits.
void Zuordnung::VorschlagUebernehmen(int index)
{
    if (index < 0 || index >= m_vorschlaege.size())
        return;
    // A copy, so that it stays valid even if the proposals change while the page opens and
    // searches.
    const vorschlaege::Vorschlag v = m_vorschlaege.at(index);
    switch (v.art) {
    case vorschlaege::Art::Vertrag:
        SeiteOeffnen(tSeite::spVertragsnummer);
        m_e.vertragsnummer = v.suchwert;
        m_vorgemerkt.insert(schluessel(tListe::Vertraege), v.id);
        VertragSuchen();
        break;
    case vorschlaege::Art::Kfz:
        SeiteOeffnen(tSeite::spKfzKennzeichen);
        m_e.kennzeichen = v.suchwert;
        m_vorgemerkt.insert(schluessel(tListe::KfzVertraege), v.id);
        // Searches like the Enter key, so a plate shorter than the minimum length is found too.
        KfzEnter();
        break;
    case vorschlaege::Art::Schaden:
        SeiteOeffnen(tSeite::spSchaden);
        // The other two fields are emptied, so that leftover text does not narrow the search for
        // the claim number.
        m_e.schadenKunde.clear();
        m_e.snri.clear();
        m_e.snr = v.suchwert;
        m_vorgemerkt.insert(schluessel(tListe::Schaeden), v.id);
        SchadenSuchen();
        break;
    case vorschlaege::Art::Kunde:
        SeiteOeffnen(tSeite::spKundeVertrag);
        // Name and postcode may fit several customers; the marked id then decides which row is
        // selected.
        m_e.name = v.kunde;
        m_e.plz = v.plz;
        m_e.ort.clear();
        m_vorgemerkt.insert(schluessel(tListe::Kunden), v.id);
        KundeSuchen();
        break;
    }
    emit Geaendert();
}

void Zuordnung::BelegartVorschlagUebernehmen()
{
    // Checked again because the list of types may have been reloaded since the proposal arrived.
    if (!m_belegartVorschlag || !Belegarten.contains(m_belegartVorschlag->typ))
        return;
    m_e.belegart = m_belegartVorschlag->typ;
    DateinameGenerieren();
    emit Geaendert();
}
