#pragma once

#include "mail/mailkonten.h"

#include <QDialog>
#include <QHash>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// "Mailkonto einrichten": the account row the sender uses, with save and cancel.
class TformMailkontoEinrichten final : public QDialog
{
    Q_OBJECT
public:
    explicit TformMailkontoEinrichten(QWidget* parent = nullptr);

    // `CheckTables`, then the current row into the fields.
    void FormShow();
    // Saves the fields into the row; false after a German message when that fails.
    bool Speichern();
    void Abbrechen();
    // "POP3" (0) or "IMAP4" (1).
    void ProtokollWaehlen(int index);

    const Mailkonto& Konto() const { return m_konto; }
    bool InBearbeitung() const { return m_bearbeitung; }
    QLineEdit* Feld(const QString& name) const { return m_felder.value(name); }
    QCheckBox* Haken(const QString& name) const { return m_haken.value(name); }
    QComboBox* Protokoll() const { return m_protokoll; }
    QButtonGroup* Anmeldung() const { return m_anmeldung; }

protected:
    void showEvent(QShowEvent* ereignis) override;

private:
    void anzeigen();
    void uebernehmen();

    Mailkonto m_konto;
    bool m_bearbeitung = false;
    QHash<QString, QLineEdit*> m_felder;
    QHash<QString, QCheckBox*> m_haken;
    QHash<QString, QLabel*> m_beschriftungen;
    QComboBox* m_protokoll = nullptr;
    QButtonGroup* m_anmeldung = nullptr;
    QWidget* m_pop3Port = nullptr;
    QLabel* m_abrufstand = nullptr; // the account's last fetch
};
