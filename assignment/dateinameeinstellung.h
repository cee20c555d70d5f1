#pragma once

#include <QString>

#include <optional>

// The file name scheme and the setting "document date editable", stored in the one row of the settings table
// `einstellungen` and cached for the rest of the run once read. Throws DatenbankFehler like the data module.
class DateinameEinstellung final
{
public:
    QString DateinameAufbau();
    void SetDateinameAufbau(const QString& aufbau);
    bool MitBelegdatum();
    void SetMitBelegdatum(bool wert);

    // Forgets the cached values (another settings database was opened).
    void Vergessen();

private:
    void zeileSetzen(const QString& spalte, const QVariant& wert);

    QString m_aufbau;
    std::optional<bool> m_mitBelegdatum;
};
