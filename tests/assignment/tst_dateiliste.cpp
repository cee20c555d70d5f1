#include "assignment/dateiliste.h"

#include <QSignalSpy>
#include <QtTest>

class TestDateiliste : public QObject
{
    Q_OBJECT
private slots:
    void grossKleinschreibung();
    void entfernenVerschiebtAuswahl_data();
    void entfernenVerschiebtAuswahl();
    void vieleDateien();
};

void TestDateiliste::grossKleinschreibung()
{
    Dateiliste l;
    QSignalSpy geaendert(&l, &Dateiliste::Geaendert);
    QVERIFY(l.Hinzufuegen("/a/Brief.PDF"));
    QVERIFY(!l.Hinzufuegen("/A/brief.pdf"));
    QCOMPARE(l.Hinzufuegen(QStringList{"/a/ÄRGER.pdf", "/a/ärger.pdf", "", "/a/brief.pdf", "/b/x.pdf"}), 2);
    QCOMPARE(l.Pfade(), QStringList({"/a/Brief.PDF", "/a/ÄRGER.pdf", "/b/x.pdf"}));
    QCOMPARE(geaendert.count(), 2);
    QCOMPARE(l.IndexVon("/B/X.PDF"), 2);
    l.Entfernen(0);
    QVERIFY(!l.Enthaelt("/a/brief.pdf"));
    QVERIFY(l.Hinzufuegen("/a/brief.pdf"));
    QCOMPARE(l.rowCount(), 3);
    // A plain ASCII path and one that folds to it (Kelvin sign) are the same entry.
    QVERIFY(l.Hinzufuegen("/a/kunde.pdf"));
    QVERIFY(!l.Hinzufuegen(QString::fromUtf8("/a/\u212Aunde.pdf")));
}

void TestDateiliste::entfernenVerschiebtAuswahl_data()
{
    QTest::addColumn<int>("auswahl");
    QTest::addColumn<int>("entfernt");
    QTest::addColumn<int>("danach");
    QTest::newRow("davor") << 2 << 0 << 1;
    QTest::newRow("selbst") << 1 << 1 << -1;
    QTest::newRow("dahinter") << 0 << 2 << 0;
    QTest::newRow("ausserhalb") << 1 << 7 << 1;
}

void TestDateiliste::entfernenVerschiebtAuswahl()
{
    QFETCH(int, auswahl);
    QFETCH(int, entfernt);
    QFETCH(int, danach);
    Dateiliste l;
    l.Hinzufuegen(QStringList{"/x/1.pdf", "/x/2.pdf", "/x/3.pdf"});
    l.SetItemIndex(auswahl);
    l.Entfernen(entfernt);
    QCOMPARE(l.ItemIndex(), danach);
    l.SetItemIndex(99);
    QCOMPARE(l.ItemIndex(), -1);
    QCOMPARE(l.Ausgewaehlt(), QString());
}

void TestDateiliste::vieleDateien()
{
    // 50,000 entries, then all of them again in other letter case: nothing is added twice.
    QStringList pfade;
    for (int i = 0; i < 50000; ++i)
        pfade << QString("/ablage/ordner%1/Datei%2.pdf").arg(i % 97).arg(i);
    Dateiliste l;
    for (const QString& p : pfade)
        l.Hinzufuegen(p);
    QCOMPARE(l.Anzahl(), 50000);
    QStringList gross;
    for (const QString& p : pfade)
        gross << p.toUpper();
    QCOMPARE(l.Hinzufuegen(gross), 0);
    QCOMPARE(l.Anzahl(), 50000);
}

QTEST_GUILESS_MAIN(TestDateiliste)
#include "tst_dateiliste.moc"
