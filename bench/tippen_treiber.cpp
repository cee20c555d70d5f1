// Typing into the assignment form's search fields, measured inside the program: from the text change to a
// filled record list. The contract and plate searches run as the form runs them, through Hintergrundsuche on
// its worker connection into the list's model; the customer search runs on the calling thread into its model.
//   bench_tippen kunde|vertrag|kfz TEXT [--sql] [--laeufe N]   median seconds of N searches after one warm-up
//   bench_tippen vertrag|kfz TEXT --erste [--sql] [--laeufe N]  the same up to the list holding its first screen
//                                                               of rows (the statement: limited to those rows)
//   bench_tippen serie TEXT [--laeufe N]                        "SERIE EINZEL": TEXT typed at 20 keys/s, time
//                                                               from the last key to its list; and the single
//                                                               search
#include "assignment/hintergrundsuche.h"
#include "assignment/trefferliste.h"
#include "bench/benchdatenbank.h"
#include "tirvo/suchbefehle.h"
#include "tirvo/tirvoconn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

namespace {

QString statement(const QString& art, const QString& text)
{
    if (art == QLatin1String("kunde"))
        return tirvo::KundenSuche(text, QString(), QString());
    if (art == QLatin1String("vertrag") || art == QLatin1String("serie"))
        return tirvo::VertragSuche(text, QStringLiteral("Alle Stati"));
    if (art == QLatin1String("kfz"))
        return tirvo::KfzSuche(text);
    return {};
}

double median(QList<double> werte)
{
    std::sort(werte.begin(), werte.end());
    return werte.isEmpty() ? 0 : werte.at(werte.size() / 2);
}

// The form's road for a keystroke search: start, wait for the list (its first rows, or all of them), fill it.
struct Tippen
{
    Trefferliste liste{tListe::Vertraege};
    Hintergrundsuche suche{&liste};
    QEventLoop schleife;
    bool bisErsteZeilen = false;

    Tippen()
    {
        QObject::connect(&suche, &Hintergrundsuche::Geoeffnet, &schleife, [this] {
            if (bisErsteZeilen)
                schleife.quit();
        });
        QObject::connect(&suche, &Hintergrundsuche::Fertig, &schleife, [this](const QString& fehler) {
            if (!fehler.isEmpty())
                QTextStream(stderr) << fehler << '\n';
            schleife.quit();
        });
    }
    // One text change (VertragMinZeichen 2 as delivered); returns immediately.
    void textGeaendert(const QString& sql, qsizetype laenge)
    {
        liste.Schliessen();
        if (laenge < 2)
            suche.Verwerfen();
        else
            suche.Starten(sql);
    }
    void warten() { schleife.exec(); }
};

double einzeln(const QString& art, const QString& text, Tippen& tippen)
{
    const QString sql = statement(art, text);
    QElapsedTimer uhr;
    uhr.start();
    if (art == QLatin1String("kunde")) {
        Trefferliste kunden(tListe::Kunden);
        kunden.Oeffnen(Abfragen(tirvo::TIRVOConn(), sql));
    } else {
        tippen.textGeaendert(sql, text.size());
        tippen.warten();
    }
    const double sekunden = static_cast<double>(uhr.nsecsElapsed()) / 1e9;
    if (tippen.bisErsteZeilen) {
        // The rest of this list is not wanted: the next text starts with the worker idle, as after a pause.
        tippen.suche.Verwerfen();
        QEventLoop pause;
        QTimer::singleShot(300, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return sekunden;
}

// Keys at 20 per second; the searches of earlier prefixes may still run when the last key comes.
double serie(const QString& text, Tippen& tippen)
{
    QEventLoop tasten;
    QElapsedTimer uhr;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        const QString teil = text.left(i);
        tippen.textGeaendert(statement(QStringLiteral("serie"), teil), teil.size());
        if (i < text.size()) {
            QTimer::singleShot(50, &tasten, &QEventLoop::quit);
            tasten.exec();
        }
    }
    uhr.start();
    tippen.warten();
    return static_cast<double>(uhr.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 2;
    const QString art = a.at(1);
    const QString text = a.at(2);
    if (statement(art, text).isEmpty())
        return 2;
    const bool erste = a.contains(QStringLiteral("--erste"));
    if (a.contains(QStringLiteral("--sql"))) {
        QString sql = statement(art, text);
        if (erste) // isql-fb fetches as many rows as the list opens with
            sql.insert(int(qstrlen("select ")), QStringLiteral("first %1 ").arg(Hintergrundsuche::ErsteZeilen));
        QTextStream(stdout) << sql << ";\n";
        return 0;
    }
    const qsizetype li = a.indexOf(QStringLiteral("--laeufe"));
    const int laeufe = li > 0 && li + 1 < a.size() ? a.at(li + 1).toInt() : 5;

    if (!BenchDatenbankOeffnen())
        return 1;
    QSqlDatabase db = tirvo::TIRVOConn();
    int ergebnis = 0;
    {
        Tippen tippen;
        tippen.bisErsteZeilen = erste;
        einzeln(art, text, tippen); // warm-up: the worker's connection and the server's cache
        QList<double> zeiten, einzelzeiten;
        for (int i = 0; i < laeufe; ++i) {
            if (art == QLatin1String("serie")) {
                zeiten << serie(text, tippen);
                einzelzeiten << einzeln(art, text, tippen);
            } else {
                zeiten << einzeln(art, text, tippen);
            }
        }
        QTextStream aus(stdout);
        aus << QString::number(median(zeiten), 'f', 4);
        if (art == QLatin1String("serie"))
            aus << ' ' << QString::number(median(einzelzeiten), 'f', 4);
        aus << '\n';
    }
    db.close();
    return ergebnis;
}
