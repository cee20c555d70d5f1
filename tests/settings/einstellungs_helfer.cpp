// Second program on the same settings database: "zaehlen N" counts N documents, "halten" keeps the database
// open until its input closes, "sperren" holds a write lock on it meanwhile, "anmelden" logs the first user in
// meanwhile.
#include "settings/benutzer.h"
#include "settings/dm.h"

#include <QSqlQuery>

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
        if (args.value(1) == QLatin1String("sperren"))
            dm.Abfrage(QStringLiteral("begin exclusive"));
        if (args.value(1) == QLatin1String("anmelden")) {
            if (!dm.TabelleExistiert(QStringLiteral("benutzer")))
                benutzer::TabelleMitErsterZeileAnlegen(dm, QStringLiteral("/eingang"));
            Anmeldestand anmeldung(dm);
            QSqlQuery q = dm.Abfrage(QStringLiteral("select id from benutzer"));
            if (!q.next() || !anmeldung.Anmelden(q.value(0)))
                return 4;
        }
        if (args.value(1) == QLatin1String("halten") || args.value(1) == QLatin1String("sperren") ||
            args.value(1) == QLatin1String("anmelden")) {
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
