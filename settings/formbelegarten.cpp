/*
 * Lets the user edit the table belegarten in a grid bound directly to the settings database. The
 * constructor only builds widgets; the table model comes with the first showEvent, which also
 * hands it to the navigator, so DM must exist by then but not earlier. Edits reach the database
 * row by row through the model, while the take-over from TIRVO goes past it and is followed by a
 * fresh select.
 */
#include "settings/formbelegarten.h"

#include "common/tabellennavigator.h"
#include "settings/belegarten.h"
#include "settings/dm.h"
#include "tirvo/tirvoconn.h"

#include <QHBoxLayout>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

TformBelegarten* formBelegarten = nullptr;

TformBelegarten::TformBelegarten(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formBelegarten"));
    setWindowTitle(QStringLiteral("Belegarten verwalten"));
    auto* layout = new QVBoxLayout(this);
    auto* text1 = new QLabel(QStringLiteral("In diesem Fenster können Sie die Liste der Belegarten bearbeiten, die im "
                                            "Zuordnungsdialog zur Auswahl angeboten werden."),
                             this);
    text1->setWordWrap(true);
    auto* text2 = new QLabel(
        QStringLiteral("Sie können das Belegdatum einfügen, indem Sie in der Belegart z.B.: <jjjj-mm-tt> einfügen."), this);
    // Plain text keeps Qt from taking the placeholder in angle brackets for a markup tag and
    // leaving it out of the label.
    text2->setTextFormat(Qt::PlainText);
    // One line: a placeholder such as <jjjj-mm-tt> must not break in two.
    text2->setWordWrap(false);
    layout->addWidget(text1);
    layout->addWidget(text2);

    auto* navigator = new Tabellennavigator(Tabellennavigator::Bewegen | Tabellennavigator::Bearbeiten, this);
    layout->addWidget(navigator);

    gridBelegarten = new QTableView(this);
    gridBelegarten->setObjectName(QStringLiteral("gridBelegarten"));
    gridBelegarten->horizontalHeader()->setStretchLastSection(true);
    gridBelegarten->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(gridBelegarten, 1);

    auto* knoepfe = new QHBoxLayout;
    auto* hilfe = new QPushButton(QStringLiteral("&Hilfe"), this);
    auto* uebernehmen = new QPushButton(QStringLiteral("Aus TIRVO-Betreff übernehmen"), this);
    auto* schliessen = new QPushButton(QStringLiteral("Fenster schließen"), this);
    knoepfe->addWidget(hilfe);
    knoepfe->addWidget(uebernehmen);
    knoepfe->addStretch();
    knoepfe->addWidget(schliessen);
    layout->addLayout(knoepfe);
    resize(480, 420);

    connect(hilfe, &QPushButton::clicked, this, [this] { emit HilfeAngefordert(1005); });
    connect(uebernehmen, &QPushButton::clicked, this, &TformBelegarten::btnUebernehmenClick);
    connect(schliessen, &QPushButton::clicked, this, &QDialog::close);
    m_navigator = navigator;
}

TformBelegarten::~TformBelegarten()
{
    // Only the registered instance clears the global pointer, so destroying a second dialog leaves
    // it alone.
    if (formBelegarten == this)
        formBelegarten = nullptr;
}

void TformBelegarten::showEvent(QShowEvent* ereignis)
{
    if (!m_modell) {
        m_modell = new QSqlTableModel(this, DM->DBConnMain());
        m_modell->setTable(QStringLiteral("belegarten"));
        m_modell->setEditStrategy(QSqlTableModel::OnRowChange);
        // setSort only notes the order; the select below applies it, on this show and on later
        // ones.
        m_modell->setSort(0, Qt::AscendingOrder);
        gridBelegarten->setModel(m_modell);
        m_navigator->SetTabelle(m_modell, gridBelegarten);
    }
    // Reads the table on each show, so rows changed elsewhere since the last one appear.
    m_modell->select();
    QDialog::showEvent(ereignis);
}

void TformBelegarten::btnUebernehmenClick()
{
    belegarten::AusTirvoUebernehmen(*DM, tirvo::TIRVOConn());
    // Before the first show there is no model to reload; showEvent then reads the new rows itself.
    if (m_modell)
        m_modell->select();
}
