/*
 * Tests how a file name is built from a schema of placeholders, a customer or contract record, a
 * document type and a date. The lower steps come first: cleaning a name of forbidden characters
 * and filling a date pattern. DateinameGenerieren is then run over many records and pages, with
 * lookups replaced by small lambdas that show whether and with which id they were called. Further
 * tests cover the editable list of schema entries and the settings stored in the database, which
 * need a database module set in the global DM.
 */
#include "assignment/dateiname.h"
#include "assignment/dateinameeinstellung.h"
#include "settings/dm.h"
#include "tests/testsupport/testumgebung.h"

#include <QSqlQuery>
#include <QtTest>

// Test columns travel inside a QVariant, so both types must be known to the meta-type system
// before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(tSeite)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Builds a record as a query would deliver it, column name to value. Values are read as UTF-8 so
// that umlauts survive; a column given twice keeps its last value.
QVariantMap zeile(std::initializer_list<std::pair<const char*, const char*>> werte)
{
    QVariantMap m;
    for (const auto& [k, v] : werte)
        m.insert(QString::fromLatin1(k), QString::fromUtf8(v));
    return m;
}

// TIRVOIDNR and KEY differ on purpose of the checks: PLATE-V1 or PLATE-V9 in a result tells which
// column supplied the id for the plate lookup. The blanks around the first name must not reach the
// file name.
const QVariantMap Erika = zeile({{"VNAME", "Mustermann, Erika"}, {"VORNAME", " Erika "}, {"NACHNAME", "Mustermann"},
                                 {"VNR", "4711"}, {"TYP", "KFZ"}, {"GES", "Allianz"}, {"TIRVOIDNR", "V1"},
                                 {"KFZ102", "M-AB 123"}, {"KEY", "V9"}});
// A record without first and last name. VNAME steps in, loses its leading blank and has the double
// blank reduced: Beispiel GmbH.
const QVariantMap Firma = zeile({{"VNAME", " Beispiel  GmbH"}, {"VORNAME", " "}, {"NACHNAME", ""}});

} // namespace

class TestDateiname : public QObject
{
    Q_OBJECT
private slots:
    void gueltigerDateiname_data();
    void gueltigerDateiname();
    void belegartMitDatum_data();
    void belegartMitDatum();
    void generieren_data();
    void generieren();
    void kundenseiteVertragsspalten_data();
    void kundenseiteVertragsspalten();
    void kfzNurBeiGenauEinemTreffer();
    void barcodeFeld_data();
    void barcodeFeld();
    void schemaEintraege();
    void schemaVerschieben();
    void speicher();
    void speicherOhneMitBeldat();
};

void TestDateiname::gueltigerDateiname_data()
{
    QTest::addColumn<QString>("ein");
    QTest::addColumn<QString>("aus");
    QTest::newRow("leer") << "" << "";
    // Forbidden characters turn into underscores, giving _Rechnung_ 5_2024, and the leading
    // underscore is then cut off.
    QTest::newRow("beispiel") << "#Rechnung: 5/2024" << "Rechnung_ 5_2024";
    QTest::newRow("alle verbotenen") << "a<>?\":|\\/*#'°^[]{};,@$&!|%=+b" << "a_b";
    QTest::newRow("unterstriche schrumpfen") << "a____b" << "a_b";
    QTest::newRow("punkte bindestriche blanks") << "Brief 2024-03.15 x" << "Brief 2024-03.15 x";
    // Only one leading character is removed, so the second dot stays.
    QTest::newRow("nur ein fuehrendes zeichen") << "..Brief" << ".Brief";
    QTest::newRow("umlaut am anfang") << "Änderung" << "Änderung";
    // ß is dropped at the start although it is a letter, while Ä in the row above may stay.
    QTest::newRow("ß am anfang faellt") << "ßx" << "x";
    QTest::newRow("nur verboten") << "***" << "";
    // The literal is split before e, which would otherwise be read as part of the hex escape. The
    // closing underscore stays, as only the start of a name is trimmed.
    QTest::newRow("Steuerzeichen") << "a\nb\tc\rd\x01" "e\x1f" << "a_b_c_d_e_";
    QTest::newRow("NUL") << QString("Re") + QChar(0) + "chnung" << "Re_chnung";
    QTest::newRow("Steuerzeichen am Anfang") << "\nRechnung" << "Rechnung";
    // This character takes two QChars. Cutting just one would leave half a pair at the front of
    // the name.
    QTest::newRow("Emoji am Anfang ganz weg") << QString::fromUtf8("\U0001F600Rechnung") << "Rechnung";
    QTest::newRow("Emoji im Namen bleibt") << QString::fromUtf8("Rechnung \U0001F600") << QString::fromUtf8("Rechnung \U0001F600");
    // Half a surrogate pair is no valid character, so each one becomes an underscore, while the
    // complete pair in the row above is kept.
    QTest::newRow("halbes Zeichen") << QString("a") + QChar(0xD83D) + "b" + QChar(0xDE00) << "a_b_";
    QTest::newRow("Gerätename") << "CON" << "CON_";
    // Windows reserves device names even with an ending. The underscore therefore goes before the
    // first dot: nul_.2024, not nul.2024_.
    QTest::newRow("Gerätename vor Punkt") << "nul.2024" << "nul_.2024";
    QTest::newRow("Gerätename mit Nummer") << "Com1" << "Com1_";
    QTest::newRow("Wort mit Gerätenamen") << "Console" << "Console";
    // LPT is reserved only together with a number, and Console merely begins like a device name;
    // both stay as they are.
    QTest::newRow("LPT ohne Nummer") << "LPT" << "LPT";
}

void TestDateiname::gueltigerDateiname()
{
    QFETCH(QString, ein);
    QFETCH(QString, aus);
    QCOMPARE(GueltigerDateiname(ein), aus);
}

void TestDateiname::belegartMitDatum_data()
{
    QTest::addColumn<QString>("belegart");
    QTest::addColumn<QString>("aus");
    QTest::newRow("jahr") << "Beitragsrechnung <JJJJ>" << "Beitragsrechnung 2024";
    QTest::newRow("monat jahr") << "Beitragsrechnung <MM.JJJJ>" << "Beitragsrechnung 03.2024";
    QTest::newRow("klein") << "x <tt.mm.jj>" << "x 15.03.24";
    // A single letter gives the number without a leading zero, so March is 3 and not 03.
    QTest::newRow("ohne null") << "<T.M.>" << "15.3.";
    QTest::newRow("namen") << "<TTT TTTT MMM MMMM>" << "Fr Freitag Mär März";
    // Only the first pair of angle brackets is filled in; the second pattern stays in the text
    // unchanged.
    QTest::newRow("nur erstes muster") << "a <JJJJ> b <JJJJ>" << "a 2024 b <JJJJ>";
    QTest::newRow("ohne schluss") << "Brief <JJJJ" << "Brief <JJJJ";
    // Letters that are no date code are copied, and the brackets go: KW stays and JJJJ becomes
    // 2024.
    QTest::newRow("andere zeichen") << "<KW JJJJ>" << "KW 2024";
}

void TestDateiname::belegartMitDatum()
{
    QFETCH(QString, belegart);
    QFETCH(QString, aus);
    QCOMPARE(BelegartMitDatum(belegart, QDate(2024, 3, 15)), aus);
}

void TestDateiname::generieren_data()
{
    QTest::addColumn<QString>("aufbau");
    QTest::addColumn<tSeite>("seite");
    QTest::addColumn<QVariantMap>("z");
    QTest::addColumn<QString>("belegart");
    QTest::addColumn<QString>("datum");
    QTest::addColumn<QString>("aus");
    const QString bnvd = "<@TZ_@><@belegart@><@nachname@><@vorname@><@datumjjjj@>";
    const auto kv = tSeite::spKundeVertrag;
    QTest::newRow("person") << bnvd << kv << Erika << "Rechnung" << "15.03.2024" << "Rechnung_Mustermann_Erika_2024-03-15";
    QTest::newRow("firma") << bnvd << kv << Firma << "Rechnung" << "15.03.2024" << "Rechnung_Beispiel GmbH_2024-03-15";
    QTest::newRow("ohne belegart") << bnvd << kv << Erika << "" << "15.03.2024" << "Mustermann_Erika_2024-03-15";
    // 31 February does not exist. An impossible or blank date empties the whole name rather than
    // just leaving out the date.
    QTest::newRow("ungueltiges datum") << bnvd << kv << Erika << "Rechnung" << "31.02.2024" << "";
    QTest::newRow("leeres datum") << bnvd << kv << Erika << "Rechnung" << "  .  .    " << "";
    // With a blank in place of the first digit of the day, only the date part is missing and Brief
    // remains.
    QTest::newRow("datum mit luecke") << "<@TZ_@><@belegart@><@datum@>" << kv << Erika << "Brief" << " 5.03.2024" << "Brief";
    QTest::newRow("leeres schema") << "" << kv << Erika << "Rechnung" << "15.03.2024" << "";
    QTest::newRow("ohne TZ") << "<@belegart@><@datum@>" << kv << Erika << "Brief" << "15.03.2024" << "Brief_15.03.2024";
    // A TZ entry with nothing behind it means no separator at all, whereas a schema without TZ, as
    // in the row above, falls back to the underscore.
    QTest::newRow("leerer trenner") << "<@TZ@><@belegart@><@datum@>" << kv << Erika << "Brief" << "15.03.2024" << "Brief15.03.2024";
    // Unknown placeholders and free text between placeholders are skipped without leaving a
    // separator.
    QTest::newRow("fremder platzhalter") << "<@TZ_@><@xyz@>text<@belegart@>" << kv << Erika << "Brief" << "15.03.2024" << "Brief";
    QTest::newRow("muster in belegart") << "<@TZ_@><@belegart@>" << kv << Erika << "Beitragsrechnung <JJJJ>" << "15.03.2024"
                                        << "Beitragsrechnung 2024";
    QVariantMap ab = zeile({{"VNR", "a"}, {"TYP", ""}, {"GES", ""}, {"SCHADNR", ""}, {"VNAME", "b"}});
    // The empty fields between a and b leave two hyphens standing. With the underscore, in the
    // next row, a run shrinks to a single one, so the two separators do not behave alike.
    QTest::newRow("bindestrich ein durchgang") << "<@TZ-@><@vertragsnummer@><@typ@><@gesellschaft@><@belegart@><@kfz@><@nachname@>"
                                               << tSeite::spVertragsnummer << ab << "" << "15.03.2024" << "a--b";
    QTest::newRow("unterstrich gueltig") << "<@TZ_@><@vertragsnummer@><@typ@><@gesellschaft@><@belegart@><@nachname@>"
                                         << tSeite::spVertragsnummer << ab << "" << "15.03.2024" << "a_b";
    QVariantMap ges = zeile({{"GSNAME", " Allianz AG "}});
    QTest::newRow("gesellschaft einmal") << "<@TZ_@><@nachname@><@gesellschaft@><@vorname@><@vertragsnummer@>"
                                         << tSeite::spGesellschaft << ges << "" << "15.03.2024" << "Allianz AG";
    // Without the nachname placeholder the company keeps its leading blank, hence the gap after
    // the underscore. In the row before, the same value comes out trimmed.
    QTest::newRow("gesellschaft ohne nachname") << "<@TZ_@><@belegart@><@gesellschaft@>" << tSeite::spGesellschaft << ges
                                                << "Brief" << "15.03.2024" << "Brief_ Allianz AG";
    QVariantMap kfz = Erika;
    kfz["VNR"] = " 4711 ";
    // On this page the plate comes from the record's KFZ102 column; a lookup would have shown up
    // as PLATE- in the name. The placeholder snr has no column in this record and adds nothing.
    QTest::newRow("kfz seite") << "<@TZ_@><@kfz@><@vertragsnummer@><@typ@><@gesellschaft@><@snr@>"
                               << tSeite::spKfzKennzeichen << kfz << "" << "15.03.2024" << "M-AB 123_4711_KFZ_Allianz";
    QVariantMap schaden = Erika;
    schaden["SCHADNR"] = "S-1";
    schaden["SCHADNR_I"] = "";
    // Here the plate is looked up with KEY, giving PLATE-V9. The empty SCHADNR_I leaves no second
    // underscore.
    QTest::newRow("schaden") << "<@TZ_@><@snr@><@snri@><@nachname@><@kfz@>" << tSeite::spSchaden << schaden << ""
                             << "15.03.2024" << "S-1_Mustermann_PLATE-V9";
    // The record is empty on this page. Customer and contract come from kundeAktName, with its
    // blanks trimmed, and from vertragAktNR.
    QTest::newRow("vorgang") << "<@TZ_@><@belegart@><@vorname@><@nachname@><@vertragsnummer@><@typ@>" << tSeite::spVorgang
                             << QVariantMap() << "Brief" << "15.03.2024" << "Brief_Kunde Aktuell_VT-9";
}

void TestDateiname::generieren()
{
    QFETCH(QString, aufbau);
    QFETCH(tSeite, seite);
    QFETCH(QVariantMap, z);
    QFETCH(QString, belegart);
    QFETCH(QString, datum);
    QFETCH(QString, aus);
    DateinameDaten d;
    d.aufbau = aufbau;
    d.seite = seite;
    d.zeile = z;
    d.listeOffen = true;
    d.belegart = belegart;
    d.datumText = datum;
    d.vertraegeZeigen = false;
    d.kundeAktName = " Kunde Aktuell ";
    d.vertragAktNR = "VT-9";
    d.kfzNachschlagen = [](const QString& id) -> std::optional<QString> { return "PLATE-" + id; };
    QCOMPARE(DateinameGenerieren(d), aus);

    // A closed record list gives an empty name; "Original Dateiname benutzen" takes the file's own name.
    d.listeOffen = false;
    QCOMPARE(DateinameGenerieren(d), QString());
    d.originalDateiname = true;
    d.fileName = "/ablage/scan/#Brief vom 12.03.pdf";
    // The file's own name is cleaned as well: the # falls away and only the last ending is cut, so
    // the dot in 12.03 stays. The record list is still closed, yet an invalid date empties the
    // name here too.
    QCOMPARE(DateinameGenerieren(d), BelegdatumLesen(datum).isValid() ? QString("Brief vom 12.03") : QString());
}

void TestDateiname::kundenseiteVertragsspalten_data()
{
    QTest::addColumn<bool>("zeigen");
    QTest::addColumn<bool>("offen");
    QTest::addColumn<bool>("vertrag");
    QTest::addColumn<bool>("zeileDa");
    QTest::addColumn<QString>("aus");
    QTest::newRow("vertrag gewaehlt") << true << true << true << true << "Mustermann_4711_KFZ_Allianz_PLATE-V1";
    // When the document goes to the customer, number, type and company are left out, but the plate
    // of the contract row is still added.
    QTest::newRow("zuordnung kunde") << true << true << false << true << "Mustermann_PLATE-V1";
    // Without a contract row there is no id to look up, so the plate is missing too. A closed
    // contract list or hidden contracts have the same effect.
    QTest::newRow("keine vertraege") << true << true << true << false << "Mustermann";
    QTest::newRow("liste zu") << true << false << true << true << "Mustermann";
    QTest::newRow("nicht gezeigt") << false << true << true << true << "Mustermann";
}

void TestDateiname::kundenseiteVertragsspalten()
{
    QFETCH(bool, zeigen);
    QFETCH(bool, offen);
    QFETCH(bool, vertrag);
    QFETCH(bool, zeileDa);
    QFETCH(QString, aus);
    DateinameDaten d;
    d.aufbau = "<@TZ_@><@nachname@><@vertragsnummer@><@typ@><@gesellschaft@><@kfz@>";
    d.datumText = "15.03.2024";
    d.listeOffen = true;
    // The customer record holds names only, so whatever the result says about a contract must come
    // from vertragZeile.
    d.zeile = zeile({{"VNAME", "Mustermann, Erika"}, {"VORNAME", "Erika"}, {"NACHNAME", "Mustermann"}});
    d.vertraegeZeigen = zeigen;
    d.vertragslisteOffen = offen;
    d.zuordnungVertrag = vertrag;
    if (zeileDa)
        d.vertragZeile = Erika;
    d.kfzNachschlagen = [](const QString& id) -> std::optional<QString> { return "PLATE-" + id; };
    QCOMPARE(DateinameGenerieren(d), aus);
}

void TestDateiname::kfzNurBeiGenauEinemTreffer()
{
    DateinameDaten d;
    d.aufbau = "<@TZ_@><@vertragsnummer@><@kfz@><@typ@>";
    d.datumText = "15.03.2024";
    d.seite = tSeite::spVertragsnummer;
    d.listeOffen = true;
    d.zeile = Erika;
    int aufrufe = 0;
    d.kfzNachschlagen = [&](const QString&) -> std::optional<QString> { ++aufrufe; return std::nullopt; };
    // No value from the lookup drops the field together with its separator: 4711_KFZ, without a
    // double underscore.
    QCOMPARE(DateinameGenerieren(d), QString("4711_KFZ"));
    QCOMPARE(aufrufe, 1);
    // For another contract type the lookup must not run at all, which the unchanged counter
    // proves.
    d.zeile["TYP"] = "LEBEN";
    QCOMPARE(DateinameGenerieren(d), QString("4711_LEBEN"));
    QCOMPARE(aufrufe, 1);
}

void TestDateiname::schemaEintraege()
{
    // Entries used in the schema come first, in schema order, followed by the unused ones. The
    // unknown placeholder is dropped, so the list has eleven entries with belegart at index 1.
    const QList<SchemaEintrag> e = SchemaEintraege("<@TZ-@><@datum@><@unbekannt@><@belegart@>");
    QCOMPARE(e.size(), 11);
    QCOMPARE(e.at(0).eintrag, QString("Belegdatum (tt.mm.jjjj)"));
    QVERIFY(e.at(0).benutzt);
    QCOMPARE(e.at(1).name, QString("belegart"));
    QVERIFY(e.at(1).benutzt);
    QCOMPARE(e.at(2).name, QString("vorname"));
    QVERIFY(!e.at(2).benutzt);
    QCOMPARE(e.at(6).eintrag, QString("Kfz-Kennzeichen, falls verfügbar"));
    QVERIFY(!e.at(6).benutzt);
    QCOMPARE(SchemaZerlegen("<@TZ-@><@datum@>").trennzeichen, QString("-"));
    QCOMPARE(SchemaZerlegen("<@datum@>").trennzeichen, QString("_"));
    // Only used entries are written back. An empty separator is stored as an explicit TZ entry,
    // because leaving it out would mean the underscore.
    QCOMPARE(SchemaAusEintraegen("", e), QString("<@TZ@><@datum@><@belegart@>"));
    QCOMPARE(SchemaAusEintraegen("_", SchemaEintraege("<@TZ_@><@kfz@><@typ@>")), QString("<@TZ_@><@kfz@><@typ@>"));
}

void TestDateiname::schemaVerschieben()
{
    QList<SchemaEintrag> e = SchemaEintraege("<@TZ_@><@datum@><@belegart@>");
    QCOMPARE(SchemaEintragVerschieben(e, 0, -1), -1);
    // Index 10 is the last of the eleven entries and cannot move down. A refused move returns -1
    // and leaves the order alone; otherwise the new index is returned, so that a selection can
    // follow.
    QCOMPARE(SchemaEintragVerschieben(e, 10, 1), -1);
    QCOMPARE(SchemaEintragVerschieben(e, -1, 1), -1);
    QCOMPARE(SchemaEintragVerschieben(e, 1, -1), 0);
    QCOMPARE(e.at(0).name, QString("belegart"));
    // The mark travels with the entry. Were it to stay at its position, the schema written at the
    // end would name the wrong fields.
    QVERIFY(e.at(0).benutzt);
    QCOMPARE(SchemaEintragVerschieben(e, 1, 1), 2);
    QCOMPARE(e.at(2).name, QString("datum"));
    QVERIFY(e.at(2).benutzt);
    QCOMPARE(SchemaAusEintraegen("_", e), QString("<@TZ_@><@belegart@><@datum@>"));
}

void TestDateiname::speicher()
{
    Testumgebung umgebung;
    TDM dm;
    QString fehler;
    QVERIFY2(dm.Erzeugen({}, &fehler), qPrintable(fehler));
    DM = &dm;
    DateinameEinstellung e(*DM);
    QVERIFY(e.DateinameAufbau().startsWith("<@TZ_@>"));
    QVERIFY(e.MitBelegdatum());
    e.SetDateinameAufbau("<@TZ-@><@kfz@>");
    e.SetMitBelegdatum(false);
    // A direct change in the database is not seen: the values are cached.
    dm.Ausfuehren("update einstellungen set Dateiname = 'x', MitBeldat = 1");
    QCOMPARE(e.DateinameAufbau(), QString("<@TZ-@><@kfz@>"));
    QVERIFY(!e.MitBelegdatum());
    // A second object starts with an empty cache and so reads the values just changed in the
    // table.
    DateinameEinstellung frisch(*DM);
    QCOMPARE(frisch.DateinameAufbau(), QString("x"));
    QVERIFY(frisch.MitBelegdatum());
    frisch.SetDateinameAufbau("<@TZ_@><@datum@>");
    frisch.SetMitBelegdatum(false);
    // Read straight from the table, since the getters alone could not tell a stored value from a
    // cached one.
    QSqlQuery q = dm.Abfrage("select Dateiname, MitBeldat from einstellungen");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("<@TZ_@><@datum@>"));
    QCOMPARE(q.value(1).toInt(), 0);
    // dm lives only as long as this function, so the global pointer is cleared before it goes.
    DM = nullptr;
}

void TestDateiname::barcodeFeld_data()
{
    QTest::addColumn<bool>("an");
    QTest::addColumn<std::optional<QString>>("barcode");
    QTest::addColumn<QString>("aus");
    QTest::addColumn<bool>("gefragt");
    // A barcode is on offer here as well. The name without it and the lambda left uncalled show
    // that the switch alone keeps it out.
    QTest::newRow("aus") << false << std::optional<QString>("A-4711") << "Rechnung_2024-03-15" << false;
    QTest::newRow("an mit Barcode") << true << std::optional<QString>("A-4711") << "Rechnung_A-4711_2024-03-15" << true;
    QTest::newRow("an ohne Barcode") << true << std::optional<QString>() << "Rechnung_2024-03-15" << true;
}

void TestDateiname::barcodeFeld()
{
    QFETCH(bool, an);
    QFETCH(std::optional<QString>, barcode);
    QFETCH(QString, aus);
    QFETCH(bool, gefragt);
    DateinameDaten d;
    d.aufbau = "<@TZ_@><@belegart@><@barcode@><@datumjjjj@>";
    d.seite = tSeite::spKundeVertrag;
    d.zeile = Erika;
    d.listeOffen = true;
    d.belegart = "Rechnung";
    d.datumText = "15.03.2024";
    d.mitBarcode = an;
    bool wurdeGefragt = false;
    d.barcode = [&] {
        wurdeGefragt = true;
        return barcode;
    };
    QCOMPARE(DateinameGenerieren(d), aus);
    QCOMPARE(wurdeGefragt, gefragt);
    // The window offers the twelfth entry only with the switch on.
    const QList<SchemaEintrag> eintraege = SchemaEintraege(d.aufbau, an);
    QCOMPARE(eintraege.size(), an ? 12 : 11);
    // barcode is second in the schema and so stands at index 1 when switched on. Switched off, it
    // is treated like an unknown placeholder and the list stays at eleven.
    QCOMPARE(eintraege.at(1).name == "barcode", an);
}

void TestDateiname::speicherOhneMitBeldat()
{
    Testumgebung umgebung;
    TDM dm;
    QString fehler;
    QVERIFY2(dm.Erzeugen({}, &fehler), qPrintable(fehler));
    DM = &dm;
    dm.Ausfuehren("drop table einstellungen");
    // The table is rebuilt with the schema column alone, so both switches lack a column when the
    // settings are first read.
    dm.Ausfuehren("create table einstellungen (Dateiname memo)");
    dm.Ausfuehren("insert into einstellungen (Dateiname) values ('<@TZ_@>')");
    DateinameEinstellung e(*DM);
    // Reading the value adds the missing column and fills the existing row with 1, which the lines
    // below confirm in the table itself.
    QVERIFY(e.MitBelegdatum());
    QVERIFY(dm.SpalteExistiert("einstellungen", "MitBeldat"));
    QSqlQuery q = dm.Abfrage("select MitBeldat from einstellungen");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // The barcode switch comes the same way, but off.
    QVERIFY(!e.MitBarcode());
    QSqlQuery b = dm.Abfrage("select MitBarcode from einstellungen");
    QVERIFY(b.next());
    QCOMPARE(b.value(0).toInt(), 0);
    e.SetMitBarcode(true);
    // A new object is asked, so the answer comes from the database and not from the cache of e.
    QVERIFY(DateinameEinstellung(*DM).MitBarcode());
    DM = nullptr;
}

QTEST_GUILESS_MAIN(TestDateiname)
#include "tst_dateiname.moc"
