#pragma once

#include <QWidget>

class QSqlTableModel;
class QTableView;

// The district code list kfzkennzeichen with a grid and a navigator; the rows are read again at every show
// and at every click on a column title.
class TformKfzKennzeichen final : public QWidget
{
    Q_OBJECT
public:
    explicit TformKfzKennzeichen(QWidget* parent = nullptr);

    QSqlTableModel* qryKennzeichen() const { return m_model; }
    QTableView* gridKennzeichen() const { return m_grid; }

    void Oeffnen();
    void Erster();
    void Voriger();
    void Naechster();
    void Letzter();
    void Einfuegen();
    void Loeschen();
    void Speichern();
    void Abbrechen();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void gehe(int zeile);

    QSqlTableModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
};
