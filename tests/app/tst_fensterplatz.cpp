// The main window's saved placement under a real window system that frames its windows: saved and restored
// ten times, the window stays where it was, frame included.
#include "app/fensterplatz.h"
#include "platform/registry.h"
#include "tests/testsupport/testumgebung.h"
#include "tests/testsupport/xanzeige.h"

#include <QApplication>
#include <QMainWindow>
#include <QWindow>
#include <QtTest>
#include <cstdio>
#include <memory>

namespace {

// Restores the placement from its show handler, as the program's main window does.
class Hauptfenster final : public QMainWindow
{
protected:
    void showEvent(QShowEvent* ereignis) override
    {
        QMainWindow::showEvent(ereignis);
        if (std::exchange(m_ersteAnzeige, false))
            fensterplatz::Herstellen(*this);
    }

private:
    bool m_ersteAnzeige = true;
};

QRect gespeichert()
{
    return {registry::LeseInteger("AVLeft"), registry::LeseInteger("AVTop"), registry::LeseInteger("AVWidth"),
            registry::LeseInteger("AVHeight")};
}

} // namespace

class TestFensterplatz : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_umgebung = std::make_unique<Testumgebung>(); }
    void cleanup() { m_umgebung.reset(); }
    void zehnMalSpeichernUndHerstellen();
    void maximiert();

private:
    std::unique_ptr<Testumgebung> m_umgebung;
};

void TestFensterplatz::zehnMalSpeichernUndHerstellen()
{
    const QRect platz(100, 80, 900, 650);
    registry::SchreibeInteger("AVMax", 0);
    registry::SchreibeInteger("AVLeft", platz.left());
    registry::SchreibeInteger("AVTop", platz.top());
    registry::SchreibeInteger("AVWidth", platz.width());
    registry::SchreibeInteger("AVHeight", platz.height());
    for (int start = 1; start <= 10; ++start) {
        Hauptfenster fenster;
        fenster.resize(400, 300);
        fenster.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenster));
        // The window manager frames the window; only then are outer and inner bounds apart.
        QWindow& fensterImSystem = *fenster.windowHandle();
        QTRY_VERIFY(fensterImSystem.frameGeometry().size() != fensterImSystem.geometry().size());
        QTRY_COMPARE(fensterImSystem.frameGeometry(), platz);
        fensterplatz::Speichern(fenster);
        QVERIFY2(gespeichert() == platz, qPrintable(QStringLiteral("Start %1").arg(start)));
    }
}

void TestFensterplatz::maximiert()
{
    registry::SchreibeInteger("AVMax", 1);
    Hauptfenster fenster;
    fenster.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenster));
    QTRY_VERIFY(fenster.isMaximized());
    fensterplatz::Speichern(fenster);
    QCOMPARE(registry::LeseInteger("AVMax"), 1);
}

int main(int argc, char** argv)
{
    XAnzeige anzeige;
    if (!anzeige.Fehler().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(anzeige.Fehler()));
        return 1;
    }
    qputenv("DISPLAY", anzeige.Name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication anwendung(argc, argv);
    TestFensterplatz test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fensterplatz.moc"
