// "SQL Direkt" as a user drives it, on a SQLite database and on the Firebird test server: connecting,
// results, errors of typed statements, cancelling a long statement, the blob saved as a file, the value
// search, the stored connection strings, and the table copy from Firebird into SQLite.
#include "maintenance/formsqldirekt.h"
#include "maintenance/sqldirektlisten.h"
#include "settings/dm.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QTest>
namespace {

// qCompress puts the length in front of a zlib stream.
QByteArray gepackt(const QByteArray& daten)
{
    return qCompress(daten).mid(4);
}

QString jet(const QString& datei)
{
    // The string names the Jet provider while the tests put a SQLite file behind it. The window
    // has to open the SQLite file for this form.
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + datei + ";";
}

QString firebird()
{
    // Firebird takes the database as host/port:path, followed here by user and password.
    return "Driver=Firebird/InterBase(r) driver;Dbname=" + firebirdtest::Server() + "/" +
           QString::number(firebirdtest::Port()) + ":" + firebirdtest::TirvoTestDatenbank() +
           ";UID=SYSDBA;PWD=" + firebirdtest::Kennwort() + ";";
}

} // namespace

// Works the window through its widgets, found by object name, and waits for its signals Bereit and
// ErgebnisFertig. The environment, the TDM and the prepared SQLite file are shared by all tests,
// while each test gets a new window and an empty message list. Statements run while the event loop
// goes on, so a test creates its QSignalSpy before the click and waits after it.
class TestFormSqlDirekt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void ergebnisUndFehler_data();
    void ergebnisUndFehler();
    void abbruch_data();
    void abbruch();
    void blobSpeichern();
    void alleFelderOhneUser();
    void kennwortNieImKlartext();
    void kopieFirebirdNachSqlite();
    void kopieInDieQuelleVerweigert();

private:
    // Gives null when no child has this name and type, and the callers use the result unchecked.
    // Whoever renames a widget in the form has to rename it here, as the compiler will not notice.
    template <typename T> T* w(const QString& name) { return m_fenster->findChild<T*>(name); }
    // click() does nothing on a disabled button, so a test that depends on the button being
    // enabled checks that first.
    void klick(const QString& name) { w<QPushButton>(name)->click(); }
    bool verbinden(const QString& verbindung);
    bool bereit(int ms = 30000);
    QStringList meldungen() const { return m_umgebung->Meldungen().GezeigteTexte(); }

    // The order matters for destruction: the window goes first, then the TDM, then the
    // environment.
    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TformSQLDirekt> m_fenster;
    QString m_sqlite; // a database with the tables the tests look at
};

void TestFormSqlDirekt::initTestCase()
{
    m_umgebung = std::make_unique<Testumgebung>();
    m_dm = std::make_unique<TDM>();
    m_dm->ComputerdatenErmitteln();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    DM = m_dm.get();
    m_sqlite = m_umgebung->Datei("daten.db");
    {
        // The inner block ends the lives of db and q before removeDatabase is called. Qt warns
        // about a connection still in use if a handle or query is left.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "vorbereiten");
        db.setDatabaseName(m_sqlite);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("create table KUNDE (NR integer, NAME1 varchar(40), NOTIZ text)"));
        // The word Schaden stands in one NOTIZ here and in USER below, which is what
        // alleFelderOhneUser searches for. The two rows are also the count that other tests
        // expect.
        QVERIFY(q.exec("insert into KUNDE values (1, 'Müller', 'Anruf wegen Schaden'), (2, 'Meier', null)"));
        QVERIFY(q.exec("create table USER (NR integer, KENNUNG varchar(40))"));
        QVERIFY(q.exec("insert into USER values (1, 'Schaden')"));
        QVERIFY(q.exec("create table DOKUMENT (NR integer, INHALT blob)"));
        q.prepare("insert into DOKUMENT values (1, ?)");
        // Bound as a byte array so that it is stored as a blob unchanged. It is a bare zlib stream
        // without Qt's length in front.
        q.addBindValue(gepackt("%PDF-1.4 ein Dokument mit Umlauten äöü"));
        QVERIFY(q.exec());
    }
    QSqlDatabase::removeDatabase("vorbereiten");
}

void TestFormSqlDirekt::cleanupTestCase()
{
    // The global pointer is cleared before the object it points to is destroyed, and the
    // environment goes last.
    DM = nullptr;
    m_dm.reset();
    m_umgebung.reset();
}

void TestFormSqlDirekt::init()
{
    m_umgebung->Meldungen().Leeren();
    m_fenster = std::make_unique<TformSQLDirekt>();
    m_fenster->show();
}

void TestFormSqlDirekt::cleanup()
{
    m_fenster.reset();
}

bool TestFormSqlDirekt::bereit(int ms)
{
    // The spy exists before the button is looked at. If the window is already idle, no signal
    // would come, so the enabled button counts as ready and the wait is skipped.
    QSignalSpy spion(m_fenster.get(), &TformSQLDirekt::Bereit);
    return w<QPushButton>("btnConnect")->isEnabled() || spion.wait(ms);
}

// Adds the connection string, selects it and connects. True means that the window reported back
// and lists at least one table.
bool TestFormSqlDirekt::verbinden(const QString& verbindung)
{
    m_fenster->QuellenErgaenzen({verbindung});
    m_fenster->hide();
    m_fenster->show(); // reads the lists again
    auto* liste = w<QComboBox>("cbConnections");
    // The entries are found by their data, since the shown text hides the password. An unknown
    // string gives -1, which the next check turns into false.
    liste->setCurrentIndex(liste->findData(verbindung));
    if (liste->currentIndex() < 0)
        return false;
    QSignalSpy spion(m_fenster.get(), &TformSQLDirekt::Bereit);
    klick("btnConnect");
    // wait() counts only signals that arrive after it begins, so it relies on the connection
    // reporting through the event loop and not within the click.
    return spion.wait(30000) && w<QListWidget>("lbTabellen")->count() > 0;
}

void TestFormSqlDirekt::ergebnisUndFehler_data()
{
    QTest::addColumn<bool>("aufFirebird");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("status"); // after "Öffnen"; empty: an error box
    QTest::newRow("SQLite") << false << "select * from KUNDE order by NR"
                            << "2 Datensätze.";
    QTest::newRow("SQLite Syntaxfehler") << false << "selec * from KUNDE"
                                         << "";
    // The status counts result rows, and count(*) gives one, however many customers there are. The
    // wording stays plural for one row too.
    QTest::newRow("Firebird") << true << "select count(*) from KUNDE"
                              << "1 Datensätze.";
    QTest::newRow("Firebird Syntaxfehler") << true << "select * form KUNDE"
                                           << "";
}

void TestFormSqlDirekt::ergebnisUndFehler()
{
    QFETCH(bool, aufFirebird);
    QFETCH(QString, sql);
    QFETCH(QString, status);
    if (aufFirebird)
        FIREBIRD_ERFORDERLICH();
    QVERIFY(verbinden(aufFirebird ? firebird() : jet(m_sqlite)));
    w<QPlainTextEdit>("memoBefehl")->setPlainText(sql);
    QVERIFY(w<QPushButton>("btnOeffnen")->isDefault());
    QSignalSpy fertig(m_fenster.get(), &TformSQLDirekt::ErgebnisFertig);
    klick("btnOeffnen");
    QVERIFY(fertig.wait(30000));
    // Checked before the branch for errors: a failed statement must also be in the history, at the
    // top, and have a duration.
    QCOMPARE(w<QListWidget>("lbHistorie")->item(0)->text(), sql);
    QVERIFY(w<QLabel>("lblDauer")->text().endsWith(" ms"));
    if (status.isEmpty()) {
        QCOMPARE(meldungen().size(), 1);
        // The fixed beginning is 32 characters long with its line break, so more than 40 means at
        // least nine characters of the database's own error text behind it.
        QVERIFY2(meldungen().first().startsWith("Die Abfrage ist fehlgeschlagen:\n") &&
                     meldungen().first().size() > 40,
                 qPrintable(meldungen().first()));
        return;
    }
    QCOMPARE(w<QLabel>("lblStatus")->text(), status);
    QVERIFY(meldungen().isEmpty());
    // Only the SQLite rows were written by this test, so only their contents can be compared.
    if (!aufFirebird) {
        auto* grid = w<QTableView>("gridErgebnis");
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QString("Müller"));
        QCOMPARE(grid->columnWidth(0), 60);
        // The navigator moves through the result.
        w<QToolButton>("navLetzter")->click();
        // Two rows, so the last one has index 1 and the step back leads to index 0.
        QCOMPARE(grid->currentIndex().row(), 1);
        w<QToolButton>("navVorheriger")->click();
        QCOMPARE(grid->currentIndex().row(), 0);
    }
}

void TestFormSqlDirekt::abbruch_data()
{
    QTest::addColumn<bool>("aufFirebird");
    QTest::addColumn<QString>("sql");
    // The recursion has no end condition, so this statement can finish only by being cancelled.
    QTest::newRow("SQLite")
        << false << "with recursive z(n) as (select 1 union all select n + 1 from z) select count(*) from z";
    // Joins a system table with itself three times without a condition. With 200 rows in it that
    // would be 200^4, or 1.6 billion, combinations to count.
    QTest::newRow("Firebird")
        << true << "select count(*) from RDB$FIELDS a, RDB$FIELDS b, RDB$FIELDS c, RDB$FIELDS d";
}

void TestFormSqlDirekt::abbruch()
{
    QFETCH(bool, aufFirebird);
    QFETCH(QString, sql);
    if (aufFirebird)
        FIREBIRD_ERFORDERLICH();
    QVERIFY(verbinden(aufFirebird ? firebird() : jet(m_sqlite)));
    w<QPlainTextEdit>("memoBefehl")->setPlainText(sql);
    QSignalSpy fertig(m_fenster.get(), &TformSQLDirekt::ErgebnisFertig);
    klick("btnOeffnen");
    // The statement runs until it is cancelled: the window answers meanwhile.
    QVERIFY(!fertig.wait(300));
    QVERIFY(w<QPushButton>("btnAbbruch")->isEnabled());
    // The cancel must still lead to ErgebnisFertig. It is shown in the status line and not as an
    // error box.
    klick("btnAbbruch");
    QVERIFY(fertig.wait(20000));
    QVERIFY2(w<QLabel>("lblStatus")->text().startsWith("Abgebrochen"),
             qPrintable(w<QLabel>("lblStatus")->text()));
    QVERIFY(meldungen().isEmpty());
    // The connection takes the next statement.
    w<QPlainTextEdit>("memoBefehl")->setPlainText(aufFirebird ? "select 1 from RDB$DATABASE" : "select 1");
    klick("btnOeffnen");
    // The same spy serves again, because each wait() needs a new signal and does not count the
    // earlier one.
    QVERIFY(fertig.wait(20000));
    QCOMPARE(w<QLabel>("lblStatus")->text(), QString("1 Datensätze."));
}

void TestFormSqlDirekt::blobSpeichern()
{
    QVERIFY(verbinden(jet(m_sqlite)));
    w<QPlainTextEdit>("memoBefehl")->setPlainText("select NR, INHALT from DOKUMENT");
    QSignalSpy fertig(m_fenster.get(), &TformSQLDirekt::ErgebnisFertig);
    klick("btnOeffnen");
    QVERIFY(fertig.wait(30000));
    auto* grid = w<QTableView>("gridErgebnis");
    // isHidden() asks for the button's own state. isVisible() would also be false if just a page
    // around it were not shown.
    QVERIFY(w<QPushButton>("btnBlobSpeichern")->isHidden());
    // Emitting the view's signal replaces a mouse click and needs no screen position. Column 1 is
    // the blob.
    emit grid->clicked(grid->model()->index(0, 1));
    QVERIFY(!w<QPushButton>("btnBlobSpeichern")->isHidden());
    const QString datei = m_umgebung->Datei("blob.pdf");
    // The answer must be set before the click, since the window asks for the path while the click
    // is being handled.
    m_umgebung->Meldungen().PfadAntworten(datei);
    klick("btnBlobSpeichern");
    QFile f(datei);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("%PDF-1.4 ein Dokument mit Umlauten äöü"));
    // A value that is no zlib stream: a message, no file.
    w<QPlainTextEdit>("memoBefehl")->setPlainText("select NR, cast('kein zlib' as blob) from DOKUMENT");
    klick("btnOeffnen");
    QVERIFY(fertig.wait(30000));
    emit grid->clicked(grid->model()->index(0, 1));
    // A path is given here as well, so the absent file shows that nothing was written, and not
    // that the question was left unanswered.
    m_umgebung->Meldungen().PfadAntworten(m_umgebung->Datei("kaputt.pdf"));
    klick("btnBlobSpeichern");
    QCOMPARE(meldungen(), QStringList{"Der Blobinhalt ist kein vollständiger zlib-Datenstrom."});
    QVERIFY(!QFile::exists(m_umgebung->Datei("kaputt.pdf")));
}

void TestFormSqlDirekt::alleFelderOhneUser()
{
    QVERIFY(verbinden(jet(m_sqlite)));
    w<QLineEdit>("edWert")->setText("Schaden");
    w<QRadioButton>("rbAlleFelder")->setChecked(true);
    QSignalSpy spion(m_fenster.get(), &TformSQLDirekt::Bereit);
    klick("btnSuchen");
    QVERIFY(spion.wait(30000));
    // The table USER holds the value as well; the search leaves it out.
    QCOMPARE(w<QPlainTextEdit>("memoInfo")->toPlainText(), QString("KUNDE => NOTIZ"));
    // The value is searched anywhere in a field, which is why "Anruf wegen Schaden" counts as a
    // hit.
    QVERIFY(w<QLineEdit>("edLetzteSuche")->text().contains("like '%Schaden%'"));
}

void TestFormSqlDirekt::kennwortNieImKlartext()
{
    const QString kennwort = "Geheim-4711";
    const QString verbindung = "DSN=Lager;UID=pflege;PWD=" + kennwort + ";";
    m_fenster->QuellenErgaenzen({verbindung});
    sqldirekt::ZielDBSchreiben(verbindung);
    // Reads the table directly, past the functions that give the strings back in clear, to see
    // what is really stored.
    QSqlQuery q(DM->DBConnMain());
    QVERIFY(q.exec("select ConnString from connectionlist"));
    int zeilen = 0;
    while (q.next()) {
        ++zeilen;
        QVERIFY2(!q.value(0).toString().contains(kennwort), qPrintable(q.value(0).toString()));
    }
    // Without any row the loop above would pass without having checked anything.
    QVERIFY(zeilen > 0);
    QFile registry(m_umgebung->Datei("registry.ini"));
    QVERIFY(registry.open(QIODevice::ReadOnly));
    // Searches the raw file, so the password is found under whichever key it might have been
    // written.
    QVERIFY(!registry.readAll().contains(kennwort.toUtf8()));
    // Read back in clear, shown covered.
    QVERIFY(sqldirekt::VerbindungenLesen("connectionlist").contains(verbindung));
    QCOMPARE(sqldirekt::ZielDBLesen(), verbindung);
    m_fenster->hide();
    m_fenster->show();
    auto* liste = w<QComboBox>("cbConnections");
    // The entry keeps the clear string as its data, which connecting needs. Only the text shown
    // for it must leave the password out.
    const int i = liste->findData(verbindung);
    QVERIFY(i >= 0);
    QVERIFY(!liste->itemText(i).contains(kennwort));
}

void TestFormSqlDirekt::kopieFirebirdNachSqlite()
{
    FIREBIRD_ERFORDERLICH();
    QVERIFY(verbinden(firebird()));
    const QString ziel = m_umgebung->Datei("kopie.db");
    auto* zielListe = w<QComboBox>("cbZielDB");
    zielListe->addItem(ziel, jet(ziel));
    zielListe->setCurrentIndex(zielListe->count() - 1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user. The
    // test sends it so that the window takes the new target.
    emit zielListe->activated(zielListe->currentIndex());
    // Uses bereit() because the window may already be idle again, in which case a plain wait for
    // the signal would run out.
    QVERIFY(bereit());
    auto* tabellen = w<QListWidget>("lbMigrationTabellen");
    const auto treffer = tabellen->findItems("VT_KFZ", Qt::MatchExactly);
    QCOMPARE(treffer.size(), 1);
    treffer.first()->setCheckState(Qt::Checked);
    // With no condition the whole table is copied, so the row counts of source and copy can be
    // compared below.
    w<QLineEdit>("edWhere")->clear();
    w<QLineEdit>("edOrderBy")->clear();
    QSignalSpy spion(m_fenster.get(), &TformSQLDirekt::Bereit);
    klick("btnAnlegenUebernehmen");
    QVERIFY(spion.wait(60000));
    QVERIFY2(meldungen().isEmpty(), qPrintable(meldungen().join('\n')));
    const QString protokoll = w<QPlainTextEdit>("memoProtokoll")->toPlainText();
    QVERIFY2(protokoll.contains("Tabelle VT_KFZ angelegt.") &&
                 protokoll.contains("Daten aus Tabelle VT_KFZ übernommen."),
             qPrintable(protokoll));

    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    // Counts over a separate connection and not through the window, so a mistake in the window's
    // reading cannot hide itself.
    QSqlQuery quelle(QSqlDatabase::database("TIRVOConn"));
    QVERIFY(quelle.exec("select count(*) from VT_KFZ"));
    QVERIFY(quelle.next());
    const int anzahl = quelle.value(0).toInt();
    // An empty source would make the comparison pass with 0 rows on both sides.
    QVERIFY(anzahl > 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "kopie");
        db.setDatabaseName(ziel);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("select count(*) from VT_KFZ"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), anzahl);
    }
    QSqlDatabase::removeDatabase("kopie");
}

void TestFormSqlDirekt::kopieInDieQuelleVerweigert()
{
    QVERIFY(verbinden(jet(m_sqlite)));
    auto* zielListe = w<QComboBox>("cbZielDB");
    zielListe->addItem(m_sqlite, jet(m_sqlite));
    zielListe->setCurrentIndex(zielListe->count() - 1);
    w<QListWidget>("lbMigrationTabellen")
        ->findItems("KUNDE", Qt::MatchExactly)
        .first()
        ->setCheckState(Qt::Checked);
    klick("btnAnlegen");
    // No wait is needed: the refusal comes within the click, before any work is started.
    QCOMPARE(meldungen().size(), 1);
    QVERIFY(meldungen().first().startsWith("Die Zieldatenbank ist die Quelldatenbank."));
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "pruefen");
    db.setDatabaseName(m_sqlite);
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec("select count(*) from KUNDE") && q.next());
    // The source still has its two rows, so the refused request neither emptied nor doubled the
    // table.
    QCOMPARE(q.value(0).toInt(), 2);
    // There is no inner block here, so the query and the handle are replaced by empty ones by hand
    // before the connection is removed.
    q = QSqlQuery();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("pruefen");
}

QTEST_MAIN(TestFormSqlDirekt)
#include "tst_formsqldirekt.moc"
