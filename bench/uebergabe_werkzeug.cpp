// Drives the hand-over and the XML envelope from the command line, for the benchmarks and the tests that need
// separate processes (kills, several workstations at once).
//   ablavo_uebergabe uebergeben ZIEL [--name NAME] [--loeschen] [--belegdatum TT.MM.JJJJ] DATEI...
//   ablavo_uebergabe umschlag ZIEL NAME DATEI
#include "assignment/uebergabe.h"
#include "assignment/xmlumschlag.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlField>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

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
    std::fputs("ablavo_uebergabe uebergeben ZIEL [--name NAME] [--loeschen] [--belegdatum TT.MM.JJJJ] DATEI...\n"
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
        } else
            dateien.append(a);
    }

    UebergabeFenster fenster;
    fenster.warten = [](int) {};
    fenster.ereignisseVerarbeiten = [] {};
    fenster.dateiZaehlen = [] {};
    int fehler = 0;
    for (const QString& datei : dateien) {
        Uebergabedaten d = vorlage;
        d.fileName = datei;
        d.listenDatei = datei;
        d.nameFeld = name.isEmpty() ? QFileInfo(datei).completeBaseName() : name;
        if (Uebergeben(d, fenster) != UebergabeErgebnis::Uebergeben)
            ++fehler;
    }
    return fehler == 0 ? 0 : 1;
}
