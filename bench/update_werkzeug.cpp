// Drives one update as the program does it: download with its signed statement, check, unpack, place, then the
// updater's swap.   bench_update PROGRAMMORDNER URL DATEINAME NEUE_VERSION
#include "maintenance/updateantwort.h"
#include "maintenance/updatelauf.h"
#include "maintenance/updatesignatur.h"
#include "updater/dateitausch.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 5)
        return 2;
    wartung::UpdateDatei datei;
    datei.dateiId = QStringLiteral("1");
    datei.url = a[2];
    datei.dateiNeu = a[3];
    datei.zielVerz = QStringLiteral("<PROGRAMMPFAD>\\");
    datei.ziel = QDir(a[1]).filePath(a[3]);
    QNetworkAccessManager netz;
    wartung::Updatelauf lauf(a[1], a[4], QStringLiteral("03.710"), wartung::UpdatePruefschluessel(), netz);
    const wartung::UpdatelaufErgebnis e = lauf.Ausfuehren({datei}, {}, {});
    if (!e.erfolgreich) {
        std::fprintf(stderr, "%s\n", qPrintable(e.ursachen.join(QLatin1Char('\n'))));
        return 1;
    }
    QFile::remove(datei.ziel);
    return updmgr::Dateitausch(a[1]).Ausfuehren() == updmgr::Dateitausch::Ergebnis::Getauscht ? 0 : 1;
}
