#include "assignment/sicheresschreiben.h"
#include "assignment/uebergabe.h"
#include "tests/assignment/uebergabetest.h"
#include "settings/dm.h"
#include "tests/testsupport/testumgebung.h"

#include <QSqlQuery>

#include <QtTest>

#include <cerrno>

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

private:
    // Records what the hand-over asked of the window.
    UebergabeFenster fenster();
    QStringList m_protokoll;
    int m_gewartet = 0;
};

void TestUebergabe::init()
{
    m_protokoll.clear();
    m_gewartet = 0;
}

UebergabeFenster TestUebergabe::fenster()
{
    UebergabeFenster f;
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
    f.warten = [this](int ms) { m_gewartet += ms; };
    f.ereignisseVerarbeiten = [] {};
    return f;
}

void TestUebergabe::kollisionen()
{
    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    const QString quelle = umgebung.Datei("Rechnung.pdf");
    QVERIFY(Schreiben(quelle, "%PDF eins"));

    Uebergabedaten d = Grunddaten(inbox, quelle);
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(Eintraege(inbox), (QStringList{"Rechnung.ini", "Rechnung.pdf", "Rechnung_1.ini", "Rechnung_1.pdf"}));
    QCOMPARE(Inhalt(inbox + "/Rechnung_1.pdf"), QByteArray("%PDF eins"));

    // A side file left over alone moves the next document on as well.
    QVERIFY(Schreiben(inbox + "/Brief.ini", "alt"));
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
    QCOMPARE(m_protokoll.count("DateiZaehlen"), 4);
    QCOMPARE(Eintraege(inbox).filter("~"), QStringList());
}

void TestUebergabe::letzteAenderung()
{
    Testumgebung umgebung;
    const QString inbox = umgebung.Datei("inbox");
    const QString quelle = umgebung.Datei("Beleg.pdf");
    QVERIFY(Schreiben(quelle, "x"));
    const QDateTime quellzeit(QDate(2020, 5, 6), QTime(7, 8, 9));
    {
        QFile f(quelle);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(quellzeit, QFileDevice::FileModificationTime));
    }
    Uebergabedaten d = Grunddaten(inbox, quelle);
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QCOMPARE(QFileInfo(inbox + "/Rechnung.pdf").lastModified(), quellzeit);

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

    QTest::newRow("Belegdatum unvollständig") << "01.02.    " << false << "" << "" << "Rechnung"
                                              << "Bitte geben Sie ein Belegdatum an!" << QStringList{"Fokus Belegdatum"};
    QTest::newRow("kein Verzeichnis gewählt") << "01.02.2025" << true << "" << "" << "Rechnung"
                                              << "Bitte ein Verzeichnis wählen."
                                              << QStringList{"Knopf aus", "Knopf an", "Verzeichnisse"};
    QTest::newRow("keine Belegart gewählt") << "01.02.2025" << true << "ZIEL" << "" << "Rechnung"
                                            << "Bitte eine Belegart wählen."
                                            << QStringList{"Knopf aus", "Knopf an", "Belegarten"};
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
    d.zielverzeichnis = verzeichnis.isEmpty() ? QString() : umgebung.Datei(verzeichnis);
    d.dateinameAufbau = "<@belegart@>_<@vsnr@>";
    d.belegart = belegart;
    d.nameFeld = name;
    d.quelldateiLoeschen = true;
    bool vorher = false;
    UebergabeFenster f = fenster();
    f.vorBelegzuordnung = [&](QString&) { return vorher = true; };

    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Abgebrochen);
    QCOMPARE(umgebung.Meldungen().GezeigteTexte(), QStringList{meldung});
    QCOMPARE(m_protokoll, protokoll);
    QVERIFY(!vorher);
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
    QVERIFY(Schreiben(teil, "%PDF Teil"));
    Uebergabedaten d = Grunddaten(inbox, scan);

    UebergabeFenster f = fenster();
    f.vorBelegzuordnung = [](QString&) { return false; };
    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Abgebrochen);
    QVERIFY(!QFileInfo::exists(inbox + "/Rechnung.tif"));
    QCOMPARE(m_protokoll, QStringList{"Knopf aus"});

    // The host cuts out the pages and hands over a converted part instead.
    f.vorBelegzuordnung = [&](QString& name) {
        name = teil;
        return true;
    };
    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Uebergeben);
    QCOMPARE(d.fileName, teil);
    QCOMPARE(Eintraege(inbox), (QStringList{"Rechnung.ini", "Rechnung.pdf"}));
    QCOMPARE(Inhalt(inbox + "/Rechnung.pdf"), QByteArray("%PDF Teil"));
}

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
    QTest::newRow("XML auf Gesellschaft: Kopie") << S::spGesellschaft << Zuordnungsart::Vertrag << Z::XML << false << false << paar << QStringList() << false;
    QTest::newRow("XML für Kunde: Kopie") << S::spKundeVertrag << Zuordnungsart::Kunde << Z::XML << false << false << paar << QStringList() << false;
    QTest::newRow("XML für Vertrag") << S::spVertragsnummer << Zuordnungsart::Vertrag << Z::XML << false << false
                                     << QStringList{"TIRVOXML"} << QStringList{"Rechnung.xml"} << false;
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
    if (!xml.isEmpty())
        QCOMPARE(Inhalt(ordner + "/TIRVOXML/Rechnung.xml").contains("<TERMINE>"), mitTermine);
    else
        QCOMPARE(Inhalt(ordner + "/Rechnung.ini").startsWith("[VERTRAG]"), zuordnung == Zuordnungsart::Vertrag && seite != tSeite::spGesellschaft);

    // Without an appointment target nothing is written and the button stays off.
    if (mitTermine) {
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
    QVERIFY(QFileInfo(umgebung.Datei("standard")).isDir());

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
    QCOMPARE(m_protokoll, (QStringList{"Knopf aus", "DateiZaehlen", "DateiVerbergen", "Eintrag entfernen", "MaskeLeeren"}));
    QCOMPARE(m_gewartet, 1000);

    init();
    QVERIFY(Schreiben(quelle, "%PDF"));
    d.quelldateiLoeschen = false;
    d.maskeLeeren = false;
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QVERIFY(QFileInfo::exists(quelle));
    QCOMPARE(m_protokoll, (QStringList{"Knopf aus", "DateiZaehlen", "Eintrag entfernen"}));
}

void TestUebergabe::zaehlen()
{
    Testumgebung umgebung;
    TDM dm;
    DM = &dm;
    dm.ComputerdatenErmitteln();
    QString fehler;
    QVERIFY2(dm.Erzeugen({}, &fehler), qPrintable(fehler));
    dm.SetPC();
    const QString quelle = umgebung.Datei("Beleg.pdf");
    QVERIFY(Schreiben(quelle, "%PDF"));
    Uebergabedaten d = Grunddaten(umgebung.Datei("inbox"), quelle);
    UebergabeFenster f = fenster();
    f.dateiZaehlen = nullptr;
    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Uebergeben);
    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Uebergeben);
    d.belegdatumText = "  .  .    ";
    QCOMPARE(Uebergeben(d, f), UebergabeErgebnis::Abgebrochen);
    {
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
    DateiLoeschen(d, fenster());
    QCOMPARE(umgebung.Meldungen().GezeigteTexte(),
             QStringList{"Die Quelldatei " + QDir::toNativeSeparators(fest) + " konnte nicht gelöscht werden!"});
    QCOMPARE(m_protokoll, QStringList{"DateiVerbergen"});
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
    d.listenDatei = scan;
    d.scanModus = true;
    d.letzteSeiteTIF = false;
    d.speichernAlsPDF = true;
    d.quelldateiLoeschen = true;
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Uebergeben);
    QVERIFY(QFileInfo::exists(scan));
    QVERIFY(!QFileInfo::exists(teil));
    QCOMPARE(m_protokoll, (QStringList{"Knopf aus", "DateiZaehlen", "DateiVerbergen", "DateilisteChange", "Seite zurücksetzen"}));
}

void TestUebergabe::auslassen()
{
    Testumgebung umgebung;
    const QString quelle = umgebung.Datei("Beleg.pdf");
    QVERIFY(Schreiben(quelle, "%PDF"));
    DateiAuslassen(fenster());
    QCOMPARE(m_protokoll, QStringList{"Eintrag entfernen"});
    QVERIFY(QFileInfo::exists(quelle));
}

void TestUebergabe::schreibfehler_data()
{
    QTest::addColumn<int>("fehlerNr");
    QTest::addColumn<QString>("ursache");
    QTest::addColumn<UebergabeZiel>("ziel");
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
        init();
        umgebung.Meldungen().Leeren();
        Uebergabedaten d = Grunddaten(inbox, quelle);
        d.ziel = ziel;
        d.quelldateiLoeschen = true;
        sicheresschreiben::FehlerEinspeisen(fehlerNr, nach);
        const UebergabeErgebnis ergebnis = Uebergeben(d, fenster());
        sicheresschreiben::FehlerEinspeisen(0);
        if (ergebnis == UebergabeErgebnis::Uebergeben) {
            QVERIFY(!QFileInfo::exists(quelle));
            break;
        }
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
        QCOMPARE(Eintraege(inbox), ziel == UebergabeZiel::XML ? QStringList{"TIRVOXML"} : QStringList());
        QCOMPARE(Eintraege(inbox + "/TIRVOXML"), QStringList());
    }
    QVERIFY(fehlschlaege >= 4);
}

void TestUebergabe::zielUnbrauchbar_data()
{
    QTest::addColumn<QString>("ziel");
    QTest::addColumn<QString>("quelle");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("Ziel ist eine Datei") << "datei/unter" << "Beleg.pdf"
                                         << "Fehler beim Kopieren der Datei!\n\nDas Zielverzeichnis existiert nicht.";
    QTest::newRow("Quelle fehlt") << "inbox" << "fehlt.pdf"
                                  << "Fehler beim Kopieren der Datei!\n\nDie Quelldatei @Q existiert nicht.";
}

void TestUebergabe::zielUnbrauchbar()
{
    QFETCH(QString, ziel);
    QFETCH(QString, quelle);
    QFETCH(QString, meldung);
    Testumgebung umgebung;
    QVERIFY(Schreiben(umgebung.Datei("datei"), "keine Mappe"));
    QVERIFY(Schreiben(umgebung.Datei("Beleg.pdf"), "%PDF"));
    Uebergabedaten d = Grunddaten(umgebung.Datei(ziel), umgebung.Datei(quelle));
    d.quelldateiLoeschen = true;
    QCOMPARE(Uebergeben(d, fenster()), UebergabeErgebnis::Fehlgeschlagen);
    QCOMPARE(umgebung.Meldungen().GezeigteTexte(), QStringList{meldung.replace("@Q", umgebung.Datei(quelle))});
    QVERIFY(QFileInfo::exists(umgebung.Datei("Beleg.pdf")));
    QCOMPARE(m_protokoll, QStringList{"Knopf aus"});
    QCOMPARE(Eintraege(umgebung.Datei("inbox")), QStringList());
}

QTEST_GUILESS_MAIN(TestUebergabe)
#include "tst_uebergabe.moc"
