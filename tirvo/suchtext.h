#pragma once

#include <QList>
#include <QString>

// Typed text reaches a TIRVO statement only through these functions: always inside a string literal with every
// single quote doubled, so whatever the user types cannot change the statement. Literals (not bound parameters)
// keep a prefix condition on an index in Firebird.
namespace tirvo {

// The text between the quotes of a literal: every ' doubled.
QString SqlLiteralInhalt(const QString& text);
// The whole literal: 'text' with every ' doubled.
QString SqlLiteral(const QString& text);

// A typed search text as the content of a prefix literal: every "*" stands for any run of characters ("%");
// quotes doubled. The caller's statement appends the final "%" (the statements carry 'SUCHTEXT%').
QString SuchmusterInhalt(const QString& getippt);
// "<ausdruck> like '<muster>%'" for a typed text.
QString PraefixBedingung(const QString& ausdruck, const QString& getippt);

// One placeholder of a statement template and what replaces it. Only the first occurrence is replaced unless
// alle is set; letter case counts.
struct Platzhalter
{
    QString name;
    QString wert;
    bool alle = false;
};

// Replaces the placeholders in one pass over the template: inserted values are never searched again, so a
// typed "@STATUS@" or "SUCHTEXT" stays text inside its literal.
QString PlatzhalterEinsetzen(const QString& vorlage, const QList<Platzhalter>& platzhalter);

// The searches of the assignment form, built from the delivered statements (selectbefehle.h).
// Contracts by number: every SUCHTEXT := the typed text; the first @STATUS@ := the status condition, or removed
// for "Alle Stati" (or an empty status).
QString VertragSuche(const QString& getippt, const QString& status);
// Contracts by plate: the first SUCHTEXT := the typed text in upper case (MachGross).
QString KfzSuche(const QString& getippt);
// Active insurers: the first SUCHTEXT := the typed text in lower case (MachKlein).
QString GesellschaftSuche(const QString& getippt);
// The contracts of one customer: the first SUCHTEXT := the customer's id; the first @STATUS@ as above; the first
// @VNR@ := "and VERTRAG.VNR like '<filter>%' " when the filter has at least vnrAbZeichen characters, else removed.
QString KundeVertraegeSuche(const QString& kundeId, const QString& status, const QString& vnrFilter, int vnrAbZeichen);
// The contracts of one customer for the document view: the first "@STATUS@ @VNR@" removed.
QString KundeVertraegeAlle(const QString& kundeId);
// Current customers (IS_HISTORIE = 0) by the prefixes of name, postal code and town; empty fields give no
// condition. Name and town are compared in lower case.
QString KundenSuche(const QString& name, const QString& plz, const QString& ort);

// "and VERTRAG.STATUS='<status>' ", or empty for "Alle Stati".
QString StatusBedingung(const QString& status);

} // namespace tirvo
