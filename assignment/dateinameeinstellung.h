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
    // Whether a document's barcode may go into its name (column MitBarcode, added as 0 when missing).
    bool MitBarcode();
    void SetMitBarcode(bool wert);

    // Forgets the cached values (another settings database was opened).
    void Vergessen();

private:
    void zeileSetzen(const QString& spalte, const QVariant& wert);
    // A yes/no column: 1 is yes; a missing column is added with `fehlt`.
    bool schalterLesen(const QString& spalte, bool fehlt);

    TDM& m_dm;
    QString m_aufbau;
    std::optional<bool> m_mitBelegdatum;
    std::optional<bool> m_mitBarcode;
};
