#pragma once

#include "assignment/dateiname.h"
#include "assignment/trefferliste.h"

#include <QString>
#include <optional>

// Assignment mode, in this order.
enum tZuordnungsTyp
{
    ztEinzelPDF,
    ztPDF,
    ztScan,
    ztSuchen,
    ztEmail
};

// What the mode switch shows and hides (the windows apply it; tested here as a table).
struct ModusAnzeige
{
    bool dateiliste = false;
    bool trenngruppeUndSpeichernAls = false;
    bool quelldateiLoeschenSichtbar = true;
    std::optional<bool> quelldateiLoeschenHaken; // none: unchanged
    std::optional<bool> letzteSeiteTIF;          // none: unchanged
    bool hilfeSichtbar = true;
    bool uebergabeBereich = true; // the rows and buttons of the hand-over (hidden in ztSuchen)
    bool kfzGruppeErlaubt = true; // the plate group may be shown by the host
};
ModusAnzeige ModusUmschalten(tZuordnungsTyp typ);

// Input fields of the six pages that a page switch empties.
enum SuchFeld : unsigned
{
    sfVertragsnummer = 1u << 0,
    sfKennzeichen = 1u << 1,
    sfKundeName = 1u << 2,
    sfKundePLZ = 1u << 3,
    sfKundeOrt = 1u << 4,
    sfGesellschaft = 1u << 5,
    sfSchadenFelder = 1u << 6,
    sfVorgangFelder = 1u << 7,
};
enum class SeitenAktion
{
    KfzSuche,
    VertragSuche,
    KundenseiteZuruecksetzen,
    GesellschaftSuche,
    SchadenseiteZuruecksetzen,
    Vorgangsstart
};

struct SeitenWechsel
{
    unsigned leeren = 0;
    SeitenAktion aktion = SeitenAktion::KundenseiteZuruecksetzen;
    bool nameUndKundeKnoepfe = false;  // "Name kopieren", "Kunde in TIRVO aufrufen"
    bool vsnrKnopf = false;            // "VSNr kopieren"
    bool vertragAufrufenKnopf = false; // "Vertrag in TIRVO aufrufen"
    bool zuordnungsRadios = false;
    bool xmlTerminErlaubt = false;
};
SeitenWechsel SeiteWechseln(tSeite seite);

// Buttons after a record list opened. none: the button keeps its state.
struct ListenKnoepfe
{
    bool uebergabe = false;
    std::optional<bool> nameKopieren, kundeAufrufen, vsnrKopieren, vertragAufrufen;
    bool statuszeile = false;
};
ListenKnoepfe KnoepfeNachOeffnen(tListe liste, bool dokumentGewaehlt, int zeilen, bool vertraegeZeigen);

// "Suche ab": registry values KfzAbZeichen, VertragAbZeichen, GesellAbZeichen.
inline constexpr auto KfzAbZeichen = "KfzAbZeichen";
inline constexpr auto VertragAbZeichen = "VertragAbZeichen";
inline constexpr auto GesellAbZeichen = "GesellAbZeichen";
// The stored count; missing or not a number gives 2.
int MinZeichenLesen(const char* registryName);
// A chosen text: the number, or 2 for a text that is not one; written to the registry either way.
int MinZeichenSetzen(const char* registryName, const QString& text);

// "Belegdatum": completes a two-digit year while typing (the field's text and caret).
struct DatumsFeld
{
    QString text;
    int cursor = 0;
};
DatumsFeld JahrErgaenzen(const DatumsFeld& feld);
// Spin up / down: a field with a blank first becomes today; then one day forward or back.
QString DatumDrehen(const QString& text, int tage, const QDate& heute);

// "Hilfe": the help keyword of a mode; empty where the button does nothing.
QString HilfeSchluesselwort(tZuordnungsTyp typ);

// Appointment panel rule: open exactly for "XML+Termin" with the assignment "Vertrag" on one of the three
// contract pages.
bool TerminPanelOffen(bool xmlTermin, bool zuordnungVertrag, tSeite seite);
// The choices of the appointment panel, as shown.
const QStringList& Prioritaeten();
inline constexpr auto PrioritaetVorgabe = "3.Normal";

// A record list above its switched-on process list: a third of the space, at least 60 pixels (the customer
// panel at least 150).
int ProzesslisteObenHoehe(int verfuegbar, bool kundenPanel);

// "Zugriff": the ticked names joined by "; " in list order.
QString ZugriffText(const QStringList& namen, const QList<bool>& haken);
// The ticks FormShow sets: "TIRVO-Anwender (System)" alone (none when it is not listed).
QList<bool> ZugriffVorgabe(const QStringList& namen);

// Display rules of the hand-over area: the document type row needs "<@belegart@>" in the scheme and stays
// hidden while "Original Dateiname benutzen" is ticked.
bool BelegartZeileSichtbar(const QString& aufbau, bool originalDateiname);

// The target directory row: with several target directories the drop-down is shown and the radio button reads
// "Verzeichnis:", otherwise the drop-down is hidden and it reads "Verzeichnis".
struct ZielZeile
{
    bool auswahlSichtbar = false;
    QString radioText;
};
ZielZeile ZielverzeichnisZeile(bool mehrere);
// The named target directories, ordered as the drop-down shows them.
QString ZielverzeichnisseSql();

// The filter of the customer's contract list: "Suche ab" is a number 1..9; a text that is not one is an error
// (the row selection stops there).
std::optional<int> FilterAbZeichen(const QString& text);
