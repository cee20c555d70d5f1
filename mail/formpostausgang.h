#pragma once

#include <QDialog>

class QTableWidget;

// "Postausgang": the mails of this workstation that wait for another try, with "Jetzt senden" and "Löschen".
class TformPostausgang final : public QDialog
{
    Q_OBJECT
public:
    explicit TformPostausgang(QWidget* parent = nullptr);

    void Laden();
    void JetztSenden();
    void Loeschen();
    QTableWidget* Tabelle() const { return m_tabelle; }

private:
    QTableWidget* m_tabelle = nullptr;
};
