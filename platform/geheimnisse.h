#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace geheimnisse {

// ---- Secrets of the shared settings ---------------------------------------------------------------------------
// Database passwords, mail account passwords and stored connection strings are used by every workstation and
// every user of an installation, so they live in the shared settings, sealed (libsodium secretbox) with the
// installation key. The key is kept in a key file beside the shared settings; whoever may read the settings and
// the key file may open the secrets, and nothing stands in the settings in clear.
class Siegel final
{
public:
    // Sealed values begin with this version mark; a value without it is an older clear value.
    static constexpr auto Praefix = "AVS1:";

    explicit Siegel(QString schluesselDatei) : m_datei(std::move(schluesselDatei)) {}

    const QString& SchluesselDatei() const { return m_datei; }
    bool SchluesselVorhanden() const;

    // The sealed form of `klartext` (an empty text stays empty). Creates the key file when there is none yet.
    // No value, with a German text in *fehler, when the key file cannot be read or written.
    std::optional<QString> Versiegeln(const QString& klartext, QString* fehler = nullptr);
    // The clear text of a stored value. An older clear value comes back as it is. No value, with a German text in
    // *fehler, when the key file is missing or is not the key the value was sealed with.
    std::optional<QString> Oeffnen(const QString& gespeichert, QString* fehler = nullptr) const;

    static bool IstVersiegelt(const QString& wert);

private:
    std::optional<QByteArray> schluesselLesen(QString* fehler) const;
    std::optional<QByteArray> schluesselAnlegen(QString* fehler);

    QString m_datei;
};

// ---- Secrets of one operating-system user ---------------------------------------------------------------------
// They live in the operating system's protected store: the Windows credential store, the Secret Service on Linux.

// The service name under which the program's secrets are filed.
inline constexpr auto Dienst = "AblavoTIRVO";

// false with a German text in *fehler when no protected store answers.
bool Speichern(const QString& schluessel, const QString& wert, QString* fehler = nullptr);
// No value: nothing stored under that key, or the store did not answer (then *fehler is set).
std::optional<QString> Lesen(const QString& schluessel, QString* fehler = nullptr);
// Removing a key that does not exist is no error.
bool Loeschen(const QString& schluessel, QString* fehler = nullptr);

} // namespace geheimnisse
