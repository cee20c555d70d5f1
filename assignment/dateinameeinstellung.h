#pragma once

#include <QString>

#include <optional>

class TDM;

// The file name scheme and the setting "document date editable", stored in the one row of the settings table
// `einstellungen` and cached for the rest of the run once read. Throws DatenbankFehler like the data module.
class DateinameEinstellung final
{
public:
    explicit DateinameEinstellung(TDM& dm) : m_dm(dm) {}

    QString DateinameAufbau();
    void SetDateinameAufbau(const QString& aufbau);
    bool MitBelegdatum();
    void SetMitBelegdatum(bool wert);

    // Forgets the cached values (another settings database was opened).
    void Vergessen();

private:
    void zeileSetzen(const QString& spalte, const QVariant& wert);

    TDM& m_dm;
    QString m_aufbau;
    std::optional<bool> m_mitBelegdatum;
};
