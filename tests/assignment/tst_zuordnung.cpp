/*
 * Drives the Zuordnung core through its public calls and compares the results with the files in a
 * temporary inbox, the call log of the host double and the core's own Eingaben and Anzeige. init()
 * builds a fresh environment, database module and core for each data row, and fuellen() brings
 * that core to the point where a hand-over can go through. Opening a page empties entries and
 * closes lists, so the helpers open the page first and fill it afterwards. Tests that need TIRVO
 * data connect first and then build a core on that connection's name.
 */
#include "assignment/zuordnung.h"
#include "tests/assignment/hostdouble.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "settings/verzeichnisse.h"
#include "tests/testsupport/firebirdtest.h"
#include "tirvo/tirvoconn.h"
#include "tests/assignment/uebergabetest.h"
#include "tests/testsupport/testumgebung.h"
#include "tirvo/dokumentanzeige.h"
#include "tirvo/selectbefehle.h"
#include "mail/mailkomponist.h"
#include "mail/mailversandeinst.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

// The data tables carry both enums as columns. addColumn and QFETCH go through QMetaType, which
// has to know the types before their first use and wants the declaration at global scope.
Q_DECLARE_METATYPE(tSeite)
Q_DECLARE_METATYPE(UebergabeZiel)


// The assignment form without its window: what it shows, turned into a hand-over and carried out into a real
// inbox (which rows the side file or the envelope names for each page, assignment and target), and what it asks
// of its host on the way.
class TestZuordnung : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void vorgabenLaden();
    void seitenwechsel_data();
    void seitenwechsel();
    void seitenUndZiele_data();
    void seitenUndZiele();
    void unvollstaendigesDatum();
    void kopierknoepfe();
    void partnermail_data();
    void partnermail();
    void dokumentanzeige_data();
    void dokumentanzeige();
    void vorschlagUebernehmen_data();
    void vorschlagUebernehmen();

private:
    // Declared in the order of dependency: z is built on *dm and host, so it has to be destroyed
    // before them. cleanup() does this by hand, and the reverse destruction of members would keep
    // the same order.
    std::unique_ptr<Testumgebung> umgebung;
    std::unique_ptr<TDM> dm;
    // Held by value, so it lives as long as the test object and not just for one row. init()
    // resets only the call log and the inbox path; whatever else a test sets on the host carries
    // over to the rows that run after it.
    Hostdouble host;
    std::unique_ptr<Zuordnung> z;
};

// QtTest calls this before each data row, not once per test function, so the 21 rows of
// seitenUndZiele start from 21 separate databases and inboxes.
void TestZuordnung::init()
{
    umgebung = std::make_unique<Testumgebung>();
    dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(dm->Erzeugen({}, &fehler), qPrintable(fehler));
    // The global DM borrows the object that dm owns. It has to be cleared again before dm is
    // reset, or it would point to a destroyed module.
    DM = dm.get();
    // Written before the core is built, so that every row starts from the same file name pattern.
    dm->Ausfuehren("update einstellungen set Dateiname = '<@belegart@><@nachname@>'");
    dm->ComputerdatenErmitteln();
    dm->SetPC();
    host.aufrufe.clear();
    // Only a path: the folder is not created here. unvollstaendigesDatum relies on that when it
    // takes the missing folder as proof that nothing was handed over.
    host.eingang = umgebung->Datei("inbox");
    // The third argument names the TIRVO connection. This text stands for none, so tests using
    // this core put rows into the lists themselves instead of searching for them.
    z = std::make_unique<Zuordnung>(*dm, host, "keine TIRVO-Verbindung");
}

// Takes down in the reverse order of init(): the core first, then the global pointer, then the
// module it pointed to, and the environment last.
void TestZuordnung::cleanup()
{
    z.reset();
    DM = nullptr;
    dm.reset();
    umgebung.reset();
}

namespace {

// Builds one result row from UTF-8 literals, with every value stored as a string. The map sorts by
// column name, and a name given twice keeps the later value.
QVariantMap zeile(std::initializer_list<std::pair<const char*, const char*>> spalten)
{
    QVariantMap m;
    for (const auto& [name, wert] : spalten)
        m.insert(QString::fromUtf8(name), QString::fromUtf8(wert));
    return m;
}

// A contract row in which only the contract's own id and the KEY, the id of its customer, differ
// from list to list. The fixed columns feed other checks: VNR "KF-1" and VNAME "Öztürk, Ayşe" turn
// up in the copy buttons and in the partner mail.
QVariantMap vertragszeile(const char* id, const char* key)
{
    return zeile({{"TIRVOIDNR", id},
                  {"KEY", key},
                  {"ZUORDNUNG", "Herr"},
                  {"NACHNAME", "Öztürk"},
                  {"VORNAME", "Ayşe"},
                  {"VNAME", "Öztürk, Ayşe"},
                  {"GES", "G-9"},
                  {"VNR", "KF-1"}});
}

// Wraps one row as a search result. keys() and values() of a QVariantMap both run in ascending key
// order, which is what keeps each value under its column: the customer row gives the fields
// TIRVOIDNR, VNAME and the values "K-KU", "Öztürk, Ayşe".
Treffer treffer(const QVariantMap& zeile)
{
    Treffer t;
    t.felder = zeile.keys();
    t.zeilen.append(zeile.values());
    return t;
}

// The core on `seite`, every list with a selected row whose ids tell the lists apart, the entries of a filled
// hand-over area.
void fuellen(Zuordnung& z, tSeite seite, const QString& quelle)
{
    // The file is added, selected and then reported by an explicit DateilisteChange(). Index 0 is
    // the new file only while the list is empty beforehand; partnermail can call this twice
    // because a completed hand-over removes its entry.
    z.Dateiliste->Hinzufuegen(quelle);
    z.Dateiliste->SetItemIndex(0);
    z.DateilisteChange();
    // Has to come before the lists and entries are filled: opening a page closes its lists and
    // empties search fields, so a later call would undo part of the setup.
    z.SeiteOeffnen(seite);
    z.Eingaben().vertraegeZeigen = false; // the customer row then selects without reading contracts
    // The customer comes before its contracts, as on the form. A Vorgang is identified by NUMMER,
    // all the other rows by TIRVOIDNR.
    const std::pair<tListe, QVariantMap> zeilen[] = {
        {tListe::Kunden, zeile({{"TIRVOIDNR", "K-KU"}, {"VNAME", "Öztürk, Ayşe"}})},
        {tListe::KundenVertraege, vertragszeile("V-KV", "K-KU")},
        {tListe::Vertraege, vertragszeile("V-VN", "K-VN")},
        {tListe::KfzVertraege, vertragszeile("V-KFZ", "K-KFZ")},
        {tListe::Gesellschaften, zeile({{"TIRVOIDNR", "G-1"}})},
        {tListe::Schaeden, zeile({{"TIRVOIDNR", "S-1"}})},
        {tListe::Vorgaenge, zeile({{"NUMMER", "VG-1"}})}};
    // All lists are opened and selected whatever the page, so a hand-over that took its record
    // from another page's list would show that list's id in the result.
    for (const auto& [liste, z1] : zeilen) {
        z.Liste(liste)->Oeffnen(treffer(z1));
        z.ZeileWaehlen(liste, 0);
    }
    // Switched back on only now, when no further customer row is going to be selected here.
    z.Eingaben().vertraegeZeigen = true;
    z.Rechte = QStringList{"TIRVO-Anwender (System)", "Innendienst"};
    z.TerminBenutzer = QStringList{"ANNA"};
    Zuordnungseingaben& e = z.Eingaben();
    // The ticks match Rechte by position. With both set, the side file is expected to read
    // "ZUGRIFF=TIRVO-Anwender (System);Innendienst;", with a semicolon after each entry including
    // the last.
    e.zugriffHaken = {true, true};
    e.belegdatum = "01.02.2025";
    // The question mark is deliberate: it cannot stand in a Windows file name, and the inbox is
    // expected to hold "Police_2025" instead.
    e.dateiname = "Police?2025";
    e.dokTyp = "Brief";
    e.ordner = "Policen";
}

} // namespace

// Checks what VorgabenLaden() reads from the settings database, the registry and TIRVO, and that
// it resets the mask. It works on a core of its own, because the one from init() names no TIRVO
// connection.
void TestZuordnung::vorgabenLaden()
{
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    Zuordnung mitTirvo(*dm, host, tirvo::VerbindungsName);
    // Emptied first so that exactly the two rows below are expected. They go in as "Rechnung",
    // "Police" and must come out sorted, which an unsorted read would not pass.
    dm->Ausfuehren("delete from belegarten");
    dm->Ausfuehren("insert into belegarten (Belegart) values ('Rechnung')");
    dm->Ausfuehren("insert into belegarten (Belegart) values ('Police')");
    dm->Ausfuehren("create table dokumententypen (doktyp varchar(255))");
    dm->Ausfuehren("insert into dokumententypen (doktyp) values ('Brief')");
    // An empty type is a valid entry: it is kept in the list and sorts before "Brief".
    dm->Ausfuehren("insert into dokumententypen (doktyp) values ('')");
    // Covers three states of the minimum search length: a text that is no number gives 2, the text
    // "4" gives 4, and the company setting, which is not written here, gives 2 as well.
    registry::SchreibeString("KfzAbZeichen", "zwei");
    registry::SchreibeString("VertragAbZeichen", "4");
    registry::SchreibeInteger("MehrereVerz", 1);
    // The table has to exist before the inserts. "Zentrale" goes in ahead of "Anna", so the
    // expected first choice "/eingang/anna" can only come from ordering by name.
    verzeichnisse::TabelleSicherstellen(*dm);
    dm->Ausfuehren("insert into verzeichnisse (bezeichnung, verzeichnis) values ('Zentrale', '/eingang/zentrale')");
    dm->Ausfuehren("insert into verzeichnisse (bezeichnung, verzeichnis) values ('Anna', '/eingang/anna')");
    // Filled beforehand so that the later checks for empty fields prove a reset and not just an
    // untouched mask.
    mitTirvo.Eingaben().name = "Müller";
    mitTirvo.Eingaben().belegart = "Police";

    mitTirvo.VorgabenLaden();
    QCOMPARE(mitTirvo.Belegarten, QStringList({"Police", "Rechnung"}));
    QCOMPARE(mitTirvo.Dokumententypen, QStringList({"", "Brief"}));
    QCOMPARE(mitTirvo.TIRVOOrdnerKunde, QStringList({"Standardordner", "Korrespondenz", "Verträge", "Ärztliche Atteste"}));
    QCOMPARE(mitTirvo.TIRVOOrdnerVertrag, QStringList({"Standardordner", "Nachträge", "Policen"}));
    QCOMPARE(mitTirvo.TIRVOVonAn, QStringList({"", "Gesellschaft", "Kunde", "Makler"}));
    // The rights of ID 2 and 6; only the system entry is ticked.
    QCOMPARE(mitTirvo.Rechte, QStringList({"Außendienst", "Innendienst", "TIRVO-Anwender (System)"}));
    QCOMPARE(mitTirvo.Zugriff(), QString("TIRVO-Anwender (System)"));
    // Several target directories: by name, the first chosen.
    QVERIFY(mitTirvo.MehrereZielverzeichnisse);
    QCOMPARE(mitTirvo.Zielverzeichnisse.size(), 2);
    QCOMPARE(mitTirvo.Zielverzeichnis(), QString("/eingang/anna"));
    // "Suche ab" from the registry, a text that is no number as 2; nothing written back.
    QCOMPARE(mitTirvo.KfzMinZeichen, 2);
    QCOMPARE(mitTirvo.VertragMinZeichen, 4);
    QCOMPARE(mitTirvo.GesellMinZeichen, 2);
    QCOMPARE(registry::LeseString("KfzAbZeichen"), QString("zwei"));
    // The pages start afresh on "Kunde / Vertrag" with today's date and an empty mask.
    const Zuordnungseingaben& e = mitTirvo.Eingaben();
    QCOMPARE(mitTirvo.Seite(), tSeite::spKundeVertrag);
    QVERIFY(e.name.isEmpty());
    QVERIFY(e.belegart.isEmpty());
    QCOMPARE(e.ordner, QString("Standardordner"));
    QCOMPARE(e.belegdatum, QDate::currentDate().toString("dd.MM.yyyy"));
    // Twenty-four hours from now, not the next calendar day. The two differ when the clocks
    // change: at 00:30 on a day of 25 hours, adding 24 hours still gives the same date. The
    // expectation has to be computed in seconds like this.
    QCOMPARE(e.termin.datum, QDateTime::currentDateTime().addSecs(24 * 3600).date());
    QVERIFY(!mitTirvo.Anzeige().uebergabeAktiv);
}

void TestZuordnung::seitenwechsel_data()
{
    // Every entry filled and "XML+Termin" chosen on the contract page; then this page opens.
    QTest::addColumn<tSeite>("seite");
    // Names of the field groups that must be empty after the change; they have to match the names
    // in the felder table of seitenwechsel(). The three contract pages clear the customer fields
    // and the search fields of the other pages, while "Vertragsnummer" and "Kfz-Kennzeichen" keep
    // their own. The last three pages clear only their own group.
    QTest::addColumn<QStringList>("geleert");
    QTest::addColumn<UebergabeZiel>("ziel");
    QTest::addColumn<bool>("radios");
    const QStringList kunde{"name", "plz", "ort"};
    QTest::newRow("Kunde / Vertrag") << tSeite::spKundeVertrag
                                     << QStringList{"vertragsnummer", "kennzeichen", "gesellschaft"} + kunde
                                     << UebergabeZiel::XMLTermin << true;
    QTest::newRow("Vertragsnummer") << tSeite::spVertragsnummer
                                    << QStringList{"kennzeichen", "gesellschaft"} + kunde << UebergabeZiel::XMLTermin
                                    << true;
    QTest::newRow("Kfz-Kennzeichen") << tSeite::spKfzKennzeichen
                                     << QStringList{"vertragsnummer", "gesellschaft"} + kunde
                                     << UebergabeZiel::XMLTermin << true;
    QTest::newRow("Gesellschaft") << tSeite::spGesellschaft << QStringList{"gesellschaft"} << UebergabeZiel::XML
                                  << false;
    QTest::newRow("Schaden") << tSeite::spSchaden << QStringList{"schaden"} << UebergabeZiel::XML << false;
    QTest::newRow("Vorgang") << tSeite::spVorgang << QStringList{"vorgang"} << UebergabeZiel::XML << false;
}

// Fills every group with "x", opens the page and collects the groups that came back empty. A group
// is judged by its first field, so "schaden" is read from schadenKunde.
void TestZuordnung::seitenwechsel()
{
    QFETCH(tSeite, seite);
    QFETCH(QStringList, geleert);
    QFETCH(UebergabeZiel, ziel);
    QFETCH(bool, radios);
    z->TerminBenutzer = QStringList{"ANNA"};
    // The start page is also one of the rows, so opening a page that is already open is covered
    // too: it keeps its contract number and empties the other fields.
    z->SeiteOeffnen(tSeite::spVertragsnummer);
    z->ZielWaehlen(UebergabeZiel::XMLTermin);
    Zuordnungseingaben& e = z->Eingaben();
    // These pointers lead into the core's own entries. They stay usable across SeiteOeffnen()
    // because the page change alters the fields in place.
    const std::pair<const char*, std::vector<QString*>> felder[] = {
        {"vertragsnummer", {&e.vertragsnummer}},
        {"kennzeichen", {&e.kennzeichen}},
        {"gesellschaft", {&e.gesellschaft}},
        {"name", {&e.name}},
        {"plz", {&e.plz}},
        {"ort", {&e.ort}},
        {"schaden", {&e.schadenKunde, &e.snr, &e.snri}},
        {"vorgang", {&e.voNr, &e.betreff, &e.vsnr}}};
    for (const auto& [name, werte] : felder)
        for (QString* w : werte)
            *w = "x";
    z->SeiteOeffnen(seite);
    QCOMPARE(z->Seite(), seite);
    QStringList leer;
    for (const auto& [name, werte] : felder)
        if (werte.front()->isEmpty())
            leer << name;
    // Only the set of emptied groups matters. The table lists them in another order than felder
    // does, so both sides are sorted before they are compared.
    geleert.sort();
    leer.sort();
    QCOMPARE(leer, geleert);
    QCOMPARE(e.ziel, ziel);
    // The appointment target is allowed exactly where the choice survived the page change. On the
    // other pages it has fallen back to plain XML.
    QCOMPARE(z->Anzeige().seite.xmlTerminErlaubt, ziel == UebergabeZiel::XMLTermin);
    QCOMPARE(z->Anzeige().seite.zuordnungsRadios, radios);
}

// Builds 21 rows. Each of the three contract pages gives three for the assignment to the contract
// and two for the customer, which makes 15; the other three pages add two each.
void TestZuordnung::seitenUndZiele_data()
{
    QTest::addColumn<tSeite>("seite");
    QTest::addColumn<bool>("vertragZuordnung");
    QTest::addColumn<UebergabeZiel>("ziel");
    // Copy with side file: the record lines. Envelope: the contract and customer ids it carries, and the
    // appointment's KEY when it has one.
    QTest::addColumn<QByteArray>("datensatzzeilen");
    QTest::addColumn<QString>("umschlagVertrag");
    QTest::addColumn<QString>("umschlagKunde");
    QTest::addColumn<QString>("terminKey");

    // Closes every side file, whatever the record. The files are compared byte for byte, so the
    // CRLF line ends and the order of the lines count.
    const QByteArray rest =
        "ZUGRIFF=TIRVO-Anwender (System);Innendienst;\r\nDOKTYP=Brief\r\nORDNER=Policen\r\n";
    struct Seite
    {
        const char* name;
        tSeite seite;
        const char* vertrag; // the open page's contract row
        const char* kunde;   // the customer id for the assignment "Kunde"
    };
    const Seite vertragsseiten[] = {{"Kunde/Vertrag", tSeite::spKundeVertrag, "V-KV", "K-KU"},
                                    {"Vertragsnummer", tSeite::spVertragsnummer, "V-VN", "K-VN"},
                                    {"Kfz", tSeite::spKfzKennzeichen, "V-KFZ", "K-KFZ"}};
    for (const Seite& s : vertragsseiten) {
        for (bool vertrag : {true, false}) {
            // Contract and customer records are followed by an empty line before ZUGRIFF. The
            // records of the other three pages further down have none, and the difference is part
            // of the expected format.
            const QByteArray ini =
                vertrag ? "TABLENAME=VERTRAG\r\nTIRVOIDNR=" + QByteArray(s.vertrag) + "\r\n\r\n"
                        : "TABLENAME=KUNDE\r\nTIRVOIDNR=" + QByteArray(s.kunde) + "\r\n\r\n";
            const QByteArray art = vertrag ? "Vertrag" : "Kunde";
            QTest::addRow("%s %s Verzeichnis", s.name, art.constData())
                << s.seite << vertrag << UebergabeZiel::Verzeichnis << ini + rest << ""
                << ""
                << "";
            if (vertrag) {
                // The envelope's customer is the contract row's KEY, on every contract page.
                const QString key = s.kunde;
                QTest::addRow("%s Vertrag XML", s.name)
                    << s.seite << true << UebergabeZiel::XML << QByteArray() << s.vertrag << key << "";
                // The key appears twice: once as the envelope's customer and once as the
                // appointment's KEY, because the test makes the appointment for the customer.
                QTest::addRow("%s Vertrag XML+Termin", s.name)
                    << s.seite << true << UebergabeZiel::XMLTermin << QByteArray() << s.vertrag << key << key;
            } else {
                // A customer never travels in an envelope: the XML choice gives copy and side file.
                QTest::addRow("%s Kunde XML", s.name)
                    << s.seite << false << UebergabeZiel::XML << ini + rest << ""
                    << ""
                    << "";
            }
        }
    }
    // For these pages both targets expect the same copy and side file; choosing XML makes no
    // envelope. The assignment flag is true throughout.
    const std::tuple<const char*, tSeite, QByteArray> andere[] = {
        {"Gesellschaft", tSeite::spGesellschaft, "TABLENAME=GESELL\r\nTIRVOIDNR=G-1\r\n"},
        {"Schaden", tSeite::spSchaden, "TABLENAME=SCHADEN\r\nTIRVOIDNR=S-1\r\n"},
        {"Vorgang", tSeite::spVorgang, "VORGANGSNR=VG-1\r\n"}};
    for (const auto& [name, seite, ini] : andere)
        for (UebergabeZiel ziel : {UebergabeZiel::Verzeichnis, UebergabeZiel::XML})
            QTest::addRow("%s %s", name, ziel == UebergabeZiel::XML ? "XML" : "Verzeichnis")
                << seite << true << ziel << ini + rest << ""
                << ""
                << "";
}

// Runs one complete hand-over per row. An empty datensatzzeilen marks the rows that expect an
// envelope, and the second half of the checks applies to those alone.
void TestZuordnung::seitenUndZiele()
{
    QFETCH(tSeite, seite);
    QFETCH(bool, vertragZuordnung);
    QFETCH(UebergabeZiel, ziel);
    QFETCH(QByteArray, datensatzzeilen);
    QFETCH(QString, umschlagVertrag);
    QFETCH(QString, umschlagKunde);
    QFETCH(QString, terminKey);

    const QString inbox = host.eingang;
    const QString quelle = umgebung->Datei("Scan 7.pdf");
    QVERIFY(Schreiben(quelle, "%PDF-1.4 Beleg"));
    fuellen(*z, seite, quelle);
    z->ZuordnungWaehlen(vertragZuordnung);
    z->ZielWaehlen(ziel);
    // Set again after assignment and target have been chosen, so that the expected names hold
    // whatever those two choices put into the fields.
    z->Eingaben().dateiname = "Police?2025";
    z->Eingaben().ordner = "Policen";
    // The appointment for the customer; the panel opens by the form's rule for "XML+Termin" with a contract.
    Terminangaben& termin = z->Eingaben().termin;
    termin.terminZu = TerminZu::Kunde;
    termin.art = TerminArt::Aufgabe;
    termin.datum = QDate(2025, 2, 3);
    // Two conditions have to meet: the target with an appointment, and an assignment to the
    // contract on one of the three contract pages.
    QCOMPARE(z->Anzeige().terminPanelOffen, ziel == UebergabeZiel::XMLTermin && vertragZuordnung &&
                                                 (seite == tSeite::spKundeVertrag || seite == tSeite::spVertragsnummer ||
                                                  seite == tSeite::spKfzKennzeichen));

    // Drops the calls that fuellen() caused, such as showing the file, so the comparison below
    // sees the hand-over alone.
    host.aufrufe.clear();
    QCOMPARE(z->DateiAnTirvoUebergeben(), UebergabeErgebnis::Uebergeben);
    QVERIFY2(umgebung->Meldungen().GezeigteTexte().isEmpty(),
             qPrintable(umgebung->Meldungen().GezeigteTexte().join('\n')));
    // Released before the copy; the entry gone, nothing left to show; told of the completed hand-over.
    QCOMPARE(host.aufrufe,
             QStringList({"TirvoExpPfad", "VorBelegzuordnung " + quelle, "DateiVerbergen", "NachBelegzuordnung"}));
    QVERIFY(z->FileName.isEmpty());
    // The hand-over removes the list entry but leaves the source file on disk.
    QVERIFY(QFileInfo::exists(quelle));

    if (!datensatzzeilen.isEmpty()) {
        QCOMPARE(Eintraege(inbox), QStringList({"Police_2025.ini", "Police_2025.pdf"}));
        QCOMPARE(Inhalt(inbox + "/Police_2025.ini"), datensatzzeilen);
        QCOMPARE(Inhalt(inbox + "/Police_2025.pdf"), QByteArray("%PDF-1.4 Beleg"));
        // The copy takes the document date as its modification time: "01.02.2025" becomes 1
        // February 2025, midnight local time.
        QCOMPARE(QFileInfo(inbox + "/Police_2025.pdf").lastModified(),
                 QDateTime(QDate(2025, 2, 1), QTime(0, 0)));
        // The form's status line names the file that reached the inbox.
        QCOMPARE(z->Anzeige().letzteUebergabe,
                 "An TIRVO übergeben: " + QDir::toNativeSeparators(inbox + "/Police_2025.pdf"));
        return;
    }
    // With an envelope, no PDF is placed in the inbox. The XML refers to the document by its
    // source path in TITEL, which is why the source has to stay where it is.
    QCOMPARE(Eintraege(inbox), QStringList({"TIRVOXML"}));
    QCOMPARE(Eintraege(inbox + "/TIRVOXML"), QStringList({"Police_2025.xml"}));
    QCOMPARE(z->Anzeige().letzteUebergabe,
             "An TIRVO übergeben: " + QDir::toNativeSeparators(inbox + "/TIRVOXML/Police_2025.xml"));
    const QString xml = QString::fromLatin1(Inhalt(inbox + "/TIRVOXML/Police_2025.xml"));
    QVERIFY(xml.contains("<KUNDE><TIRVOIDNR type=\"C\">" + umschlagKunde + "</TIRVOIDNR>"));
    QVERIFY(xml.contains("<VERTRAG><TIRVOIDNR type=\"C\">" + umschlagVertrag + "</TIRVOIDNR>"));
    QVERIFY(xml.contains("<ERSTELLT type=\"D\">01.02.2025</ERSTELLT>"));
    QVERIFY(xml.contains("<TITEL type=\"C\">" + quelle + "</TITEL>"));
    if (terminKey.isEmpty()) {
        QVERIFY(!xml.contains("<TERMINE>"));
    } else {
        // Checked as one connected piece, so the order of the elements is fixed as well. ART
        // follows from terminZu and KATEGORIE, below, from the kind of appointment.
        QVERIFY(xml.contains(
            "<TERMIN><TIRVOIDNR type=\"C\">NEUERTERMIN</TIRVOIDNR><TERMINSTATUS type=\"C\">Nicht "
            "begonnen</TERMINSTATUS><KEY type=\"C\">" +
            terminKey + "</KEY><ART type=\"C\">Kunde</ART>"));
        QVERIFY(xml.contains("<KATEGORIE type=\"C\">Aufgabe</KATEGORIE>"));
    }
}

void TestZuordnung::unvollstaendigesDatum()
{
    // The date field shows missing digits as "_": a half-typed year is refused, not read as the year 20.
    const QString quelle = umgebung->Datei("a.pdf");
    QVERIFY(Schreiben(quelle, "%PDF"));
    fuellen(*z, tSeite::spVertragsnummer, quelle);
    z->Eingaben().belegdatum = "01.02.20__";
    QCOMPARE(z->DateiAnTirvoUebergeben(), UebergabeErgebnis::Abgebrochen);
    QCOMPARE(umgebung->Meldungen().GezeigteTexte(), QStringList({"Bitte geben Sie ein Belegdatum an!"}));
    // The refusal comes before anything is written: not even the inbox folder has been created.
    QVERIFY(!QFileInfo::exists(host.eingang));
    // The first call stems from fuellen(), since the log is not cleared here. The hand-over asks
    // for the inbox path before it checks the date, but stops before VorBelegzuordnung, so the
    // host is never told to release the file.
    QCOMPARE(host.aufrufe, QStringList({"DateiZeigen " + quelle, "TirvoExpPfad"}));
}

void TestZuordnung::kopierknoepfe()
{
    // "Name kopieren" and "VSNr kopieren" offer what the open page's list has selected, and nothing once the
    // list is closed.
    fuellen(*z, tSeite::spVertragsnummer, umgebung->Datei("a.pdf"));
    QCOMPARE(z->NameZumKopieren(), QString("Öztürk, Ayşe"));
    QCOMPARE(z->VsnrZumKopieren(), QString("KF-1"));
    z->Eingaben().vertragsnummer = "K";
    // No event loop runs between this call and the checks, so the old list has to be closed by the
    // time the search call returns and not when a result arrives.
    z->VertragSuchen();
    QVERIFY(z->NameZumKopieren().isEmpty());
    QVERIFY(z->VsnrZumKopieren().isEmpty());
    // Another page's list does not count: the customer page starts with its lists closed.
    z->SeiteOeffnen(tSeite::spKundeVertrag);
    // fuellen() had selected a customer and one of its contracts. Opening their page closes those
    // lists, so the earlier selection must not be offered again.
    QVERIFY(z->NameZumKopieren().isEmpty());
}

// Records what the hand-over asks of the mail composer, and how the attachment looks when it is sent.
class Komponistdouble final : public Mailkomponist
{
public:
    explicit Komponistdouble(QStringList& aufrufe) : m_aufrufe(aufrufe) {}
    void FuerVersandVorbereiten() override { m_aufrufe << QStringLiteral("vorbereiten"); }
    void Fuellen(const QString& text, const QString& empfaenger, const QString& anlage, const QString& betreff) override
    {
        // The arguments go in with a single arg() call, which replaces all markers in one pass, so
        // a percent sign in the mail text is not taken for another marker. The " | " separators
        // let the test cut the entry apart again.
        m_aufrufe << QStringLiteral("fuellen %1 | %2 | %3 | %4").arg(empfaenger, betreff, QFileInfo(anlage).fileName(), text);
    }
    bool AusStapelscanSenden(const QString& anlage, const std::function<void(int)>&) override
    {
        // Logs the content of the attachment at the moment of sending, which proves that the copy
        // exists by then and belongs to the right document.
        m_aufrufe << QStringLiteral("senden ") + QString::fromLatin1(Inhalt(anlage));
        QFile::remove(anlage); // sent: the composer removes the copy
        return true;
    }

private:
    // Belongs to the test function, while the form keeps the composer until cleanup(). The
    // destructor must therefore not touch the list.
    QStringList& m_aufrufe;
};

// A mail needs both the setting and the tick; each of the two "off" rows leaves out one of them.
void TestZuordnung::partnermail_data()
{
    QTest::addColumn<int>("versenden");     // MailVersenden
    QTest::addColumn<bool>("haken");        // "Email senden"
    QTest::addColumn<bool>("erwartet");
    QTest::newRow("an und angehakt") << 1 << true << true;
    QTest::newRow("an, nicht angehakt") << 1 << false << false;
    QTest::newRow("aus, angehakt") << 0 << true << false;
}

// The dispatch in the hand-over: after the document is in the inbox, one composer for the form, filled from the
// settings, the record's columns and the TIRVO statement (the id bound), the copy named after the inbox file.
void TestZuordnung::partnermail()
{
    QFETCH(int, versenden);
    QFETCH(bool, haken);
    QFETCH(bool, erwartet);
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    mailversand::Checktables(*dm);
    Mailversandeinstellungen e = mailversand::Laden(*dm);
    e.MailVersenden = versenden;
    e.MailTest = 0;
    // Gives an address only if the bound id is "V-KV", so a recipient in the log proves that the
    // id of the selected contract was passed. rdb$database is Firebird's system table with exactly
    // one row.
    e.EmailSQL = QStringLiteral("select 'partner@beispiel.de' from rdb$database where 'V-KV' = :tirvoidnr");
    e.MailVersBetreff = QStringLiteral("Dokument zu <@TIRVOVNR@>");
    // Has to be saved before the new core runs VorgabenLaden(), because that is where it picks up
    // whether mails are sent.
    mailversand::Speichern(*dm, e);
    QStringList aufrufe;
    int gemacht = 0;
    // Counts how often a composer is requested. The lambda refers to local variables, so it must
    // not stay registered after this function has ended.
    MailkomponistFabrikSetzen([&] {
        ++gemacht;
        return std::make_unique<Komponistdouble>(aufrufe);
    });
    z = std::make_unique<Zuordnung>(*dm, host, QStringLiteral("TIRVOConn"));
    z->VorgabenLaden();
    QCOMPARE(z->MailsVersenden, versenden == 1);

    // The second round shows that the composer is reused and that the new document is attached,
    // not the previous one.
    for (int runde = 1; runde <= 2; ++runde) {
        const QString quelle = umgebung->Datei(QStringLiteral("Scan %1.pdf").arg(runde));
        QVERIFY(Schreiben(quelle, "%PDF-1.4 Beleg " + QByteArray::number(runde)));
        fuellen(*z, tSeite::spKundeVertrag, quelle);
        z->Eingaben().emailSenden = haken;
        QCOMPARE(z->DateiAnTirvoUebergeben(), UebergabeErgebnis::Uebergeben);
    }
    QVERIFY2(umgebung->Meldungen().GezeigteTexte().isEmpty(), qPrintable(umgebung->Meldungen().GezeigteTexte().join('\n')));
    // Taken out ahead of the early return below, so the rows without a mail leave no factory
    // behind either.
    MailkomponistFabrikSetzen({});
    if (!erwartet) {
        QCOMPARE(aufrufe, QStringList());
        return;
    }
    QCOMPARE(gemacht, 1); // kept by the form
    // Three calls in each of two rounds: prepare, fill, send. Index 1 is therefore the first fill,
    // and 2 and 5 are the two sends.
    QCOMPARE(aufrufe.size(), 6);
    QCOMPARE(aufrufe[0], QStringLiteral("vorbereiten"));
    QVERIFY2(aufrufe[1].startsWith(QStringLiteral("fuellen partner@beispiel.de | Dokument zu KF-1 | Police_2025")),
             qPrintable(aufrufe[1]));
    QVERIFY(!aufrufe[1].section(QStringLiteral(" | "), 2, 2).contains(QLatin1Char(' ')));
    QVERIFY(aufrufe[1].contains(QStringLiteral("Versichert: Öztürk, Ayşe")));
    QCOMPARE(aufrufe[2], QStringLiteral("senden %PDF-1.4 Beleg 1"));
    QCOMPARE(aufrufe[5], QStringLiteral("senden %PDF-1.4 Beleg 2"));
    // The double deletes each attachment after sending, so any PDF still in the temporary folder
    // would be a further copy that nobody removed.
    QCOMPARE(QDir(dm->TempPfad()).entryList({QStringLiteral("*.pdf")}, QDir::Files), QStringList());
}

namespace {

// The document view as the form feeds it: every call, in order.
class Anzeigeprotokoll final : public dokumentanzeige::Empfaenger
{
public:
    QStringList aufrufe;
    QString kunde;
    QString Kunde() const override { return kunde; }
    void KundeZeigen(const QString& id, const QString& name, const QString& strasse, const QString& plzOrt) override
    {
        // Remembered so that Kunde() can answer which customer is on display. The form's choice
        // between a full update and a change of contract alone depends on that answer.
        kunde = id;
        aufrufe << QStringLiteral("Kunde %1|%2|%3|%4").arg(id, name, strasse, plzOrt);
    }
    void VertragZeigen(const QString& id) override { aufrufe << QStringLiteral("Vertrag ") + id; }
};

// Adds the same address to any row. The map is taken by value, so the caller's row stays as it
// was.
QVariantMap mitAdresse(QVariantMap zeile)
{
    zeile.insert(QStringLiteral("VN_STR"), QStringLiteral("Übergasse 3"));
    zeile.insert(QStringLiteral("VN_PLZ"), QStringLiteral("74613"));
    zeile.insert(QStringLiteral("VN_ORT"), QStringLiteral("Öhringen"));
    return zeile;
}

} // namespace

// The customer is always expected before the contract, and postcode and place arrive joined by a
// blank. The company page expects no call at all, although customer and contract rows are selected
// in the other lists.
void TestZuordnung::dokumentanzeige_data()
{
    QTest::addColumn<tSeite>("seite");
    QTest::addColumn<bool>("vertraegeOffen");
    QTest::addColumn<QStringList>("aufrufe");
    const QString adresse = QStringLiteral("|Öztürk, Ayşe|Übergasse 3|74613 Öhringen");
    QTest::newRow("Kunde / Vertrag mit Verträgen")
        << tSeite::spKundeVertrag << true << QStringList{"Kunde K-KU" + adresse, "Vertrag V-KV"};
    QTest::newRow("Kunde / Vertrag ohne Verträge") << tSeite::spKundeVertrag << false
                                                   << QStringList{"Kunde K-KU" + adresse};
    QTest::newRow("Vertragsnummer") << tSeite::spVertragsnummer << true
                                    << QStringList{"Kunde K-VN" + adresse, "Vertrag V-VN"};
    QTest::newRow("Kfz-Kennzeichen") << tSeite::spKfzKennzeichen << true
                                     << QStringList{"Kunde K-KFZ" + adresse, "Vertrag V-KFZ"};
    QTest::newRow("Gesellschaft") << tSeite::spGesellschaft << true << QStringList{};
}

void TestZuordnung::dokumentanzeige()
{
    QFETCH(tSeite, seite);
    QFETCH(bool, vertraegeOffen);
    QFETCH(QStringList, aufrufe);
    z->SeiteOeffnen(seite);
    z->Eingaben().vertraegeZeigen = false; // the customer row then selects without reading contracts
    const std::pair<tListe, QVariantMap> zeilen[] = {
        {tListe::Kunden, mitAdresse(zeile({{"TIRVOIDNR", "K-KU"}, {"VNAME", "Öztürk, Ayşe"}}))},
        {tListe::KundenVertraege, mitAdresse(vertragszeile("V-KV", "K-KU"))},
        {tListe::Vertraege, mitAdresse(vertragszeile("V-VN", "K-VN"))},
        {tListe::KfzVertraege, mitAdresse(vertragszeile("V-KFZ", "K-KFZ"))},
        {tListe::Gesellschaften, zeile({{"TIRVOIDNR", "G-1"}})}};
    for (const auto& [liste, z1] : zeilen) {
        // Leaves the contract list closed, as the page change left it, so that only the customer
        // may reach the view.
        if (liste == tListe::KundenVertraege && !vertraegeOffen)
            continue;
        z->Liste(liste)->Oeffnen(treffer(z1));
        z->ZeileWaehlen(liste, 0);
    }
    if (seite == tSeite::spKundeVertrag) {
        // The contract rows leave their customer's name behind; the page's customer row sets it again.
        z->KundeAktName = QStringLiteral("Öztürk, Ayşe");
        z->KundeAktPLZ = QStringLiteral("74613");
    }
    Anzeigeprotokoll anzeige;
    // Switching the view on must pass on the current selection at once; no row is chosen between
    // this call and the comparison.
    z->DokumentanzeigeSchalten(&anzeige);
    QCOMPARE(anzeige.aufrufe, aufrufe);

    // A contract of the customer shown already changes the contract only; switched off, nothing arrives.
    if (seite == tSeite::spVertragsnummer) {
        anzeige.aufrufe.clear();
        // Selecting the same row again is reported again. The view already answers "K-VN" as its
        // customer, so the address is not sent a second time.
        z->ZeileWaehlen(tListe::Vertraege, 0);
        QCOMPARE(anzeige.aufrufe, QStringList{"Vertrag V-VN"});
        z->DokumentanzeigeSchalten(nullptr);
        anzeige.aufrufe.clear();
        z->ZeileWaehlen(tListe::Vertraege, 0);
        QVERIFY(anzeige.aufrufe.isEmpty());
    }
}

// Each text contains a number as it stands in a document, while the id is that of the record it
// must lead to: "HR-2020-0815" finds the contract V000002. Page and list travel as int and are
// cast back in the test.
void TestZuordnung::vorschlagUebernehmen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seite");
    QTest::addColumn<int>("liste");
    QTest::addColumn<QString>("id");
    QTest::newRow("Vertrag") << "Ihr Vertrag HR-2020-0815" << int(tSeite::spVertragsnummer) << int(tListe::Vertraege)
                             << "V000002";
    QTest::newRow("Schaden") << "Schaden S-2024-017 zu Vertrag" << int(tSeite::spSchaden) << int(tListe::Schaeden)
                             << "S000002";
    QTest::newRow("Kunde") << "Kundennummer K000003" << int(tSeite::spKundeVertrag) << int(tListe::Kunden) << "K000003";
}

void TestZuordnung::vorschlagUebernehmen()
{
    // A proposal taken over leaves the form as searching its number and picking its row by hand does.
    FIREBIRD_ERFORDERLICH();
    QFETCH(QString, text);
    QFETCH(int, seite);
    QFETCH(int, liste);
    QFETCH(QString, id);
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    // The host must have the document text ready before DateilisteChange(), which sets off the
    // search for proposals.
    host.text.seiten = QStringList{text};
    host.mitText = true;
    Zuordnung mitTirvo(*dm, host, tirvo::VerbindungsName);
    mitTirvo.VorgabenLaden();
    QSignalSpy angekommen(&mitTirvo, &Zuordnung::VorschlaegeGeaendert);
    mitTirvo.Dateiliste->Hinzufuegen(umgebung->Datei("a.pdf"));
    mitTirvo.Dateiliste->SetItemIndex(0);
    mitTirvo.DateilisteChange();
    // Proposals arrive asynchronously. The macro keeps the event loop running and checks again
    // until the list is filled or ten seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT(!mitTirvo.Vorschlaege().isEmpty(), 10000);
    QCOMPARE(mitTirvo.Vorschlaege().first().id, id);

    mitTirvo.VorschlagUebernehmen(0);
    const tListe l = static_cast<tListe>(liste);
    // Both conditions are needed: the list has to be open and no search may still be running
    // before the selected row is read.
    QTRY_VERIFY_WITH_TIMEOUT(mitTirvo.Liste(l)->Offen() && !mitTirvo.SucheLaeuft(), 10000);
    QCOMPARE(int(mitTirvo.Seite()), seite);
    const int gewaehlt = mitTirvo.AusgewaehlteZeile(l);
    QVERIFY(gewaehlt >= 0);
    // Trimmed because a fixed-length id column comes back padded with blanks.
    QCOMPARE(mitTirvo.Liste(l)->Wert(gewaehlt, "TIRVOIDNR").toString().trimmed(), id);
    const Uebergabedaten ueber = mitTirvo.UebergabedatenErzeugen();

    // By hand: the same page, the same text in its field, the same search, the row picked.
    Zuordnung vonHand(*dm, host, tirvo::VerbindungsName);
    vonHand.VorgabenLaden();
    vonHand.Dateiliste->Hinzufuegen(umgebung->Datei("a.pdf"));
    vonHand.Dateiliste->SetItemIndex(0);
    vonHand.DateilisteChange();
    vonHand.SeiteOeffnen(static_cast<tSeite>(seite));
    // Copied only after the page has been opened, since opening it would empty search fields. This
    // brings over the number that the proposal had entered, so both searches run on the same text.
    vonHand.Eingaben() = mitTirvo.Eingaben();
    if (l == tListe::Vertraege)
        vonHand.VertragSuchen();
    else if (l == tListe::Schaeden)
        vonHand.SchadenSuchen();
    else
        vonHand.KundeSuchen();
    QTRY_VERIFY_WITH_TIMEOUT(vonHand.Liste(l)->Offen() && !vonHand.SucheLaeuft(), 10000);
    // Looks for the row by its id, not by its position, as the search may return several rows.
    for (int r = 0; r < vonHand.Liste(l)->Anzahl(); ++r)
        if (vonHand.Liste(l)->Wert(r, "TIRVOIDNR").toString().trimmed() == id)
            vonHand.ZeileWaehlen(l, r);
    const Uebergabedaten vonHandDaten = vonHand.UebergabedatenErzeugen();
    // Compares the records the hand-over would name and then the state left in the form, so a
    // shortcut that found the right record but skipped a side effect of the manual selection would
    // be noticed.
    QCOMPARE(ueber.vertrag, vonHandDaten.vertrag);
    QCOMPARE(ueber.kunde, vonHandDaten.kunde);
    QCOMPARE(ueber.schaden, vonHandDaten.schaden);
    QCOMPARE(ueber.nameFeld, vonHandDaten.nameFeld);
    QCOMPARE(mitTirvo.Eingaben().dateiname, vonHand.Eingaben().dateiname);
    QCOMPARE(mitTirvo.KundeAktTIRVOID, vonHand.KundeAktTIRVOID);
    QCOMPARE(mitTirvo.VertragAktNR, vonHand.VertragAktNR);
}

// Runs with a QCoreApplication: the waiting macros get their event loop, and no display is needed.
// The moc file has to be included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestZuordnung)
#include "tst_zuordnung.moc"
