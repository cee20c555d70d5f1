#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

namespace tirvo {

// A reading statement kept for a whole session and run through the Firebird client itself. It reads in a read-only,
// read-committed transaction of its own: each run sees what others committed before it, and TIRVO's garbage
// collection is never held back. (A statement kept with Qt's driver runs every time in the snapshot of its first
// run, and holds that snapshot open for as long as it lives.) Text parameters in; rows of text and whole numbers
// out. Use it on the thread that owns the connection, and end it before the connection closes.
class Lesebefehl final
{
public:
    // The statement prepared on `db`; empty for a connection of another driver (*fehler empty) or when the client
    // refuses it (its text in *fehler).
    static std::unique_ptr<Lesebefehl> Vorbereiten(const QSqlDatabase& db, const QString& sql, QString* fehler);
    ~Lesebefehl();
    Lesebefehl(const Lesebefehl&) = delete;
    Lesebefehl& operator=(const Lesebefehl&) = delete;

    // Still on the attachment `db` has now (a connection made anew needs the statement prepared anew).
    bool GehoertZu(const QSqlDatabase& db) const;

    // Runs the statement with these values for its parameters, in their order.
    bool Ausfuehren(const QStringList& werte, QString* fehler);
    // The next row of the run; false at the end, or with the client's text in *fehler.
    bool Naechste(QString* fehler);
    int Spalten() const;
    // A column of the current row: text as it is stored (NULL gives an empty text), whole numbers as digits.
    QString Text(int spalte) const;

private:
    struct Daten;
    explicit Lesebefehl(std::unique_ptr<Daten> daten);
    std::unique_ptr<Daten> d;
};

} // namespace tirvo
