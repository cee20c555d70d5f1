// Second program on the same settings database: "zaehlen N" counts N documents, "halten" keeps the database
// open until its input closes.
#include "settings/dm.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    TDM dm;
    DM = &dm;
    dm.ComputerdatenErmitteln();
    QString fehler;
    if (!dm.Erzeugen({}, &fehler)) {
        QTextStream(stderr) << fehler << '\n';
        return 2;
    }
    try {
        if (args.value(1) == QLatin1String("zaehlen")) {
            const int anzahl = args.value(2).toInt();
            for (int i = 0; i < anzahl; ++i)
                dm.DateiZaehlen();
            return 0;
        }
        if (args.value(1) == QLatin1String("halten")) {
            QTextStream(stdout) << "bereit" << Qt::endl;
            // Ends regularly when the test closes our input, or by a signal.
            while (std::fgetc(stdin) != EOF) {
            }
            return 0;
        }
    } catch (const DatenbankFehler& e) {
        QTextStream(stderr) << e.Text() << '\n';
        return 3;
    }
    return 1;
}
