#include "settings/formbelegarten.h"

#include "platform/meldungen.h"
#include "settings/belegarten.h"
#include "settings/dm.h"
#include "tirvo/tirvoconn.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QToolButton>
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
    text2->setTextFormat(Qt::PlainText);
    text2->setWordWrap(true);
    layout->addWidget(text1);
    layout->addWidget(text2);

    auto* navigator = new QHBoxLayout;
    QList<QToolButton*> nav;
    const char* const texte[] = {"|◀", "◀", "▶", "▶|", "+", "−", "✓", "✗"};
    const char* const tipps[] = {"Erster", "Vorheriger", "Nächster", "Letzter", "Einfügen", "Löschen", "Speichern",
                                 "Abbrechen"};
    for (int i = 0; i < 8; ++i) {
        auto* k = new QToolButton(this);
        k->setText(QString::fromUtf8(texte[i]));
        k->setToolTip(QString::fromUtf8(tipps[i]));
        navigator->addWidget(k);
        nav << k;
    }
    navigator->addStretch();
    layout->addLayout(navigator);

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
    auto gehe = [this](int zeile) {
        if (m_modell && m_modell->rowCount() > 0)
            gridBelegarten->selectRow(std::clamp(zeile, 0, m_modell->rowCount() - 1));
    };
    auto aktuelle = [this] { return gridBelegarten->currentIndex().isValid() ? gridBelegarten->currentIndex().row() : 0; };
    connect(nav[0], &QToolButton::clicked, this, [gehe] { gehe(0); });
    connect(nav[1], &QToolButton::clicked, this, [gehe, aktuelle] { gehe(aktuelle() - 1); });
    connect(nav[2], &QToolButton::clicked, this, [gehe, aktuelle] { gehe(aktuelle() + 1); });
    connect(nav[3], &QToolButton::clicked, this, [this, gehe] { gehe(m_modell ? m_modell->rowCount() - 1 : 0); });
    connect(nav[4], &QToolButton::clicked, this, [this] {
        if (m_modell)
            m_modell->insertRow(m_modell->rowCount());
    });
    connect(nav[5], &QToolButton::clicked, this, [this] {
        if (m_modell && gridBelegarten->currentIndex().isValid()) {
            m_modell->removeRow(gridBelegarten->currentIndex().row());
            m_modell->submitAll();
            m_modell->select();
        }
    });
    connect(nav[6], &QToolButton::clicked, this, [this] {
        if (m_modell && !m_modell->submitAll())
            meldungen().Fehler(m_modell->lastError().text());
    });
    connect(nav[7], &QToolButton::clicked, this, [this] {
        if (m_modell)
            m_modell->revertAll();
    });
}

TformBelegarten::~TformBelegarten()
{
    if (formBelegarten == this)
        formBelegarten = nullptr;
}

void TformBelegarten::showEvent(QShowEvent* ereignis)
{
    if (!m_modell) {
        m_modell = new QSqlTableModel(this, DM->DBConnMain());
        m_modell->setTable(QStringLiteral("belegarten"));
        m_modell->setEditStrategy(QSqlTableModel::OnRowChange);
        m_modell->setSort(0, Qt::AscendingOrder);
        gridBelegarten->setModel(m_modell);
    }
    m_modell->select();
    QDialog::showEvent(ereignis);
}

void TformBelegarten::btnUebernehmenClick()
{
    belegarten::AusTirvoUebernehmen(*DM, tirvo::TIRVOConn());
    if (m_modell)
        m_modell->select();
}
