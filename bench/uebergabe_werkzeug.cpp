// Drives the hand-over and the XML envelope from the command line, for the benchmarks and the tests that need
// separate processes (kills, several workstations at once).
//   ablavo_uebergabe uebergeben ZIEL [--name NAME] [--loeschen] [--belegdatum TT.MM.JJJJ] [--abbruch SCHRITT]
//                    [--warten-hoechstens MS] DATEI...
//   ablavo_uebergabe umschlag ZIEL NAME DATEI
// --abbruch (builds with test hooks) kills the process at that step of the hand-over. --warten-hoechstens cuts the
// hand-over's pauses (before deleting the source, say) to MS milliseconds: the steps stay the same, so a test that
// kills at random moments spends its kills on them rather than on the pauses.
#include "assignment/uebergabe.h"
#include "assignment/xmlumschlag.h"
#include "platform/meldungen.h"

#include "assignment/sicheresschreiben.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QSqlField>
#include <QStringList>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

QSqlRecord vertrag()
{
    QSqlRecord r;
    const char* namen[] = {"TIRVOIDNR", "KEY", "ZUORDNUNG", "NACHNAME", "VORNAME", "VNAME", "GES"};
    const char* werte[] = {"V100", "K200", "Herr", "Müller", "Jürgen", "", "G300"};
    for (int i = 0; i < 7; ++i) {
        QSqlField f(QString::fromLatin1(namen[i]), QMetaType(QMetaType::QString));
        f.setValue(QString::fromUtf8(werte[i]));
        r.append(f);
    }
    return r;
}

int nutzung()
{
    std::fputs("ablavo_uebergabe uebergeben ZIEL [--name NAME] [--loeschen] [--belegdatum TT.MM.JJJJ] "
               "[--abbruch SCHRITT] [--warten-hoechstens MS] DATEI...\n"
               "ablavo_uebergabe umschlag ZIEL NAME DATEI\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return nutzung();
    const QString befehl = args.takeFirst();
    const QString ziel = args.takeFirst();

    if (befehl == QLatin1String("umschlag")) {
        if (args.size() != 2)
            return nutzung();
        Umschlagdaten u;
        u.vertrag = vertrag();
        u.fileName = args.at(1);
        u.belegdatum = QDate::currentDate();
        QString fehler;
        const QString datei = AlsXMLSpeichern(u, ziel + QLatin1Char('/') + args.at(0), &fehler);
        if (datei.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(fehler));
            return 1;
        }
        return 0;
    }
    if (befehl != QLatin1String("uebergeben"))
        return nutzung();

    Uebergabedaten vorlage;
    vorlage.seite = tSeite::spVertragsnummer;
    vorlage.zuordnung = Zuordnungsart::Vertrag;
    vorlage.vertrag = vertrag();
    vorlage.iniInhaltVertrag = QStringLiteral("TABLENAME=VERTRAG\r\nTIRVOIDNR=<@TIRVOIDNR@>");
    vorlage.tirvoExpPfad = ziel;
    vorlage.belegdatum = QDate::currentDate();
    vorlage.belegdatumText = vorlage.belegdatum.toString(QStringLiteral("dd.MM.yyyy"));
    QString name;
    QStringList dateien;
    int wartenHoechstensMs = -1;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--name") && !args.isEmpty())
            name = args.takeFirst();
        else if (a == QLatin1String("--loeschen"))
            vorlage.quelldateiLoeschen = true;
        else if (a == QLatin1String("--belegdatum") && !args.isEmpty()) {
            vorlage.belegdatumText = args.takeFirst();
            vorlage.belegdatum = QDate::fromString(vorlage.belegdatumText, QStringLiteral("dd.MM.yyyy"));
            vorlage.mitBelegdatum = true;
        } else if (a == QLatin1String("--abbruch") && !args.isEmpty()) {
#ifdef ABLAVO_TEST_HOOKS
            sicheresschreiben::HaltepunktSetzen([schritt = args.takeFirst().toStdString()](const char* halt) {
                if (schritt == halt)
                    std::raise(SIGKILL);
            });
#else
            return nutzung();
#endif
        } else if (a == QLatin1String("--warten-hoechstens") && !args.isEmpty())
            wartenHoechstensMs = args.takeFirst().toInt();
        else
            dateien.append(a);
    }

    UebergabeFenster fenster;
    fenster.warten = [wartenHoechstensMs](int ms) {
        QThread::msleep(static_cast<unsigned long>(wartenHoechstensMs < 0 ? ms : qMin(ms, wartenHoechstensMs)));
    };
    fenster.ereignisseVerarbeiten = [] {};
    fenster.dateiZaehlen = [] {};
    auto meldungenProtokoll = std::make_unique<GeskripteteMeldungen>();
    GeskripteteMeldungen& protokoll = *meldungenProtokoll;
    MeldungenEinsetzen(std::move(meldungenProtokoll));
    int fehler = 0;
    for (const QString& datei : dateien) {
        Uebergabedaten d = vorlage;
        d.fileName = datei;
        d.listenDatei = datei;
        d.nameFeld = name.isEmpty() ? QFileInfo(datei).completeBaseName() : name;
        if (Uebergeben(d, fenster) != UebergabeErgebnis::Uebergeben)
            ++fehler;
        else {
            // The moment the document is complete, for a caller that measures the hand-over without the exit.
            std::printf("uebergeben %s\n", qPrintable(datei));
            std::fflush(stdout);
        }
        for (const QString& text : protokoll.GezeigteTexte())
            std::fprintf(stderr, "%s\n", qPrintable(text));
        protokoll.Leeren();
    }
    return fehler == 0 ? 0 : 1;
}
