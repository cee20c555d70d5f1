/*
 * Shows the rows of the table kfzkennzeichen in a grid and lets the user step through, insert,
 * delete, save and discard them. Creating the window only builds the widgets; the model comes with
 * the first Oeffnen that finds DM, so the actions have to cope with a missing one. Edits collect
 * in the model until Speichern writes them or Abbrechen drops them. The four movement buttons end
 * in gehe, which turns a wished row number into a valid one.
 */
#include "pdf/formkfzkennzeichen.h"

#include "platform/meldungen.h"
#include "settings/dm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlTableModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TformKfzKennzeichen::TformKfzKennzeichen(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Kfz-Kennzeichen"));
    resize(360, 520);
    auto* layout = new QVBoxLayout(this);
    auto* navigator = new QHBoxLayout;
    layout->addLayout(navigator);
    auto knopf = [&](const char* name, const QString& text, const QString& hinweis, void (TformKfzKennzeichen::*aktion)()) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hinweis);
        connect(b, &QToolButton::clicked, this, aktion);
        navigator->addWidget(b);
    };
    knopf("nbFirst", QStringLiteral("|<"), QStringLiteral("Erster Datensatz"), &TformKfzKennzeichen::Erster);
    knopf("nbPrior", QStringLiteral("<"), QStringLiteral("Vorheriger Datensatz"), &TformKfzKennzeichen::Voriger);
    knopf("nbNext", QStringLiteral(">"), QStringLiteral("Nächster Datensatz"), &TformKfzKennzeichen::Naechster);
    knopf("nbLast", QStringLiteral(">|"), QStringLiteral("Letzter Datensatz"), &TformKfzKennzeichen::Letzter);
    knopf("nbInsert", QStringLiteral("+"), QStringLiteral("Datensatz einfügen"), &TformKfzKennzeichen::Einfuegen);
    knopf("nbDelete", QStringLiteral("−"), QStringLiteral("Datensatz löschen"), &TformKfzKennzeichen::Loeschen);
    knopf("nbPost", QStringLiteral("✓"), QStringLiteral("Daten speichern"), &TformKfzKennzeichen::Speichern);
    knopf("nbCancel", QStringLiteral("✗"), QStringLiteral("Bearbeiten abbrechen"), &TformKfzKennzeichen::Abbrechen);
    navigator->addStretch(1);

    m_grid = new QTableView(this);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_grid, 1);
    // The column clicked does not matter: the list is always read again in its one fixed order.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int) { Oeffnen(); });
}

// Creates the model at the first call and reads the table afresh at every call. Setting the table
// again resets the model, so edits not yet saved do not survive a reload.
void TformKfzKennzeichen::Oeffnen()
{
    if (!DM)
        return;
    if (!m_model) {
        m_model = new QSqlTableModel(this, DM->DBConnMain());
        m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
        m_grid->setModel(m_model);
    }
    // "select * from kfzkennzeichen order by kennz"
    m_model->setTable(QStringLiteral("kfzkennzeichen"));
    // The sort has to follow setTable, because fieldIndex looks the column up in the table's
    // record.
    m_model->setSort(m_model->fieldIndex(QStringLiteral("kennz")), Qt::AscendingOrder);
    if (!m_model->select() && m_model->lastError().isValid())
        meldungen().Fehler(QStringLiteral("Fehler in der Einstellungsdatenbank:\n%1").arg(m_model->lastError().text()));
    // A driver that does not report the result size delivers rows in batches. Loading them all
    // makes rowCount the full count, which Letzter and the clamp in gehe rely on.
    while (m_model->canFetchMore())
        m_model->fetchMore();
}

void TformKfzKennzeichen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    Oeffnen();
}

// Leaves early on an empty table, since clamp needs an upper bound that is not below the lower
// one. The current column is kept, or column 0 is taken when no cell is current.
void TformKfzKennzeichen::gehe(int zeile)
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    zeile = std::clamp(zeile, 0, m_model->rowCount() - 1);
    m_grid->setCurrentIndex(m_model->index(zeile, std::max(0, m_grid->currentIndex().column())));
}

void TformKfzKennzeichen::Erster() { gehe(0); }
// Without a current cell row() is -1, so this asks for row -2 and gehe makes it 0; in the same
// state Naechster asks for 0.
void TformKfzKennzeichen::Voriger() { gehe(m_grid->currentIndex().row() - 1); }
void TformKfzKennzeichen::Naechster() { gehe(m_grid->currentIndex().row() + 1); }
void TformKfzKennzeichen::Letzter() { gehe(m_model ? m_model->rowCount() - 1 : 0); }

void TformKfzKennzeichen::Einfuegen()
{
    if (!m_model)
        return;
    const int zeile = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    m_model->insertRow(zeile);
    m_grid->setCurrentIndex(m_model->index(zeile, 0));
    m_grid->edit(m_grid->currentIndex());
}

void TformKfzKennzeichen::Loeschen()
{
    if (!m_model || !m_grid->currentIndex().isValid())
        return;
    if (!meldungen().Frage(QStringLiteral("Datensatz löschen?")))
        return;
    // With manual submit the row is only marked for deletion here. Speichern carries it out and
    // writes any other pending edits with it.
    m_model->removeRow(m_grid->currentIndex().row());
    Speichern();
}

void TformKfzKennzeichen::Speichern()
{
    if (m_model && !m_model->submitAll())
        meldungen().Fehler(QStringLiteral("Fehler in der Einstellungsdatenbank:\n%1").arg(m_model->lastError().text()));
}

void TformKfzKennzeichen::Abbrechen()
{
    if (m_model)
        m_model->revertAll();
}
