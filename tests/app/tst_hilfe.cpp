#include "common/hilfe.h"
#include "app/rtftext.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestHilfe : public QObject
{
    Q_OBJECT
private slots:
    void seiten_data();
    void seiten();
    void neueHilfeDatei();
    void gesperrteHilfeDatei();
    void rtf_data();
    void rtf();
};

void TestHilfe::seiten_data()
{
    QTest::addColumn<QString>("schluessel");
    QTest::addColumn<int>("kontext");
    QTest::addColumn<QString>("seite");
    QTest::newRow("Hauptfenster") << "Hauptfenster" << 0 << "hauptfenster.html";
    QTest::newRow("Scannen") << "Scannen" << 9500 << "scannen.html";
    QTest::newRow("Verbindung") << "" << 1000 << "verbindung.html";
    QTest::newRow("Verzeichnisse") << "" << 1004 << "verzeichnisse.html";
    QTest::newRow("Belegarten") << "" << 1005 << "belegarten.html";
    QTest::newRow("unbekannt") << "Gibtsnicht" << 4711 << "index.html";
}

void TestHilfe::seiten()
{
    QFETCH(QString, schluessel);
    QFETCH(int, kontext);
    QFETCH(QString, seite);
    const QString erwartet = "qrc:/hilfe/" + seite;
    if (!schluessel.isEmpty())
        QCOMPARE(hilfe::SeiteZuSchluesselwort(schluessel), erwartet);
    if (kontext != 0)
        QCOMPARE(hilfe::SeiteZuKontext(kontext), erwartet);
    QFile f(":/hilfe/" + seite);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(seite));
    QVERIFY(f.readAll().contains("<h1>"));
}

void TestHilfe::neueHilfeDatei()
{
    QTemporaryDir ordner;
    QDir d(ordner.path());
    QFile alt(d.filePath("av.chm"));
    QVERIFY(alt.open(QIODevice::WriteOnly));
    alt.write("alt");
    alt.close();
    QCOMPARE(hilfe::AppHelp(ordner.path()), d.absoluteFilePath("av.chm"));
    QFile neu(d.filePath("avbak.chm"));
    QVERIFY(neu.open(QIODevice::WriteOnly));
    neu.write("neu");
    neu.close();
    QCOMPARE(hilfe::AppHelp(ordner.path()), d.absoluteFilePath("av.chm"));
    QVERIFY(!QFile::exists(d.filePath("avbak.chm")));
    QFile gelesen(d.filePath("av.chm"));
    QVERIFY(gelesen.open(QIODevice::ReadOnly));
    QCOMPARE(gelesen.readAll(), QByteArray("neu"));
}

void TestHilfe::gesperrteHilfeDatei()
{
    // A file that cannot be deleted (a read-only folder stands in for a help viewer holding it open) leaves the
    // newer help in place for the next request.
    if (geteuid() == 0)
        QSKIP("root may delete anything");
    QTemporaryDir ordner;
    QDir d(ordner.path());
    for (const char* name : {"av.chm", "avbak.chm"}) {
        QFile f(d.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(ordner.path(), QFile::ReadOwner | QFile::ExeOwner);
    QElapsedTimer uhr;
    uhr.start();
    hilfe::AppHelp(ordner.path());
    QFile::setPermissions(ordner.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(QFile::exists(d.filePath("avbak.chm")));
    QVERIFY(QFile::exists(d.filePath("av.chm")));
}

void TestHilfe::rtf_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::newRow("Absätze") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                                           "\\f0\\fs20 Version 03.710\\par\n- Neu:\\tab Kalender\\par}")
                             << "Version 03.710\n- Neu:\tKalender\n";
    QTest::newRow("Umlaute") << QByteArray("{\\rtf1\\ansi Pr\\'fcfung \\'80 \\u8364? Stra\\'dfe}")
                             << QString::fromUtf8("Prüfung € € Straße");
    QTest::newRow("Sternziel und Klammern")
        << QByteArray("{\\rtf1{\\*\\generator Msftedit;}\\{x\\}\\\\ ok\\line b}") << "{x}\\ ok\nb";
    QTest::newRow("kein RTF") << QByteArray("Nur Text \xe4") << QString::fromUtf8("Nur Text ä");
}

void TestHilfe::rtf()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(RtfZuText(rtf), text);
}

QTEST_GUILESS_MAIN(TestHilfe)
#include "tst_hilfe.moc"
