#include "app/anwendung.h"
#include "app/formmain.h"
#include "app/programmfenster.h"
#include "app/teststeuerung.h"
#include "platform/einzelinstanz.h"
#include "platform/meldungendialoge.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

QStringList argumentListe(int argc, char** argv)
{
    QStringList liste;
    for (int i = 0; i < argc; ++i)
        liste << QFile::decodeName(argv[i]);
    return liste;
}

#ifdef ABLAVO_TEST_HOOKS
// Whole-program tests: every message is written to a file and answered with its first button, so no dialog
// waits for a person.
class ProtokollMeldungen final : public Meldungen
{
public:
    explicit ProtokollMeldungen(const QString& datei) : m_datei(datei) {}
    Knopf Zeigen(const Meldung& meldung) override
    {
        QFile f(m_datei);
        if (f.open(QIODevice::Append)) {
            f.write(meldung.text.toUtf8().replace('\n', "\\n") + '\n');
            f.close();
        }
        return m_antworten.Zeigen(meldung);
    }
    // A file choice is answered with ABLAVO_TEST_DATEIEN (paths separated by "|") when it is set.
    QStringList DateienOeffnen(const Dateiwahl& wahl, bool mehrere) override
    {
        const QString dateien = qEnvironmentVariable("ABLAVO_TEST_DATEIEN");
        return dateien.isEmpty() ? m_antworten.DateienOeffnen(wahl, mehrere) : dateien.split(u'|');
    }
    QString DateiSpeichern(const Dateiwahl& wahl) override { return m_antworten.DateiSpeichern(wahl); }
    // A folder choice is answered with ABLAVO_TEST_ORDNER when it is set.
    QString OrdnerWaehlen(const Dateiwahl& wahl) override
    {
        const QString ordner = qEnvironmentVariable("ABLAVO_TEST_ORDNER");
        return ordner.isEmpty() ? m_antworten.OrdnerWaehlen(wahl) : ordner;
    }

private:
    QString m_datei;
    GeskripteteMeldungen m_antworten;
};
#endif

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
    MeldungenEinsetzen(std::make_unique<MeldungenDialoge>([](int kontext) {
        if (formMain)
            formMain->HilfeKontext(kontext);
    }));
#ifdef ABLAVO_TEST_HOOKS
    if (const QString protokoll = qEnvironmentVariable("ABLAVO_TEST_MELDUNGEN"); !protokoll.isEmpty())
        MeldungenEinsetzen(std::make_unique<ProtokollMeldungen>(protokoll));
#endif
    try {
        einzelinstanz.Bereitstellen();
    } catch (const EinzelinstanzFehler& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
        return 1;
    }

    QStringList parameter = argumente;
    parameter.removeFirst();

    // The main window and the data module, which opens the settings database; the other windows come when
    // they are first needed.
    Programmfenster fenster;
    QString fehler;
    if (!fenster.Erzeugen(parameter, &fehler)) {
        meldungen().Fehler(fehler);
        return 1;
    }
    TformMain& hauptfenster = fenster.Hauptfenster();
    hauptfenster.Programmparameter = parameter;
    hauptfenster.EigeneKommandozeile = {KommandozeileAlsText(argumente), argumente, QDir::currentPath()};
    // Direct: the second start waits until the whole hand-over, tab included, is done.
    QObject::connect(
        &einzelinstanz, &ZweiteInstanz::KommandozeileEmpfangen, &hauptfenster,
        [&hauptfenster](const QString& text, const QStringList& args, const QString& ordner) {
            hauptfenster.ZweiteInstanzGestartet({text, args, ordner});
        },
        Qt::DirectConnection);

    hauptfenster.show();
#ifdef ABLAVO_TEST_HOOKS
    Teststeuerung::StartenFallsGewuenscht();
    // Start measurements end here: the first window is on screen.
    if (qEnvironmentVariableIsSet("ABLAVO_BEENDEN_NACH_ANZEIGE"))
        QTimer::singleShot(0, &anwendung, &QCoreApplication::quit);
#endif
    return Anwendung::exec();
}
