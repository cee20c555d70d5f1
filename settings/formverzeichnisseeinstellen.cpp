/*
 * Edits the folder settings: one inbox path or a table of several target directories, plus two
 * start folders for imports. The widgets serve as the working copy: laden fills them from
 * verzeichnisse::Laden, felder gathers them again, and Speichern gets that result. The path
 * getters call laden first, so they work while the dialog is hidden, but text typed and not yet
 * saved can be replaced by them. cbMehrereVerzClick switches between the two layouts and creates
 * the table model on first need, so with several directories chosen even a getter uses DM.
 */
#include "settings/formverzeichnisseeinstellen.h"

#include "common/tabellennavigator.h"
#include "common/standardproceduren.h"
#include "platform/meldungen.h"
#include "settings/benutzer.h"
#include "settings/dm.h"
#include "tirvo/tirvoconn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TformVerzeichnisseEinstellen* formVerzeichnisseEinstellen = nullptr;

namespace {

// The layout makes the row widget the parent of both field and button. The button goes back
// through knopf, because the caller connects it only once the other widgets exist.
QWidget* feldMitKnopf(QWidget* eltern, QLineEdit* feld, QToolButton** knopf)
{
    auto* zeile = new QWidget(eltern);
    auto* l = new QHBoxLayout(zeile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(feld, 1);
    *knopf = new QToolButton(zeile);
    (*knopf)->setText(QStringLiteral("..."));
    l->addWidget(*knopf);
    return zeile;
}

// showEvent and cboxBenutzerCloseUp ask this before they query TIRVO; without a connection the
// paths can still be typed by hand.
bool tirvoOffen()
{
    const QSqlDatabase db = tirvo::TIRVOConn();
    return db.isValid() && db.isOpen();
}

} // namespace

TformVerzeichnisseEinstellen::TformVerzeichnisseEinstellen(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formVerzeichnisseEinstellen"));
    setWindowTitle(QStringLiteral("Verzeichnisse einstellen"));
    auto* layout = new QVBoxLayout(this);

    panelOben = new QWidget(this);
    auto* oben = new QFormLayout(panelOben);
    oben->setContentsMargins(0, 0, 0, 0);
    editTirvoExpPfad = new QLineEdit(verzeichnisse::StandardEingang(), panelOben);
    editTirvoExpPfad->setObjectName(QStringLiteral("editTirvoExpPfad"));
    QToolButton* knopfExp = nullptr;
    oben->addRow(QStringLiteral("Pfad für TIRVO Dokumenteneingang:"), feldMitKnopf(panelOben, editTirvoExpPfad, &knopfExp));
    cboxBenutzer = new QComboBox(panelOben);
    cboxBenutzer->setMaxVisibleItems(20);
    oben->addRow(QStringLiteral("Pfad aus TIRVO-Einstellungen übernehmen von Benutzer:"), cboxBenutzer);
    layout->addWidget(panelOben);

    cbMehrereVerz = new QCheckBox(QStringLiteral("Mehrere Zielverzeichnisse benutzen"), this);
    cbMehrereVerz->setObjectName(QStringLiteral("cbMehrereVerz"));
    layout->addWidget(cbMehrereVerz);

    panelListe = new QWidget(this);
    auto* liste = new QVBoxLayout(panelListe);
    liste->setContentsMargins(0, 0, 0, 0);
    auto* uebernehmen = new QPushButton(QStringLiteral("Benutzernamen und Verzeichnisse aus TIRVO übernehmen"), panelListe);
    liste->addWidget(uebernehmen);
    m_navigator = new Tabellennavigator(Tabellennavigator::Bearbeiten, panelListe);
    liste->addWidget(m_navigator);
    gridVerzeichnisse = new QTableView(panelListe);
    gridVerzeichnisse->setObjectName(QStringLiteral("gridVerzeichnisse"));
    gridVerzeichnisse->setContextMenuPolicy(Qt::CustomContextMenu);
    gridVerzeichnisse->horizontalHeader()->setStretchLastSection(true);
    liste->addWidget(gridVerzeichnisse, 1);
    layout->addWidget(panelListe, 1);

    auto* unten = new QFormLayout;
    editPDFImpPfad = new QLineEdit(this);
    editPDFVerzImpPfad = new QLineEdit(this);
    QToolButton* knopfPdf = nullptr;
    QToolButton* knopfVerz = nullptr;
    unten->addRow(QStringLiteral("Pfad für Einzel-PDF-Import (leer=Eigene Dateien)"),
                  feldMitKnopf(this, editPDFImpPfad, &knopfPdf));
    unten->addRow(QStringLiteral("Pfad für Verzeichnis-Import (leer=Eigene Dateien)"),
                  feldMitKnopf(this, editPDFVerzImpPfad, &knopfVerz));
    layout->addLayout(unten);
    auto* knoepfe = new QHBoxLayout;
    auto* hilfe = new QPushButton(QStringLiteral("&Hilfe"), this);
    auto* speichern = new QPushButton(QStringLiteral("Einstellungen speichern"), this);
    knoepfe->addWidget(hilfe);
    knoepfe->addStretch();
    knoepfe->addWidget(speichern);
    layout->addLayout(knoepfe);
    resize(640, HoeheEinVerzeichnis);
    // Matches the unchecked box and the small height until laden has run.
    panelListe->hide();

    connect(knopfExp, &QToolButton::clicked, this, [this] {
        ordnerWaehlen(editTirvoExpPfad, QStringLiteral("Bitte Ordner für TIRVO Dokumenteneingang auswählen"));
    });
    connect(knopfPdf, &QToolButton::clicked, this,
            [this] { ordnerWaehlen(editPDFImpPfad, QStringLiteral("Bitte Startordner für PDF-Import auswählen")); });
    connect(knopfVerz, &QToolButton::clicked, this, [this] {
        ordnerWaehlen(editPDFVerzImpPfad, QStringLiteral("Bitte Startordner für PDF-Verzeichnis-Import auswählen"));
    });
    // clicked fires for the user's clicks and not for setChecked, so laden has to call the handler
    // itself.
    connect(cbMehrereVerz, &QCheckBox::clicked, this, &TformVerzeichnisseEinstellen::cbMehrereVerzClick);
    // activated reports the user's choice only. With currentIndexChanged, filling the list in
    // showEvent would already overwrite the inbox path.
    connect(cboxBenutzer, QOverload<int>::of(&QComboBox::activated), this,
            &TformVerzeichnisseEinstellen::cboxBenutzerCloseUp);
    connect(uebernehmen, &QPushButton::clicked, this, &TformVerzeichnisseEinstellen::btnUebernehmenClick);
    connect(speichern, &QPushButton::clicked, this, &TformVerzeichnisseEinstellen::btnSpeichernClick);
    connect(hilfe, &QPushButton::clicked, this, [this] { emit HilfeAngefordert(1004); });
    connect(gridVerzeichnisse, &QTableView::customContextMenuRequested, this,
            &TformVerzeichnisseEinstellen::gridKontextmenue);
}

TformVerzeichnisseEinstellen::~TformVerzeichnisseEinstellen()
{
    if (formVerzeichnisseEinstellen == this)
        formVerzeichnisseEinstellen = nullptr;
}

verzeichnisse::Felder TformVerzeichnisseEinstellen::felder() const
{
    // The order must match the members of Felder: three strings stand in a row, so a swap compiles
    // without complaint.
    return {editTirvoExpPfad->text(), editPDFImpPfad->text(), editPDFVerzImpPfad->text(), cbMehrereVerz->isChecked()};
}

void TformVerzeichnisseEinstellen::laden()
{
    // Starts from the present contents, so a value that Laden leaves alone stays as it is on
    // screen.
    verzeichnisse::Felder f = felder();
    verzeichnisse::Laden(f);
    editTirvoExpPfad->setText(f.tirvoExpPfad);
    editPDFImpPfad->setText(f.pdfImpPfad);
    editPDFVerzImpPfad->setText(f.pdfVerzImpPfad);
    cbMehrereVerz->setChecked(f.mehrereVerz);
    cbMehrereVerzClick();
}

QString TformVerzeichnisseEinstellen::TirvoExpPfad()
{
    laden();
    return verzeichnisse::TirvoExpPfad(felder(), BenutzerExpPfad ? BenutzerExpPfad() : QString());
}

QString TformVerzeichnisseEinstellen::PDFImportPfad()
{
    laden();
    // The personal documents folder goes along for the case of an empty field, which the label
    // mentions; the choice is made in verzeichnisse::PDFImportPfad.
    return verzeichnisse::PDFImportPfad(felder(), GetEigeneDateien());
}

QString TformVerzeichnisseEinstellen::PDFVerzImportPfad()
{
    laden();
    return verzeichnisse::PDFVerzImportPfad(felder(), GetEigeneDateien());
}

// Unlike the path getters it does not load: it gives the box as last loaded or clicked, saved or
// not.
bool TformVerzeichnisseEinstellen::MehrereVerzeichnisse() const
{
    return cbMehrereVerz->isChecked();
}

void TformVerzeichnisseEinstellen::showEvent(QShowEvent* ereignis)
{
    laden();
    // Without a connection the names from an earlier show stay in the list.
    if (tirvoOffen()) {
        cboxBenutzer->clear();
        cboxBenutzer->addItems(verzeichnisse::TirvoBenutzernamen(tirvo::TIRVOConn()));
    }
    QDialog::showEvent(ereignis);
}

void TformVerzeichnisseEinstellen::cbMehrereVerzClick()
{
    const bool mehrere = cbMehrereVerz->isChecked();
    panelListe->setVisible(mehrere);
    panelOben->setVisible(!mehrere);
    if (mehrere) {
        // Comes before setTable, which reads the table's columns and needs the table to exist.
        verzeichnisse::TabelleSicherstellen(*DM);
        if (!m_modell) {
            m_modell = new QSqlTableModel(this, DM->DBConnMain());
            m_modell->setTable(QStringLiteral("verzeichnisse"));
            m_modell->setEditStrategy(QSqlTableModel::OnRowChange);
            gridVerzeichnisse->setModel(m_modell);
            m_navigator->SetTabelle(m_modell, gridVerzeichnisse);
            const QSqlRecord satz = m_modell->record();
            gridVerzeichnisse->setColumnHidden(satz.indexOf(QStringLiteral("id")), true);
            m_modell->setHeaderData(satz.indexOf(QStringLiteral("bezeichnung")), Qt::Horizontal,
                                    QStringLiteral("Bezeichnung"));
            m_modell->setHeaderData(satz.indexOf(QStringLiteral("verzeichnis")), Qt::Horizontal,
                                    QStringLiteral("Verzeichnis"));
            // Takes effect with the select below, which runs on each switch to the list and reads
            // it again.
            m_modell->setSort(satz.indexOf(QStringLiteral("bezeichnung")), Qt::AscendingOrder);
        }
        m_modell->select();
    }
    resize(width(), mehrere ? HoeheMehrereVerzeichnisse : HoeheEinVerzeichnis);
}

void TformVerzeichnisseEinstellen::cboxBenutzerCloseUp()
{
    if (!tirvoOffen()) {
        meldungen().Information(QString::fromUtf8(benutzer::MeldungKeineTirvoVerbindung));
        return;
    }
    bool gefunden = false;
    const QString dmsDir = verzeichnisse::TirvoDmsDir(tirvo::TIRVOConn(), cboxBenutzer->currentText(), &gefunden);
    // gefunden tells a user without an entry from one whose path is empty; without an entry the
    // field keeps its text.
    if (gefunden)
        editTirvoExpPfad->setText(dmsDir);
}

void TformVerzeichnisseEinstellen::btnUebernehmenClick()
{
    // A negative result ends the handler without a reload; zero or more goes on to it.
    if (verzeichnisse::AusTirvoUebernehmen(*DM, tirvo::TIRVOConn()) < 0)
        return;
    if (m_modell) {
        m_modell->select();
        gridVerzeichnisse->selectRow(0);
    }
}

void TformVerzeichnisseEinstellen::btnSpeichernClick()
{
    // Covers the three paths and the check box. Rows of the list are written by the model itself,
    // under OnRowChange when the user moves to another row.
    verzeichnisse::Speichern(felder());
    close();
}

void TformVerzeichnisseEinstellen::ordnerWaehlen(QLineEdit* feld, const QString& titel)
{
    const QString ordner = meldungen().OrdnerWaehlen({titel, feld->text(), {}});
    // An empty result keeps the old path. Qt works with forward slashes, so on Windows
    // C:/Daten/Eingang appears as C:\Daten\Eingang.
    if (!ordner.isEmpty())
        feld->setText(QDir::toNativeSeparators(ordner));
}

void TformVerzeichnisseEinstellen::gridKontextmenue(const QPoint& punkt)
{
    if (!m_modell)
        return;
    // An empty list has no cell to take the path, so a first row is made before the menu opens.
    if (m_modell->rowCount() == 0)
        m_modell->insertRow(0);
    QMenu menue(this);
    QAction* waehlen = menue.addAction(QStringLiteral("Verzeichnis mit Dialog auswählen"));
    // Qt reports the point in viewport coordinates for a scroll area, hence the mapping. Closing
    // the menu without a choice returns null, which differs from waehlen and ends here.
    if (menue.exec(gridVerzeichnisse->viewport()->mapToGlobal(punkt)) != waehlen)
        return;
    // The current row gets the path, whatever row lies under the pointer; with no current cell it
    // is row 0, which the insert above provides in an empty list.
    const int zeile = gridVerzeichnisse->currentIndex().isValid() ? gridVerzeichnisse->currentIndex().row() : 0;
    const QModelIndex feld = m_modell->index(zeile, m_modell->record().indexOf(QStringLiteral("verzeichnis")));
    const QString ordner = meldungen().OrdnerWaehlen({QStringLiteral("Bitte Ordner auswählen"), feld.data().toString(), {}});
    // setData changes the model's cache; the row goes to the database as a typed edit would, on
    // the row change.
    if (!ordner.isEmpty())
        m_modell->setData(feld, QDir::toNativeSeparators(ordner));
}
