#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// Every statement the searches of the assignment form run on the TIRVO database, and the look-ups behind a
// selected row. Typed text reaches a statement only through these functions: always inside a string literal with
// every single quote doubled, so whatever the user types cannot change the statement. Literals (not bound
// parameters) keep a prefix condition on an index in Firebird.
namespace tirvo {

// The delivered statements of the contract, plate and insurer searches and of a customer's contracts. SUCHTEXT,
// @STATUS@ and @VNR@ are filled below. The texts are exact, doubled blanks included.
inline constexpr auto KundeSelect =
    "select VERTRAG.TIRVOIDNR, VERTRAG.KEY, VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES,VERTRAG.KEY, "
    "VERTRAG.RISIKO, VERTRAG.TYP, VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, "
    "KUNDE.ZUORDNUNG  from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where VERTRAG.KEY='SUCHTEXT' and "
    "VERTRAG.IS_HISTORIE=0 @STATUS@ @VNR@";
inline constexpr auto VertragSelect =
    "select VERTRAG.TIRVOIDNR, VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES, VERTRAG.KEY, VERTRAG.TYP, "
    "VERTRAG.RISIKO,  VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, "
    "KUNDE.ZUORDNUNG from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where (VNR like 'SUCHTEXT%' or "
    "VNR_NORM like 'SUCHTEXT%') and VERTRAG.IS_HISTORIE=0 @STATUS@";
inline constexpr auto KfzSelect =
    "select VERTRAG.TIRVOIDNR, KFZ102,VNAME,VORNAME,NACHNAME,VN_PLZ,VN_ORT,VN_STR,VNR,GES, VERTRAG.KEY,  VERTRAG.TYP, "
    "VERTRAG.STATUS, VERTRAG.PRAEMIE, VERTRAG.JPRAEMIE, VERTRAG.ZAHLUNG, KUNDE.KLASSE, KUNDE.ZUORDNUNG from (VT_KFZ "
    "left join VERTRAG on VT_KFZ.KEY=VERTRAG.TIRVOIDNR) left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where KFZ102 "
    "like 'SUCHTEXT%' and VERTRAG.IS_HISTORIE=0";
inline constexpr auto GesellschaftSelect =
    "select TIRVOIDNR, GSNAME, GS_NAME1, GS_NAME2, GS_NAME3, GS_STR, GS_ORT, GS_PLZ from GESELL where STATUS='AKTIV' "
    "and lower(GSNAME) like 'SUCHTEXT%' ";

// The first entry of the status drop-downs: no status condition.
inline constexpr auto AlleStati = "Alle Stati";

QString KundeSelectString();
QString VertragSelectString();
QString KfzSelectString();
QString GesellschaftSelectString();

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

// The searches of the assignment form, built from the delivered statements above.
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

// Claims by customer name, claim number and own claim number (prefixes; empty fields give no condition), newest
// claim day first.
QString SchadenSuche(const QString& kunde, const QString& snr, const QString& snrEigen);
// Processes by number, subject and contract number (prefixes), ordered by number.
QString VorgangSuche(const QString& vonr, const QString& betreff, const QString& vsnr);
// Processes of one record: art is "Kunde" or "Vertrag"; newest first.
QString VorgaengeZu(const QString& art, const QString& key);
// The record a process points to, by its ART.
QString VorgangKunde(const QString& key);
QString VorgangVertrag(const QString& key);
QString VorgangGesellschaft(const QString& key);
// The plate of a contract.
QString KfzNachschlagen(const QString& vertragsId);
// The names of the registry rows of one MAINKEY (the value lists of the assignment form).
QString RegistryNamen(const QString& mainkey);
// The TIRVO users offered as "Von" and "Für" of an appointment.
QString TerminBenutzer();
// The TIRVO document rights offered as "Zugriff".
QString ZugriffRechte();

// A column a search compares a typed text with, and the label of its field on the form.
struct Suchspalte
{
    const char* tabelle;
    const char* spalte;
    const char* feld;
};

// The lengths in characters of TIRVO's text columns, from the database's metadata (RDB$FIELDS); read once per
// database and kept.
class Spaltenlaengen
{
public:
    // Table, column and character length of every text column of the user's tables.
    static QString Abfrage();
    // Takes the rows of that statement.
    void Uebernehmen(const QList<QList<QVariant>>& zeilen);
    bool Bekannt() const { return !m_laengen.isEmpty(); }
    // 0 when the column is not known.
    int Laenge(const QString& tabelle, const QString& spalte) const;

private:
    QHash<QString, int> m_laengen;
};

// The German hint for a typed text that cannot occur in TIRVO (characters outside ISO-8859-1, TIRVO's character
// set), or nothing for a text that can be searched.
std::optional<QString> SuchtextHinweis(const QString& getippt);
// The same, and also for a text longer than the longest of `spalten` (a prefix of a column never is): "*" stands
// for any run of characters and counts for none. A column of unknown length sets no bound.
std::optional<QString> SuchtextHinweis(const QString& getippt, const QList<Suchspalte>& spalten,
                                       const Spaltenlaengen& laengen);

} // namespace tirvo
