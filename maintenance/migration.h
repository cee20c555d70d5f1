#pragma once

#include "maintenance/sqldirekt.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QSqlDatabase;

// The table copy of "SQL Direkt": ticked tables of the source are created in the target database (dropped
// first) and, if asked, filled with the source's rows.
namespace sqldirekt {

struct Migrationsauftrag
{
    enum class Umfang
    {
        Anlegen,
        Erste1000,
        Alle
    };

    QStringList tabellen;
    Quelltyp quelle = Quelltyp::Access;
    Migrationsoptionen optionen;
    bool indices = false;
    QString where;
    QString order;
    Umfang umfang = Umfang::Anlegen;
};

struct Migrationsrueckmeldung
{
    std::function<void(const QString&)> protokoll;             // a line of the protocol pane, time in front
    std::function<void(const QString&)> fehler;                // a message box; the run has ended
    std::function<void(const QString&, int, int)> fortschritt; // status line, position, maximum
};

// Runs in the thread owning both connections. False when the run ended with an error or was cancelled.
bool MigrationAusfuehren(QSqlDatabase& quelle, QSqlDatabase& ziel, const Migrationsauftrag& auftrag,
                         const std::atomic_bool& abbruch, const Migrationsrueckmeldung& melden);

// Dates not after 01.01.1799 are written as 01.01.1799 (the oldest date the targets take).
QVariant Zielwert(const QVariant& wert);

} // namespace sqldirekt
