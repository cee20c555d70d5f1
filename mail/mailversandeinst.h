#pragma once

#include <QString>

class TDM;

// The first row of `biproeinst`: the mail dispatch to sales partners.
struct Mailversandeinstellungen
{
    int LfdNr = 0;
    int MailVersenden = 0;
    int MailTest = 1;
    QString MailTestEmpf;
    QString EmailSQL;        // contract
    QString EmailSQLSchaden; // claim
    QString EmailSQLKfz;     // customer
    QString MailVersBetreff;
    QString MailVersInhalt;
    QString MailVersBetreffKunde;
    QString MailVersInhaltKunde;
};

namespace mailversand {

QString StandardBetreff();
QString StandardInhaltVertrag();
QString StandardInhaltKunde();

// The "Bsp" statements.
QString BeispielVertrag();
QString BeispielSchaden();
QString BeispielKunde();

// `Checktables`: the table with its first row when missing; the customer columns with their defaults on an
// older table. Throws DatenbankFehler.
void Checktables(TDM& dm);

// The first row (defaults when the table is empty). Throws DatenbankFehler.
Mailversandeinstellungen Laden(TDM& dm);
// Writes the row back (a new first row when it has none). Throws DatenbankFehler.
void Speichern(TDM& dm, Mailversandeinstellungen& e);

// `MailsVersenden`: the dispatch is on and the contract statement is longer than 10 characters.
bool MailsVersenden(const Mailversandeinstellungen& e);
bool MailsVersenden(TDM& dm);

} // namespace mailversand
