/*
 * Runs Uebergeben on real files in a test environment and checks the result, the folder contents,
 * the messages shown and the calls made to the window. A test fills an Uebergabedaten, passes it
 * with the callbacks from fenster() and then compares what is left behind. The callbacks share
 * m_protokoll and m_gewartet; a wait only moves a simulated clock, so a limit of 30 seconds costs
 * no real time. init() resets both before each test function and data row, and tests with several
 * hand-overs call it again in between. Some tests hook into sicheresschreiben to fail or disturb a
 * copy and take the hook out again afterwards.
 */
#include "common/encode64.h"
#include "assignment/sicheresschreiben.h"
#include "assignment/uebergabe.h"
#include "tests/assignment/uebergabetest.h"
#include "settings/dm.h"
#include "tests/testsupport/testumgebung.h"

#include <QSqlQuery>

#include <QtTest>

#include <cerrno>

#include <sys/stat.h>

// These types need to be known to the Qt meta type system before they can serve as test data
// columns through addColumn and QFETCH.
Q_DECLARE_METATYPE(tSeite)
Q_DECLARE_METATYPE(Zuordnungsart)
Q_DECLARE_METATYPE(UebergabeZiel)
Q_DECLARE_METATYPE(UebergabeErgebnis)

// The hand-over into a real inbox folder, driven as the assignment form drives it.
class TestUebergabe : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void kollisionen();
    void letzteAenderung();
    void pruefungen_data();
    void pruefungen();
    void vorBelegzuordnung();
    void ziele_data();
    void ziele();
    void mehrereZielverzeichnisse();
    void quelleLoeschen();
    void zaehlen();
    void loeschenScheitert();
    void scanTeilUebergeben();
    void auslassen();
    void schreibfehler_data();
    void schreibfehler();
    void zielUnbrauchbar_data();
    void zielUnbrauchbar();
    void quelleWirdGeschrieben_data();
    void quelleWirdGeschrieben();
    void quelleAendertSichBeimKopieren_data();
    void quelleAendertSichBeimKopieren();
    void liegengebliebenes_data();
    void liegengebliebenes();
    void belegteNamen_data();
    void belegteNamen();
    void langeNamen_data();
    void langeNamen();

private:
    // Records what the hand-over asked of the window. Its clock runs only while the hand-over waits.
    UebergabeFenster fenster();
    // Start time plus the waited milliseconds. The age of a source file is thus exact to the
    // millisecond in the tests, however long the test itself takes.
    qint64 uhrzeit() const { return m_uhrBeginn + m_gewartet; }
    QStringList m_protokoll;
    qint64 m_gewartet = 0;
    qint64 m_uhrBeginn = 0;
};

// Called by QtTest before each function and row, and by hand between two hand-overs of one test.
// It does not clear the messages of the test environment; a test that needs that does it itself.
void TestUebergabe::init()
{
    m_protokoll.clear();
    m_gewartet = 0;
    m_uhrBeginn = QDateTime::currentMSecsSinceEpoch();
}

// A contract hand-over of a source with `inhalt` into the folder "inbox" of the test environment.
static Uebergabedaten Vertragsuebergabe(Testumgebung& umgebung, const QByteArray& inhalt, UebergabeZiel ziel)
{
    const QString quelle = umgebung.Datei("Scan.pdf");
    // QVERIFY cannot be used here, since it returns without a value from a function that has to
    // return one. A failed write therefore ends the whole run.
    if (!Schreiben(quelle, inhalt))
        qFatal("Quelle nicht geschrieben");
    Uebergabedaten d = Grunddaten(umgebung.Datei("inbox"), quelle);
    d.seite = tSeite::spVertragsnummer;
    d.ziel = ziel;
    // With deletion switched on, the source doubles as a witness: gone after a completed
    // hand-over, still there after a failed one.
    d.quelldateiLoeschen = true;
    return d;
}

static void aenderungSetzen(const QString& pfad, qint64 ms)
{
    QFile f(pfad);
    // ReadWrite keeps the content, whereas WriteOnly alone would truncate the file. A failing
    // QVERIFY leaves only this helper: the test is marked as failed but the caller goes on.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime));
}

// Builds a new set of callbacks for each call, all writing to the same log, so the order of
// entries across callbacks can be compared. vorBelegzuordnung is not set here; tests that need it
// add it to their own copy.
UebergabeFenster TestUebergabe::fenster()
{
    UebergabeFenster f;
    // Makes a callback that logs one fixed word. Only the pointer is captured, so the argument
    // must be a string literal or otherwise outlive the callback.
    auto merke = [this](const char* was) { return [this, was] { m_protokoll << was; }; };
    f.knopfAktivieren = [this](bool an) { m_protokoll << (an ? "Knopf an" : "Knopf aus"); };
    f.belegdatumFokussieren = merke("Fokus Belegdatum");
    f.verzeichnisseAufklappen = merke("Verzeichnisse");
    f.belegartenAufklappen = merke("Belegarten");
    f.dateiVerbergen = merke("DateiVerbergen");
    f.eintragEntfernen = merke("Eintrag entfernen");
    f.dateilisteChange = merke("DateilisteChange");
    f.seiteZuruecksetzen = merke("Seite zurücksetzen");
    f.maskeLeeren = merke("MaskeLeeren");
    f.dateiZaehlen = merke("DateiZaehlen");
    // No real sleep: the time is only added up. Because uhr reads the same sum, waiting is also
    // what lets the hand-over see time pass.
    f.warten = [this](int ms) { m_gewartet += ms; };
    f.ereignisseVerarbeiten = [] {};
    f.uhr = [this] { return uhrzeit(); };
    f.statusZeigen = [this](const QString& text) { m_protokoll << "Status: " + text; };
    return f;
}

void TestUebergabe::kollisionen()
{
    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    const QString quelle = umgebung.Datei("Rechnung.pdf");
    QVERIFY(Schreiben(quelle, "%PDF eins"));

    Uebergabedaten d = Grunddaten(inbox, quelle);
    // The same source goes out twice under the same name. The first pair keeps the plain name and
    // the second gets "_1" on both files, so document and side file stay together.
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(Eintraege(inbox), (QStringList{"Rechnung.ini", "Rechnung.pdf", "Rechnung_1.ini", "Rechnung_1.pdf"}));
    QCOMPARE(Inhalt(inbox + "/Rechnung_1.pdf"), QByteArray("%PDF eins"));

    // A side file left over alone moves the next document on as well.
    QVERIFY(Schreiben(inbox + "/Brief.ini", "alt"));
    // Only Brief.ini is taken and Brief.pdf would be free. The pair still moves to "_1" as a
    // whole, and the old side file keeps its content.
    d.nameFeld = "Brief";
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QVERIFY(QFileInfo::exists(inbox + "/Brief_1.pdf"));
    QVERIFY(QFileInfo::exists(inbox + "/Brief_1.ini"));
    QCOMPARE(Inhalt(inbox + "/Brief.ini"), QByteArray("alt"));

    // A mail keeps its extension in the numbered name.
    const QString mail = umgebung.Datei("Mail.eml");
    QVERIFY(Schreiben(mail, "From: a@b"));
    QVERIFY(Schreiben(inbox + "/Post.eml", "belegt"));
    d.fileName = mail;
    d.nameFeld = "Post";
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(Inhalt(inbox + "/Post_1.eml"), QByteArray("From: a@b"));
    QVERIFY(QFileInfo::exists(inbox + "/Post_1.ini"));
    // Four hand-overs have run by now: "Rechnung" twice, "Brief" and "Post". Each is counted once,
    // whatever number its file name got.
    QCOMPARE(m_protokoll.count("DateiZaehlen"), 4);
    // Temporary files start with "~"; none may remain once the hand-overs are done.
    QCOMPARE(Eintraege(inbox).filter("~"), QStringList());
}

void TestUebergabe::letzteAenderung()
{
    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    const QString quelle = umgebung.Datei("Beleg.pdf");
    QVERIFY(Schreiben(quelle, "x"));
    // A time far in the past, so a copy that merely got the current time cannot match by accident.
    const QDateTime quellzeit(QDate(2020, 5, 6), QTime(7, 8, 9));
    {
        QFile f(quelle);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(quellzeit, QFileDevice::FileModificationTime));
    }
    Uebergabedaten d = Grunddaten(inbox, quelle);
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(QFileInfo(inbox + "/Rechnung.pdf").lastModified(), quellzeit);

    // With this switch the copy no longer takes over the time of the source but gets midnight of
    // the document date. The second copy is "Rechnung_1" because the first one still lies in the
    // inbox.
    d.mitBelegdatum = true;
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(QFileInfo(inbox + "/Rechnung_1.pdf").lastModified(), QDateTime(QDate(2025, 2, 1), QTime(0, 0)));
}

void TestUebergabe::pruefungen_data()
{
    QTest::addColumn<QString>("belegdatum");
    QTest::addColumn<bool>("mehrere");
    QTest::addColumn<QString>("verzeichnis");
    QTest::addColumn<QString>("belegart");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("meldung");
    QTest::addColumn<QStringList>("protokoll");

    // The date is checked before the button is touched, so the log holds only the focus call. The
    // later checks have switched the button off by then and must switch it on again.
    QTest::newRow("Belegdatum unvollständig") << "01.02.    " << false << "" << "" << "Rechnung"
                                              << "Bitte geben Sie ein Belegdatum an!" << QStringList{"Fokus Belegdatum"};
    QTest::newRow("kein Verzeichnis gewählt") << "01.02.2025" << true << "" << "" << "Rechnung"
                                              << "Bitte ein Verzeichnis wählen."
                                              << QStringList{"Knopf aus", "Knopf an", "Verzeichnisse"};
    // The directory is filled in here, so the check moves on to the document type. The last row
    // leaves the type empty as well but gets past this check, since it does not use several target
    // directories.
    QTest::newRow("keine Belegart gewählt") << "01.02.2025" << true << "ZIEL" << "" << "Rechnung"
                                            << "Bitte eine Belegart wählen."
                                            << QStringList{"Knopf aus", "Knopf an", "Belegarten"};
    // A name of blanks only counts as empty. There is no list to open for it, so the log ends with
    // the button being switched on again.
    QTest::newRow("leerer Dateiname") << "01.02.2025" << false << "" << "" << "  "
                                      << "Der Dateiname ist leer. Bitte wählen Sie einen Datensatz und prüfen Sie "
                                         "Belegdatum und Dateinamenaufbau."
                                      << QStringList{"Knopf aus", "Knopf an"};
}

void TestUebergabe::pruefungen()
{
    QFETCH(QString, belegdatum);
    QFETCH(bool, mehrere);
    QFETCH(QString, verzeichnis);
    QFETCH(QString, belegart);
    QFETCH(QString, name);
    QFETCH(QString, meldung);
    QFETCH(QStringList, protokoll);

    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    const QString quelle = umgebung.Datei("Beleg.pdf");
    QVERIFY(Schreiben(quelle, "x"));
    Uebergabedaten d = Grunddaten(inbox, quelle);
    d.belegdatumText = belegdatum;
    d.mehrereZielverzeichnisse = mehrere;
    // An empty column has to stay an empty path. Run through Datei() it could turn into a path of
    // the test environment and count as a chosen directory.
    d.zielverzeichnis = verzeichnis.isEmpty() ? QString() : umgebung.Datei(verzeichnis);
    d.dateinameAufbau = "<@belegart@>_<@vsnr@>";
    d.belegart = belegart;
    d.nameFeld = name;
    d.quelldateiLoeschen = true;
    bool vorher = false;
    UebergabeFenster f = fenster();
    // The assignment inside the return both records the call and allows the hand-over to continue.
    // The flag must stay false, because a failed check has to stop things before the host starts
    // cutting out pages.
    f.vorBelegzuordnung = [&](QString&) { return vorher = true; };

    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Abgebrochen);
    QCOMPARE(umgebung.Meldungen().GezeigteTexte(), QStringList{meldung});
    QCOMPARE(m_protokoll, protokoll);
    QVERIFY(!vorher);
    // Not even the inbox folder may exist, which shows that the checks run before anything is
    // created on disk.
    QVERIFY(!QFileInfo::exists(inbox));
    QVERIFY(QFileInfo::exists(quelle));
}

void TestUebergabe::vorBelegzuordnung()
{
    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    const QString scan = umgebung.Datei("scan.tif");
    const QString teil = umgebung.Datei("teil.pdf");
    QVERIFY(Schreiben(scan, "TIFF"));
    Uebergabedaten d = Grunddaten(inbox, scan);

    UebergabeFenster f = fenster();
    // A refusal by the host stops the hand-over without a message. The button stays off, unlike
    // after a failed check of the input.
    f.vorBelegzuordnung = [](QString&) { return false; };
    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Abgebrochen);
    QVERIFY(!QFileInfo::exists(inbox + "/Rechnung.tif"));
    QCOMPARE(m_protokoll, QStringList{"Knopf aus"});

    // The host cuts out the pages and hands over a converted part instead, made just now: it is complete, the
    // hand-over does not wait for it.
    f.vorBelegzuordnung = [&](QString& name) {
        QFile datei(teil);
        if (datei.open(QIODevice::WriteOnly))
            datei.write("%PDF Teil");
        name = teil;
        return true;
    };
    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Uebergeben);
    QCOMPARE(m_gewartet, 0);
    // The new name set by the callback is written back into the data of the caller, so later steps
    // such as deleting the source act on the part and not on the scan.
    QCOMPARE(d.fileName, teil);
    // The extension follows the file that was really handed over: .pdf from the part, although the
    // hand-over started with a .tif.
    QCOMPARE(Eintraege(inbox), (QStringList{"Rechnung.ini", "Rechnung.pdf"}));
    QCOMPARE(Inhalt(inbox + "/Rechnung.pdf"), QByteArray("%PDF Teil"));
}

// "inbox" lists the entries of the target folder itself, "xml" those of its subfolder TIRVOXML. A
// row with an empty "xml" therefore expects the plain pair of document and side file.
void TestUebergabe::ziele_data()
{
    QTest::addColumn<tSeite>("seite");
    QTest::addColumn<Zuordnungsart>("zuordnung");
    QTest::addColumn<UebergabeZiel>("ziel");
    QTest::addColumn<bool>("panelOffen");
    QTest::addColumn<bool>("terminZuGewaehlt");
    QTest::addColumn<QStringList>("inbox");
    QTest::addColumn<QStringList>("xml");
    QTest::addColumn<bool>("mitTermine");

    using S = tSeite;
    using Z = UebergabeZiel;
    const QStringList paar{"Rechnung.ini", "Rechnung.pdf"};
    // The XML target alone is not enough: on the company page, and for a customer in the next row,
    // the hand-over falls back to the plain copy.
    QTest::newRow("XML auf Gesellschaft: Kopie") << S::spGesellschaft << Zuordnungsart::Vertrag << Z::XML << false << false << paar << QStringList() << false;
    QTest::newRow("XML für Kunde: Kopie") << S::spKundeVertrag << Zuordnungsart::Kunde << Z::XML << false << false << paar << QStringList() << false;
    QTest::newRow("XML für Vertrag") << S::spVertragsnummer << Zuordnungsart::Vertrag << Z::XML << false << false
                                     << QStringList{"TIRVOXML"} << QStringList{"Rechnung.xml"} << false;
    // With the appointment panel closed no appointment is written, so the missing choice in
    // terminZu does not stop the hand-over either. The next row opens the panel and makes the
    // choice.
    QTest::newRow("XML+Termin, Panel zu") << S::spKfzKennzeichen << Zuordnungsart::Vertrag << Z::XMLTermin << false << false
                                          << QStringList{"TIRVOXML"} << QStringList{"Rechnung.xml"} << false;
    QTest::newRow("XML+Termin") << S::spKundeVertrag << Zuordnungsart::Vertrag << Z::XMLTermin << true << true
                                << QStringList{"TIRVOXML"} << QStringList{"Rechnung.xml"} << true;
}

void TestUebergabe::ziele()
{
    QFETCH(tSeite, seite);
    QFETCH(Zuordnungsart, zuordnung);
    QFETCH(UebergabeZiel, ziel);
    QFETCH(bool, panelOffen);
    QFETCH(bool, terminZuGewaehlt);
    QFETCH(QStringList, inbox);
    QFETCH(QStringList, xml);
    QFETCH(bool, mitTermine);

    Testumgebung umgebung;
    // Neither "neu" nor "inbox" exists yet, so the hand-over has to create the whole path.
    const QString ordner = umgebung.Datei("neu/inbox");
    const QString quelle = umgebung.Datei("Beleg.pdf");
    QVERIFY(Schreiben(quelle, "%PDF"));
    Uebergabedaten d = Grunddaten(ordner, quelle);
    d.seite = seite;
    d.zuordnung = zuordnung;
    d.ziel = ziel;
    d.termin.panelOffen = panelOffen;
    d.termin.terminZu = terminZuGewaehlt ? TerminZu::Kunde : TerminZu::KeineWahl;
    d.quelldateiLoeschen = true;
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(Eintraege(ordner), inbox);
    QCOMPARE(Eintraege(ordner + "/TIRVOXML"), xml);
    QVERIFY(!QFileInfo::exists(quelle));
    // An envelope is checked for its appointment part, a plain copy for the first section of its
    // side file. In the two copy rows the second comparison expects false: one is on the company
    // page, the other is assigned to a customer.
    if (!xml.isEmpty())
        QCOMPARE(Inhalt(ordner + "/TIRVOXML/Rechnung.xml").contains("<TERMINE>"), mitTermine);
    else
        QCOMPARE(Inhalt(ordner + "/Rechnung.ini").startsWith("[VERTRAG]"), zuordnung == Zuordnungsart::Vertrag && seite != tSeite::spGesellschaft);

    // Without an appointment target nothing is written and the button stays off.
    if (mitTermine) {
        // The first run deleted the source, so it is written again. The log is reset too, while
        // the messages are not: the exact list below also proves that the successful run showed
        // none.
        QVERIFY(Schreiben(quelle, "%PDF"));
        init();
        d.termin.terminZu = TerminZu::KeineWahl;
        QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Abgebrochen);
        QCOMPARE(umgebung.Meldungen().GezeigteTexte(),
                 QStringList{"Bitte wählen Sie, ob der Termin einem Vertrag oder einem Kunden zugeordnet werden soll."});
        QCOMPARE(m_protokoll, QStringList{"Knopf aus"});
        QCOMPARE(Eintraege(ordner + "/TIRVOXML"), xml);
        QVERIFY(QFileInfo::exists(quelle));
    }
}

void TestUebergabe::mehrereZielverzeichnisse()
{
    Testumgebung umgebung;
    const QString quelle = umgebung.Datei("Beleg.pdf");
    QVERIFY(Schreiben(quelle, "%PDF"));
    Uebergabedaten d = Grunddaten(umgebung.Datei("standard"), quelle);
    d.mehrereZielverzeichnisse = true;
    d.zielverzeichnis = umgebung.Datei("gewaehlt/unter");
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(Eintraege(d.zielverzeichnis), (QStringList{"Rechnung.ini", "Rechnung.pdf"}));
    // The default folder is created although the files went to the chosen one. The same holds for
    // its TIRVOXML subfolder in the second half of the test.
    QVERIFY(QFileInfo(umgebung.Datei("standard")).isDir());

    // Uses the same data again, which works because this test leaves the source in place.
    d.ziel = UebergabeZiel::XML;
    d.zielverzeichnis = umgebung.Datei("anders");
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(Eintraege(d.zielverzeichnis + "/TIRVOXML"), QStringList{"Rechnung.xml"});
    QVERIFY(QFileInfo(umgebung.Datei("standard/TIRVOXML")).isDir());
}

void TestUebergabe::quelleLoeschen()
{
    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    const QString quelle = umgebung.Datei("Beleg.pdf");
    QVERIFY(Schreiben(quelle, "%PDF"));
    Uebergabedaten d = Grunddaten(inbox, quelle);
    d.quelldateiLoeschen = true;
    d.maskeLeeren = true;
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QVERIFY(!QFileInfo::exists(quelle));
    // The order is part of the check: counting comes before the source is deleted, the entry
    // leaves the list after that, and the form is cleared last.
    QCOMPARE(m_protokoll, (QStringList{"Knopf aus", "DateiZaehlen", "DateiVerbergen", "Eintrag entfernen", "MaskeLeeren"}));
    // The whole second belongs to deleting the source; quelleWirdGeschrieben() subtracts the same
    // amount to get at the time spent waiting for a writer.
    QCOMPARE(m_gewartet, 1000);

    init();
    QVERIFY(Schreiben(quelle, "%PDF"));
    d.quelldateiLoeschen = false;
    d.maskeLeeren = false;
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QVERIFY(QFileInfo::exists(quelle));
    // Without deletion the preview is not hidden, but the entry leaves the list all the same.
    QCOMPARE(m_protokoll, (QStringList{"Knopf aus", "DateiZaehlen", "Eintrag entfernen"}));
}

void TestUebergabe::zaehlen()
{
    Testumgebung umgebung;
    TDM dm;
    // The hand-over reaches the database through this global pointer. It points to a local object
    // and is set back to null at the end, before that object is destroyed.
    DM = &dm;
    dm.ComputerdatenErmitteln();
    QString fehler;
    QVERIFY2(dm.Erzeugen({}, &fehler), qPrintable(fehler));
    dm.SetPC();
    const QString quelle = umgebung.Datei("Beleg.pdf");
    QVERIFY(Schreiben(quelle, "%PDF"));
    Uebergabedaten d = Grunddaten(umgebung.Datei("inbox"), quelle);
    UebergabeFenster f = fenster();
    // Without this callback the hand-over counts for itself in the column psum of the table pcs,
    // in the row of this computer.
    f.dateiZaehlen = nullptr;
    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Uebergeben);
    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Uebergeben);
    // A date without digits fails the check, and an aborted hand-over must not count: three calls
    // give a sum of 2.
    d.belegdatumText = "  .  .    ";
    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Abgebrochen);
    {
        // The query object ends with this block, so it no longer holds the table open when the
        // table is dropped below.
        QSqlQuery q = dm.Abfrage("select psum from pcs where pcid = ?", {dm.PCID});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }

    // A count that fails is reported; the hand-over stays done and the entry still leaves the list.
    dm.Ausfuehren("drop table pcs");
    d.belegdatumText = "01.02.2025";
    init();
    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Uebergeben);
    QVERIFY(umgebung.Meldungen().GezeigteTexte().last().startsWith("Fehler in der Einstellungsdatenbank:"));
    QCOMPARE(m_protokoll.last(), "Eintrag entfernen");
    DM = nullptr;
}

void TestUebergabe::loeschenScheitert()
{
    Testumgebung umgebung;
    // A folder with content stands for a file that cannot be deleted.
    const QString fest = umgebung.Datei("fest.pdf");
    QVERIFY(QDir().mkpath(fest + "/inhalt"));
    Uebergabedaten d = Grunddaten(umgebung.Datei("inbox"), fest);
    // Calls the deletion directly, since a folder as source would not get through the copy.
    DateiLoeschen(d, fenster());
    QCOMPARE(umgebung.Meldungen().GezeigteTexte(),
             QStringList{"Die Quelldatei " + QDir::toNativeSeparators(fest) + " konnte nicht gelöscht werden!"});
    QCOMPARE(m_protokoll, QStringList{"DateiVerbergen"});
    // Makes 5500 ms: a first wait of 500 and ten more of 500 before the deletion gives up. A
    // deletion that succeeds takes 1000 in quelleLoeschen().
    QCOMPARE(m_gewartet, 500 + 10 * 500);
}

void TestUebergabe::scanTeilUebergeben()
{
    Testumgebung umgebung;
    const QString scan = umgebung.Datei("scan.tif");
    const QString teil = umgebung.Datei("teil.pdf");
    QVERIFY(Schreiben(scan, "TIFF"));
    QVERIFY(Schreiben(teil, "%PDF"));
    Uebergabedaten d = Grunddaten(umgebung.Datei("inbox"), teil);
    // The list entry is the scan while fileName is the part cut out of it. With pages left in the
    // scan, only the part may be deleted.
    d.listenDatei = scan;
    d.scanModus = true;
    d.letzteSeiteTIF = false;
    d.speichernAlsPDF = true;
    d.quelldateiLoeschen = true;
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QVERIFY(QFileInfo::exists(scan));
    QVERIFY(!QFileInfo::exists(teil));
    // The scan has more pages to assign, so its entry stays in the list: "Eintrag entfernen" is
    // missing, and the list and the page selection are refreshed instead.
    QCOMPARE(m_protokoll, (QStringList{"Knopf aus", "DateiZaehlen", "DateiVerbergen", "DateilisteChange", "Seite zurücksetzen"}));
}

void TestUebergabe::auslassen()
{
    Testumgebung umgebung;
    const QString quelle = umgebung.Datei("Beleg.pdf");
    QVERIFY(Schreiben(quelle, "%PDF"));
    // Gets only the window and no hand-over data, so skipping takes the entry out of the list and
    // leaves the file alone.
    DateiAuslassen(fenster());
    QCOMPARE(m_protokoll, QStringList{"Eintrag entfernen"});
    QVERIFY(QFileInfo::exists(quelle));
}

void TestUebergabe::schreibfehler_data()
{
    QTest::addColumn<int>("fehlerNr");
    QTest::addColumn<QString>("ursache");
    QTest::addColumn<UebergabeZiel>("ziel");
    // The column holds the errno value to inject, next to the sentence that the message must
    // contain for it.
    QTest::newRow("Datenträger voll") << ENOSPC << "Der Datenträger ist voll." << UebergabeZiel::Verzeichnis;
    QTest::newRow("keine Berechtigung") << EACCES << "Keine Berechtigung zum Schreiben in das Zielverzeichnis." << UebergabeZiel::Verzeichnis;
    QTest::newRow("XML, Datenträger voll") << ENOSPC << "Der Datenträger ist voll." << UebergabeZiel::XML;
}

void TestUebergabe::schreibfehler()
{
    QFETCH(int, fehlerNr);
    QFETCH(QString, ursache);
    QFETCH(UebergabeZiel, ziel);

    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    const QString quelle = umgebung.Datei("Beleg.pdf");
    QVERIFY(Schreiben(quelle, QByteArray(3 * 1024 * 1024, 'p')));
    // The failure strikes each file operation in turn, until the hand-over gets through.
    int fehlschlaege = 0;
    for (int nach = 0; nach < 40; ++nach) {
        // All passes run within one data row, where QtTest does not call init() again. Log and
        // messages have to be cleared here, or the exact comparisons would see those of earlier
        // passes.
        init();
        umgebung.Meldungen().Leeren();
        Uebergabedaten d = Grunddaten(inbox, quelle);
        d.ziel = ziel;
        d.quelldateiLoeschen = true;
        // nach sets how far the hand-over gets before the error strikes, so each pass fails one
        // step later than the one before.
        sicheresschreiben::FehlerEinspeisen(fehlerNr, nach);
        const UebergabeErgebnis ergebnis = Uebergeben(d, fenster());
        // Switched off before any check, so that the error cannot hit another file operation of
        // the test.
        sicheresschreiben::FehlerEinspeisen(0);
        if (ergebnis == UebergabeErgebnis::Uebergeben) {
            QVERIFY(!QFileInfo::exists(quelle));
            break;
        }
        // After a failure there must be exactly one message, the source must still exist and the
        // inbox must hold no partial file. The folder is kept from pass to pass, so the next pass
        // starts from the state just checked.
        ++fehlschlaege;
        QCOMPARE(ergebnis, UebergabeErgebnis::Fehlgeschlagen);
        const QStringList texte = umgebung.Meldungen().GezeigteTexte();
        QCOMPARE(texte.size(), 1);
        QVERIFY2(texte.first().contains(ursache), qPrintable(texte.first()));
        QVERIFY2(ziel != UebergabeZiel::Verzeichnis || texte.first().startsWith("Fehler beim Kopieren der Datei!")
                     || texte.first().startsWith("Die Datei "),
                 qPrintable(texte.first()));
        QCOMPARE(m_protokoll, QStringList{"Knopf aus"});
        QVERIFY(QFileInfo::exists(quelle));
        // The subfolder for envelopes is created before the write and stays; only its content must
        // be empty.
        QCOMPARE(Eintraege(inbox), ziel == UebergabeZiel::XML ? QStringList{"TIRVOXML"} : QStringList());
        QCOMPARE(Eintraege(inbox + "/TIRVOXML"), QStringList());
    }
    // Guards the test itself: if the injected error never struck, the first pass would succeed and
    // the checks above would not have run at all.
    QVERIFY(fehlschlaege >= 4);
}

void TestUebergabe::zielUnbrauchbar_data()
{
    QTest::addColumn<QString>("ziel");
    QTest::addColumn<QString>("quelle");
    QTest::addColumn<QString>("meldung");
    // "datei" is created as a regular file, so no folder can be made beneath it.
    QTest::newRow("Ziel ist eine Datei") << "datei/unter" << "Beleg.pdf"
                                         << "Fehler beim Kopieren der Datei!\n\nDas Zielverzeichnis existiert nicht.";
    // @Q stands for the full path of the source, which is known only once the test environment
    // exists; the test puts it in.
    QTest::newRow("Quelle fehlt") << "inbox" << "fehlt.pdf"
                                  << "Fehler beim Kopieren der Datei!\n\nDie Quelldatei @Q existiert nicht.";
    // Opening a pipe to read waits for a writer; the hand-over must refuse it at once instead.
    QTest::newRow("Quelle ist eine Pipe") << "inbox" << "pipe.pdf"
                                          << "Fehler beim Kopieren der Datei!\n\nDie Quelldatei @Q ist keine gewöhnliche "
                                             "Datei (sondern ein Ordner, eine Pipe oder ein Gerät) und kann nicht "
                                             "übergeben werden.";
}

void TestUebergabe::zielUnbrauchbar()
{
    QFETCH(QString, ziel);
    QFETCH(QString, quelle);
    QFETCH(QString, meldung);
    Testumgebung umgebung;
    QVERIFY(Schreiben(umgebung.Datei("datei"), "keine Mappe"));
    QVERIFY(Schreiben(umgebung.Datei("Beleg.pdf"), "%PDF"));
    // Created for all rows, though only one uses it as source. Nobody ever writes to it, so a
    // hand-over that opened it for reading in the ordinary way would block and the test would
    // hang.
    QCOMPARE(::mkfifo(QFile::encodeName(umgebung.Datei("pipe.pdf")).constData(), 0600), 0);
    Uebergabedaten d = Grunddaten(umgebung.Datei(ziel), umgebung.Datei(quelle));
    d.quelldateiLoeschen = true;
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Fehlgeschlagen);
    QCOMPARE(umgebung.Meldungen().GezeigteTexte(), QStringList{meldung.replace("@Q", umgebung.Datei(quelle))});
    QVERIFY(QFileInfo::exists(umgebung.Datei("Beleg.pdf")));
    QCOMPARE(m_protokoll, QStringList{"Knopf aus"});
    QCOMPARE(Eintraege(umgebung.Datei("inbox")), QStringList());
}

void TestUebergabe::quelleWirdGeschrieben_data()
{
    QTest::addColumn<int>("schreibschritte"); // steps of the wait in which the writer appends; -1: it never stops
    QTest::addColumn<qint64>("letzteAenderung"); // before the hand-over, relative to its start (ms)
    QTest::addColumn<UebergabeZiel>("ziel");
    QTest::addColumn<bool>("uebergeben");
    QTest::addColumn<qint64>("gewartet");
    QTest::newRow("fertig geschrieben") << 0 << qint64(-5000) << UebergabeZiel::Verzeichnis << true << qint64(0);
    // The source counts as finished after 2000 ms without a change. It is 500 ms old at the start,
    // so 1500 are left; with an age of 5000 in the row above there is nothing to wait for.
    QTest::newRow("eben fertig geworden") << 0 << qint64(-500) << UebergabeZiel::Verzeichnis << true << qint64(1500);
    // The writer appends during six waits and then stops. Of the 3500 ms the last 2000 are the
    // quiet time, which leaves 1500 for the six waits, or 250 each.
    QTest::newRow("schreibt noch ein wenig") << 6 << qint64(0) << UebergabeZiel::Verzeichnis << true << qint64(3500);
    QTest::newRow("schreibt noch ein wenig, XML") << 6 << qint64(0) << UebergabeZiel::XML << true << qint64(3500);
    // The time of the last change lies one hour ahead, so the age calculated from it would be
    // negative for a long time. The hand-over must instead accept the file once it has seen it
    // unchanged for 2000 ms.
    QTest::newRow("Uhr der Quelle geht vor") << 0 << qint64(3600000) << UebergabeZiel::Verzeichnis << true << qint64(2000);
    // A writer that never pauses is given up after 30000 ms, which is the 30 seconds named in the
    // message.
    QTest::newRow("schreibt immer weiter") << -1 << qint64(0) << UebergabeZiel::Verzeichnis << false << qint64(30000);
    QTest::newRow("schreibt immer weiter, XML") << -1 << qint64(0) << UebergabeZiel::XML << false << qint64(30000);
}

// A scanner program still writes the source: the hand-over waits until it is quiet and then takes all of it,
// or, when it never gets quiet, hands over nothing and keeps the source.
void TestUebergabe::quelleWirdGeschrieben()
{
    QFETCH(int, schreibschritte);
    QFETCH(qint64, letzteAenderung);
    QFETCH(UebergabeZiel, ziel);
    QFETCH(bool, uebergeben);
    QFETCH(qint64, gewartet);

    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    QByteArray inhalt = "%PDF-1.4 erste Seite\n";
    Uebergabedaten d = Vertragsuebergabe(umgebung, inhalt, ziel);
    const QString quelle = d.fileName;
    // Set against the simulated clock, because the hand-over compares the file time with uhr and
    // not with the system time.
    aenderungSetzen(quelle, uhrzeit() + letzteAenderung);
    UebergabeFenster f = fenster();
    int schritte = 0;
    // Plays the scanner program: the only moments in which the source can grow are the waits of
    // the hand-over itself.
    f.warten = [&](int ms) {
        m_gewartet += ms;
        // The counter is compared before it is raised, so a limit of 6 appends the pages 1 to 6.
        // The waits of the later deletion come through here as well; the limit is used up by then,
        // otherwise Append would create the deleted source anew.
        if (schreibschritte < 0 || schritte++ < schreibschritte) {
            const QByteArray seite = "weitere Seite " + QByteArray::number(schritte) + "\n";
            QFile datei(quelle);
            QVERIFY(datei.open(QIODevice::Append));
            datei.write(seite);
            datei.close();
            inhalt += seite;
            // The append stamps the file with the system time, which has hardly moved. It is
            // replaced by the simulated time, after closing, so that the change looks as recent as
            // it is meant to be.
            aenderungSetzen(quelle, uhrzeit());
        }
    };

    QCOMPARE(Uebergeben(d, f), uebergeben ? UebergabeErgebnis::Uebergeben : UebergabeErgebnis::Fehlgeschlagen);
    QCOMPARE(m_gewartet - (uebergeben ? 1000 : 0), gewartet); // deleting the source waits 1000 ms
    // The notice appears once and is cleared with an empty text, also when the wait ends without
    // success.
    if (gewartet > 0)
        QCOMPARE(m_protokoll.filter("Status"),
                 (QStringList{"Status: Warte, bis die Quelldatei fertig geschrieben ist ...", "Status: "}));
    if (uebergeben) {
        QVERIFY(!QFileInfo::exists(quelle));
        if (ziel == UebergabeZiel::Verzeichnis)
            QCOMPARE(Inhalt(inbox + "/Rechnung.pdf"), inhalt);
        else
            QVERIFY(Inhalt(inbox + "/TIRVOXML/Rechnung.xml").contains(Encode64(inhalt)));
        return;
    }
    QCOMPARE(Inhalt(quelle), inhalt);
    QCOMPARE(umgebung.Meldungen().GezeigteTexte(),
             QStringList{"Die Quelldatei " + QDir::toNativeSeparators(quelle)
                         + " wird noch geschrieben: sie hat sich in den letzten 30 Sekunden immer wieder verändert."
                           "\n\nEs wurde nichts übergeben, die Quelldatei bleibt erhalten. Bitte übergeben Sie sie "
                           "noch einmal, wenn das schreibende Programm fertig ist."});
    // After this timeout the button comes back on so that the user can try again. After a write
    // error in schreibfehler() it stays off.
    QCOMPARE(m_protokoll.filter("Knopf"), (QStringList{"Knopf aus", "Knopf an"}));
    QCOMPARE(Eintraege(inbox), ziel == UebergabeZiel::XML ? QStringList{"TIRVOXML"} : QStringList());
}

void TestUebergabe::quelleAendertSichBeimKopieren_data()
{
    QTest::addColumn<QString>("aenderung");
    QTest::addColumn<UebergabeZiel>("ziel");
    for (const char* aenderung : {"angehängt", "ersetzt", "gekürzt"}) {
        // One row per kind of change and target. The words are compared again in the test to
        // choose the action, so they must match there; what is not listed there is treated as
        // "gekürzt".
        QTest::addRow("%s", aenderung) << QString::fromUtf8(aenderung) << UebergabeZiel::Verzeichnis;
        QTest::addRow("%s, XML", aenderung) << QString::fromUtf8(aenderung) << UebergabeZiel::XML;
    }
}

// The writer gets going again while the copy is made: nothing reaches the inbox, the source stays.
void TestUebergabe::quelleAendertSichBeimKopieren()
{
    QFETCH(QString, aenderung);
    QFETCH(UebergabeZiel, ziel);

    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    Uebergabedaten d = Vertragsuebergabe(umgebung, QByteArray(3 * 1024 * 1024, 's'), ziel);
    const QString quelle = d.fileName;
    // The hook is called at named points inside the hand-over and acts at "kopiert" only. It holds
    // references to local variables, so it has to be removed before the test function ends.
    sicheresschreiben::HaltepunktSetzen([&](const char* halt) {
        if (qstrcmp(halt, "kopiert") != 0)
            return;
        if (aenderung == "angehängt") {
            QFile f(quelle);
            QVERIFY(f.open(QIODevice::Append));
            f.write("noch eine Seite");
        } else if (aenderung == "ersetzt") {
            // The new file has the same size as the old one, so comparing sizes alone would not
            // notice the exchange. The old file is removed first because QFile::rename does not
            // overwrite.
            QVERIFY(Schreiben(quelle + ".neu", QByteArray(3 * 1024 * 1024, 'n')));
            QVERIFY(QFile::remove(quelle));
            QVERIFY(QFile::rename(quelle + ".neu", quelle));
        } else {
            QVERIFY(QFile::resize(quelle, 1024));
        }
    });
    const UebergabeErgebnis ergebnis = Uebergeben(d, fenster());
    sicheresschreiben::HaltepunktSetzen({});

    QCOMPARE(ergebnis, UebergabeErgebnis::Fehlgeschlagen);
    QVERIFY(QFileInfo::exists(quelle));
    const QStringList texte = umgebung.Meldungen().GezeigteTexte();
    QCOMPARE(texte.size(), 1);
    QVERIFY2(texte.first().startsWith("Die Quelldatei " + QDir::toNativeSeparators(quelle)
                                      + " hat sich während der Übergabe verändert"),
             qPrintable(texte.first()));
    QCOMPARE(Eintraege(inbox), ziel == UebergabeZiel::XML ? QStringList{"TIRVOXML"} : QStringList());
    QCOMPARE(Eintraege(inbox + "/TIRVOXML"), QStringList());
}

void TestUebergabe::liegengebliebenes_data()
{
    // What lies in the inbox before the hand-over of "Beleg": name=content, "~" names are temporary files.
    // "lebend" names one that a running writer holds.
    QTest::addColumn<QStringList>("vorher");
    QTest::addColumn<QString>("lebend");
    QTest::addColumn<QStringList>("nachher");
    QTest::addColumn<QString>("neu"); // base name the hand-over gets
    const QStringList paar{"Beleg.ini", "Beleg.pdf"};
    // "~Beleg.ablavo" is the claim on the name "Beleg" and holds the document while it is copied.
    // The side file has its own temporary name with .ini in it, as the next row shows.
    QTest::newRow("Anspruch mitten im Kopieren") << QStringList{"~Beleg.ablavo=%PDF halb"} << "" << paar
                                                 << "Beleg";
    QTest::newRow("Seitendatei in Arbeit")
        << QStringList{"~Beleg.ablavo=%PDF ganz", "~Beleg.ini.ablavo=TABLENAME"} << "" << paar << "Beleg";
    // The side file already has its final name but the document does not. Because the claim is
    // still there and Beleg.pdf is missing, Beleg.ini counts as a leftover and the name becomes
    // free again.
    QTest::newRow("zwischen den Umbenennungen")
        << QStringList{"~Beleg.ablavo=%PDF ganz", "Beleg.ini=TABLENAME=VERTRAG"} << "" << paar << "Beleg";
    QTest::newRow("Anspruch noch leer") << QStringList{"~Beleg.ablavo="} << "" << paar << "Beleg";
    QTest::newRow("Schreiber lebt") << QStringList{} << "~Beleg.ablavo"
                                    << QStringList{"Beleg_1.ini", "Beleg_1.pdf", "~Beleg.ablavo"} << "Beleg_1";
    // Here the claim lies beside a complete pair. Only the claim is removed; the pair is finished
    // work, so the new document moves on to "Beleg_1".
    QTest::newRow("fremder Anspruch neben fertigem Paar")
        << QStringList{"~Beleg.ablavo=alt", "Beleg.pdf=%PDF alt", "Beleg.ini=alt"} << ""
        << QStringList{"Beleg.ini", "Beleg.pdf", "Beleg_1.ini", "Beleg_1.pdf"} << "Beleg_1";
    // The clearing covers the whole inbox and not just the name being handed over: Brief.ini goes
    // together with its claim, and so does the claim of a mail.
    QTest::newRow("Reste anderer Namen") << QStringList{"~Brief.ablavo=%PDF", "Brief.ini=x", "~Post.eml.ablavo=x"}
                                         << "" << paar << "Beleg";
}

// A hand-over that was cut off (killed, crashed, switched off) left its temporary files behind: the next
// hand-over into the inbox clears them and uses the first number again; a running writer's files stay.
void TestUebergabe::liegengebliebenes()
{
    QFETCH(QStringList, vorher);
    QFETCH(QString, lebend);
    QFETCH(QStringList, nachher);
    QFETCH(QString, neu);

    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    QVERIFY(QDir().mkpath(inbox));
    for (const QString& eintrag : vorher) {
        // The name ends at the first equals sign and the rest is content, further signs included:
        // "Beleg.ini=TABLENAME=VERTRAG" creates Beleg.ini with the text TABLENAME=VERTRAG.
        const QString pfad = inbox + "/" + eintrag.section('=', 0, 0);
        QVERIFY(Schreiben(pfad, eintrag.section('=', 1).toUtf8()));
    }
    // Declared outside the condition so that the file stays held during the whole hand-over. That
    // hold is what tells it from a leftover of the same name.
    sicheresschreiben::TempDatei schreiber;
    if (!lebend.isEmpty()) {
        QVERIFY(schreiber.Anlegen(inbox + "/" + lebend));
        QVERIFY(schreiber.Schreiben("%PDF in Arbeit"));
    }
    Uebergabedaten d = Vertragsuebergabe(umgebung, "%PDF neu", UebergabeZiel::Verzeichnis);
    d.nameFeld = "Beleg";
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(Eintraege(inbox), nachher);
    QCOMPARE(Inhalt(inbox + "/" + neu + ".pdf"), QByteArray("%PDF neu"));
    QVERIFY(Inhalt(inbox + "/" + neu + ".ini").startsWith("[VERTRAG]"));
    if (vorher.contains("Beleg.pdf=%PDF alt"))
        QCOMPARE(Inhalt(inbox + "/Beleg.ini"), QByteArray("alt"));

    // At the start the program clears its inbox the same way.
    schreiber.Verwerfen();
    QVERIFY(Schreiben(inbox + "/~Rest.ablavo", "%PDF"));
    QVERIFY(sicheresschreiben::Aufraeumen(inbox) >= 1);
    QCOMPARE(Eintraege(inbox).filter("Rest"), QStringList());
}

void TestUebergabe::belegteNamen_data()
{
    // Names that already exist in some form: each moves the hand-over on to the next number.
    QTest::addColumn<QString>("belegt");
    QTest::addColumn<QString>("art");
    QTest::addColumn<UebergabeZiel>("ziel");
    // QFileInfo::exists follows links and reports false for one that leads nowhere. The name is
    // taken all the same, and a plain existence check would miss that.
    QTest::newRow("Link ins Leere als Dokument") << "Rechnung.pdf" << "Link ins Leere" << UebergabeZiel::Verzeichnis;
    QTest::newRow("Link ins Leere als Seitendatei") << "Rechnung.ini" << "Link ins Leere" << UebergabeZiel::Verzeichnis;
    QTest::newRow("Ordner als Dokument") << "Rechnung.pdf" << "Ordner" << UebergabeZiel::Verzeichnis;
    QTest::newRow("Link auf Ordner als Seitendatei") << "Rechnung.ini" << "Link auf Ordner" << UebergabeZiel::Verzeichnis;
    QTest::newRow("Link ins Leere als Umschlag") << "TIRVOXML/Rechnung.xml" << "Link ins Leere" << UebergabeZiel::XML;
}

void TestUebergabe::belegteNamen()
{
    QFETCH(QString, belegt);
    QFETCH(QString, art);
    QFETCH(UebergabeZiel, ziel);

    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    // The subfolder is made for all rows, so it also appears in the expected list of those that
    // copy into the inbox itself.
    QVERIFY(QDir().mkpath(inbox + "/TIRVOXML"));
    const QString pfad = inbox + "/" + belegt;
    if (art == "Ordner")
        QVERIFY(QDir().mkpath(pfad));
    else if (art == "Link auf Ordner")
        QVERIFY(QFile::link(umgebung.Ordner(), pfad));
    else
        QVERIFY(QFile::link(umgebung.Datei("gibt es nicht"), pfad));
    Uebergabedaten d = Vertragsuebergabe(umgebung, "%PDF", ziel);
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    if (ziel == UebergabeZiel::XML) {
        QCOMPARE(Eintraege(inbox + "/TIRVOXML"), (QStringList{"Rechnung.xml", "Rechnung_1.xml"}));
    } else {
        QStringList erwartet{belegt, "Rechnung_1.ini", "Rechnung_1.pdf", "TIRVOXML"};
        // The place of the occupied name depends on the row, so both lists are sorted before they
        // are compared.
        erwartet.sort();
        QStringList eintraege = Eintraege(inbox);
        eintraege.sort();
        QCOMPARE(eintraege, erwartet);
        QCOMPARE(Inhalt(inbox + "/Rechnung_1.pdf"), QByteArray("%PDF"));
    }
    // The occupying entry must still be the link or folder it was. Had the hand-over written
    // through it or replaced it, a regular file would lie here.
    QVERIFY(QFileInfo(pfad).isSymLink() || QFileInfo(pfad).isDir());
}

void TestUebergabe::langeNamen_data()
{
    // The file system takes names of up to 255 bytes; the temporary names must not count.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("belegt");
    QTest::addColumn<UebergabeZiel>("ziel");
    QTest::addColumn<bool>("passt");
    // 251 characters and ".pdf" make exactly 255 bytes. A temporary name built like
    // "~Beleg.ablavo" would need 1 + 251 + 7 = 259, so it has to be formed differently for long
    // names.
    QTest::newRow("251 Zeichen") << QString(251, 'R') << false << UebergabeZiel::Verzeichnis << true;
    QTest::newRow("251 Zeichen, XML") << QString(251, 'R') << false << UebergabeZiel::XML << true;
    // Bytes count, not characters: each umlaut takes two in UTF-8, so 125 of them and the
    // extension come to 254.
    QTest::newRow("125 Umlaute (250 Bytes)") << QString(125, QChar(0xE4)) << false << UebergabeZiel::Verzeichnis << true;
    // The number takes part in the limit: 249 + 2 for "_1" + 4 for the extension is 255 and just
    // fits.
    QTest::newRow("249 Zeichen, nummeriert") << QString(249, 'R') << true << UebergabeZiel::Verzeichnis << true;
    QTest::newRow("252 Zeichen") << QString(252, 'R') << false << UebergabeZiel::Verzeichnis << false;
    // The plain name would fit with 254 bytes but is taken, and with "_1" it grows to 256. The
    // hand-over must report this and not shorten the name.
    QTest::newRow("250 Zeichen, Nummer passt nicht mehr") << QString(250, 'R') << true << UebergabeZiel::Verzeichnis << false;
}

void TestUebergabe::langeNamen()
{
    QFETCH(QString, name);
    QFETCH(bool, belegt);
    QFETCH(UebergabeZiel, ziel);
    QFETCH(bool, passt);

    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    Uebergabedaten d = Vertragsuebergabe(umgebung, "%PDF lang", ziel);
    const QString quelle = d.fileName;
    d.nameFeld = name;
    const QString ordner = ziel == UebergabeZiel::XML ? inbox + "/TIRVOXML" : inbox;
    QVERIFY(QDir().mkpath(ordner));
    // An occupied side file is enough to force the number, as in kollisionen().
    if (belegt)
        QVERIFY(Schreiben(ordner + "/" + name + ".ini", "belegt"));
    const QString endname = name + (belegt ? "_1" : "") + (ziel == UebergabeZiel::XML ? ".xml" : ".pdf");

    QCOMPARE(Uebergeben(d, fenster()), passt ? UebergabeErgebnis::Uebergeben : UebergabeErgebnis::Fehlgeschlagen);
    // Checked for both outcomes: a name that is refused must not leave a temporary file behind
    // either.
    QCOMPARE(Eintraege(ordner).filter("~"), QStringList());
    if (passt) {
        QVERIFY(QFileInfo::exists(ordner + "/" + endname));
        QVERIFY(!QFileInfo::exists(quelle));
    } else {
        QCOMPARE(umgebung.Meldungen().GezeigteTexte(),
                 QStringList{"Fehler beim Kopieren der Datei!\n\nDer Dateiname ist zu lang."});
        // Only the file placed there by the test may remain, so the failed attempt has added
        // nothing to the folder.
        QCOMPARE(Eintraege(ordner), belegt ? QStringList{name + ".ini"} : QStringList());
        QVERIFY(QFileInfo::exists(quelle));
    }
}

QTEST_GUILESS_MAIN(TestUebergabe)
#include "tst_uebergabe.moc"
