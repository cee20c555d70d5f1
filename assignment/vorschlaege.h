#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tirvo {
class Lesebefehl;
}

// Records proposed from a document's own text: contract, claim and customer numbers and plates that the text
// carries and TIRVO knows. Nothing here changes TIRVO; the look-ups use the columns the record searches use, in
// batches, with every value a bound parameter.
namespace vorschlaege {

enum class Art { Vertrag, Schaden, Kunde, Kfz };
QString ArtText(Art art);

// A number-like piece of the text: as it was found, in its normal form (separators and blanks removed, upper
// case), and where (page from 1, a short excerpt with the number between "»" and "«").
struct Fund
{
    QString gefunden;
    QString normal;
    // The same with letters that recognition confuses with digits read as digits ("S-2O24" → "S-2024"); empty when
    // there is nothing to read differently.
    QString gefundenOcr;
    QString normalOcr;
    int seite = 1;
    QString auszug;
    int anzahl = 1; // how often the text carries it
};

// The number-like pieces of the pages: letters, digits and the separators "- . / _" and single blanks inside,
// 4 to 30 characters in normal form with at least two digits; a line break after a separator joins the lines.
// Dates are left out, and so is anything TIRVO cannot hold (characters outside ISO-8859-1). Each normal form
// once (its first place); at most `hoechstens` of them.
QList<Fund> NummernFinden(const QStringList& seiten, int hoechstens = 20000);
QString Normalform(const QString& text);

struct Vorschlag
{
    Art art = Art::Vertrag;
    QString nummer;       // as found in the text
    QString id;           // TIRVOIDNR of the record (for a plate: its contract)
    QString suchwert;     // what the record's search page is given (contract number, claim number, name, plate)
    QString kunde, vertrag, gesellschaft, status, plz;
    int seite = 1;
    QString auszug;
    int rang = 0;
    // "Müller, Hans · KF-123.456/78 · Nordstern Versicherung AG · EIGEN"
    QString Kurztext() const;
};

// The look-ups of one TIRVO connection: one statement, prepared on its first use and kept with the connection, takes
// a batch of values and plates as its single parameter and answers with the contracts, claims, customers and plate
// contracts they name, each branch an index look-up of one value; each look-up sees what TIRVO holds at that moment.
// Use it on the thread that owns the connection, and end it before the connection closes.
class Nachschlagwerk final
{
public:
    explicit Nachschlagwerk(QSqlDatabase db);
    ~Nachschlagwerk();
    Nachschlagwerk(const Nachschlagwerk&) = delete;
    Nachschlagwerk& operator=(const Nachschlagwerk&) = delete;

    // Looks the numbers (and the plates the plate search found) up in TIRVO and ranks what they name: a record
    // whose insurer the text names, and a number found more than once, rank higher. `abbrechen` is asked between
    // the batches. False when cancelled, or with the database's text in *fehler.
    bool Nachschlagen(const QList<Fund>& funde, const QStringList& kennzeichen, const QStringList& seiten,
                      QList<Vorschlag>& vorschlaege, const std::function<bool()>& abbrechen = {},
                      QString* fehler = nullptr);

private:
    QSqlDatabase m_db;
    std::unique_ptr<tirvo::Lesebefehl> m_befehl;
};

// The same once, with a statement prepared for this call only.
bool Nachschlagen(QSqlDatabase db, const QList<Fund>& funde, const QStringList& kennzeichen, const QStringList& seiten,
                  QList<Vorschlag>& vorschlaege, const std::function<bool()>& abbrechen = {}, QString* fehler = nullptr);

} // namespace vorschlaege
