#pragma once

#include <QString>

#include <optional>

// Secrets of the user (database passwords) live in the operating system's protected store: the Windows credential
// store, the Secret Service on Linux. Each user has his own; nothing is written in clear to shared files.
namespace geheimnisse {

// The service name under which the program's secrets are filed.
inline constexpr auto Dienst = "AblavoTIRVO";

// false with a German text in *fehler when no protected store answers.
bool Speichern(const QString& schluessel, const QString& wert, QString* fehler = nullptr);
// No value: nothing stored under that key, or the store did not answer (then *fehler is set).
std::optional<QString> Lesen(const QString& schluessel, QString* fehler = nullptr);
// Removing a key that does not exist is no error.
bool Loeschen(const QString& schluessel, QString* fehler = nullptr);

} // namespace geheimnisse
