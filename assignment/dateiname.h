#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// The six record pages of the assignment form, in the order of its tabs.
enum class tSeite { spKundeVertrag, spVertragsnummer, spKfzKennzeichen, spGesellschaft, spSchaden, spVorgang };

// Turns any text into a file name that is valid on Windows and so everywhere: forbidden characters and control
// characters become "_", runs of "_" shrink to one, a leading character that is no letter or digit is dropped
// (a whole character, also one outside the basic plane), and a device name such as "CON" gets a "_".
QString GueltigerDateiname(const QString& text);

// The scheme split into its separator and its field placeholders (in order).
struct DateinameSchema
{
    QString trennzeichen;
    QStringList platzhalter;
};
DateinameSchema SchemaZerlegen(const QString& aufbau);

// The eleven field placeholders and the entry texts of the settings window, in their fixed order; with the
// barcode switched on a twelfth, "barcode".
struct SchemaFeld
{
    QString name;
    QString eintrag;
};
const QList<SchemaFeld>& SchemaFelder(bool mitBarcode = false);

// A line of the settings window's list.
struct SchemaEintrag
{
    QString name;
    QString eintrag;
    bool benutzt = false;
};
// The list the settings window shows for a scheme: its placeholders ticked in order, then the missing ones unticked.
QList<SchemaEintrag> SchemaEintraege(const QString& aufbau, bool mitBarcode = false);
// The scheme the settings window saves.
QString SchemaAusEintraegen(const QString& trennzeichen, const QList<SchemaEintrag>& eintraege);
// Swaps entry `index` with its neighbour (richtung -1 up, +1 down); returns the new index, or -1 when nothing moved.
int SchemaEintragVerschieben(QList<SchemaEintrag>& eintraege, int index, int richtung);

// Date pattern of a document type: the first "<...>" is formatted with the date (J year, T day, M month).
QString BelegartMitDatum(const QString& belegart, const QDate& datum);
// Date formatting with the letters d, m, y as the document types use them, German names from our own tables.
QString DatumFormatieren(const QDate& datum, const QString& muster);
// The document date field's text read as a date (day, month, year separated by dots; blanks allowed around digits).
QDate BelegdatumLesen(const QString& text);

// Everything the name is built from. Row maps carry the columns by their upper-case names.
struct DateinameDaten
{
    QString aufbau;              // the stored scheme
    QString datumText;           // the document date field
    QString belegart;            // text of "Belegart auswählen:"
    bool originalDateiname = false;
    QString fileName;            // the document's path
    tSeite seite = tSeite::spKundeVertrag;
    bool listeOffen = false;     // the open page's record list
    QVariantMap zeile;           // its selected row
    // Page "Kunde / Vertrag" only.
    bool vertraegeZeigen = true;
    bool vertragslisteOffen = false;
    bool zuordnungVertrag = true;
    std::optional<QVariantMap> vertragZeile; // selected contract row, none without rows
    // Page "Vorgang".
    QString kundeAktName;
    QString vertragAktNR;
    // Plate of a contract by its TIRVO id; the caller runs the query (exactly one row gives a plate).
    std::function<std::optional<QString>(const QString& vertragsId)> kfzNachschlagen;
    // "<@barcode@>" counts only while the barcode is switched on; the document's barcode is asked only then.
    bool mitBarcode = false;
    std::function<std::optional<QString>()> barcode;
};

// The name for the field "Dateiname für TIRVO" (empty for an invalid date or a closed record list).
QString DateinameGenerieren(const DateinameDaten& d);
