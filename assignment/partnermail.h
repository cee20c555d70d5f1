#pragma once

#include "assignment/uebergabe.h"
#include "mail/mailversandeinst.h"

#include <QSqlDatabase>

#include <functional>
#include <optional>

class Mailkomponist;

// The mail to the sales partner of a handed-over document.
struct Partnermail
{
    QString empfaenger;
    QString betreff;
    QString text;
};

// Runs the variant's statement on TIRVO (the record's id bound as a parameter) and fills subject and text with
// the record's columns. No value: no row, or an empty address (no mail; the hand-over goes on). A failing
// statement gives no value with a German text in *fehler.
std::optional<Partnermail> PartnermailErmitteln(QSqlDatabase tirvo, const Mailversandeinstellungen& einst,
                                                const Uebergabedaten& daten, QString* fehler);

// The statement of the settings with every ":tirvoidnr" (any case, quoted or not) as a parameter; *anzahl gets
// how many there are.
QString MitParameter(const QString& statement, int* anzahl);

// Every "<@TIRVO" + column + "@>" (any case) replaced by the column's value.
QString PlatzhalterErsetzen(QString text, const QSqlRecord& zeile);

// The whole dispatch of one hand-over: the temporary attachment (the inbox name without blanks, in the program's
// temporary folder), the partner's address, the composer filled and sent. `status` shows the form's status line
// (an empty text hides it), `fortschritt` the transfer in percent.
void PartnermailVersenden(QSqlDatabase tirvo, const Mailversandeinstellungen& einst, const Uebergabedaten& daten,
                          const QString& neuerName, const QString& tempPfad, Mailkomponist& komponist,
                          const std::function<void(const QString&)>& status, const std::function<void(int)>& fortschritt);
