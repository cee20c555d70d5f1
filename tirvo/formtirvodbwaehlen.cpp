/*
 * Lets the user pick one entry of a list of databases and returns its position. Waehlen refills
 * the list, runs the dialog modally and turns its result into an index; the button and a double
 * click both accept.
 */
#include "tirvo/formtirvodbwaehlen.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

TformTIRVODBWaehlen::TformTIRVODBWaehlen(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("TIRVO Datenbank auswählen"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Mit welcher Datenbank soll Ablavo verbunden werden?"), this));
    lbDBListe = new QListWidget(this);
    layout->addWidget(lbDBListe);
    auto* knoepfe = new QHBoxLayout;
    auto* btnVerbinden = new QPushButton(QStringLiteral("Mit der gewählten Datenbank verbinden"), this);
    auto* btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnVerbinden->setDefault(true);
    knoepfe->addWidget(btnVerbinden);
    knoepfe->addWidget(btnAbbrechen);
    layout->addLayout(knoepfe);
    connect(btnVerbinden, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbDBListe, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

std::optional<int> TformTIRVODBWaehlen::Waehlen(const QStringList& datenbanken)
{
    lbDBListe->clear();
    lbDBListe->addItems(datenbanken);
    // On an empty list this selects nothing and currentRow stays -1, so even accepting gives no
    // result.
    lbDBListe->setCurrentRow(0);
    if (exec() != QDialog::Accepted || lbDBListe->currentRow() < 0)
        return std::nullopt;
    // The list is not sorted, so the row is also the index in datenbanken.
    return lbDBListe->currentRow();
}
