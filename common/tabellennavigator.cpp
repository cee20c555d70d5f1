/*
 * A row of buttons that moves through a table view and, if a table model is set, also inserts,
 * deletes, saves and reverts. The constructor builds the buttons chosen by a bit mask, and one
 * click handler routes each of them to gehe or an editing method. SetTabelle and SetAnsicht choose
 * the target and can change it at any time, since the handler looks at the current pointers on
 * each click. The private methods do not check these pointers themselves and rely on the handler
 * for that.
 */
#include "common/tabellennavigator.h"

#include "platform/meldungen.h"

#include <QHBoxLayout>
#include <QSqlError>
#include <QSqlTableModel>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace {

struct Knopfangabe
{
    Tabellennavigator::Knopf knopf;
    const char* name;
    const char* text;
    const char* hinweis;
};

// The order here is the order of the buttons on screen. Texts are UTF-8 and must be decoded as
// such, while the object names are plain ASCII.
const Knopfangabe Knopfangaben[] = {
    {Tabellennavigator::Erster, "navErster", "|◀", "Erster"},
    {Tabellennavigator::Vorheriger, "navVorheriger", "◀", "Vorheriger"},
    {Tabellennavigator::Naechster, "navNaechster", "▶", "Nächster"},
    {Tabellennavigator::Letzter, "navLetzter", "▶|", "Letzter"},
    {Tabellennavigator::Einfuegen, "navEinfuegen", "+", "Einfügen"},
    {Tabellennavigator::Loeschen, "navLoeschen", "−", "Löschen"},
    {Tabellennavigator::Speichern, "navSpeichern", "✓", "Speichern"},
    {Tabellennavigator::Abbrechen, "navAbbrechen", "✗", "Abbrechen"},
};

// The database's own text, below a German line that says what failed.
void fehlerZeigen(const QSqlTableModel& modell)
{
    meldungen().Fehler(QStringLiteral("Die Änderung konnte nicht gespeichert werden.\n\n") + modell.lastError().text());
}

} // namespace

Tabellennavigator::Tabellennavigator(unsigned knoepfe, QWidget* parent) : QWidget(parent)
{
    auto* leiste = new QHBoxLayout(this);
    leiste->setContentsMargins(0, 0, 0, 0);
    for (const Knopfangabe& a : Knopfangaben) {
        if (!(knoepfe & a.knopf))
            continue;
        auto* k = new QToolButton(this);
        k->setObjectName(QString::fromLatin1(a.name));
        k->setText(QString::fromUtf8(a.text));
        k->setToolTip(QString::fromUtf8(a.hinweis));
        k->setAccessibleName(QString::fromUtf8(a.hinweis));
        leiste->addWidget(k);
        m_knoepfe.append({a.knopf, k});
        connect(k, &QToolButton::clicked, this, [this, knopf = a.knopf] {
            // Until a view with a model is set, clicks do nothing.
            if (!m_ansicht || !m_ansicht->model())
                return;
            // Editing needs a table of the settings database; a result grid only moves.
            if (!m_modell && (knopf & Bearbeiten))
                return;
            switch (knopf) {
            case Erster:
                gehe(0);
                break;
            case Vorheriger:
                // May be -1 on the first row; gehe brings it back into range, so no button needs a
                // limit of its own.
                gehe(aktuelleZeile() - 1);
                break;
            case Naechster:
                gehe(aktuelleZeile() + 1);
                break;
            case Letzter:
                gehe(m_ansicht->model()->rowCount() - 1);
                break;
            case Einfuegen:
                einfuegen();
                break;
            case Loeschen:
                loeschen();
                break;
            case Speichern:
                speichern();
                break;
            case Abbrechen:
                m_modell->revertAll();
                break;
            default:
                break;
            }
        });
    }
    leiste->addStretch();
}

void Tabellennavigator::SetTabelle(QSqlTableModel* modell, QTableView* ansicht)
{
    m_modell = modell;
    m_ansicht = ansicht;
}

void Tabellennavigator::SetAnsicht(QTableView* ansicht)
{
    // The missing model is what makes the click handler ignore the editing buttons; the view can
    // still be moved through.
    m_modell = nullptr;
    m_ansicht = ansicht;
}

QToolButton* Tabellennavigator::Schaltflaeche(Knopf knopf) const
{
    for (const auto& [k, knopfWidget] : m_knoepfe)
        if (k == knopf)
            return knopfWidget;
    // The button was not in the mask given to the constructor, so callers must expect null.
    return nullptr;
}

int Tabellennavigator::aktuelleZeile() const
{
    // Without a current row the first one counts: Vorheriger then selects row 0 and Naechster row
    // 1.
    return m_ansicht->currentIndex().isValid() ? m_ansicht->currentIndex().row() : 0;
}

void Tabellennavigator::gehe(int zeile)
{
    const int zeilen = m_ansicht->model()->rowCount();
    // An empty table has nothing to select, and std::clamp requires an upper limit not below the
    // lower one.
    if (zeilen > 0)
        m_ansicht->selectRow(std::clamp(zeile, 0, zeilen - 1));
}

void Tabellennavigator::einfuegen()
{
    // The count before inserting is the index of the new last row. Making it current puts the user
    // on the new row, which is also the one loeschen would take.
    const int zeile = m_modell->rowCount();
    m_modell->insertRow(zeile);
    m_ansicht->setCurrentIndex(m_modell->index(zeile, 0));
}

void Tabellennavigator::loeschen()
{
    if (!m_ansicht->currentIndex().isValid())
        return;
    m_modell->removeRow(m_ansicht->currentIndex().row());
    // submitAll() sends the deletion together with other changes still pending in the model.
    if (!m_modell->submitAll())
        fehlerZeigen(*m_modell);
    // Reads the table again, which also drops changes that could not be submitted. It must come
    // after fehlerZeigen, because a new query can replace the model's last error.
    m_modell->select();
}

void Tabellennavigator::speichern()
{
    // After a failure nothing is reverted or read again here, so the user can correct the entry or
    // discard it with Abbrechen.
    if (!m_modell->submitAll())
        fehlerZeigen(*m_modell);
}
