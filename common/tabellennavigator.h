#pragma once

#include <QWidget>

class QSqlTableModel;
class QTableView;
class QToolButton;

// The navigator bar above a table of the settings database: first, previous, next, last, insert, delete, save,
// cancel (each window shows the buttons it offers). It works on the table model and the view it is given, or moves
// through a read-only grid.
class Tabellennavigator final : public QWidget
{
    Q_OBJECT
public:
    enum Knopf : unsigned {
        Erster = 1u << 0,
        Vorheriger = 1u << 1,
        Naechster = 1u << 2,
        Letzter = 1u << 3,
        Einfuegen = 1u << 4,
        Loeschen = 1u << 5,
        Speichern = 1u << 6,
        Abbrechen = 1u << 7,
        Bewegen = Erster | Vorheriger | Naechster | Letzter,
        Bearbeiten = Einfuegen | Loeschen | Speichern | Abbrechen,
    };

    explicit Tabellennavigator(unsigned knoepfe, QWidget* parent = nullptr);

    // The table the buttons act on; until it is set they do nothing.
    void SetTabelle(QSqlTableModel* modell, QTableView* ansicht);
    // A read-only grid (any model): the moving buttons only.
    void SetAnsicht(QTableView* ansicht);
    // The button, null when the bar does not offer it.
    QToolButton* Schaltflaeche(Knopf knopf) const;

private:
    void gehe(int zeile);
    int aktuelleZeile() const;
    void einfuegen();
    void loeschen();
    void speichern();

    QSqlTableModel* m_modell = nullptr;
    QTableView* m_ansicht = nullptr;
    QList<std::pair<Knopf, QToolButton*>> m_knoepfe;
};
