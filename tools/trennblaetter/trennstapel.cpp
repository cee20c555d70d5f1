// A scanned stack with separator sheets, for benchmarks: trennstapel PDFORDNER ZIEL.tif [grau] [DPI]
// Prints the 1-based numbers of the sheet pages.
#include "stapel.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("Aufruf: trennstapel PDFORDNER ZIEL.tif [grau] [DPI]\n", stderr);
        return 2;
    }
    trennblaetter::Stapelangaben angaben;
    for (int i = 3; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "grau")
            angaben.graustufen = true;
        else
            angaben.dpi = a.toInt();
    }
    QString fehler;
    const QList<int> blaetter = trennblaetter::StapelSchreiben(QString::fromLocal8Bit(argv[1]),
                                                               QString::fromLocal8Bit(argv[2]), angaben, &fehler);
    if (blaetter.isEmpty()) {
        std::fputs(qPrintable(fehler + QLatin1Char('\n')), stderr);
        return 1;
    }
    for (int b : blaetter)
        std::printf("%d\n", b + 1);
    return 0;
}
