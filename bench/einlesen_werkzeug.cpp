// DateienEinlesen with subdirectories without the window: the walk and the appends to the PDF work list.
// Prints the number of files listed.
#include "app/hauptfenster.h"
#include "assignment/dateiliste.h"

#include <QCoreApplication>
#include <QDir>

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
    liste.Hinzufuegen(hauptfenster::PdfDateienSuchen(pfad, true));
    std::printf("%d\n", liste.Anzahl());
    return 0;
}
