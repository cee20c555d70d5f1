/*
 * Builds a one-line input dialog in code and keeps its value in fWert beside the field, so callers
 * can read it after the window has closed.
 */
#include "tirvo/formwerteingeben.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TformWertEingeben* formWertEingeben = nullptr;

TformWertEingeben::TformWertEingeben(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formWertEingeben"));
    setWindowTitle(QStringLiteral("Bitte Wert eingeben"));
    editWert = new QLineEdit(this);
    editWert->setObjectName(QStringLiteral("editWert"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* zeile = new QHBoxLayout(this);
    zeile->addWidget(editWert, 1);
    zeile->addWidget(btnOK);
    resize(360, sizeHint().height());
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TformWertEingeben::setWert(const QString& wert)
{
    fWert = wert;
    editWert->setText(wert);
}

// Both accept and reject end in this call, so fWert takes the field's text after a cancel as well;
// only the result code tells them apart.
void TformWertEingeben::done(int ergebnis)
{
    fWert = editWert->text();
    QDialog::done(ergebnis);
}
