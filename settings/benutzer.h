#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class TDM;

// The users of the shared settings database (table benutzer) and the login state of this program.
namespace benutzer {

inline constexpr auto MeldungSchonEingeloggt = "Dieser Benutzer ist schon eingeloggt. Bitte wählen Sie einen anderen Namen!";
inline constexpr auto MeldungDoppelterName = "Ein Benutzer mit diesem Namen existiert bereits! Speichern nicht möglich!";
inline constexpr auto MeldungKeineTirvoVerbindung = "Sie müssen erst eine Verbindung zur TIRVO Datenbank herstellen!";
inline constexpr auto FrageUebernahme = "Möchten Sie wirklich alle Benutzernamen und Verzeichnisse aus TIRVO übernehmen?";

// The older tables lack the column of the window settings.
void BenutzereinstSicherstellen(TDM& dm);

// The save rule for a row named `name`: `eigeneId` is the row's id, or null for a row not saved yet. Names count
// as equal regardless of letter case, as the settings engine has always compared them. An existing row may be
// saved unless another row carries its name; renaming onto another user's name is refused as well, so a name
// always stays unique. Shows the message and returns false when the save is refused.
bool SpeichernErlaubt(TDM& dm, const QString& name, const QVariant& eigeneId);

// The first row written when the table is created at start.
void TabelleMitErsterZeileAnlegen(TDM& dm, const QString& tirvoExpPfad);
// An older or damaged table gets the columns it lacks; throws DatenbankFehler naming the table when it cannot.
void SpaltenSicherstellen(TDM& dm);

// Brings the rows in line with the TIRVO users (table "USER"): missing names are appended, inbox directories that
// differ (letter case aside) are rewritten. Returns the number of rows written. Throws DatenbankFehler.
int Abgleichen(TDM& dm, const QSqlDatabase& tirvo, const QString& tirvoExpPfad);
// The button's whole road: the question, the connection check with its message, then Abgleichen. -1 when it
// stopped before.
int AusTirvoUebernehmen(TDM& dm, const QSqlDatabase& tirvo, const QString& tirvoExpPfad);

// The directory a TIRVO user's documents go to: DMS_DIR, or the standard inbox when it is blank.
QString TirvoVerzeichnis(const QString& dmsDir);

// The value of a name=value line; nothing when the list has no such line.
std::optional<QString> Wert(const QStringList& zeilen, const QString& name);
void WertSetzen(QStringList& zeilen, const QString& name, const QString& wert);

} // namespace benutzer

// The login of this program: who is logged in, that user's inbox directory, the "Maske leeren" choice and the
// user's window settings (kept in the data module's FensterEinstellungen).
class Anmeldestand final
{
public:
    explicit Anmeldestand(TDM& dm) : m_dm(dm) {}

    const QString& LoginName() const { return m_loginName; }
    const QString& ExpPfad() const { return m_expPfad; }
    bool MaskeLeeren() const { return m_maskeLeeren; }
    // Stores the choice in the user's window settings and saves them.
    void SetMaskeLeeren(bool wert);

    // Logs the user of row `id` in. False (with the message shown) when that user is logged in already.
    bool Anmelden(const QVariant& id);
    void Logout();
    void AlleAusloggen();
    void FenstereinstellungenSpeichern();

private:
    TDM& m_dm;
    QString m_loginName;
    QString m_expPfad;
    bool m_maskeLeeren = false;
};
