/*
 * Table-driven checks of the rule functions behind an assignment form: what a page change clears,
 * which buttons a filled list enables, how typed dates are stepped and completed, and when panels
 * show. A slot with a _data partner runs once per row of that table, taking its inputs with QFETCH
 * and comparing results against named columns with QTEST. The rules take plain values and return
 * plain values or small structs, so no window is built. Stored state comes into play in the test
 * of the minimum character counts, which works through the registry functions inside a
 * Testumgebung.
 */
#include "assignment/zuordnungsregeln.h"
#include "platform/registry.h"
#include "tests/testsupport/testumgebung.h"

#include <QtTest>

// QTest::addColumn and QFETCH look a column's type up in Qt's meta-type system, so these types are
// declared there.
Q_DECLARE_METATYPE(tSeite)
Q_DECLARE_METATYPE(tListe)
Q_DECLARE_METATYPE(tZuordnungsTyp)
Q_DECLARE_METATYPE(SeitenAktion)

class TestZuordnungsregeln : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: the _data slot fills the table first, then its partner runs
    // per row. Rename both together, otherwise QFETCH finds no columns.
    void seiteWechseln_data();
    void seiteWechseln();
    void modusUmschalten_data();
    void modusUmschalten();
    void knoepfeNachOeffnen_data();
    void knoepfeNachOeffnen();
    void minZeichen_data();
    void minZeichen();
    void datumDrehen_data();
    void datumDrehen();
    void jahrErgaenzen_data();
    void jahrErgaenzen();
    void terminPanel_data();
    void terminPanel();
    void zugriff();
    void anzeigeRegeln();
};

// Each row gives a page, the fields its opening clears, the follow-up action and five display
// flags. The three pages that look for a contract clear the other pages' search fields and keep
// their own; the other three clear their own fields.
void TestZuordnungsregeln::seiteWechseln_data()
{
    // A row streams its values in the order of these columns and with exactly their types; a value
    // of another type stops the test run.
    QTest::addColumn<tSeite>("seite");
    QTest::addColumn<unsigned>("leeren");
    QTest::addColumn<SeitenAktion>("aktion");
    QTest::addColumn<bool>("nameKunde");
    QTest::addColumn<bool>("vsnr");
    QTest::addColumn<bool>("vertragAufrufen");
    QTest::addColumn<bool>("radios");
    QTest::addColumn<bool>("xmlTermin");
    // Unsigned like the column: a mask combined with kunde is unsigned already, while the masks
    // without it are converted explicitly in their rows.
    const unsigned kunde = sfKundeName | sfKundePLZ | sfKundeOrt;
    QTest::newRow("Kfz-Kennzeichen") << tSeite::spKfzKennzeichen
                                     << (sfVertragsnummer | kunde | sfGesellschaft) << SeitenAktion::KfzSuche
                                     << true << true << true << true << true;
    QTest::newRow("Vertragsnummer") << tSeite::spVertragsnummer << (sfKennzeichen | kunde | sfGesellschaft)
                                    << SeitenAktion::VertragSuche << true << true << true << true << true;
    QTest::newRow("Kunde / Vertrag") << tSeite::spKundeVertrag
                                     << unsigned(sfVertragsnummer | sfKennzeichen | sfGesellschaft)
                                     << SeitenAktion::KundenseiteZuruecksetzen << true << true << true << true
                                     << true;
    QTest::newRow("Gesellschaft") << tSeite::spGesellschaft << unsigned(sfGesellschaft)
                                  << SeitenAktion::GesellschaftSuche << false << false << false << false
                                  << false;
    // The damage page is the mixed case: the name and contract number buttons stay on, while the
    // contract call, the radios and the XML appointment are off.
    QTest::newRow("Schaden") << tSeite::spSchaden << unsigned(sfSchadenFelder)
                             << SeitenAktion::SchadenseiteZuruecksetzen << true << true << false << false
                             << false;
    QTest::newRow("Vorgang") << tSeite::spVorgang << unsigned(sfVorgangFelder) << SeitenAktion::Vorgangsstart
                             << false << false << false << false << false;
}

void TestZuordnungsregeln::seiteWechseln()
{
    QFETCH(tSeite, seite);
    const SeitenWechsel w = SeiteWechseln(seite);
    // QTEST reads the expected value from the current row by column name, so these columns need no
    // QFETCH of their own.
    QTEST(w.leeren, "leeren");
    QTEST(w.aktion, "aktion");
    QTEST(w.nameUndKundeKnoepfe, "nameKunde");
    QTEST(w.vsnrKnopf, "vsnr");
    QTEST(w.vertragAufrufenKnopf, "vertragAufrufen");
    QTEST(w.zuordnungsRadios, "radios");
    QTEST(w.xmlTerminErlaubt, "xmlTermin");
}

void TestZuordnungsregeln::modusUmschalten_data()
{
    QTest::addColumn<tZuordnungsTyp>("typ");
    QTest::addColumn<bool>("dateiliste");
    QTest::addColumn<bool>("trenngruppe");
    QTest::addColumn<bool>("loeschenSichtbar");
    // An int instead of a bool, because the rule has three outcomes: 1 sets the tick, 0 clears it
    // and -1 leaves the user's choice alone.
    QTest::addColumn<int>("loeschenHaken");  // -1 unchanged
    QTest::addColumn<int>("letzteSeiteTIF"); // -1 unchanged
    QTest::addColumn<bool>("hilfe");
    QTest::addColumn<bool>("uebergabe");
    QTest::addColumn<QString>("hilfeWort");
    QTest::newRow("ztEinzelPDF") << ztEinzelPDF << false << false << true << -1 << -1 << true << true
                                 << "PDF-Import";
    QTest::newRow("ztPDF") << ztPDF << true << false << true << -1 << -1 << true << true << "PDF-Import";
    // Scanning is the one row that sets both optional values: the delete tick is on although its
    // box is hidden, and the last-page flag is off.
    QTest::newRow("ztScan") << ztScan << false << true << false << 1 << 0 << true << true << "Scannen";
    QTest::newRow("ztSuchen") << ztSuchen << false << false << false << -1 << -1 << false << false << "";
    // E-mail shows the delete box but clears its tick. Like searching, it hides the help and has
    // an empty help keyword.
    QTest::newRow("ztEmail") << ztEmail << true << false << true << 0 << -1 << false << true << "";
}

void TestZuordnungsregeln::modusUmschalten()
{
    QFETCH(tZuordnungsTyp, typ);
    const ModusAnzeige m = ModusUmschalten(typ);
    QTEST(m.dateiliste, "dateiliste");
    QTEST(m.trenngruppeUndSpeichernAls, "trenngruppe");
    QTEST(m.quelldateiLoeschenSichtbar, "loeschenSichtbar");
    // Maps the optional to the column's code: empty becomes -1, false 0 and true 1. Comparing a
    // plain bool would mix up "leave alone" with "switch off".
    QTEST(m.quelldateiLoeschenHaken ? int(*m.quelldateiLoeschenHaken) : -1, "loeschenHaken");
    QTEST(m.letzteSeiteTIF ? int(*m.letzteSeiteTIF) : -1, "letzteSeiteTIF");
    QTEST(m.hilfeSichtbar, "hilfe");
    QTEST(m.uebergabeBereich, "uebergabe");
    QTEST(HilfeSchluesselwort(typ), "hilfeWort");
}

// In these rows the hand-over is on when there is a document and at least one hit; the customer
// list needs vertraegeZeigen to be false as well. The status line depends on the kind of list
// alone, so an empty contract list still has it.
void TestZuordnungsregeln::knoepfeNachOeffnen_data()
{
    QTest::addColumn<tListe>("liste");
    QTest::addColumn<bool>("dokument");
    QTest::addColumn<int>("zeilen");
    QTest::addColumn<bool>("vertraegeZeigen");
    QTest::addColumn<bool>("uebergabe");
    QTest::addColumn<QString>(
        "knoepfe"); // N name, K customer, V contract no., A contract call; lower: disabled; -: untouched
    QTest::addColumn<bool>("status");
    // The same customer list as in the next row except for vertraegeZeigen, which here keeps the
    // hand-over off in spite of three hits and a document.
    QTest::newRow("Kunden, Verträge gezeigt")
        << tListe::Kunden << true << 3 << true << false << "NK--" << false;
    QTest::newRow("Kunden, ohne Verträge") << tListe::Kunden << true << 3 << false << true << "NK--" << false;
    QTest::newRow("Kunden, ohne Dokument")
        << tListe::Kunden << false << 3 << false << false << "NK--" << false;
    QTest::newRow("Kunden leer") << tListe::Kunden << true << 0 << false << false << "nk--" << false;
    // This list decides V and A and leaves N and K untouched, while the customer list does the
    // reverse. Filled one after the other, the two settle all four buttons without overwriting
    // each other.
    QTest::newRow("Kundenverträge") << tListe::KundenVertraege << true << 2 << true << true << "--VA"
                                    << false;
    QTest::newRow("Kundenverträge leer")
        << tListe::KundenVertraege << true << 0 << true << false << "--va" << false;
    QTest::newRow("Verträge") << tListe::Vertraege << true << 1 << true << true << "NKVA" << true;
    QTest::newRow("Verträge leer") << tListe::Vertraege << true << 0 << true << false << "nkva" << true;
    QTest::newRow("Kfz ohne Dokument")
        << tListe::KfzVertraege << false << 4 << true << false << "NKVA" << true;
    // Companies and Vorgänge touch none of the four buttons, so these keep whatever state an
    // earlier list gave them.
    QTest::newRow("Gesellschaften") << tListe::Gesellschaften << true << 5 << true << true << "----" << true;
    QTest::newRow("Schäden") << tListe::Schaeden << true << 1 << true << true << "NKVA" << false;
    QTest::newRow("Vorgänge") << tListe::Vorgaenge << true << 1 << true << true << "----" << false;
    QTest::newRow("Vorgänge leer") << tListe::Vorgaenge << true << 0 << true << false << "----" << false;
}

void TestZuordnungsregeln::knoepfeNachOeffnen()
{
    QFETCH(tListe, liste);
    QFETCH(bool, dokument);
    QFETCH(int, zeilen);
    QFETCH(bool, vertraegeZeigen);
    QFETCH(QString, knoepfe);
    const ListenKnoepfe k = KnoepfeNachOeffnen(liste, dokument, zeilen, vertraegeZeigen);
    QTEST(k.uebergabe, "uebergabe");
    QTEST(k.statuszeile, "status");
    // The order must match the letters of the knoepfe column: N, K, V, A. For "nk--" the expected
    // values are false, false, empty, empty.
    const std::optional<bool> ist[] = {k.nameKopieren, k.kundeAufrufen, k.vsnrKopieren, k.vertragAufrufen};
    for (int i = 0; i < 4; ++i) {
        const QChar c = knoepfe.at(i);
        // Checked first, because isUpper() is false for '-' too and an untouched button would then
        // be expected as disabled.
        if (c == '-')
            QVERIFY2(!ist[i].has_value(), qPrintable(QString("Knopf %1 berührt").arg(i)));
        else
            QCOMPARE(ist[i], std::optional<bool>(c.isUpper()));
    }
}

// Covers reading a stored minimum and setting a chosen one. Text that is no number gives 2 in both
// directions, and blanks around a number are dropped, so " 7" is returned as 7 and written back as
// "7".
void TestZuordnungsregeln::minZeichen_data()
{
    QTest::addColumn<QString>("gespeichert"); // "<fehlt>": no value
    QTest::addColumn<int>("gelesen");
    QTest::addColumn<QString>("gewaehlt");
    QTest::addColumn<int>("gesetzt");
    QTest::addColumn<QString>("geschrieben");
    QTest::newRow("fehlt") << "<fehlt>" << 2 << "4" << 4 << "4";
    QTest::newRow("Zahl") << "5" << 5 << "1" << 1 << "1";
    QTest::newRow("keine Zahl") << "abc" << 2 << "x" << 2 << "2";
    QTest::newRow("leer") << "" << 2 << "" << 2 << "2";
    QTest::newRow("Blanks") << " 3 " << 3 << " 7" << 7 << "7";
}

void TestZuordnungsregeln::minZeichen()
{
    QFETCH(QString, gespeichert);
    QFETCH(QString, gewaehlt);
    // Created anew for every row and before the first registry access, because the row "fehlt"
    // writes nothing beforehand and needs the three values to be absent.
    Testumgebung umgebung;
    for (const char* name : {KfzAbZeichen, VertragAbZeichen, GesellAbZeichen}) {
        if (gespeichert != "<fehlt>")
            registry::SchreibeString(name, gespeichert);
        // Has to run before the set call, which overwrites the stored text this line reads.
        QTEST(MinZeichenLesen(name), "gelesen");
        QTEST(MinZeichenSetzen(name, gewaehlt), "gesetzt");
        QTEST(registry::LeseString(name), "geschrieben");
        // Reads the value back after the write and compares it with the same column as the
        // setter's result, so both must agree on what is now stored.
        QTEST(MinZeichenLesen(name), "gesetzt");
    }
}

// A complete valid date moves by the given days across month and year ends. Anything else is
// replaced by today before the step: "15.03." without a year gives 11.06.2024, not 16.03.
void TestZuordnungsregeln::datumDrehen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tage");
    QTest::addColumn<QString>("ergebnis");
    // "today" is fixed to 10.06.2024 below.
    QTest::newRow("auf") << "15.03.2024" << 1 << "16.03.2024";
    QTest::newRow("ab") << "15.03.2024" << -1 << "14.03.2024";
    QTest::newRow("Monatsende") << "31.01.2025" << 1 << "01.02.2025";
    QTest::newRow("Schaltjahr") << "28.02.2024" << 1 << "29.02.2024";
    QTest::newRow("Jahreswechsel ab") << "01.01.2025" << -1 << "31.12.2024";
    // Blanks between the dots are the text of an empty date field, so this is the untouched field
    // and not an empty string.
    QTest::newRow("leer auf") << "  .  .    " << 1 << "11.06.2024";
    QTest::newRow("leer ab") << "  .  .    " << -1 << "09.06.2024";
    QTest::newRow("halb leer") << "15.03.    " << 1 << "11.06.2024";
    QTest::newRow("ungültig") << "31.02.2024" << 1 << "11.06.2024";
}

void TestZuordnungsregeln::datumDrehen()
{
    QFETCH(QString, text);
    QFETCH(int, tage);
    // The current day is passed in as an argument, so the expected results don't depend on the
    // date of the test run.
    QTEST(DatumDrehen(text, tage, QDate(2024, 6, 10)), "ergebnis");
}

// The text is always ten characters wide with blanks for missing digits. With the caret at 8,
// right behind two year digits, "01.02.25" becomes "01.02.2025" and the caret moves to the end at
// 10.
void TestZuordnungsregeln::jahrErgaenzen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("ergebnis");
    QTest::addColumn<int>("cursorDanach");
    QTest::newRow("25") << "01.02.25  " << 8 << "01.02.2025" << 10;
    QTest::newRow("24") << "15.03.24  " << 8 << "15.03.2024" << 10;
    // 19 and 20 stay as typed because they can be the first half of a four-digit year; completing
    // 20 at once would get in the way of typing 2024.
    QTest::newRow("19 bleibt") << "01.02.19  " << 8 << "01.02.19  " << 8;
    QTest::newRow("20 bleibt") << "15.03.20  " << 8 << "15.03.20  " << 8;
    // The same text with the caret at 5 stays unchanged, so editing day or month does not alter
    // the year.
    QTest::newRow("Caret nicht am Ende") << "01.02.25  " << 5 << "01.02.25  " << 5;
    QTest::newRow("vierstellig") << "01.02.2025" << 10 << "01.02.2025" << 10;
    QTest::newRow("eine Ziffer") << "01.02.2   " << 7 << "01.02.2   " << 7;
}

void TestZuordnungsregeln::jahrErgaenzen()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    const DatumsFeld f = JahrErgaenzen({text, cursor});
    QTEST(f.text, "ergebnis");
    QTEST(f.cursor, "cursorDanach");
}

// The panel is open when both flags are set and the page is one of the three for which
// seiteWechseln() expects xmlTerminErlaubt. The last two rows keep an open page and drop one flag
// each.
void TestZuordnungsregeln::terminPanel_data()
{
    QTest::addColumn<bool>("xmlTermin");
    QTest::addColumn<bool>("vertrag");
    QTest::addColumn<tSeite>("seite");
    QTest::addColumn<bool>("offen");
    QTest::newRow("Kunde/Vertrag") << true << true << tSeite::spKundeVertrag << true;
    QTest::newRow("Vertragsnummer") << true << true << tSeite::spVertragsnummer << true;
    QTest::newRow("Kfz") << true << true << tSeite::spKfzKennzeichen << true;
    QTest::newRow("Gesellschaft") << true << true << tSeite::spGesellschaft << false;
    QTest::newRow("Schaden") << true << true << tSeite::spSchaden << false;
    QTest::newRow("Vorgang") << true << true << tSeite::spVorgang << false;
    QTest::newRow("Zuordnung Kunde") << true << false << tSeite::spKundeVertrag << false;
    QTest::newRow("nur XML") << false << true << tSeite::spKundeVertrag << false;
}

void TestZuordnungsregeln::terminPanel()
{
    QFETCH(bool, xmlTermin);
    QFETCH(bool, vertrag);
    QFETCH(tSeite, seite);
    QTEST(TerminPanelOffen(xmlTermin, vertrag, seite), "offen");
}

// ZugriffVorgabe returns one tick per name in the order of the names, and ZugriffText joins the
// ticked names with "; ". The two lists therefore have to stay parallel.
void TestZuordnungsregeln::zugriff()
{
    const QStringList namen = {"Geschäftsführung", "TIRVO-Anwender (System)", "Vertrieb"};
    const QList<bool> vorgabe = ZugriffVorgabe(namen);
    // The extra parentheses keep the preprocessor from splitting the macro arguments at the commas
    // inside the braces.
    QCOMPARE(vorgabe, (QList<bool>{false, true, false}));
    QCOMPARE(ZugriffText(namen, vorgabe), QString("TIRVO-Anwender (System)"));
    QCOMPARE(ZugriffText(namen, {true, false, true}), QString("Geschäftsführung; Vertrieb"));
    QCOMPARE(ZugriffText(namen, {false, false, false}), QString());
    // Without the system name nothing is ticked.
    QCOMPARE(ZugriffVorgabe({"Vertrieb", "tirvo-anwender (system)"}), (QList<bool>{false, false}));
}

void TestZuordnungsregeln::anzeigeRegeln()
{
    // The line shows when the template contains the whole placeholder <@belegart@> and the second
    // argument is false; the fourth check leaves the closing part off and expects no line.
    QVERIFY(BelegartZeileSichtbar("<@TZ_@><@belegart@><@nachname@>", false));
    QVERIFY(!BelegartZeileSichtbar("<@TZ_@><@belegart@><@nachname@>", true));
    QVERIFY(!BelegartZeileSichtbar("<@TZ_@><@nachname@>", false));
    QVERIFY(!BelegartZeileSichtbar("<@TZ_@><@belegart", false));
    QCOMPARE(ZielverzeichnisZeile(true).radioText, QString("Verzeichnis:"));
    QVERIFY(ZielverzeichnisZeile(true).auswahlSichtbar);
    QCOMPARE(ZielverzeichnisZeile(false).radioText, QString("Verzeichnis"));
    QVERIFY(!ZielverzeichnisZeile(false).auswahlSichtbar);
    // A height of 600 gives a third, 200. At 120 the result is 60, not the 40 a third would be,
    // and with the second argument true 300 gives half, 150.
    QCOMPARE(ProzesslisteObenHoehe(600, false), 200);
    QCOMPARE(ProzesslisteObenHoehe(120, false), 60);
    QCOMPARE(ProzesslisteObenHoehe(300, true), 150);
    // Unlike MinZeichenLesen, which turns unreadable text into 2, this function returns an empty
    // optional and leaves the choice to its caller.
    QCOMPARE(FilterAbZeichen(" 4"), std::optional<int>(4));
    QCOMPARE(FilterAbZeichen("vier"), std::optional<int>());
}

// Starts with a QCoreApplication, which is enough without widgets. The .moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestZuordnungsregeln)
#include "tst_zuordnungsregeln.moc"
