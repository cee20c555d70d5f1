#pragma once

#include "assignment/dateiname.h"
#include "assignment/dateinameeinstellung.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Einstellung für die Bildung der TIRVO-Dateinamen": which fields make up the TIRVO file name, in which
// order, the separator, and whether the document date can be edited. Opened modally by the assignment form's
// scheme button (OK when the list was changed) and non-modally from the main menu.
class TformDateinameEinstellung final : public QDialog
{
    Q_OBJECT
public:
    // `einstellung` is the cache the window reads and writes; without one it keeps its own.
    explicit TformDateinameEinstellung(DateinameEinstellung* einstellung = nullptr,
                                       QWidget* parent = nullptr);

    QString DateinameAufbau() { return m_einstellung->DateinameAufbau(); }
    void SetDateinameAufbau(const QString& aufbau) { m_einstellung->SetDateinameAufbau(aufbau); }
    bool MitBelegdatum() { return m_einstellung->MitBelegdatum(); }
    void SetMitBelegdatum(bool wert) { m_einstellung->SetMitBelegdatum(wert); }

    // The entries as the list shows them (name, text, tick), in order.
    QList<SchemaEintrag> Eintraege() const;

    QListWidget* lbFelder = nullptr;
    QLineEdit* editTrennzeichen = nullptr;
    QCheckBox* cbMitBelegdatum = nullptr;
    // Offers the entry "Barcode, falls verfügbar" (off by default).
    QCheckBox* cbMitBarcode = nullptr;
    QPushButton* btnHoch = nullptr;
    QPushButton* btnRunter = nullptr;
    QPushButton* btnHilfe = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnSpeichern = nullptr;

signals:
    void HilfeKontext(int kontext);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void verschieben(int richtung);
    void btnSpeichernClick();
    void eintraegeZeigen(const QList<SchemaEintrag>& eintraege, int auswahl);

    DateinameEinstellung m_eigene;
    DateinameEinstellung* m_einstellung;
    bool m_geaendert = false;
    bool m_fuellen = false;
};
