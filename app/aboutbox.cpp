/*
 * Builds the program's info dialog as a column of labels: the product name in enlarged bold type,
 * the version and release date taken from TDM, the maker, and an Ok button that closes it.
 */
#include "app/aboutbox.h"

#include "settings/dm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Info"));
    auto* l = new QVBoxLayout(this);
    auto* produkt = new QLabel(QStringLiteral("Ablavo für TIRVO"), this);
    QFont gross = produkt->font();
    gross.setBold(true);
    // Scaled from the default size, so a 10 point font becomes 14 points.
    gross.setPointSizeF(gross.pointSizeF() * 1.4);
    produkt->setFont(gross);
    l->addWidget(produkt);
    l->addWidget(new QLabel(QStringLiteral("Version %1").arg(QString::fromLatin1(TDM::sVersion)), this));
    l->addWidget(new QLabel(QStringLiteral("Bereitstellung: %1").arg(QString::fromLatin1(TDM::sBereitstellungsDatum)), this));
    l->addWidget(new QLabel(QStringLiteral("Kestrova GmbH"), this));
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    l->addWidget(knoepfe);
}
