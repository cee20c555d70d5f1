// The delivered search statements, how typed text goes into them, and the stored statements and templates.
#include "settings/dm.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"
#include "tirvo/selectbefehle.h"
#include "tirvo/suchbefehle.h"
#include "tirvo/tirvoconn.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// Works in two layers: most functions compare statements as plain text, and aufDerDatenbank() runs
// statements from the same builders on the fixture, to show that they also find the right rows.
class TestSelectBefehle : public QObject
{
    Q_OBJECT

private:
    // Runs a statement on TIRVOConn; the values of column `spalte`, sorted. A failing statement fails the test.
    static QStringList Werte(const QString& sql, const QString& spalte)
    {
        QSqlQuery q(tirvo::TIRVOConn());
        // qFail only records the failure and does not leave the function, hence the explicit
        // return. The marker value equals no expected list, so the comparison in the caller fails
        // as well.
        if (!q.exec(sql)) {
            QTest::qFail(qPrintable(q.lastError().text() + "\n" + sql), __FILE__, __LINE__);
            return {"<Fehler>"};
        }
        QStringList werte;
        while (q.next())
            werte << q.value(q.record().indexOf(spalte)).toString();
        // The search statements have no "order by", so the rows are sorted here to give a fixed
        // order. The sort goes by character code: "M-HM 1234" comes before "MÜ-A 1" because the
        // hyphen has a lower code than "Ü". Expected lists have to follow that order; duplicates
        // are kept.
        werte.sort();
        return werte;
    }

private slots:
    // Pins the templates character by character, including double and trailing blanks. SUCHTEXT,
    // @STATUS@ and @VNR@ are the places that the search functions fill in, so a changed template
    // also changes the results in suchbefehle_data().
    void gelieferteBefehle()
    {
        QCOMPARE(tirvo::KundeSelectString(),
                 QString("select VERTRAG.TIRVOIDNR, VERTRAG.KEY, VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES,VERTRAG.KEY, VERTRAG.RISIKO, VERTRAG.TYP, VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, KUNDE.ZUORDNUNG  from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where VERTRAG.KEY='SUCHTEXT' and VERTRAG.IS_HISTORIE=0 @STATUS@ @VNR@"));
        // SUCHTEXT occurs twice here, once for VNR and once for VNR_NORM, so the contract search
        // has to replace all occurrences and not just the first.
        QCOMPARE(tirvo::VertragSelectString(),
                 QString("select VERTRAG.TIRVOIDNR, VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES, VERTRAG.KEY, VERTRAG.TYP, VERTRAG.RISIKO,  VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, KUNDE.ZUORDNUNG from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where (VNR like 'SUCHTEXT%' or VNR_NORM like 'SUCHTEXT%') and VERTRAG.IS_HISTORIE=0 @STATUS@"));
        QCOMPARE(tirvo::KfzSelectString(),
                 QString("select VERTRAG.TIRVOIDNR, KFZ102,VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES, VERTRAG.KEY,  VERTRAG.TYP, VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, KUNDE.ZUORDNUNG from (VT_KFZ left join VERTRAG on VT_KFZ.KEY=VERTRAG.TIRVOIDNR) left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where KFZ102 like 'SUCHTEXT%' and VERTRAG.IS_HISTORIE=0"));
        QCOMPARE(tirvo::GesellschaftSelectString(),
                 QString("select TIRVOIDNR, GSNAME, GS_NAME1, GS_NAME2, GS_NAME3, GS_STR, GS_ORT, GS_PLZ from GESELL where STATUS='AKTIV' and lower(GSNAME) like 'SUCHTEXT%' "));
    }

    // "alle" decides whether only the first occurrence of the placeholder is replaced or all of
    // them.
    void platzhalter_data()
    {
        QTest::addColumn<QString>("vorlage");
        QTest::addColumn<QString>("wert");
        QTest::addColumn<bool>("alle");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("first only") << "a SUCHTEXT b SUCHTEXT" << "x" << false << "a x b SUCHTEXT";
        QTest::newRow("all") << "a SUCHTEXT b SUCHTEXT" << "x" << true << "a x b x";
        QTest::newRow("letter case counts") << "suchtext SUCHTEXT" << "x" << false << "suchtext x";
        QTest::newRow("inserted text not searched again") << "SUCHTEXT SUCHTEXT" << "SUCHTEXT" << false
                                                          << "SUCHTEXT SUCHTEXT";
        // A template without the placeholder comes back unchanged, even when all occurrences are
        // asked for.
        QTest::newRow("missing placeholder") << "select 1" << "x" << true << "select 1";
    }

    void platzhalter()
    {
        QFETCH(QString, vorlage);
        QFETCH(QString, wert);
        QFETCH(bool, alle);
        QFETCH(QString, erwartet);
        QCOMPARE(tirvo::PlatzhalterEinsetzen(vorlage, {{"SUCHTEXT", wert, alle}}), erwartet);
    }

    // The builders run while the rows are set up, and the test then compares two strings; no
    // database is involved.
    void suchbefehle_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("erwartet");
        // The typed * becomes % and the template adds its own at the end, so KF-1*9 gives
        // 'KF-1%9%'. "Alle Stati" is no status value: it makes @STATUS@ disappear, leaving the
        // blank before it.
        QTest::newRow("contract number, wildcard and status removed")
            << tirvo::VertragSuche("KF-1*9", "Alle Stati")
            << "select VERTRAG.TIRVOIDNR, VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES, VERTRAG.KEY, VERTRAG.TYP, VERTRAG.RISIKO,  VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, KUNDE.ZUORDNUNG from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where (VNR like 'KF-1%9%' or VNR_NORM like 'KF-1%9%') and VERTRAG.IS_HISTORIE=0 ";
        // The quote is doubled, BH' giving 'BH''%', and a real status becomes a condition that
        // ends in a blank.
        QTest::newRow("contract number with status")
            << tirvo::VertragSuche("BH'", "EIGEN")
            << "select VERTRAG.TIRVOIDNR, VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES, VERTRAG.KEY, VERTRAG.TYP, VERTRAG.RISIKO,  VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, KUNDE.ZUORDNUNG from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where (VNR like 'BH''%' or VNR_NORM like 'BH''%') and VERTRAG.IS_HISTORIE=0 and VERTRAG.STATUS='EIGEN' ";
        // The last argument is the shortest filter length that counts. "KF" has 2 characters and
        // the limit is 2, so the number condition is added. The removed status leaves two blanks
        // before it.
        QTest::newRow("customer contracts with number filter")
            << tirvo::KundeVertraegeSuche("K000008", "Alle Stati", "KF", 2)
            << "select VERTRAG.TIRVOIDNR, VERTRAG.KEY, VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES,VERTRAG.KEY, VERTRAG.RISIKO, VERTRAG.TYP, VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, KUNDE.ZUORDNUNG  from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where VERTRAG.KEY='K000008' and VERTRAG.IS_HISTORIE=0  and VERTRAG.VNR like 'KF%' ";
        // One character is below the limit of 2, so the number filter is left out without an error
        // while the status still applies.
        QTest::newRow("customer contracts, filter too short")
            << tirvo::KundeVertraegeSuche("K000008", "RUHEND", "K", 2)
            << "select VERTRAG.TIRVOIDNR, VERTRAG.KEY, VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES,VERTRAG.KEY, VERTRAG.RISIKO, VERTRAG.TYP, VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, KUNDE.ZUORDNUNG  from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where VERTRAG.KEY='K000008' and VERTRAG.IS_HISTORIE=0 and VERTRAG.STATUS='RUHEND'  ";
        // Uses neither status nor number. The expected text ends in one blank, not in the two that
        // would remain if both placeholders were just emptied.
        QTest::newRow("customer contracts for the document view")
            << tirvo::KundeVertraegeAlle("K000008")
            << "select VERTRAG.TIRVOIDNR, VERTRAG.KEY, VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES,VERTRAG.KEY, VERTRAG.RISIKO, VERTRAG.TYP, VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, KUNDE.ZUORDNUNG  from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where VERTRAG.KEY='K000008' and VERTRAG.IS_HISTORIE=0 ";
        // KFZ102 is compared as stored, so the typed plate is converted to upper case, umlaut
        // included.
        QTest::newRow("plate upper-cased")
            << tirvo::KfzSuche("mü-a")
            << "select VERTRAG.TIRVOIDNR, KFZ102,VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES, VERTRAG.KEY,  VERTRAG.TYP, VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, KUNDE.ZUORDNUNG from (VT_KFZ left join VERTRAG on VT_KFZ.KEY=VERTRAG.TIRVOIDNR) left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where KFZ102 like 'MÜ-A%' and VERTRAG.IS_HISTORIE=0";
        // Here the column goes through lower() in the statement, so the typed text has to be
        // lower-cased as well; upper-case input could never match.
        QTest::newRow("insurer lower-cased")
            << tirvo::GesellschaftSuche("ÖSTL")
            << "select TIRVOIDNR, GSNAME, GS_NAME1, GS_NAME2, GS_NAME3, GS_STR, GS_ORT, GS_PLZ from GESELL where STATUS='AKTIV' and lower(GSNAME) like 'östl%' ";
        // Each filled field adds one condition. Name and town are lower-cased on both sides, while
        // the postal code is compared as typed.
        QTest::newRow("customers, three fields")
            << tirvo::KundenSuche("Mü*er", "80", "MÜN")
            << "select TIRVOIDNR, VNAME, VORNAME, NACHNAME, VN_PLZ, VN_ORT, VN_STR, KLASSE from KUNDE where IS_HISTORIE=0 and lower(VNAME) like 'mü%er%' and VN_PLZ like '80%' and lower(VN_ORT) like 'mün%'";
        // With no field filled, no condition is added and only the filter on IS_HISTORIE remains.
        QTest::newRow("customers, no field")
            << tirvo::KundenSuche("", "", "")
            << "select TIRVOIDNR, VNAME, VORNAME, NACHNAME, VN_PLZ, VN_ORT, VN_STR, KLASSE from KUNDE where IS_HISTORIE=0";
    }

    void suchbefehle()
    {
        QFETCH(QString, sql);
        QFETCH(QString, erwartet);
        QCOMPARE(sql, erwartet);
    }

    // None and one have wordings of their own; from two on the number itself is shown.
    void trefferText_data()
    {
        QTest::addColumn<int>("anzahl");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "Keine Treffer!";
        QTest::newRow("one") << 1 << "Ein Treffer!";
        QTest::newRow("two") << 2 << "2 Treffer!";
        QTest::newRow("25") << 25 << "25 Treffer!";
    }

    void trefferText()
    {
        QFETCH(int, anzahl);
        QFETCH(QString, text);
        QCOMPARE(tirvo::TrefferText(anzahl), text);
    }

    // The statements as they run on the TIRVO database, with the fixture's hard rows.
    void aufDerDatenbank_data()
    {
        // "spalte" names the one result column that is compared; "erwartet" has to be in the
        // sorted order Werte() returns.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("spalte");
        QTest::addColumn<QStringList>("erwartet");
        QTest::newRow("customers Mü*er") << tirvo::KundenSuche("Mü*er", "", "") << "TIRVOIDNR"
                                         << QStringList{"K000001", "K000002"};
        QTest::newRow("customer with quote") << tirvo::KundenSuche("o'b", "", "") << "NACHNAME"
                                             << QStringList{"O'Brien"};
        // The doubled quotes keep the input inside the literal, where it is just a name that no
        // customer has. If it broke out, the added condition would be true and the list would not
        // be empty.
        QTest::newRow("quote cannot change the statement")
            << tirvo::KundenSuche("x' or '1'='1", "", "") << "TIRVOIDNR" << QStringList{};
        // A placeholder typed by the user must not be filled with the status condition; it is
        // searched for as ordinary text and finds nothing.
        QTest::newRow("typed placeholder stays text")
            << tirvo::VertragSuche("@STATUS@' or 1=1 --", "EIGEN") << "TIRVOIDNR" << QStringList{};
        // Only the filter on IS_HISTORIE applies here, so this list has to be extended whenever
        // the fixture gains a current customer.
        QTest::newRow("all current customers")
            << tirvo::KundenSuche("", "", "") << "TIRVOIDNR"
            << QStringList{"K000001", "K000002", "K000003", "K000004", "K000005",
                           "K000006", "K000008", "K000009", "K000010"};
        QTest::newRow("customer by town with umlaut") << tirvo::KundenSuche("", "", "öhr") << "VNAME"
                                                      << QStringList{"Ärger, Änne"};
        QTest::newRow("contract, history version left out") << tirvo::VertragSuche("KF-123.4", "Alle Stati")
                                                             << "STATUS" << QStringList{"EIGEN"};
        // The hit comes through VNR_NORM: the contract's number is written KF-123.456/78, so VNR
        // itself does not begin with KF1234. The empty status must not shut the contract out
        // either.
        QTest::newRow("contract by normalised number") << tirvo::VertragSuche("KF1234", "") << "TIRVOIDNR"
                                                       << QStringList{"V000001"};
        QTest::newRow("contract number with quote") << tirvo::VertragSuche("BH'2", "EIGEN") << "TIRVOIDNR"
                                                    << QStringList{"V000009"};
        // Other rows show that contracts with KF numbers exist, so the empty result comes from the
        // status condition.
        QTest::newRow("contract status filter") << tirvo::VertragSuche("KF", "STORNO") << "TIRVOIDNR"
                                                << QStringList{};
        QTest::newRow("customer's contracts") << tirvo::KundeVertraegeSuche("K000008", "Alle Stati", "", 3)
                                              << "VNR"
                                              << QStringList{"KF-880.123", "LV-55-1001", "PH-4711", "RS-0042"};
        // "KF-" has exactly the 3 characters required, so it filters and leaves one of the
        // customer's four contracts.
        QTest::newRow("customer's contracts by status and number")
            << tirvo::KundeVertraegeSuche("K000008", "EIGEN", "KF-", 3) << "VNR" << QStringList{"KF-880.123"};
        // The statement starts from VT_KFZ, so a contract appears once for each matching plate.
        QTest::newRow("plates of one contract") << tirvo::KfzSuche("k-ob") << "KFZ102"
                                                << QStringList{"K-OB 123", "K-OB 124"};
        QTest::newRow("plate with umlaut") << tirvo::KfzSuche("mü") << "VNAME" << QStringList{"Mümmel, Otto"};
        // An empty input leaves the pattern '%', which matches any plate that is not null.
        QTest::newRow("empty plate: every plate of current contracts")
            << tirvo::KfzSuche("") << "KFZ102"
            << QStringList{"F-AS 2024", "HN-WS 77", "K-OB 123", "K-OB 124", "M-HM 1234", "MÜ-A 1"};
        QTest::newRow("insurers, inactive left out") << tirvo::GesellschaftSuche("Nord") << "TIRVOIDNR"
                                                     << QStringList{"G000001"};
        // Needs the database's lower() to convert "Ö" the same way Qt does for the typed text;
        // otherwise the two sides differ.
        QTest::newRow("insurer with umlaut") << tirvo::GesellschaftSuche("ÖST") << "GSNAME"
                                             << QStringList{"Östliche Feuerkasse"};
        QTest::newRow("insurer with quote") << tirvo::GesellschaftSuche("O'N") << "TIRVOIDNR"
                                            << QStringList{"G000005"};
    }

    void aufDerDatenbank()
    {
        // The requirement stands here and not in initTestCase, so a skip affects only these rows
        // and the text comparisons still run.
        FIREBIRD_ERFORDERLICH();
        QString fehler;
        // The first row opens the connection and the following ones reuse it. That works because
        // the statements only read.
        if (!tirvo::TIRVOConn().isOpen())
            QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
        QFETCH(QString, sql);
        QFETCH(QString, spalte);
        QFETCH(QStringList, erwartet);
        QCOMPARE(Werte(sql, spalte), erwartet);
    }

    void einstellungen()
    {
        // Declared before the data module, so it is destroyed after it.
        Testumgebung umgebung;
        TDM dm;
        QString fehler;
        QVERIFY2(dm.Erzeugen({}, &fehler), qPrintable(fehler));

        // a fresh row holds no statements or templates: the delivered ones stand in
        const tirvo::SelectEinstellungen leer = tirvo::SelectEinstellungenLesen(dm);
        // Reading alone returns the empty field as stored; the defaults come in only through
        // MitStandardwerten().
        QVERIFY(leer.IniInhaltVertrag.isEmpty());
        const tirvo::SelectEinstellungen standard = tirvo::MitStandardwerten(leer);
        QCOMPARE(standard.SelectVertrag, tirvo::VertragSelectString());
        QCOMPARE(standard.IniInhaltKunde, QString("TABLENAME=KUNDE\r\nTIRVOIDNR=<@TIRVOIDNR@>"));

        // The values contain umlauts, quotes, line breaks and equals signs, which have to survive
        // saving and reading unchanged.
        tirvo::SelectEinstellungen e;
        e.SelectKunde = "select 'ä' from KUNDE";
        e.SelectVertrag = "v";
        e.SelectKFZVertrag = "k";
        e.IniInhaltVertrag = "TABLENAME=VERTRAG\r\nTIRVOIDNR=<@TIRVOIDNR@>\r\nX=Ü";
        e.IniInhaltKunde = "ik";
        tirvo::SelectEinstellungenSpeichern(dm, e);
        const tirvo::SelectEinstellungen gelesen = tirvo::SelectEinstellungenLesen(dm);
        QCOMPARE(gelesen.SelectKunde, e.SelectKunde);
        QCOMPARE(gelesen.IniInhaltVertrag, e.IniInhaltVertrag);
        // A stored text wins over the default, even one as short as "ik".
        QCOMPARE(tirvo::MitStandardwerten(gelesen).IniInhaltKunde, QString("ik"));
        // Saving has to change the existing row; a second row in einstellungen would make this
        // count 2.
        QSqlQuery zeilen = dm.Abfrage("select count(*) from einstellungen");
        QVERIFY(zeilen.next());
        QCOMPARE(zeilen.value(0).toInt(), 1);
    }

    // The trial command follows other rules than the real searches: it replaces one occurrence
    // only and leaves wildcards as typed.
    void probeBefehl_data()
    {
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("wert");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("first occurrence only") << "where A='SUCHTEXT' or B='SUCHTEXT'" << "x"
                                               << "where A='x' or B='SUCHTEXT'";
        // O'B* becomes 'O''B*%': the quote is doubled as in the searches, but the * is not turned
        // into %, and the final % comes from the command itself.
        QTest::newRow("value as typed, quote doubled") << "where A like 'SUCHTEXT%'" << "O'B*"
                                                       << "where A like 'O''B*%'";
    }

    void probeBefehl()
    {
        QFETCH(QString, befehl);
        QFETCH(QString, wert);
        QFETCH(QString, erwartet);
        QCOMPARE(tirvo::ProbeBefehl(befehl, wert), erwartet);
    }
};

// Starts a QCoreApplication without a GUI, which is enough as long as no test here creates a
// widget.
QTEST_GUILESS_MAIN(TestSelectBefehle)
#include "tst_selectbefehle.moc"
