/*
 * Builds a form state with fixed ids, turns it into hand-over data and carries that out into a
 * temporary inbox, then compares what lies there with the expected content. The data function
 * lists page, assignment and target, and the test sets these three on the state from stand()
 * before UebergabedatenAufbauen and Uebergeben run, in that order. A row with record lines expects
 * a copy and its side file, a row without them an envelope under TIRVOXML. A second test shows
 * that an incomplete document date stops the hand-over with one message and no inbox.
 */
#include "assignment/uebergabeaufbau.h"
#include "tests/assignment/uebergabetest.h"
#include "tests/testsupport/testumgebung.h"
#include "tirvo/selectbefehle.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtTest>

// QtTest keeps the data columns as QVariant, so both enums are made known here, before addColumn
// and QFETCH use them.
Q_DECLARE_METATYPE(tSeite)
Q_DECLARE_METATYPE(UebergabeZiel)

// What the form shows, turned into a hand-over and carried out into a real inbox: which rows the side file or
// the envelope names for each page, assignment and target.
class TestUebergabeaufbau : public QObject
{
    Q_OBJECT
private slots:
    void seitenUndZiele_data();
    void seitenUndZiele();
    void unvollstaendigesDatum();
};

namespace {

// The literals are read as UTF-8 because names such as Öztürk occur in them. A column given twice
// would keep its last value, since insert replaces.
QVariantMap zeile(std::initializer_list<std::pair<const char*, const char*>> spalten)
{
    QVariantMap m;
    for (const auto& [name, wert] : spalten)
        m.insert(QString::fromUtf8(name), QString::fromUtf8(wert));
    return m;
}

// Apart from id and key the rows are identical, so a wrong id in the result points straight to the
// list it was taken from.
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

// Every list with a selected row whose ids tell the lists apart.
Formstand stand(const QString& inbox, const QString& quelle)
{
    Formstand s;
    // The customer's id equals the KEY of kundenVertrag, so on the page Kunde/Vertrag both rows
    // mean the same customer. The other two contract rows have keys of their own.
    s.kunde = zeile({{"TIRVOIDNR", "K-KU"}, {"VNAME", "Öztürk, Ayşe"}});
    s.kundenVertrag = vertragszeile("V-KV", "K-KU");
    s.vertrag = vertragszeile("V-VN", "K-VN");
    s.kfz = vertragszeile("V-KFZ", "K-KFZ");
    s.gesellschaft = zeile({{"TIRVOIDNR", "G-1"}});
    s.schaden = zeile({{"TIRVOIDNR", "S-1"}});
    s.vorgang = zeile({{"NUMMER", "VG-1"}});
    s.fileName = quelle;
    s.listenDatei = quelle;
    s.belegdatumText = "01.02.2025";
    s.mitBelegdatum = true;
    // The question mark has to be replaced: the tests expect Police_2025 as the base name. It
    // comes from this field, as the surname asked for by the pattern below does not show up in it.
    s.dateiname = "Police?2025";
    s.dateinameAufbau = "<@belegart@><@nachname@>";
    s.tirvoExpPfad = inbox;
    s.iniInhaltVertrag = QString::fromLatin1(tirvo::StandardIniInhaltVertrag);
    s.iniInhaltKunde = QString::fromLatin1(tirvo::StandardIniInhaltKunde);
    // The blank after the semicolon disappears and a closing semicolon is added on the way to the
    // side file, which is expected to read ZUGRIFF=TIRVO-Anwender (System);Innendienst; there.
    s.zugriff = "TIRVO-Anwender (System); Innendienst";
    s.dokTyp = "Brief";
    s.ordner = "Policen";
    s.typ = ztPDF;
    return s;
}

UebergabeFenster stilleFenster()
{
    // The three callbacks do nothing, so a hand-over runs through without pausing or handling
    // events.
    UebergabeFenster f;
    f.dateiZaehlen = [] {};
    f.warten = [](int) {};
    f.ereignisseVerarbeiten = [] {};
    return f;
}

} // namespace

void TestUebergabeaufbau::seitenUndZiele_data()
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

    // These lines follow the record lines in every side file expected here. Contract and customer
    // records end with an empty line before them, the other records do not.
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
    // Gives five rows a page: the contract with all three targets and the customer with two, as
    // XMLTermin is tried with a contract only.
    for (const Seite& s : vertragsseiten) {
        for (bool vertrag : {true, false}) {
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
                // The empty QByteArray marks an envelope row for the test. It is spelled out
                // because QtTest would store a plain "" as QString, which does not fit the
                // column's type.
                QTest::addRow("%s Vertrag XML", s.name)
                    << s.seite << true << UebergabeZiel::XML << QByteArray() << s.vertrag << key << "";
                // The key stands twice, once as the envelope's customer and once as the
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
    // On these pages the target makes no difference: XML expects the same copy and side file as
    // Verzeichnis, although the assignment is set to the contract.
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

void TestUebergabeaufbau::seitenUndZiele()
{
    QFETCH(tSeite, seite);
    QFETCH(bool, vertragZuordnung);
    QFETCH(UebergabeZiel, ziel);
    QFETCH(QByteArray, datensatzzeilen);
    QFETCH(QString, umschlagVertrag);
    QFETCH(QString, umschlagKunde);
    QFETCH(QString, terminKey);

    Testumgebung umgebung;
    // Datei gives a path and creates nothing, so the inbox comes into being through the hand-over.
    const QString inbox = umgebung.Datei("inbox");
    const QString quelle = umgebung.Datei("Scan 7.pdf");
    QVERIFY(Schreiben(quelle, "%PDF-1.4 Beleg"));
    Formstand s = stand(inbox, quelle);
    s.seite = seite;
    s.zuordnungVertrag = vertragZuordnung;
    s.ziel = ziel;
    // The panel as the form shows it for "XML+Termin" with a contract: open, appointment for the customer.
    s.termin.panelOffen = ziel == UebergabeZiel::XMLTermin;
    // These fields are filled for every target. With the plain XML target the panel is closed, and
    // the envelope must then leave them out.
    s.termin.terminZu = TerminZu::Kunde;
    s.termin.art = TerminArt::Aufgabe;
    s.termin.datum = QDate(2025, 2, 3);

    Uebergabedaten d = UebergabedatenAufbauen(s);
    QCOMPARE(Uebergeben(d, stilleFenster()), UebergabeErgebnis::Uebergeben);
    QVERIFY2(umgebung.Meldungen().GezeigteTexte().isEmpty(),
             qPrintable(umgebung.Meldungen().GezeigteTexte().join('\n')));

    // The lists are compared whole, so a leftover temporary file or an additional envelope in the
    // inbox fails the row too.
    if (!datensatzzeilen.isEmpty()) {
        QCOMPARE(Eintraege(inbox), QStringList({"Police_2025.ini", "Police_2025.pdf"}));
        QCOMPARE(Inhalt(inbox + "/Police_2025.ini"), datensatzzeilen);
        QCOMPARE(Inhalt(inbox + "/Police_2025.pdf"), QByteArray("%PDF-1.4 Beleg"));
        // The copy carries the document date as its modification time: 01.02.2025 becomes midnight
        // local time on 1 February, not the moment of copying.
        QCOMPARE(QFileInfo(inbox + "/Police_2025.pdf").lastModified(),
                 QDateTime(QDate(2025, 2, 1), QTime(0, 0)));
        return;
    }
    // The single entry also proves that no copy or side file was put beside the envelope.
    QCOMPARE(Eintraege(inbox), QStringList({"TIRVOXML"}));
    QCOMPARE(Eintraege(inbox + "/TIRVOXML"), QStringList({"Police_2025.xml"}));
    const QString xml = QString::fromLatin1(Inhalt(inbox + "/TIRVOXML/Police_2025.xml"));
    // The opening tag is part of the search text, so customer and contract ids that changed places
    // would be noticed.
    QVERIFY(xml.contains("<KUNDE><TIRVOIDNR type=\"C\">" + umschlagKunde + "</TIRVOIDNR>"));
    QVERIFY(xml.contains("<VERTRAG><TIRVOIDNR type=\"C\">" + umschlagVertrag + "</TIRVOIDNR>"));
    QVERIFY(xml.contains("<ERSTELLT type=\"D\">01.02.2025</ERSTELLT>"));
    // The title is the full path of the source, not the new name Police_2025.
    QVERIFY(xml.contains("<TITEL type=\"C\">" + quelle + "</TITEL>"));
    if (terminKey.isEmpty()) {
        QVERIFY(!xml.contains("<TERMINE>"));
    } else {
        QVERIFY(xml.contains(
            "<TERMIN><TIRVOIDNR type=\"C\">NEUERTERMIN</TIRVOIDNR><TERMINSTATUS type=\"C\">Nicht "
            "begonnen</TERMINSTATUS><KEY type=\"C\">" +
            terminKey + "</KEY><ART type=\"C\">Kunde</ART>"));
        QVERIFY(xml.contains("<KATEGORIE type=\"C\">Aufgabe</KATEGORIE>"));
    }
}

void TestUebergabeaufbau::unvollstaendigesDatum()
{
    // The date field shows missing digits as "_": a half-typed year is refused, not read as the year 20.
    Testumgebung umgebung;
    const QString quelle = umgebung.Datei("a.pdf");
    QVERIFY(Schreiben(quelle, "%PDF"));
    Formstand s = stand(umgebung.Datei("inbox"), quelle);
    s.belegdatumText = "01.02.20__";
    Uebergabedaten d = UebergabedatenAufbauen(s);
    // Building the data goes through even with this date; the refusal comes from Uebergeben,
    // before the inbox is created.
    QCOMPARE(Uebergeben(d, stilleFenster()), UebergabeErgebnis::Abgebrochen);
    QCOMPARE(umgebung.Meldungen().GezeigteTexte(), QStringList({"Bitte geben Sie ein Belegdatum an!"}));
    QVERIFY(!QFileInfo::exists(umgebung.Datei("inbox")));
}

QTEST_GUILESS_MAIN(TestUebergabeaufbau)
#include "tst_uebergabeaufbau.moc"
