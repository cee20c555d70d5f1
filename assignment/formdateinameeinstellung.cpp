/*
 * Dialog in which the user picks and orders the fields of the file name and sets the separator and
 * two switches. FormShow loads the stored settings into the widgets, and from then on the list
 * widget itself holds the order and the ticks. Eintraege reads them out and eintraegeZeigen builds
 * the list anew, so each change of order goes out of the widget and back in. Nothing is stored
 * before btnSpeichernClick. m_geaendert notes changes to the list and decides the dialog's result
 * on saving.
 */
#include "assignment/formdateinameeinstellung.h"

#include "settings/dm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Item data role for the placeholder's name; the item's visible text is only its description.
constexpr int NameRolle = Qt::UserRole + 1;
}

// Without a settings object from the caller the dialog uses its own. That one is built from the
// global DM in either case, so DM must be set before the dialog is created.
TformDateinameEinstellung::TformDateinameEinstellung(DateinameEinstellung* einstellung, QWidget* parent)
    : QDialog(parent), m_eigene(*DM), m_einstellung(einstellung ? einstellung : &m_eigene)
{
    setWindowTitle(QStringLiteral("Einstellung für die Bildung der TIRVO-Dateinamen"));
    auto* l = new QVBoxLayout(this);
    auto* info =
        new QLabel(QStringLiteral("Hier können Sie festlegen, welche Felder in welcher Reihenfolge für den "
                                  "Aufbau des TIRVO-Dateinamens benutzt werden."));
    info->setWordWrap(true);
    l->addWidget(info);

    auto* mitte = new QHBoxLayout;
    lbFelder = new QListWidget;
    lbFelder->setSelectionMode(QAbstractItemView::SingleSelection);
    mitte->addWidget(lbFelder, 1);
    auto* knoepfe = new QVBoxLayout;
    btnHoch = new QPushButton(QStringLiteral("Markierten Eintrag nach oben"));
    btnRunter = new QPushButton(QStringLiteral("Markierten Eintrag nach unten"));
    knoepfe->addWidget(btnHoch);
    knoepfe->addWidget(btnRunter);
    knoepfe->addStretch();
    mitte->addLayout(knoepfe);
    l->addLayout(mitte, 1);

    auto* tz = new QHBoxLayout;
    tz->addWidget(new QLabel(QStringLiteral("Trennzeichen im Dateinamen")));
    editTrennzeichen = new QLineEdit(QStringLiteral("_"));
    editTrennzeichen->setMaximumWidth(60);
    tz->addWidget(editTrennzeichen);
    tz->addStretch();
    l->addLayout(tz);
    cbMitBelegdatum =
        new QCheckBox(QStringLiteral("Belegdatum änderbar (Sonst wird immer das Dateidatum genommen) "));
    l->addWidget(cbMitBelegdatum);
    cbMitBarcode = new QCheckBox(QStringLiteral("Barcode des Dokuments im Dateinamen anbieten"));
    cbMitBarcode->setObjectName(QStringLiteral("cbMitBarcode"));
    l->addWidget(cbMitBarcode);

    auto* unten = new QHBoxLayout;
    btnHilfe = new QPushButton(QStringLiteral("&Hilfe"));
    btnAbbrechen = new QPushButton(QStringLiteral("NICHT speichern"));
    btnSpeichern = new QPushButton(QStringLiteral("Einstellungen speichern"));
    unten->addWidget(btnHilfe);
    unten->addStretch();
    unten->addWidget(btnAbbrechen);
    unten->addWidget(btnSpeichern);
    l->addLayout(unten);

    connect(btnHoch, &QPushButton::clicked, this, [this] { verschieben(-1); });
    connect(btnRunter, &QPushButton::clicked, this, [this] { verschieben(+1); });
    // The signal also comes when the program sets an item's data or tick, so m_fuellen separates
    // filling the list from a click by the user.
    connect(lbFelder, &QListWidget::itemChanged, this, [this] {
        if (!m_fuellen)
            m_geaendert = true;
    });
    connect(cbMitBarcode, &QCheckBox::toggled, this, [this](bool an) {
        // The list keeps its order and ticks; the barcode entry comes or goes at its end.
        const QString trenn = editTrennzeichen->text();
        // Read before the list is rebuilt, since clearing it loses the current row.
        const int auswahl = lbFelder->currentRow();
        eintraegeZeigen(SchemaEintraege(SchemaAusEintraegen(trenn, Eintraege()), an), auswahl < lbFelder->count() ? auswahl : -1);
        m_geaendert = true;
    });
    connect(btnHilfe, &QPushButton::clicked, this, [this] { emit HilfeKontext(1003); });
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSpeichern, &QPushButton::clicked, this, &TformDateinameEinstellung::btnSpeichernClick);
}

void TformDateinameEinstellung::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

// Runs at each show, so a dialog used again starts from the settings and drops edits that were not
// saved.
void TformDateinameEinstellung::FormShow()
{
    cbMitBelegdatum->setChecked(MitBelegdatum());
    const QString aufbau = DateinameAufbau();
    const bool mitBarcode = m_einstellung->MitBarcode();
    // Without the blocker setChecked would fire the toggled handler, which rebuilds the list from
    // its present content and marks it as changed. The block lasts until the method returns.
    const QSignalBlocker still(cbMitBarcode);
    cbMitBarcode->setChecked(mitBarcode);
    editTrennzeichen->setText(SchemaZerlegen(aufbau).trennzeichen);
    eintraegeZeigen(SchemaEintraege(aufbau, mitBarcode), -1);
    // Reset last, so that whatever loading has triggered does not count as a change.
    m_geaendert = false;
}

// The counterpart of eintraegeZeigen: the row order is the field order, and unticked entries are
// included with benutzt = false.
QList<SchemaEintrag> TformDateinameEinstellung::Eintraege() const
{
    QList<SchemaEintrag> e;
    for (int i = 0; i < lbFelder->count(); ++i) {
        const QListWidgetItem* it = lbFelder->item(i);
        e.append({it->data(NameRolle).toString(), it->text(), it->checkState() == Qt::Checked});
    }
    return e;
}

// Replaces the whole list; the old items are deleted by clear(), so no pointer to an item may be
// kept across a call. An `auswahl` of -1 leaves no row selected.
void TformDateinameEinstellung::eintraegeZeigen(const QList<SchemaEintrag>& eintraege, int auswahl)
{
    m_fuellen = true;
    lbFelder->clear();
    for (const SchemaEintrag& e : eintraege) {
        // Given the list as parent, the item appends itself and belongs to the list.
        auto* it = new QListWidgetItem(e.eintrag, lbFelder);
        it->setData(NameRolle, e.name);
        // Without the editable and drag flags the user can tick and select an entry but neither
        // rename nor drag it.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(e.benutzt ? Qt::Checked : Qt::Unchecked);
    }
    if (auswahl >= 0)
        lbFelder->setCurrentRow(auswahl);
    m_fuellen = false;
}

// Works on a copy of the entries and shows it again only if something moved; at the top or bottom
// edge the list and m_geaendert stay as they are. The moved entry is selected at its new index, so
// repeated clicks carry it further.
void TformDateinameEinstellung::verschieben(int richtung)
{
    QList<SchemaEintrag> e = Eintraege();
    const int neu = SchemaEintragVerschieben(e, lbFelder->currentRow(), richtung);
    if (neu < 0)
        return;
    eintraegeZeigen(e, neu);
    m_geaendert = true;
}

void TformDateinameEinstellung::btnSpeichernClick()
{
    SetDateinameAufbau(SchemaAusEintraegen(editTrennzeichen->text(), Eintraege()));
    SetMitBelegdatum(cbMitBelegdatum->isChecked());
    m_einstellung->SetMitBarcode(cbMitBarcode->isChecked());
    // All values are written by now in either case; the flag only decides which result the caller
    // sees.
    if (m_geaendert)
        accept();
    else
        reject();
}
