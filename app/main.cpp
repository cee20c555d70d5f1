#include "app/anwendung.h"
#include "app/formmain.h"
#include "platform/meldungendialoge.h"
#include "settings/dm.h"

#include <QTimer>

int main(int argc, char** argv)
{
    Anwendung anwendung(argc, argv);
    MeldungenEinsetzen(std::make_unique<MeldungenDialoge>());

    QStringList parameter = QCoreApplication::arguments();
    parameter.removeFirst();

    TDM dm;
    DM = &dm;
    dm.ComputerdatenErmitteln();
    QString fehler;
    if (!dm.Erzeugen(parameter, &fehler)) {
        meldungen().Fehler(fehler);
        return 1;
    }

    TformMain hauptfenster;
    formMain = &hauptfenster;
    hauptfenster.show();
    // Start measurements end here: the first window is on screen.
    if (qEnvironmentVariableIsSet("ABLAVO_BEENDEN_NACH_ANZEIGE"))
        QTimer::singleShot(0, &anwendung, &QCoreApplication::quit);
    return Anwendung::exec();
}
