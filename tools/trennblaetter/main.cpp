// Writes the separator sheets the program ships: trennblaetter ORDNER
#include "trennblaetter.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("Aufruf: trennblaetter ORDNER\n", stderr);
        return 2;
    }
    QString fehler;
    if (!trennblaetter::BlaetterSchreiben(QString::fromLocal8Bit(argv[1]), &fehler)) {
        std::fputs(qPrintable(fehler + QLatin1Char('\n')), stderr);
        return 1;
    }
    return 0;
}
