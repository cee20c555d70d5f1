#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The TIRVO document view without its window: the statements of its lists, the folder lists, the sort rule, the
// kind of a document and where its file comes from.
namespace dokumentanzeige {

inline constexpr auto Absteigend = " DESC ";
inline constexpr auto Aufsteigend = " ";
inline constexpr auto StandardSpalte = " ERSTELLT,ERSTELLTZEIT ";
inline constexpr auto Alle = "Alle";
inline constexpr auto Standardordner = "Standardordner";

inline constexpr auto FehlerKundendokumente = "Fehler beim Öffnen der Kundendokumente. Befehl:\r";
inline constexpr auto FehlerKundenvertraege = "Fehler beim Öffnen der Kundenverträge. Befehl:\r";
inline constexpr auto FehlerVertragsdokumente = "Fehler beim Öffnen der Vertragsdokumente. Befehl:\r";
inline constexpr auto FehlerSchadendokumente = "Fehler beim Öffnen der Schadendokumente. Befehl:\r";
inline constexpr auto NichtAnzeigbar = "Dieses Dokument kann von Ablavo (noch) nicht angezeigt werden.";

// A statement with its values as bound parameters. Text() shows it with the values written in as literals
// (quotes doubled), as the error messages name it.
struct Befehl
{
    QString sql;
    QVariantList werte;
    QString Text() const;
};

Befehl ArchivBefehl();
Befehl OrdnerBefehl(const QString& id);
// The documents of a customer or contract in one folder ("Alle", "Standardordner" or a folder name).
Befehl DokumenteBefehl(const QString& id, const QString& ordner, const QString& spalte, const QString& richtung);
Befehl SchadenDokumenteBefehl(const QString& vertragId, const QString& spalte, const QString& richtung);

// The folder as the lists show it: its first "ROOT" removed, trimmed.
QString OrdnerOhneRoot(const QString& ordner);
// "Alle", "Standardordner", then every stored folder that is not empty.
QStringList OrdnerListe(const QStringList& gespeichert);

// The sort of one list. Empty values stand for the defaults (newest first).
struct Sortierung
{
    QString spalte;
    QString richtung;
    QString Spalte() const { return spalte.isEmpty() ? QString::fromLatin1(StandardSpalte) : spalte; }
    QString Richtung() const { return richtung.isEmpty() ? QString::fromLatin1(Absteigend) : richtung; }
    // A click on a column title: another field becomes the sort column, the same field turns the direction.
    void Klick(const QString& feld);
};

enum class Art { Keine, Pdf, Jpg, Png, Eml, Tif, Rtf };
Art ArtAusBftyp(const QString& bftyp);
QString Endung(Art art);
// The file an archived document would have: the archive folder, the year of DMS_DATUM, the native separator, the
// id and the kind's extension. Empty when the archive folder is blank.
QString ArchivKandidat(const QString& archiv, const QDate& dmsDatum, const QString& id, Art art);

// The rows of one list, or the German message with the statement when it failed.
struct Liste
{
    QList<QSqlRecord> zeilen;
    QString fehler;
    bool offen = false;
};
Liste Abfragen(const QSqlDatabase& db, const Befehl& befehl, const char* fehlertext);
// The contracts of a customer by the configurable statement (a literal, as the user's statement text asks).
Liste VertraegeAbfragen(const QSqlDatabase& db, const QString& kundeId);

// The folder list of a customer or contract and the statement it was built from. A new customer keeps the
// chosen folder when the new list has it.
class Ordnerwahl final
{
public:
    // Rebuilds the list when the last folder statement was not for this id; returns the folder now chosen.
    QString Laden(const QSqlDatabase& db, const QString& id);
    const QStringList& Ordner() const { return m_ordner; }
    const QString& Gewaehlt() const { return m_gewaehlt; }
    void Waehlen(const QString& ordner) { m_gewaehlt = ordner; }

private:
    QString m_letzteId;
    bool m_geladen = false;
    QStringList m_ordner{QString::fromLatin1(Alle), QString::fromLatin1(Standardordner)};
    QString m_gewaehlt = QString::fromLatin1(Alle);
};

// The archive folder from TIRVO's registry, or a single blank for none.
QString ArchivLesen(const QSqlDatabase& db);

// The view as the assignment form feeds it while "Dokumente zum Kunden/Vertrag zeigen" is ticked.
class Empfaenger
{
public:
    virtual ~Empfaenger() = default;
    virtual QString Kunde() const = 0;
    virtual void KundeZeigen(const QString& id, const QString& name, const QString& strasse, const QString& plzOrt) = 0;
    virtual void VertragZeigen(const QString& id) = 0;
};

} // namespace dokumentanzeige
