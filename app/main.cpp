#include "app/anwendung.h"
#include "app/formmain.h"
#include "platform/einzelinstanz.h"
#include "platform/meldungendialoge.h"
#include "settings/dm.h"
#include "settings/formbelegarten.h"
#include "settings/formbenutzer.h"
#include "settings/formverzeichnisseeinstellen.h"
#include "tirvo/tirvoverbindung.h"

#include <QDir>
#include <QTimer>

#include <cstdio>

namespace {

QStringList argumentListe(int argc, char** argv)
{
    QStringList liste;
    for (int i = 0; i < argc; ++i)
        liste << QString::fromLocal8Bit(argv[i]);
    return liste;
}

} // namespace

int main(int argc, char** argv)
{
    // The guard runs before anything else: a second start hands its command line over and ends.
    const QStringList argumente = argumentListe(argc, argv);
    ZweiteInstanz einzelinstanz;
    try {
        if (einzelinstanz.Pruefen(argumente) != ZweiteInstanz::Start::ErsteInstanz)
            return 0;
    } catch (const EinzelinstanzFehler& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
        return 1;
    }

    Anwendung anwendung(argc, argv);
    Anwendung::setApplicationDisplayName(QStringLiteral("Dateien an TIRVO senden"));
    MeldungenEinsetzen(std::make_unique<MeldungenDialoge>());
    einzelinstanz.Bereitstellen();

    QStringList parameter = argumente;
    parameter.removeFirst();

    // The windows in their order of creation; the data module opens the settings database.
    TformMain hauptfenster;
    formMain = &hauptfenster;

    TDM dm;
    DM = &dm;
    dm.ComputerdatenErmitteln();
    QString fehler;
    if (!dm.Erzeugen(parameter, &fehler)) {
        meldungen().Fehler(fehler);
        return 1;
    }
    TIRVOVerbindung tirvoVerbindung;

    TformBelegarten belegarten(&hauptfenster);
    belegarten.setWindowFlag(Qt::Window);
    formBelegarten = &belegarten;
    TformVerzeichnisseEinstellen verzeichnisse(&hauptfenster);
    verzeichnisse.setWindowFlag(Qt::Window);
    formVerzeichnisseEinstellen = &verzeichnisse;
    TformBenutzer benutzer(&hauptfenster);
    formBenutzer = &benutzer;

    benutzer.TirvoExpPfad = [] { return formVerzeichnisseEinstellen->TirvoExpPfad(); };
    verzeichnisse.BenutzerExpPfad = [] { return formBenutzer->ExpPfad(); };
    for (auto* fenster : {static_cast<QObject*>(&belegarten), static_cast<QObject*>(&verzeichnisse),
                          static_cast<QObject*>(&benutzer)})
        QObject::connect(fenster, SIGNAL(HilfeAngefordert(int)), &hauptfenster, SLOT(HilfeKontextAnzeigen(int)));

    hauptfenster.CheckTIRVOConn = [&tirvoVerbindung] { return tirvoVerbindung.CheckTIRVOConn(false); };
    hauptfenster.Programmparameter = parameter;
    hauptfenster.EigeneKommandozeile = {KommandozeileAlsText(argumente), argumente, QDir::currentPath()};
    QObject::connect(&einzelinstanz, &ZweiteInstanz::KommandozeileEmpfangen, &hauptfenster,
                     [&hauptfenster](const QString& text, const QStringList& args, const QString& ordner) {
                         hauptfenster.ZweiteInstanzGestartet({text, args, ordner});
                     });

    hauptfenster.show();
    // Start measurements end here: the first window is on screen.
    if (qEnvironmentVariableIsSet("ABLAVO_BEENDEN_NACH_ANZEIGE"))
        QTimer::singleShot(0, &anwendung, &QCoreApplication::quit);
    return Anwendung::exec();
}
