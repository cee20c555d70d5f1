/*
 * Clicks the buttons of the navigator bar and compares the view, the model and the database
 * afterwards. init builds a new database with two rows, a model, a view and the bar for each test,
 * and cleanup takes them down in reverse order. Messages to the user are collected by the
 * Testumgebung.
 */
#include "common/tabellennavigator.h"
#include "tests/testsupport/testumgebung.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// The navigator bar on a real table: insert and save, cancel, delete, and a database refusal shown as a message.
class TestTabellennavigator : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bearbeiten();
    void verweigertesSpeichern();
    void bewegen();

private:
    QStringList zeilen() const;
    void klick(Tabellennavigator::Knopf knopf) { navigator->Schaltflaeche(knopf)->click(); }

    std::unique_ptr<Testumgebung> umgebung;
    std::unique_ptr<QSqlTableModel> modell;
    std::unique_ptr<QTableView> ansicht;
    std::unique_ptr<Tabellennavigator> navigator;
};

void TestTabellennavigator::init()
{
    umgebung = std::make_unique<Testumgebung>();
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "navigator");
    db.setDatabaseName(umgebung->Datei("t.db"));
    QVERIFY(db.open());
    // The "not null" is what makes the database refuse the empty row in verweigertesSpeichern.
    QSqlQuery(db).exec("create table belegarten (Belegart varchar(100) not null)");
    QSqlQuery(db).exec("insert into belegarten values ('Police'), ('Rechnung')");
    modell = std::make_unique<QSqlTableModel>(nullptr, db);
    modell->setTable("belegarten");
    // Changes stay in the model until they are submitted, which gives the save and cancel buttons
    // something to act on.
    modell->setEditStrategy(QSqlTableModel::OnManualSubmit);
    modell->select();
    ansicht = std::make_unique<QTableView>();
    ansicht->setModel(modell.get());
    navigator = std::make_unique<Tabellennavigator>(Tabellennavigator::Bewegen | Tabellennavigator::Bearbeiten);
    navigator->SetTabelle(modell.get(), ansicht.get());
}

void TestTabellennavigator::cleanup()
{
    navigator.reset();
    ansicht.reset();
    modell.reset();
    // The model must be gone before its connection is removed, and the folder with the database
    // file goes last.
    QSqlDatabase::removeDatabase("navigator");
    umgebung.reset();
}

// Asks the database and not the model, so rows that are not yet saved do not appear.
QStringList TestTabellennavigator::zeilen() const
{
    QStringList l;
    QSqlQuery q("select Belegart from belegarten order by rowid", QSqlDatabase::database("navigator"));
    while (q.next())
        l << q.value(0).toString();
    return l;
}

void TestTabellennavigator::bearbeiten()
{
    klick(Tabellennavigator::Einfuegen);
    // Rows count from 0: the new row comes after the two existing ones and becomes the current
    // one.
    QCOMPARE(ansicht->currentIndex().row(), 2);
    modell->setData(modell->index(2, 0), "Mahnung");
    klick(Tabellennavigator::Speichern);
    QCOMPARE(zeilen(), QStringList({"Police", "Rechnung", "Mahnung"}));

    klick(Tabellennavigator::Einfuegen);
    modell->setData(modell->index(3, 0), "Entwurf");
    klick(Tabellennavigator::Abbrechen);
    // Three saved rows remain, the draft is gone from the model too.
    QCOMPARE(modell->rowCount(), 3);
    QCOMPARE(zeilen(), QStringList({"Police", "Rechnung", "Mahnung"}));

    ansicht->setCurrentIndex(modell->index(1, 0));
    // Deleting reaches the database without a click on save, and the check for messages below
    // shows that no question is asked.
    klick(Tabellennavigator::Loeschen);
    QCOMPARE(zeilen(), QStringList({"Police", "Mahnung"}));
    QCOMPARE(umgebung->Meldungen().GezeigteTexte(), QStringList());
}

void TestTabellennavigator::verweigertesSpeichern()
{
    // An empty row is refused: a German line and the database's own text reach the user, nothing is written.
    klick(Tabellennavigator::Einfuegen);
    klick(Tabellennavigator::Speichern);
    QCOMPARE(umgebung->Meldungen().GezeigteTexte().size(), 1);
    QVERIFY2(umgebung->Meldungen().GezeigteTexte().first().startsWith("Die Änderung konnte nicht gespeichert werden."),
             qPrintable(umgebung->Meldungen().GezeigteTexte().first()));
    QCOMPARE(zeilen(), QStringList({"Police", "Rechnung"}));
}

void TestTabellennavigator::bewegen()
{
    klick(Tabellennavigator::Letzter);
    QCOMPARE(ansicht->currentIndex().row(), 1);
    // On the last row the button has no effect; the position neither wraps round nor becomes
    // invalid.
    klick(Tabellennavigator::Naechster);
    QCOMPARE(ansicht->currentIndex().row(), 1);
    klick(Tabellennavigator::Erster);
    klick(Tabellennavigator::Vorheriger);
    QCOMPARE(ansicht->currentIndex().row(), 0);
    // A bar without movement offers no such buttons.
    Tabellennavigator nurBearbeiten(Tabellennavigator::Bearbeiten);
    // A button of a group that was not requested is returned as null, so callers must check the
    // pointer.
    QVERIFY(!nurBearbeiten.Schaltflaeche(Tabellennavigator::Erster));
    QVERIFY(nurBearbeiten.Schaltflaeche(Tabellennavigator::Speichern));
}

QTEST_MAIN(TestTabellennavigator)
#include "tst_tabellennavigator.moc"
