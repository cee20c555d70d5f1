// Driver of the fetch benchmark.
//   ablavo_abruf PORT ORDNER KONTO   fetches the INBOX of the test account (IMAP, clear) into ORDNER, the fetched
//                                    UIDs booked under KONTO in the settings database of the program folder
//                                    ABLAVO_PROGRAMMORDNER
#include "mail/mailabruf.h"
#include "settings/dm.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) {
        std::fprintf(stderr, "Aufruf: ablavo_abruf PORT ORDNER KONTO\n");
        return 2;
    }
    TDM dm;
    QString fehler;
    if (!dm.Erzeugen({}, &fehler)) {
        std::fprintf(stderr, "%s\n", qPrintable(fehler));
        return 1;
    }
    mailabruf::TabellenAbrufbuch buch(dm);
    mailabruf::Konto konto;
    konto.bezeichnung = QStringLiteral("Benchmark");
    konto.schluessel = a[3];
    konto.server.protokoll = mailtransport::Protokoll::IMAP;
    konto.server.host = QStringLiteral("localhost");
    konto.server.port = a[1].toInt();
    konto.server.benutzer = qEnvironmentVariable("ABLAVO_MAIL_BENUTZER");
    konto.server.passwort = qEnvironmentVariable("ABLAVO_MAIL_PASSWORT");
    mailabruf::Optionen optionen;
    optionen.ordner = a[2];
    optionen.arbeitsplatz = QStringLiteral("bench");
    const mailabruf::Ergebnis e = mailabruf::Abrufen(konto, buch, optionen);
    if (!e.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(e.fehler));
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(e.dateien.size()));
    return 0;
}
