// Anchor of the start benchmarks: a bare Qt widget program that shows one window (or one dialog) and ends. With
//   bench_anker_fenster datenbanken DEMO_DIR
// it first opens the two databases of a demo program folder as the program's start does (the SQLite settings
// database and the embedded TIRVO database, one statement on each) and then shows one dialog.
#include <QApplication>
#include <QDialog>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace {

bool oeffnen(const QString& treiber, const QString& datei, const QString& abfrage)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(treiber, treiber);
    db.setDatabaseName(datei);
    if (treiber == QLatin1String("QIBASE"))
        db.setUserName(QStringLiteral("SYSDBA"));
    if (!db.open()) {
        QTextStream(stderr) << datei << ": " << db.lastError().text() << '\n';
        return false;
    }
    QSqlQuery q(db);
    if (q.exec(abfrage) && q.next())
        return true;
    QTextStream(stderr) << datei << ": " << q.lastError().text() << '\n';
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray art = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (art == "datenbanken") {
        const QString ordner = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
        if (!oeffnen(QStringLiteral("QSQLITE"), ordner + QStringLiteral("/AblavoTIRVO.db"),
                     QStringLiteral("select count(*) from einstellungen")) ||
            !oeffnen(QStringLiteral("QIBASE"), ordner + QStringLiteral("/tirvo/tirvo-demo.fdb"),
                     QStringLiteral("select count(*) from rdb$database")))
            return 1;
    }
    QWidget fenster;
    QDialog dlg;
    if (art.isEmpty())
        fenster.show();
    else
        dlg.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
