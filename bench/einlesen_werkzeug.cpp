// DateienEinlesen with subdirectories without the window: the walk and the appends to the PDF work list.
// Prints the number of files listed and the seconds the intake took (the program is running already when a user
// reads a folder in, so its start is not part of the figure).
#include "app/hauptfenster.h"
#include "assignment/dateiliste.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QString pfad = QDir::toNativeSeparators(QString::fromLocal8Bit(argv[1]));
    if (!pfad.endsWith(QDir::separator()))
        pfad += QDir::separator();
    Dateiliste liste;
    QElapsedTimer uhr;
    uhr.start();
    const hauptfenster::PdfFunde funde = hauptfenster::PdfDateienSuchen(pfad, true);
    liste.Hinzufuegen(funde.pfade, funde.schluessel);
    const qint64 ns = uhr.nsecsElapsed();
    std::printf("%d %.4f\n", liste.Anzahl(), static_cast<double>(ns) / 1e9);
    return 0;
}
