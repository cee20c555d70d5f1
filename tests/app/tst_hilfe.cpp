/*
 * Checks the help functions and the conversion of RTF to plain text. Keywords and context numbers
 * are turned into page addresses, and the pages behind them are read from the program's resources
 * and searched for the content they must have. Other tests follow a help request to the installed
 * display routine and let AppHelp replace an older help file on disk with a newer one. That
 * routine outlives a single call, so the test that installs one also takes it away again.
 */
#include "common/hilfe.h"
#include "common/rtftext.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class TestHilfe : public QObject
{
    Q_OBJECT
private slots:
    void seiten_data();
    void seiten();
    void jederVerweisHatSeite_data();
    void jederVerweisHatSeite();
    void alleSeitenImInhalt();
    void anzeigeUeberEineRoutine();
    void neueHilfeDatei();
    void gesperrteHilfeDatei();
    void rtf_data();
    void rtf();
};

// An empty keyword or a context of 0 leaves that lookup out of the row. If both are given, they
// must lead to the same page.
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
    // Unknown keywords and numbers fall back to the contents page instead of giving an empty
    // address.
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
    // QFile knows resources as ":/...", while the help functions return the URL form "qrc:/...".
    QFile f(":/hilfe/" + seite);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(seite));
    QVERIFY(f.readAll().contains("<h1>"));
}

namespace {

// Turns "qrc:/hilfe/x.html" into ":/hilfe/x.html" and reads that page. remove() takes out every
// "qrc" in the address, so a page name must not contain these letters. A page that can't be opened
// gives an empty string, which callers have to check for or let fail in their comparison.
QString seitentext(const QString& adresse)
{
    QFile f(QString(adresse).remove(QStringLiteral("qrc")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Every help keyword and context number the windows and messages use.
void TestHilfe::jederVerweisHatSeite_data()
{
    QTest::addColumn<QString>("schluessel");
    QTest::addColumn<int>("kontext");
    QTest::addColumn<QString>("fenster"); // what the page must name

    QTest::newRow("Hauptfenster, F1, Hilfe") << "Hauptfenster" << 0 << "Ablavo für TIRVO";
    QTest::newRow("PDF-Import") << "PDF-Import" << 0 << "PDF-Import";
    QTest::newRow("Scannen") << "Scannen" << 0 << "Scannen";
    QTest::newRow("Dokumentenanzeige") << "Dokumentenanzeige" << 0 << "TIRVO Dokumentenanzeige";
    QTest::newRow("1000 keine Verbindung") << "" << 1000 << "Verbindung zur TIRVO Datenbank herstellen";
    QTest::newRow("1001 eigene ODBC-Verbindung") << "" << 1001 << "Eigene ODBC-Verbindung verwenden";
    QTest::newRow("1002 Standardverbindung") << "" << 1002 << "Verbindung zur TIRVO Datenbank herstellen";
    QTest::newRow("1003 Dateinamen") << "" << 1003 << "Einstellung für die Bildung der TIRVO-Dateinamen";
    QTest::newRow("1004 Verzeichnisse") << "" << 1004 << "Verzeichnisse einstellen";
    QTest::newRow("1005 Belegarten") << "" << 1005 << "Belegarten verwalten";
    QTest::newRow("1006 Dokumententyp") << "" << 1006 << "TIRVO Dokumententyp";
    QTest::newRow("1007 Ziel") << "" << 1007 << "Ziel";
    QTest::newRow("9500 Scannen") << "" << 9500 << "Bilder importieren";
    QTest::newRow("9501 kein Bild") << "" << 9501 << "Kein Bild in der Anzeige!";
    QTest::newRow("9504 kein Scanner") << "" << 9504 << "Kein Scanner verfügbar!";
}

// A page of its own (not the contents page) that says what the window is for, what each control does and the
// usual steps, in German.
void TestHilfe::jederVerweisHatSeite()
{
    QFETCH(QString, schluessel);
    QFETCH(int, kontext);
    QFETCH(QString, fenster);
    const QString adresse =
        schluessel.isEmpty() ? hilfe::SeiteZuKontext(kontext) : hilfe::SeiteZuSchluesselwort(schluessel);
    // An unknown keyword or number gets the contents page, so without this check a forgotten
    // assignment would look like a page that exists.
    QVERIFY2(adresse != QLatin1String(hilfe::Inhalt), qPrintable(adresse));
    const QString html = seitentext(adresse);
    QVERIFY2(!html.isEmpty(), qPrintable(adresse));
    QVERIFY(html.contains(QStringLiteral("<html lang=\"de\">")));
    QVERIFY2(html.contains(fenster), qPrintable(fenster));
    for (const char* abschnitt :
         {"<h2>Wozu dient dieses Fenster?</h2>", "<h2>Die Bedienelemente</h2>", "<h2>So gehen Sie vor</h2>"})
        QVERIFY2(html.contains(QLatin1String(abschnitt)), abschnitt);
    // Counts the bare tags; a <dt> or <li> written with attributes isn't included.
    QVERIFY2(html.count(QStringLiteral("<dt>")) >= 5, "too few controls explained");
    QVERIFY2(html.count(QStringLiteral("<li>")) >= 3, "too few steps");
    QString text = html;
    // Tags are removed and runs of white space collapsed, so that neither markup nor indentation
    // helps a page reach the 1200 characters.
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    QVERIFY2(text.simplified().size() >= 1200, qPrintable(QString::number(text.simplified().size())));
}

// No page is out of reach: the contents page links to every other one.
void TestHilfe::alleSeitenImInhalt()
{
    const QString inhalt = seitentext(QString::fromLatin1(hilfe::Inhalt));
    const QStringList seiten = QDir(QStringLiteral(":/hilfe")).entryList({QStringLiteral("*.html")});
    // An empty listing would let the loop below pass without checking anything.
    QVERIFY(seiten.size() > 10);
    for (const QString& seite : seiten) {
        // The link must be written exactly as href="name.html", with double quotes and no path.
        // The contents page needn't link to itself.
        if (seite != QLatin1String("index.html"))
            QVERIFY2(inhalt.contains(QStringLiteral("href=\"%1\"").arg(seite)), qPrintable(seite));
    }
}

void TestHilfe::anzeigeUeberEineRoutine()
{
    hilfe::KontextZeigen(1003); // no routine yet: nothing happens
    QStringList gezeigt;
    // The routine holds a reference to the local list, so it has to be uninstalled before this
    // test returns. No check stands between installing and removing it, as a failing one would
    // return early and leave the reference dangling.
    hilfe::ZeigenUeber([&gezeigt](const QString& adresse) { gezeigt << adresse; });
    hilfe::KontextZeigen(1001);
    // Written in lower case on purpose: the keyword "PDF-Import" must be found regardless of case.
    hilfe::SchluesselwortZeigen(QStringLiteral("pdf-import"));
    hilfe::ZeigenUeber({});
    // With the routine removed, this request must add nothing, which leaves two addresses in the
    // list.
    hilfe::KontextZeigen(1003);
    QCOMPARE(gezeigt, (QStringList{"qrc:/hilfe/odbcverbindung.html", "qrc:/hilfe/pdfimport.html"}));
}

void TestHilfe::neueHilfeDatei()
{
    QTemporaryDir ordner;
    QDir d(ordner.path());
    QFile alt(d.filePath("av.chm"));
    QVERIFY(alt.open(QIODevice::WriteOnly));
    alt.write("alt");
    // Closing writes the buffered text to disk; AppHelp works on the files by path and would
    // otherwise meet an empty one.
    alt.close();
    QCOMPARE(hilfe::AppHelp(ordner.path()), d.absoluteFilePath("av.chm"));
    QFile neu(d.filePath("avbak.chm"));
    QVERIFY(neu.open(QIODevice::WriteOnly));
    neu.write("neu");
    neu.close();
    // The returned path is the same as before, so only the next checks show the exchange:
    // avbak.chm is gone and av.chm holds its content.
    QCOMPARE(hilfe::AppHelp(ordner.path()), d.absoluteFilePath("av.chm"));
    QVERIFY(!QFile::exists(d.filePath("avbak.chm")));
    QFile gelesen(d.filePath("av.chm"));
    QVERIFY(gelesen.open(QIODevice::ReadOnly));
    QCOMPARE(gelesen.readAll(), QByteArray("neu"));
}

void TestHilfe::gesperrteHilfeDatei()
{
    // A file that cannot be deleted (a read-only folder stands in for a help viewer holding it open) leaves
    // the newer help in place for the next request.
    if (geteuid() == 0)
        QSKIP("root may delete anything");
    QTemporaryDir ordner;
    QDir d(ordner.path());
    for (const char* name : {"av.chm", "avbak.chm"}) {
        QFile f(d.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // On Unix, deleting or renaming a file needs write permission on its folder, not on the file.
    // Taking it from the folder blocks both for av.chm and avbak.chm.
    QFile::setPermissions(ordner.path(), QFile::ReadOwner | QFile::ExeOwner);
    QElapsedTimer uhr;
    uhr.start();
    hilfe::AppHelp(ordner.path());
    // Given back before the checks, because a failing one returns at once and the temporary folder
    // could then not be emptied.
    QFile::setPermissions(ordner.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(QFile::exists(d.filePath("avbak.chm")));
    QVERIFY(QFile::exists(d.filePath("av.chm")));
}

void TestHilfe::rtf_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    // The font and color tables leave no text behind. \par gives a line break and \tab a tab,
    // while the raw line break after the first \par is dropped; otherwise an empty line would
    // appear before "- Neu:". The space ending a control word belongs to it and isn't text.
    QTest::newRow("Absätze") << QByteArray(
                                    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                                    "\\f0\\fs20 Version 03.710\\par\n- Neu:\\tab Kalender\\par}")
                             << "Version 03.710\n- Neu:\tKalender\n";
    QTest::newRow("Umlaute") << QByteArray("{\\rtf1\\ansi Pr\\'fcfung \\'80 \\u8364? Stra\\'dfe}")
                             << QString::fromUtf8("Prüfung € € Straße");
    // A group starting with \* is skipped whole, while escaped braces and backslashes come out as
    // plain characters.
    QTest::newRow("Sternziel und Klammern")
        << QByteArray("{\\rtf1{\\*\\generator Msftedit;}\\{x\\}\\\\ ok\\line b}") << "{x}\\ ok\nb";
    // Input without an RTF header is taken as plain text in a single-byte encoding, so byte e4
    // becomes "ä".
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
