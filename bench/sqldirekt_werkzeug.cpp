// "SQL Direkt" on the benchmark database: from the click on "Öffnen" to the result grid painted with its
// first screen of rows (the rest still arriving). Prints those seconds; the process ends after the whole
// fetch, so its peak size is that of the full result.
//   bench_sqldirekt PROGRAMMORDNER STATEMENT
#include "bench/benchdatenbank.h"
#include "maintenance/formsqldirekt.h"
#include "platform/programmordner.h"
#include "platform/registry.h"
#include "settings/dm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <cstdio>

// Opens the SQL window against the benchmark database, drives it through its own widgets, and
// times one statement from the click to the painted first rows. Program folder, registry location
// and the global DM are set up first, then the window connects, and only then does the clock run.
// The window lives in an inner block so that on the normal path it is destroyed before DM is
// cleared, and DM before the local object it points to.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 3)
        return 2;
    programmordner::Festlegen(a[1]);
    registry::SpeicherortUmlenken(QDir(a[1]).filePath(QStringLiteral("registry.ini")));
    TDM dm;
    dm.ComputerdatenErmitteln();
    QString fehler;
    if (!dm.Erzeugen({}, &fehler)) {
        std::fprintf(stderr, "%s\n", qPrintable(fehler));
        return 1;
    }
    DM = &dm;
    const QString verbindung = QStringLiteral("Driver=Firebird/InterBase(r) driver;Dbname=") +
                               qEnvironmentVariable("ABLAVO_FB_HOST", QStringLiteral("localhost")) + u'/' +
                               qEnvironmentVariable("ABLAVO_FB_PORT", QStringLiteral("3050")) + u':' +
                               qEnvironmentVariable("ABLAVO_FB_TIRVO_BENCH_DB") +
                               QStringLiteral(";UID=SYSDBA;PWD=") +
                               qEnvironmentVariable("ABLAVO_FB_PASSWORD") + u';';
    // Stays 1 unless the whole result arrives, so a timeout counts as failure.
    int code = 1;
    {
        TformSQLDirekt fenster;
        fenster.QuellenErgaenzen({verbindung});
        fenster.show();
        auto* liste = fenster.findChild<QComboBox*>(QStringLiteral("cbConnections"));
        // The entry is looked up by its item data, not by its visible text, so the source has to
        // be added to the window first.
        liste->setCurrentIndex(liste->findData(verbindung));
        QSignalSpy bereit(&fenster, &TformSQLDirekt::Bereit);
        fenster.findChild<QPushButton*>(QStringLiteral("btnConnect"))->click();
        // Waits up to two minutes; a connection that lists no tables is also treated as failed.
        if (!bereit.wait(120000) ||
            fenster.findChild<QListWidget*>(QStringLiteral("lbTabellen"))->count() == 0) {
            std::fprintf(stderr, "Keine Verbindung zur Benchmark-Datenbank.\n");
            return 1;
        }
        fenster.findChild<QPlainTextEdit*>(QStringLiteral("memoBefehl"))->setPlainText(a[2]);
        // Grid and spies are prepared before the clock starts, so that looking them up is not
        // timed.
        auto* grid = fenster.findChild<QTableView*>(QStringLiteral("gridErgebnis"));
        QSignalSpy erste(&fenster, &TformSQLDirekt::ErsteZeilenDa);
        QSignalSpy fertig(&fenster, &TformSQLDirekt::ErgebnisFertig);
        QElapsedTimer uhr;
        uhr.start();
        fenster.findChild<QPushButton*>(QStringLiteral("btnOeffnen"))->click();
        if (erste.wait(600000)) {
            // repaint draws at once, whereas update would only queue the drawing and leave it out
            // of the measured time.
            grid->viewport()->repaint();
            std::printf("%.4f\n", double(uhr.nsecsElapsed()) / 1e9);
            std::fflush(stdout);
            // The end may already have been signalled while waiting for the first rows. wait only
            // sees signals that come later, so without the count it would sit out its full ten
            // minutes.
            code = fertig.count() > 0 || fertig.wait(600000) ? 0 : 1;
            std::fprintf(stderr, "%d Zeilen\n", grid->model()->rowCount());
        }
    }
    DM = nullptr;
    return code;
}
