/*
 * Checks the main window's helper functions with no window open: the search for PDF files, the
 * messages about its result, the saved placement, the key sequence and the list of service
 * computers. The search tests build a real folder tree in a temporary directory, run the search
 * over it and compare the paths, keys and rejected entries it returns. The placement and service
 * computer tests go through the registry functions and create a Testumgebung before the first
 * access. Each test sets up its own data, so none relies on another having run.
 */
#include "app/hauptfenster.h"
#include "platform/registry.h"
#include "tests/testsupport/testumgebung.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestHauptfenster : public QObject
{
    Q_OBJECT
private slots:
    void pdfDateienSuchen_data();
    void pdfDateienSuchen();
    void verzeichnisschleife();
    void nurGewoehnlicheDateien();
    void nichtUebernehmbar();
    void nichtUebernommenMeldung();
    void keinePdfMeldung();
    void fensterplatz_data();
    void fensterplatz();
    void fensterplatzNieGespeichert();
    void tastenfolge_data();
    void tastenfolge();
    void serviceRechner();
};

namespace {

// Makes an empty file along with its missing parent folders, so "u/v/w/e.pdf" needs no
// preparation. Being empty, the files can only be found by name, not by content. A QVERIFY that
// fails here returns from this helper only; the calling test runs on, though it is already marked
// as failed.
void anlegen(const QString& datei)
{
    QDir().mkpath(QFileInfo(datei).path());
    QFile f(datei);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

void TestHauptfenster::pdfDateienSuchen_data()
{
    QTest::addColumn<bool>("tief");
    QTest::addColumn<QStringList>("erwartet");
    // The ending counts in either letter case, and a hidden file counts like others. Hidden
    // folders are different: even the deep row leaves out .git/f.pdf and u/.cache/g.pdf.
    QTest::newRow("ohne Unterverzeichnisse") << false << QStringList{"a.pdf", "B.PDF", ".versteckt.pdf"};
    QTest::newRow("mit Unterverzeichnissen")
        << true << QStringList{"a.pdf", "B.PDF", ".versteckt.pdf", "u/c.pdf", "u/v/d.Pdf", "u/v/w/e.pdf"};
}

void TestHauptfenster::pdfDateienSuchen()
{
    QFETCH(bool, tief);
    QFETCH(QStringList, erwartet);
    QTemporaryDir ordner;
    const QString wurzel = QDir::toNativeSeparators(ordner.path()) + QDir::separator();
    for (const char* datei : {"a.pdf", "B.PDF", ".versteckt.pdf", "brief.pdf.txt", "bild.tif", "u/c.pdf",
                              "u/v/d.Pdf", "u/v/w/e.pdf", ".git/f.pdf", "u/.cache/g.pdf"})
        anlegen(wurzel + datei);
    // A folder whose name ends in .pdf must not be listed as a document; neither row expects it.
    QDir().mkpath(wurzel + "ordner.pdf");
    std::atomic<int> gefunden{0};
    QStringList dateien = hauptfenster::PdfDateienSuchen(wurzel, tief, &gefunden).pfade;
    // The counter handed in by pointer must end at the number of paths returned: 3 for the flat
    // search, 6 for the deep one.
    QCOMPARE(gefunden.load(), static_cast<int>(erwartet.size()));
    for (QString& d : dateien) {
        // Checked before the cut, because mid() would drop the same number of characters from a
        // path lying elsewhere.
        QVERIFY2(d.startsWith(wurzel), qPrintable(d));
        d = QDir::fromNativeSeparators(d.mid(wurzel.size()));
    }
    // The file system's order is not fixed; within a folder the walk keeps it, so compare as sets.
    dateien.sort();
    erwartet.sort();
    QCOMPARE(dateien, erwartet);
}

void TestHauptfenster::verzeichnisschleife()
{
    QTemporaryDir ordner;
    const QString wurzel = ordner.path() + "/";
    anlegen(wurzel + "u/a.pdf");
    // u/zurueck leads back to the root and verweis leads to u a second time. The one file can thus
    // be reached as u/a.pdf, as verweis/a.pdf and through endless longer paths; the search has to
    // end and list it once.
    QVERIFY(QFile::link(wurzel, wurzel + "u/zurueck"));
    QVERIFY(QFile::link(wurzel + "u", wurzel + "verweis"));
    const hauptfenster::PdfFunde funde = hauptfenster::PdfDateienSuchen(wurzel, true);
    // Only the number of paths is checked, since the order in which the file system lists u and
    // verweis decides which spelling is found. The key is the canonical path and is the same
    // either way.
    QCOMPARE(funde.pfade.size(), 1);
    QCOMPARE(funde.schluessel, QStringList{QFileInfo(wurzel + "u/a.pdf").canonicalFilePath()});
    QCOMPARE(funde.abgelehnt, QStringList());
}

// Only regular files are documents, links counting as what they point to; a pipe named *.pdf would block the
// viewer that opens it.
void TestHauptfenster::nurGewoehnlicheDateien()
{
    QTemporaryDir ordner;
    const QString wurzel = ordner.path() + "/";
    anlegen(wurzel + "a.pdf");
    anlegen(wurzel + "ziel/b.pdf");
    QCOMPARE(::mkfifo(QFile::encodeName(wurzel + "pipe.pdf").constData(), 0600), 0);
    QVERIFY(QFile::link(wurzel + "gibt es nicht", wurzel + "weg.pdf"));
    QVERIFY(QFile::link(wurzel + "ziel/b.pdf", wurzel + "verweis.pdf"));
    // With the deep search off, ziel/b.pdf can only turn up through verweis.pdf, while this link
    // points to a folder and must not be listed.
    QVERIFY(QFile::link(wurzel + "ziel", wurzel + "ordner.pdf"));
    const hauptfenster::PdfFunde funde = hauptfenster::PdfDateienSuchen(wurzel, false);
    QStringList pfade = funde.pfade;
    pfade.sort();
    QCOMPARE(pfade, (QStringList{wurzel + "a.pdf", wurzel + "verweis.pdf"}));
    // Looked up in the unsorted list: schluessel runs parallel to funde.pfade, and the sorted copy
    // would give a wrong index.
    const qsizetype verweis = funde.pfade.indexOf(wurzel + "verweis.pdf");
    QCOMPARE(funde.schluessel.at(verweis), QFileInfo(wurzel + "ziel/b.pdf").canonicalFilePath());
    // The pipe, the dangling link and the folder link are passed over silently; they don't count
    // as rejected documents.
    QCOMPARE(funde.abgelehnt, QStringList());
}

// Entries the program cannot take are named, not dropped without a word.
void TestHauptfenster::nichtUebernehmbar()
{
    QTemporaryDir ordner;
    const QString wurzel = ordner.path() + "/";
    anlegen(wurzel + "gut.pdf");
    // A name in Latin-1 bytes, which is no UTF-8.
    const QByteArray latin1 = QFile::encodeName(wurzel) + "M\xfcller.pdf";
    // Made with the system call because the name has to reach the file system as raw bytes,
    // without a detour through QString.
    const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    auto latin1Entfernen = qScopeGuard([&] { ::unlink(latin1.constData()); });
    // A folder whose path is longer than the system allows, made step by step and removed the same way.
    const QByteArray glied(250, 'o');
    // Holds an open descriptor for each level, the root first. Every call names just one folder
    // relative to its parent, so no call has to pass the overlong path.
    std::vector<int> kette{::open(QFile::encodeName(wurzel).constData(), O_RDONLY | O_DIRECTORY)};
    // Goes from the deepest level up, as AT_REMOVEDIR removes only empty folders. The loop stops
    // before index 0: the root belongs to ordner, whose destructor runs after this guard. If a
    // check fails halfway, the guard removes the levels made so far.
    auto entfernen = qScopeGuard([&] {
        for (std::size_t i = kette.size() - 1; i > 0; --i) {
            ::close(kette[i]);
            ::unlinkat(kette[i - 1], glied.constData(), AT_REMOVEDIR);
        }
        ::close(kette.front());
    });
    // 17 levels of 250 characters and a separator make 17 * 251 = 4267 bytes, beyond Linux's path
    // limit of 4096, while each single name stays below the limit of 255.
    for (int i = 0; i < 17; ++i) {
        QCOMPARE(::mkdirat(kette.back(), glied.constData(), 0755), 0);
        kette.push_back(::openat(kette.back(), glied.constData(), O_RDONLY | O_DIRECTORY));
    }

    const hauptfenster::PdfFunde funde = hauptfenster::PdfDateienSuchen(wurzel, true);
    QCOMPARE(funde.pfade, QStringList{wurzel + "gut.pdf"});
    QStringList abgelehnt = funde.abgelehnt;
    // The whole chain gives one entry, not one for each level below the point where the path gets
    // too long.
    QCOMPARE(abgelehnt.size(), 2);
    // Both entries begin with the root, and "M" sorts before "o", so the Latin-1 file comes first
    // and the long folder second.
    abgelehnt.sort();
    QCOMPARE(abgelehnt.at(0), QDir::toNativeSeparators(wurzel + QFile::decodeName("M\xfcller.pdf"))
                                  + ": Der Name enthält Zeichen, die das Dateisystem nicht darstellen kann.");
    QVERIFY2(abgelehnt.at(1).endsWith(": Der Pfad ist zu lang."), qPrintable(abgelehnt.at(1)));
    QVERIFY(abgelehnt.at(1).startsWith(QDir::toNativeSeparators(wurzel + QString::fromLatin1(glied))));
}

void TestHauptfenster::nichtUebernommenMeldung()
{
    QStringList abgelehnt;
    for (int i = 1; i <= 22; ++i)
        abgelehnt << QString("/a/%1.pdf: Grund").arg(i);
    const QStringList zeilen = hauptfenster::NichtUebernommenMeldung(abgelehnt).split('\n');
    // One heading, the first 20 entries and one closing line make 22. With the heading at index 0,
    // entry 20 stands at index 20, and 22 - 20 = 2 are left for the closing line.
    QCOMPARE(zeilen.size(), 22);
    QCOMPARE(zeilen.first(), "Diese Einträge wurden nicht übernommen:");
    QCOMPARE(zeilen.at(20), "/a/20.pdf: Grund");
    QCOMPARE(zeilen.last(), "... und 2 weitere.");
}

void TestHauptfenster::keinePdfMeldung()
{
    QCOMPARE(hauptfenster::KeinePdfMeldung("C:\\Leer\\"),
             QString("Im Verzeichnis\nC:\\Leer\\\nwurden keine PDF-Dateien gefunden.\nDieses Funktion sucht nur nach "
                     "PDF-Dateien!"));
}

void TestHauptfenster::fensterplatz_data()
{
    QTest::addColumn<bool>("maximiert");
    QTest::addColumn<QRect>("rahmen");
    QTest::newRow("maximiert") << true << QRect(0, 0, 1920, 1080);
    QTest::newRow("normal") << false << QRect(40, 60, 800, 600);
}

void TestHauptfenster::fensterplatz()
{
    QFETCH(bool, maximiert);
    QFETCH(QRect, rahmen);
    Testumgebung umgebung;
    hauptfenster::FensterplatzSpeichern({maximiert, rahmen});
    // A maximized save into an empty registry writes no bounds, so a later start can't take them
    // for a real position.
    QCOMPARE(registry::WertExistiert("AVLeft"), !maximiert);
    const auto platz = hauptfenster::FensterplatzLesen();
    QVERIFY(platz.has_value());
    QCOMPARE(platz->maximieren, maximiert);
    if (!maximiert)
        QCOMPARE(hauptfenster::Anwenden(*platz, QRect(0, 0, 100, 100)), rahmen);
    // Maximized after a normal save keeps the old bounds in the registry, only AVMax changes.
    hauptfenster::FensterplatzSpeichern({true, QRect()});
    QVERIFY(hauptfenster::FensterplatzLesen()->maximieren);
}

void TestHauptfenster::fensterplatzNieGespeichert()
{
    Testumgebung umgebung;
    // Nothing stored gives no placement at all, which is different from one with missing values.
    QVERIFY(!hauptfenster::FensterplatzLesen().has_value());
    registry::SchreibeInteger("AVMax", 0);
    registry::SchreibeInteger("AVWidth", 700);
    const auto platz = hauptfenster::FensterplatzLesen();
    QVERIFY(platz.has_value());
    // Missing values come from the rectangle passed in: the saved 700 replaces the width of 100,
    // while 10, 20 and the height of 200 stay.
    QCOMPARE(hauptfenster::Anwenden(*platz, QRect(10, 20, 100, 200)), QRect(10, 20, 700, 200));
}

void TestHauptfenster::tastenfolge_data()
{
    QTest::addColumn<QString>("tasten"); // c = Ctrl, s = Ctrl+Shift, a = Ctrl+Alt, n = nothing held, then the key
    QTest::addColumn<bool>("erkannt");
    QTest::newRow("Strg") << "cPcRcUcVcAcN" << true;
    QTest::newRow("Strg+Umschalt") << "sPsRsUsVsAsN" << false;
    // "^" stands for the Ctrl key itself being released. That discards the progress made, so the
    // rest of the sequence no longer completes it, whereas the next row starts over and succeeds.
    QTest::newRow("Strg losgelassen") << "cPcRcUc^cVcAcN" << false;
    QTest::newRow("neu begonnen") << "cPcRc^cPcRcUcVcAcN" << true;
    QTest::newRow("ohne Strg dazwischen") << "cPcRcUnXcVcAcN" << false;
    QTest::newRow("andere Taste dazwischen") << "cPcRcXcUcVcAcN" << false;
    QTest::newRow("Strg+Alt") << "aPaRaUaVaAaN" << false;
}

void TestHauptfenster::tastenfolge()
{
    QFETCH(QString, tasten);
    QFETCH(bool, erkannt);
    // One object takes all key releases of a row, since it keeps the progress between the calls.
    hauptfenster::Tastenfolge folge;
    bool ergebnis = false;
    for (int i = 0; i + 1 < tasten.size(); i += 2) {
        const QChar art = tasten[i];
        // For the capital letters used here, Qt's key codes equal the character codes, so "P" can
        // be passed on directly.
        const int taste = tasten[i + 1] == '^' ? int(Qt::Key_Control) : int(tasten[i + 1].unicode());
        // Ctrl counts as held for c, s and a alike. Only the last call's result survives the loop,
        // so the sequence must be reported exactly when its final key is released.
        ergebnis = folge.Losgelassen(taste, art != 'n', art == 's', art == 'a');
    }
    QCOMPARE(ergebnis, erkannt);
}

void TestHauptfenster::serviceRechner()
{
    Testumgebung umgebung;
    QCOMPARE(hauptfenster::ServiceRechner().size(), 2);
    QVERIFY(!hauptfenster::IstServiceRechner("BUERO-PC"));
    registry::SchreibeString("ServiceRechner", "BUERO-PC;SERVICE");
    // Names are compared whole and without regard to letter case: "buero-pc" matches the stored
    // entry, its mere beginning "BUERO" doesn't.
    QVERIFY(hauptfenster::IstServiceRechner("buero-pc"));
    QVERIFY(!hauptfenster::IstServiceRechner("BUERO"));
}

QTEST_GUILESS_MAIN(TestHauptfenster)
#include "tst_hauptfenster.moc"
