// Plays a start of the program for the single-instance tests: the guard first, before any application object.
// A second start prints "uebergeben" or "nicht" and ends. The first instance prints "erste", writes every received
// command line to the file named by ABLAVO_EMPFANG_DATEI and ends when one carries the argument "--ende".
#include "platform/einzelinstanz.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

void ausgeben(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList argumente;
    for (int i = 0; i < argc; ++i)
        argumente << QFile::decodeName(argv[i]);

    ZweiteInstanz guard;
    try {
        switch (guard.Pruefen(argumente)) {
        case ZweiteInstanz::Start::Uebergeben:
            ausgeben("uebergeben");
            return 0;
        case ZweiteInstanz::Start::NichtUebergeben:
            ausgeben("nicht");
            return 0;
        case ZweiteInstanz::Start::ErsteInstanz:
            break;
        }
        QCoreApplication app(argc, argv);
        guard.Bereitstellen();
        ausgeben("erste");
        QObject::connect(&guard, &ZweiteInstanz::KommandozeileEmpfangen, &app,
                         [](const QString&, const QStringList& empfangen, const QString&) {
                             QFile datei(qEnvironmentVariable("ABLAVO_EMPFANG_DATEI"));
                             if (datei.open(QIODevice::Append)) {
                                 datei.write(empfangen.join(QLatin1Char('\x1f')).toUtf8() + '\n');
                                 datei.close();
                             }
                             if (empfangen.contains(QStringLiteral("--ende")))
                                 QCoreApplication::quit();
                         });
        return QCoreApplication::exec();
    } catch (const EinzelinstanzFehler& fehler) {
        std::fprintf(stderr, "%s\n", fehler.what());
        return 1;
    }
}
