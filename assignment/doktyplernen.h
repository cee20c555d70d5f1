#pragma once

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class TDM;

// The document type proposed for a document, learned from the agency's own hand-overs. Each completed hand-over
// adds one example: its document type and the document's words as counts of hashed buckets. No word is stored in
// readable form: a bucket stands for every word that hashes to it. A multinomial naive Bayes over the summed
// counts of each type proposes the type of the next document.
namespace doktyplernen {

// Bucket -> how often the document's words fell into it.
using Merkmale = QHash<quint32, quint32>;
inline constexpr quint32 Faecher = 1u << 18;

// Words of three or more letters, in lower case, hashed into the buckets.
Merkmale MerkmaleAus(const QString& text);
// Packed as (bucket, count) pairs of little-endian 32-bit numbers, Base64 (what the settings database holds).
QString Verpacken(const Merkmale& merkmale);
Merkmale Entpacken(const QString& gepackt);

struct Vorschlag
{
    QString typ;
    double sicherheit = 0; // 0..1
};

class Modell
{
public:
    void Hinzufuegen(const QString& typ, const Merkmale& merkmale, qint64 beispiele = 1);
    // The most likely type when its probability reaches `schwelle` and at least two types have examples.
    std::optional<Vorschlag> Vorschlagen(const Merkmale& merkmale, double schwelle = Schwelle) const;
    bool Leer() const { return m_klassen.isEmpty(); }
    static constexpr double Schwelle = 0.6;

    struct Klasse
    {
        qint64 beispiele = 0;
        qint64 woerter = 0;
        Merkmale zaehler;
    };
    const QHash<QString, Klasse>& Klassen() const { return m_klassen; }

private:
    QHash<QString, Klasse> m_klassen;
    qint64 m_beispiele = 0;
};

// The tables of the learning data in the settings database: "lernbeispiele" (one row per hand-over) and
// "lernklassen" (the summed counts per type, which the proposal reads).
void TabellenSicherstellen(TDM& dm);
// One example, on the connection given (the tables exist); a document without words adds nothing. Throws
// DatenbankFehler.
void BeispielSpeichern(QSqlDatabase db, const QString& typ, const QString& text);
Modell ModellLaden(TDM& dm);
// "Lerndaten löschen".
void Loeschen(TDM& dm);
// Counts this program's changes of the learning data, so that a loaded model knows when it is stale.
quint64 Stand();

} // namespace doktyplernen
