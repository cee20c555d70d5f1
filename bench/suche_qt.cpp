// One search as the assignment form runs it: the statement through TIRVOConn (QIBASE), the rows a list shows
// fetched into its model (the model's first batch; with --alle every row). With --sql only the statement is
// printed, so the anchor runs exactly the same text.
//   bench_suche_qt kunde|vertrag|kfz|gesellschaft TEXT [--sql]
#include "bench/benchdatenbank.h"
#include "tirvo/suchbefehle.h"
#include "tirvo/tirvoconn.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 2;
    const QString art = a.at(1);
    const QString text = a.at(2);
    QString sql;
    if (art == QLatin1String("kunde"))
        sql = tirvo::KundenSuche(text, QString(), QString());
    else if (art == QLatin1String("vertrag"))
        sql = tirvo::VertragSuche(text, QStringLiteral("Alle Stati"));
    else if (art == QLatin1String("kfz"))
        sql = tirvo::KfzSuche(text);
    else if (art == QLatin1String("gesellschaft"))
        sql = tirvo::GesellschaftSuche(text);
    else
        return 2;
    if (a.contains(QStringLiteral("--sql"))) {
        // isql returns as many rows as the model's first batch holds.
        QTextStream(stdout) << "set rowcount 256;\n" << sql << ";\n";
        return 0;
    }
    if (!BenchDatenbankOeffnen())
        return 1;
    QSqlDatabase db = tirvo::TIRVOConn();
    int zeilen = 0;
    {
        QSqlQueryModel liste;
        liste.setQuery(sql, db);
        if (liste.lastError().isValid()) {
            QTextStream(stderr) << liste.lastError().text() << '\n';
            return 1;
        }
        while (a.contains(QStringLiteral("--alle")) && liste.canFetchMore())
            liste.fetchMore();
        zeilen = liste.rowCount();
    }
    if (a.contains(QStringLiteral("--zeilen")))
        QTextStream(stdout) << zeilen << '\n';
    return 0;
}
