// The TIRVO test database as the program sees it through TIRVOConn: the ISO8859_1 columns come back as proper
// text, lower() folds umlauts, and the hard rows of the fixture are there.
#include "tests/testsupport/firebirdtest.h"
#include "tirvo/tirvoconn.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The slots share the one connection opened in initTestCase, and Qt Test runs them in the order
// they are declared. The first two only read. eigeneKopie deletes rows, so it works on a copy and
// connects back to the shared database before its last check.
class TestTirvoDatenbank : public QObject
{
    Q_OBJECT

private:
    // Takes the first column of each row, in the order the query returns them. A failed query
    // leaves only a warning and an empty list; since each expected list holds at least one value,
    // the comparison then fails.
    static QStringList Spalte(const QString& sql)
    {
        QSqlQuery q(tirvo::TIRVOConn());
        if (!q.exec(sql))
            qWarning() << q.lastError().text();
        QStringList werte;
        while (q.next())
            werte << q.value(0).toString();
        return werte;
    }

private slots:
    void initTestCase()
    {
        FIREBIRD_ERFORDERLICH();
        QString fehler;
        QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
        QVERIFY(tirvo::TIRVOConn().isOpen());
    }

    void abfragen_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("erwartet");
        // The first % stands for "hlmei" in Mühlmeier and for "ll" in Müller.
        QTest::newRow("umlaut prefix with wildcard")
            << "select VNAME from KUNDE where IS_HISTORIE=0 and lower(VNAME) like 'mü%er%' order by VNAME"
            << QStringList{"Mühlmeier, Peter", "Müller, Hans"};
        QTest::newRow("capital umlaut folded by lower")
            << "select VNAME from KUNDE where lower(VNAME) like 'ärger%'" << QStringList{"Ärger, Änne"};
        QTest::newRow("quote in name")
            << "select NACHNAME from KUNDE where lower(VNAME) like 'o''b%'" << QStringList{"O'Brien"};
        // coalesce replaces NULL but not an empty string. The expected "" is a company with both
        // names stored empty, "--" one with both NULL.
        QTest::newRow("company without first and last name")
            << "select coalesce(VORNAME, '-') || coalesce(NACHNAME, '-') from KUNDE where ZUORDNUNG='Firmenkunde' "
               "order by TIRVOIDNR"
            << QStringList{"", "--"};
        QTest::newRow("history rows excluded")
            << "select count(*) from KUNDE where IS_HISTORIE=0 and TIRVOIDNR='K000001'" << QStringList{"1"};
        QTest::newRow("two plates on one contract")
            << "select KFZ102 from VT_KFZ where KEY='V000003' order by KFZ102" << QStringList{"K-OB 123", "K-OB 124"};
        QTest::newRow("plate with umlaut")
            << "select KFZ102 from VT_KFZ where KFZ102 like 'MÜ%'" << QStringList{"MÜ-A 1"};
        // Two ids give three names, so at least one id occurs more than once in the table.
        QTest::newRow("document rights 2 and 6")
            << "select \"NAME\" from DOKRIGHTS where ID=2 or ID=6 order by \"NAME\" "
            << QStringList{"Außendienst", "Innendienst", "TIRVO-Anwender (System)"};
        // USER is a reserved word in Firebird and has to be quoted. The blank at the end of the
        // expected folder is part of the value and must not be trimmed.
        QTest::newRow("user table quoted")
            << "select DMS_DIR from \"USER\" where username='JÜRGEN'" << QStringList{"D:\\Eingang\\Jürgen "};
        QTest::newRow("processes of a customer")
            << "select NUMMER from TERMIN where KATEGORIE='Vorgang' and art='Kunde' and KEY='K000001' order by DATUM desc"
            << QStringList{"VG-1001", "VG-0999"};
    }

    void abfragen()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, erwartet);
        QCOMPARE(Spalte(sql), erwartet);
    }

    void dokumentInhalt()
    {
        QSqlQuery q(tirvo::TIRVOConn());
        QVERIFY(q.exec("select MEMO, COMPRESSION from BRIEFE where TIRVOIDNR in ('B000001', 'B000002') order by TIRVOIDNR"));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QString("1"));
        const QByteArray gepackt = q.value(0).toByteArray();
        // qUncompress expects the length in front of the zlib stream
        QByteArray mitLaenge(4, '\0');
        // The length is read big-endian: 00 00 04 00 is 1024. It serves as a first guess for the
        // buffer, which grows when the data unpack to more.
        mitLaenge[2] = 0x04;
        QVERIFY(qUncompress(mitLaenge + gepackt).startsWith("%PDF-1.4"));
        // The second document is stored unpacked, so its bytes are compared directly.
        QVERIFY(q.next());
        QVERIFY(q.value(0).toByteArray().startsWith("%PDF-1.4"));
    }

    // Tests that write get a database of their own; the shared one stays as seeded.
    void eigeneKopie()
    {
        QString fehler;
        const QString pfad = firebirdtest::TirvoKopieAnlegen("tirvo_kopie_tst.fdb", &fehler);
        QVERIFY2(!pfad.isEmpty(), qPrintable(fehler));
        QVERIFY2(firebirdtest::TirvoVerbinden(pfad, &fehler), qPrintable(fehler));
        QVERIFY(QSqlQuery(tirvo::TIRVOConn()).exec("delete from KUNDE"));
        QCOMPARE(Spalte("select count(*) from KUNDE"), QStringList{"0"});
        // Back on the shared database, K000003 must still be there, which shows that the delete
        // reached only the copy.
        QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
        QCOMPARE(Spalte("select count(*) from KUNDE where TIRVOIDNR='K000003'"), QStringList{"1"});
    }
};

QTEST_GUILESS_MAIN(TestTirvoDatenbank)
#include "tst_tirvodatenbank.moc"
