#include "app/hauptfenster.h"
#include "platform/registry.h"
#include "tests/testsupport/testumgebung.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestHauptfenster : public QObject
{
    Q_OBJECT
private slots:
    void pdfDateienSuchen_data();
    void pdfDateienSuchen();
    void verzeichnisschleife();
    void keinePdfMeldung();
    void fensterplatz_data();
    void fensterplatz();
    void fensterplatzNieGespeichert();
    void tastenfolge_data();
    void tastenfolge();
    void serviceRechner();
};

namespace {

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
    QDir().mkpath(wurzel + "ordner.pdf");
    std::atomic<int> gefunden{0};
    QStringList dateien = hauptfenster::PdfDateienSuchen(wurzel, tief, &gefunden);
    QCOMPARE(gefunden.load(), static_cast<int>(erwartet.size()));
    for (QString& d : dateien) {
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
    QVERIFY(QFile::link(wurzel, wurzel + "u/zurueck"));
    QVERIFY(QFile::link(wurzel + "u", wurzel + "verweis"));
    const QStringList dateien = hauptfenster::PdfDateienSuchen(wurzel, true);
    QCOMPARE(dateien.size(), 1);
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
    QVERIFY(!hauptfenster::FensterplatzLesen().has_value());
    registry::SchreibeInteger("AVMax", 0);
    registry::SchreibeInteger("AVWidth", 700);
    const auto platz = hauptfenster::FensterplatzLesen();
    QVERIFY(platz.has_value());
    QCOMPARE(hauptfenster::Anwenden(*platz, QRect(10, 20, 100, 200)), QRect(10, 20, 700, 200));
}

void TestHauptfenster::tastenfolge_data()
{
    QTest::addColumn<QString>("tasten"); // c = Ctrl, s = Ctrl+Shift, a = Ctrl+Alt, n = nothing held, then the key
    QTest::addColumn<bool>("erkannt");
    QTest::newRow("Strg") << "cPcRcUcVcAcN" << true;
    QTest::newRow("Strg+Umschalt") << "sPsRsUsVsAsN" << false;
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
    hauptfenster::Tastenfolge folge;
    bool ergebnis = false;
    for (int i = 0; i + 1 < tasten.size(); i += 2) {
        const QChar art = tasten[i];
        const int taste = tasten[i + 1] == '^' ? int(Qt::Key_Control) : int(tasten[i + 1].unicode());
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
    QVERIFY(hauptfenster::IstServiceRechner("buero-pc"));
    QVERIFY(!hauptfenster::IstServiceRechner("BUERO"));
}

QTEST_GUILESS_MAIN(TestHauptfenster)
#include "tst_hauptfenster.moc"
