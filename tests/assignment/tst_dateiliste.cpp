/*
 * Checks a list of file paths that holds each file once, however its path is spelled. The tests
 * add paths singly and in batches, then look at the return value, the stored order, the change
 * signal and the selected index. Real files, links and a pipe in temporary folders cover what
 * depends on the disk, while the other tests use paths that need not exist.
 */
#include "assignment/dateiliste.h"

#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

class TestDateiliste : public QObject
{
    Q_OBJECT
private slots:
    void grossKleinschreibung();
    void entfernenVerschiebtAuswahl_data();
    void entfernenVerschiebtAuswahl();
    void vieleDateien();
    void schreibweisen_data();
    void schreibweisen();
    void keineGewoehnlicheDatei();
};

void TestDateiliste::grossKleinschreibung()
{
    Dateiliste l;
    QSignalSpy geaendert(&l, &Dateiliste::Geaendert);
    QVERIFY(l.Hinzufuegen("/a/Brief.PDF"));
    QVERIFY(!l.Hinzufuegen("/A/brief.pdf"));
    // Of the five names only ÄRGER.pdf and x.pdf are new: ärger.pdf repeats one from the same
    // batch, brief.pdf one already listed, and the empty string is refused. Hence 2.
    QCOMPARE(l.Hinzufuegen(QStringList{"/a/ÄRGER.pdf", "/a/ärger.pdf", "", "/a/brief.pdf", "/b/x.pdf"}), 2);
    QCOMPARE(l.Pfade(), QStringList({"/a/Brief.PDF", "/a/ÄRGER.pdf", "/b/x.pdf"}));
    // One signal for the first single path and one for the whole batch; the refused path sends
    // none.
    QCOMPARE(geaendert.count(), 2);
    QCOMPARE(l.IndexVon("/B/X.PDF"), 2);
    l.Entfernen(0);
    QVERIFY(!l.Enthaelt("/a/brief.pdf"));
    // Removal must also free the comparison key, or this path would still count as present. It
    // returns at the end of the list.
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
    // Removing entry 0 moves the selected entry from 2 to 1, so the index has to follow the file.
    QTest::newRow("davor") << 2 << 0 << 1;
    QTest::newRow("selbst") << 1 << 1 << -1;
    QTest::newRow("dahinter") << 0 << 2 << 0;
    // Index 7 lies outside the three entries; removing it changes nothing.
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
    // An index past the end clears the selection instead of being cut to the last entry.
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
    // Comparing each new path with every earlier one would take about 1.25 billion comparisons
    // here, so the lookup must not depend on the length of the list.
    for (const QString& p : pfade)
        l.Hinzufuegen(p);
    QCOMPARE(l.Anzahl(), 50000);
    QStringList gross;
    for (const QString& p : pfade)
        gross << p.toUpper();
    QCOMPARE(l.Hinzufuegen(gross), 0);
    QCOMPARE(l.Anzahl(), 50000);
}

void TestDateiliste::schreibweisen_data()
{
    // Another spelling of ordner/x.pdf, relative to the temporary folder: listed once, handed over once.
    QTest::addColumn<QString>("andere");
    QTest::newRow("über ..") << "ordner/../ordner/x.pdf";
    QTest::newRow("mit /./") << "ordner/./x.pdf";
    QTest::newRow("doppelter Trenner") << "ordner//x.pdf";
    QTest::newRow("Link auf die Datei") << "verweis.pdf";
    QTest::newRow("Link auf den Ordner") << "ordnerverweis/x.pdf";
    QTest::newRow("andere Schreibung") << "ORDNER/X.PDF";
}

void TestDateiliste::schreibweisen()
{
    QFETCH(QString, andere);
    QTemporaryDir tmp;
    const QString wurzel = tmp.path() + "/";
    QVERIFY(QDir().mkpath(wurzel + "ordner"));
    QFile datei(wurzel + "ordner/x.pdf");
    QVERIFY(datei.open(QIODevice::WriteOnly));
    datei.close();
    QVERIFY(QFile::link(wurzel + "ordner/x.pdf", wurzel + "verweis.pdf"));
    QVERIFY(QFile::link(wurzel + "ordner", wurzel + "ordnerverweis"));

    Dateiliste l;
    QVERIFY(l.Hinzufuegen(wurzel + "ordner/x.pdf"));
    QVERIFY(!l.Hinzufuegen(wurzel + andere));
    // This overload receives the keys ready-made, one per path in the same order. They must come
    // from Schluessel, or the duplicate would go unnoticed.
    QCOMPARE(l.Hinzufuegen(QStringList{wurzel + andere}, QStringList{Dateiliste::Schluessel(wurzel + andere)}), 0);
    QCOMPARE(l.IndexVon(wurzel + andere), 0);
    QCOMPARE(l.Pfade(), QStringList{wurzel + "ordner/x.pdf"});

    // Once the file is handed over and gone, its entry leaves the list and the name may come again.
    QVERIFY(datei.remove());
    // Removal goes by index, so it works although the file can no longer be resolved on disk.
    l.Entfernen(0);
    QVERIFY(!l.Enthaelt(wurzel + "ordner/x.pdf"));
    QVERIFY(l.Hinzufuegen(wurzel + "ordner/x.pdf"));
}

// A path that exists but is no regular file is refused, whatever its ending. Opening a named pipe
// for reading would block until someone writes to it.
void TestDateiliste::keineGewoehnlicheDatei()
{
    QTemporaryDir tmp;
    const QString pipe = tmp.path() + "/pipe.pdf";
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(QDir().mkpath(tmp.path() + "/ordner.pdf"));
    Dateiliste l;
    QVERIFY(!l.Hinzufuegen(pipe));
    QVERIFY(!l.Hinzufuegen(tmp.path() + "/ordner.pdf"));
    QCOMPARE(l.Anzahl(), 0);
}

QTEST_GUILESS_MAIN(TestDateiliste)
#include "tst_dateiliste.moc"
