/*
 * Declares the settings dialog, which holds one settings record and the widgets that show it; the
 * accessors give callers the record and some of the widgets.
 */
#pragma once

#include "mail/mailversandeinst.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// "Einstellungen für Mailversand an Vertriebspartner".
class TformMailversand final : public QDialog
{
    Q_OBJECT
public:
    explicit TformMailversand(QWidget* parent = nullptr);

    // `Checktables`, then the settings into the fields.
    void FormShow();
    // False without `DM`, silently, or after a database error, which is reported in a message.
    bool Speichern();
    void Abbrechen();

    // The record as last loaded or taken over for saving, not what is being typed.
    const Mailversandeinstellungen& Einstellungen() const { return m_e; }
    QPlainTextEdit* EditorVertrag() const { return m_sqlVertrag; }
    QPlainTextEdit* EditorSchaden() const { return m_sqlSchaden; }
    QPlainTextEdit* EditorKunde() const { return m_sqlKunde; }
    QCheckBox* Versenden() const { return m_versenden; }
    QCheckBox* Test() const { return m_test; }
    QLineEdit* TestEmpfaenger() const { return m_testEmpf; }

protected:
    void showEvent(QShowEvent* ereignis) override;

private:
    void anzeigen();
    void uebernehmen();

    Mailversandeinstellungen m_e;
    // The widgets belong to their Qt parents, which delete them; these pointers must not be
    // deleted here.
    QCheckBox* m_versenden = nullptr;
    QPlainTextEdit* m_sqlVertrag = nullptr;
    QPlainTextEdit* m_sqlSchaden = nullptr;
    QPlainTextEdit* m_sqlKunde = nullptr;
    QLineEdit* m_betreff = nullptr;
    QPlainTextEdit* m_inhalt = nullptr;
    QLineEdit* m_betreffKunde = nullptr;
    QPlainTextEdit* m_inhaltKunde = nullptr;
    QCheckBox* m_test = nullptr;
    QLineEdit* m_testEmpf = nullptr;
};
