/*
 * Shows the table benutzer for choosing who logs in and for maintaining the list, and forwards
 * questions about the login to the Anmeldestand it owns. Each show runs oeffnen, which creates the
 * model once and reads the rows again. Edits and new rows collect in the model until submitAll;
 * speichern checks the changed rows first. Login and take-over from TIRVO both save pending edits
 * and stop when that is refused. The button handlers use m_modell without a test, so they count on
 * the dialog having been shown.
 */
#include "settings/formbenutzer.h"

#include "platform/meldungen.h"
#include "settings/dm.h"
#include "settings/verzeichnisse.h"
#include "tirvo/tirvoconn.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TformBenutzer* formBenutzer = nullptr;

namespace {

QToolButton* navKnopf(QWidget* eltern, const QString& text, const QString& tipp)
{
    auto* k = new QToolButton(eltern);
    k->setText(text);
    k->setToolTip(tipp);
    return k;
}

// Returning no editor makes the view refuse editing in its column, while code can still set the
// value through the model, as neueZeile does.
class NurLesen final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

} // namespace

// DM is dereferenced here, so the data module must exist before this dialog is constructed.
TformBenutzer::TformBenutzer(QWidget* parent) : QDialog(parent), m_stand(std::make_unique<Anmeldestand>(*DM))
{
    setObjectName(QStringLiteral("formBenutzer"));
    setWindowTitle(QStringLiteral("Benutzerauswahl"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Bitte wählen Sie einen Benutzernamen und klicken dann auf \"Anmelden\""), this));

    auto* navigator = new QHBoxLayout;
    QToolButton* einfuegen = navKnopf(this, QStringLiteral("+"), QStringLiteral("Einfügen"));
    QToolButton* loeschen = navKnopf(this, QStringLiteral("−"), QStringLiteral("Löschen"));
    QToolButton* sichern = navKnopf(this, QStringLiteral("✓"), QStringLiteral("Speichern"));
    QToolButton* verwerfen = navKnopf(this, QStringLiteral("✗"), QStringLiteral("Abbrechen"));
    for (QToolButton* k : {einfuegen, loeschen, sichern, verwerfen})
        navigator->addWidget(k);
    navigator->addStretch();
    layout->addLayout(navigator);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("gridBenutzer"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);

    auto* knoepfe = new QHBoxLayout;
    auto* uebernehmen = new QPushButton(QStringLiteral("Benutzernamen und Verzeichnisse aus TIRVO übernehmen"), this);
    auto* anmelden = new QPushButton(QStringLiteral("Anmelden"), this);
    anmelden->setObjectName(QStringLiteral("btnAnmelden"));
    anmelden->setDefault(true);
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    knoepfe->addWidget(uebernehmen);
    knoepfe->addStretch();
    knoepfe->addWidget(anmelden);
    knoepfe->addWidget(abbrechen);
    layout->addLayout(knoepfe);
    resize(620, 360);

    connect(anmelden, &QPushButton::clicked, this, &TformBenutzer::btnAnmeldenClick);
    connect(abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(uebernehmen, &QPushButton::clicked, this, &TformBenutzer::btnUebernehmenClick);
    connect(einfuegen, &QToolButton::clicked, this, &TformBenutzer::neueZeile);
    connect(sichern, &QToolButton::clicked, this, [this] { speichern(); });
    connect(verwerfen, &QToolButton::clicked, this, [this] {
        m_modell->revertAll();
        Neu = false;
    });
    connect(loeschen, &QToolButton::clicked, this, [this] {
        const QModelIndex i = m_grid->currentIndex();
        if (!i.isValid())
            return;
        // Under manual submit removeRow only marks the row; the submitAll after it carries the
        // deletion out.
        m_modell->removeRow(i.row());
        m_modell->submitAll();
    });
}

TformBenutzer::~TformBenutzer()
{
    if (formBenutzer == this)
        formBenutzer = nullptr;
}

// This and the forwarders below keep no copy of their own, so callers see the state m_stand holds
// at that moment, whether the dialog is visible or not.
QString TformBenutzer::LoginName() const
{
    return m_stand->LoginName();
}

QString TformBenutzer::ExpPfad() const
{
    return m_stand->ExpPfad();
}

bool TformBenutzer::MaskeLeeren() const
{
    return m_stand->MaskeLeeren();
}

void TformBenutzer::SetMaskeLeeren(bool wert)
{
    m_stand->SetMaskeLeeren(wert);
}

void TformBenutzer::Logout()
{
    m_stand->Logout();
}

void TformBenutzer::AlleAusloggen()
{
    m_stand->AlleAusloggen();
}

void TformBenutzer::FenstereinstellungenSpeichern()
{
    m_stand->FenstereinstellungenSpeichern();
}

void TformBenutzer::showEvent(QShowEvent* ereignis)
{
    Neu = false;
    // Runs before oeffnen because setTable reads the table's columns just once, when the model is
    // created.
    benutzer::BenutzereinstSicherstellen(*DM);
    oeffnen();
    QDialog::showEvent(ereignis);
}

void TformBenutzer::oeffnen()
{
    if (!m_modell) {
        m_modell = new QSqlTableModel(this, DM->DBConnMain());
        m_modell->setTable(QStringLiteral("benutzer"));
        m_modell->setEditStrategy(QSqlTableModel::OnManualSubmit);
    }
    // Changes left unsaved at the last closing are dropped here, since select empties the model's
    // cache.
    m_modell->select();
    const QSqlRecord satz = m_modell->record();
    m_grid->setModel(m_modell);
    for (int i = 0; i < satz.count(); ++i) {
        // Firebird reports unquoted names in upper case: BENUTZERNAME becomes benutzername here
        // and stays visible. Other columns, id among them, are hidden but remain readable in the
        // model.
        const QString name = satz.fieldName(i).toLower();
        m_grid->setColumnHidden(i, name != QLatin1String("benutzername") && name != QLatin1String("eingeloggt") &&
                                       name != QLatin1String("expverz"));
    }
    m_modell->setHeaderData(satz.indexOf(QStringLiteral("benutzername")), Qt::Horizontal, QStringLiteral("Benutzername"));
    m_modell->setHeaderData(satz.indexOf(QStringLiteral("eingeloggt")), Qt::Horizontal, QStringLiteral("Angemeldet"));
    m_modell->setHeaderData(satz.indexOf(QStringLiteral("expverz")), Qt::Horizontal,
                            QStringLiteral("TIRVO Exportverzeichnis"));
    // "Angemeldet" is shown, never edited.
    const int angemeldet = satz.indexOf(QStringLiteral("eingeloggt"));
    m_grid->setItemDelegateForColumn(angemeldet, new NurLesen(m_grid));
    // Columns in the order Benutzername, Angemeldet, TIRVO Exportverzeichnis.
    QHeaderView* kopf = m_grid->horizontalHeader();
    // moveSection counts visual positions: with benutzername at 1 and eingeloggt at 3, the column
    // goes to 2. Once it is there, the move from 2 to 2 changes nothing. Model column numbers stay
    // the same, so lookups by field name still fit.
    kopf->moveSection(kopf->visualIndex(angemeldet),
                      kopf->visualIndex(satz.indexOf(QStringLiteral("benutzername"))) + 1);
    // Names and paths are read in full; the inbox column takes the rest of the width.
    m_grid->resizeColumnsToContents();
    m_grid->resizeRowsToContents();
    // A current row from the start lets Anmelden work without a click in the grid.
    if (m_modell->rowCount() > 0)
        m_grid->selectRow(0);
}

// Rows count from 0, so with three users the new one gets index 3, the end of the list. It lives
// in the model's cache until it is submitted.
void TformBenutzer::neueZeile()
{
    const int zeile = m_modell->rowCount();
    m_modell->insertRow(zeile);
    const QSqlRecord satz = m_modell->record();
    m_modell->setData(m_modell->index(zeile, satz.indexOf(QStringLiteral("eingeloggt"))), 0);
    // Calling an empty std::function would throw, so without a configured source the standard
    // inbox is used.
    m_modell->setData(m_modell->index(zeile, satz.indexOf(QStringLiteral("expverz"))),
                      TirvoExpPfad ? TirvoExpPfad() : verzeichnisse::StandardEingang());
    Neu = true;
    m_grid->selectRow(zeile);
    m_grid->edit(m_modell->index(zeile, satz.indexOf(QStringLiteral("benutzername"))));
}

// All checks come before the single submitAll, so one refused row leaves the database as it was.
// Returns true also when nothing has changed.
bool TformBenutzer::speichern()
{
    const QSqlRecord satz = m_modell->record();
    const int spalteName = satz.indexOf(QStringLiteral("benutzername"));
    const int spalteId = satz.indexOf(QStringLiteral("id"));
    for (int zeile = 0; zeile < m_modell->rowCount(); ++zeile) {
        bool geaendert = false;
        for (int spalte = 0; spalte < satz.count(); ++spalte)
            geaendert = geaendert || m_modell->isDirty(m_modell->index(zeile, spalte));
        if (!geaendert)
            continue;
        // A row not saved yet has no id: the rule for new rows applies.
        const QVariant id = m_modell->data(m_modell->index(zeile, spalteId));
        if (!benutzer::SpeichernErlaubt(*DM, m_modell->data(m_modell->index(zeile, spalteName)).toString(), id))
            return false;
    }
    if (!m_modell->submitAll()) {
        // A failed submit keeps the changes in the model, where the user can correct them and save
        // again.
        meldungen().Fehler(m_modell->lastError().text());
        return false;
    }
    Neu = false;
    return true;
}

void TformBenutzer::btnAnmeldenClick()
{
    if (m_modell->isDirty() && !speichern())
        return;
    const QModelIndex i = m_grid->currentIndex();
    if (!i.isValid())
        return;
    // The grid has no proxy model, so its row number is also the model's; the hidden id identifies
    // the user.
    const QVariant id = m_modell->data(m_modell->index(i.row(), m_modell->record().indexOf(QStringLiteral("id"))));
    if (m_stand->Anmelden(id)) {
        accept();
        return;
    }
    m_modell->select();
}

void TformBenutzer::btnUebernehmenClick()
{
    // The select below would discard pending edits, so they are saved first; a refusal cancels the
    // take-over.
    if (m_modell->isDirty() && !speichern())
        return;
    benutzer::AusTirvoUebernehmen(*DM, tirvo::TIRVOConn(), TirvoExpPfad ? TirvoExpPfad() : verzeichnisse::StandardEingang());
    // The order stays with the model, so later shows are sorted by name too.
    m_modell->setSort(m_modell->record().indexOf(QStringLiteral("benutzername")), Qt::AscendingOrder);
    m_modell->select();
    if (m_modell->rowCount() > 0)
        m_grid->selectRow(0);
}
