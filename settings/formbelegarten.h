#pragma once

#include <QDialog>

class Tabellennavigator;
class QSqlTableModel;
class QTableView;

// "Belegarten verwalten": the list of document types and its take-over from TIRVO.
class TformBelegarten final : public QDialog
{
    Q_OBJECT
public:
    explicit TformBelegarten(QWidget* parent = nullptr);
    ~TformBelegarten() override;

signals:
    void HilfeAngefordert(int kontext);

protected:
    void showEvent(QShowEvent* ereignis) override;

private:
    void btnUebernehmenClick();

    QSqlTableModel* m_modell = nullptr;
    Tabellennavigator* m_navigator = nullptr;
    QTableView* gridBelegarten = nullptr;
};

extern TformBelegarten* formBelegarten;
