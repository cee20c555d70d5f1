/*
 * Builds the dialog for free SQL work on a chosen database: running commands, browsing tables,
 * searching fields and values, and copying tables into a target database. Slots read the widgets
 * first, then hand a job with copies of those values to m_sitzung. The job works on the database
 * connection and sends its results back through Melden, where the widgets are changed.
 * beschaeftigt(true) before a job and beschaeftigt(false) in its last report frame most of these
 * runs. m_tabellen, m_verbunden and m_treiber are filled by verbinden and used by the searches,
 * the cell display and the migration.
 */
#include "maintenance/formsqldirekt.h"

#include "common/tabellennavigator.h"
#include "maintenance/migration.h"
#include "maintenance/sqldirektlisten.h"
#include "platform/meldungen.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "tirvo/tirvoverbindung.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QUuid>
#include <QVBoxLayout>

using namespace sqldirekt;

namespace {

// Starting widths in pixels for the columns of the result grid and of the schema grid.
constexpr int SpaltenBreite = 60;
constexpr int SchemaSpaltenBreite = 100;
// The position in this table is the button id, which quelltyp() and zieltyp() cast straight to
// Quelltyp. The order must therefore follow the values of that enum.
const char* const Quelltypen[] = {"Access", "MySQL", "MSSQL", "Firebird"};

QRadioButton* typKnopf(QButtonGroup* gruppe, const QString& praefix, int nr, QWidget* eltern)
{
    auto* k = new QRadioButton(QString::fromLatin1(Quelltypen[nr]), eltern);
    // The object name joins prefix and type, for example "rbZielMySQL". For the target buttons
    // that name is also what gets written to the registry.
    k->setObjectName(praefix + QString::fromLatin1(Quelltypen[nr]));
    gruppe->addButton(k, nr);
    return k;
}

// The data-link dialog of "Neu" and "Wählen": builds a connection string from its parts.
QString verbindungZusammenstellen(QWidget* eltern)
{
    QDialog d(eltern);
    d.setWindowTitle(QStringLiteral("Datenverbindung"));
    auto* form = new QFormLayout(&d);
    auto* art = new QComboBox(&d);
    art->addItems({QStringLiteral("Firebird"), QStringLiteral("SQLite-Datei (Einstellungsdatenbank)"),
                   QStringLiteral("ODBC-Verbindungsstring")});
    auto* server = new QLineEdit(&d);
    auto* port = new QSpinBox(&d);
    port->setRange(1, 65535);
    port->setValue(3050);
    auto* datenbank = new QLineEdit(&d);
    auto* benutzer = new QLineEdit(QStringLiteral("SYSDBA"), &d);
    auto* kennwort = new QLineEdit(&d);
    kennwort->setEchoMode(QLineEdit::Password);
    auto* odbc = new QLineEdit(&d);
    form->addRow(QStringLiteral("Art:"), art);
    form->addRow(QStringLiteral("Server (leer: Datei direkt):"), server);
    form->addRow(QStringLiteral("Port:"), port);
    form->addRow(QStringLiteral("Datenbank / Datei:"), datenbank);
    form->addRow(QStringLiteral("Benutzer:"), benutzer);
    form->addRow(QStringLiteral("Kennwort:"), kennwort);
    form->addRow(QStringLiteral("ODBC-Verbindungsstring:"), odbc);
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(knoepfe);
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Enables just the fields the chosen kind uses: kind 0 takes server, port, user, password and
    // database, kind 1 the database alone, kind 2 the ODBC string alone. The signal reports
    // changes only, so the call after the connect sets the first state.
    const auto anpassen = [=](int i) {
        for (QWidget* w : {static_cast<QWidget*>(server), static_cast<QWidget*>(port),
                           static_cast<QWidget*>(benutzer), static_cast<QWidget*>(kennwort)})
            w->setEnabled(i == 0);
        datenbank->setEnabled(i != 2);
        odbc->setEnabled(i == 2);
    };
    QObject::connect(art, &QComboBox::currentIndexChanged, &d, anpassen);
    anpassen(0);
    // Cancelling gives an empty string, which neueVerbindung takes as "nothing to add".
    if (d.exec() != QDialog::Accepted)
        return {};
    switch (art->currentIndex()) {
    case 0: {
        // Without a server the path stands alone. With server "srv", port 3050 and database
        // "/db/a.fdb" the place reads "srv/3050:/db/a.fdb".
        const QString ort = server->text().trimmed().isEmpty()
                                ? datenbank->text().trimmed()
                                : server->text().trimmed() + u'/' + QString::number(port->value()) + u':' +
                                      datenbank->text().trimmed();
        return QStringLiteral("Driver=Firebird/InterBase(r) driver;Dbname=") + ort + QStringLiteral(";UID=") +
               benutzer->text().trimmed() + QStringLiteral(";PWD=") + kennwort->text() + u';';
    }
    case 1:
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + datenbank->text().trimmed() +
               u';';
    default:
        return odbc->text().trimmed();
    }
}

QString einstellungsDatei()
{
    // DM may be null; the path is then empty instead of the access failing.
    return DM ? DM->DBConnMain().databaseName() : QString();
}

} // namespace

// Builds the dialog from the area functions, each of which creates its widgets and connects them.
// The order of the tabs matters, because feldSuchen and wertSuchen switch to the "Info" page by
// its index 3. The closing beschaeftigt(false) sets the buttons to their idle state and touches
// widgets from three areas, so it has to stay behind all of them.
TformSQLDirekt::TformSQLDirekt(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("SQL Direkt"));
    setObjectName(QStringLiteral("formSQLDirekt"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(verbindungsleiste());
    auto* oben = new QHBoxLayout;
    oben->addWidget(befehlsbereich(), 3);
    oben->addWidget(tabellenbereich(), 2);
    oben->addWidget(suchbereich(), 2);
    layout->addLayout(oben);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(gridSeite(), QStringLiteral("Grid"));
    m_tabs->addTab(feldInfoSeite(), QStringLiteral("FeldInfo"));
    m_schemaGrid = new QTableView(this);
    m_schemaGrid->setObjectName(QStringLiteral("gridSchema"));
    m_schema = new QStandardItemModel(this);
    m_schemaGrid->setModel(m_schema);
    m_tabs->addTab(m_schemaGrid, QStringLiteral("Schema-Info Quelle"));
    m_tabs->addTab(infoSeite(), QStringLiteral("Info"));
    m_tabs->addTab(migrationsSeite(), QStringLiteral("Migration"));
    layout->addWidget(m_tabs, 1);

    auto* fuss = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_balken = new QProgressBar(this);
    m_balken->setObjectName(QStringLiteral("ProgressBar"));
    m_balken->setMaximumWidth(220);
    m_balken->setValue(0);
    fuss->addWidget(m_status, 1);
    fuss->addWidget(m_balken);
    layout->addLayout(fuss);
    resize(1180, 820);
    beschaeftigt(false);
}

TformSQLDirekt::~TformSQLDirekt() = default;

QPushButton* TformSQLDirekt::knopf(const QString& text, const QString& name)
{
    auto* k = new QPushButton(text, this);
    k->setObjectName(name);
    // In a dialog a push button is auto-default unless told otherwise and takes over the Enter key
    // when it gets the focus. Switched off, the default button stays the one befehlGeaendert has
    // chosen.
    k->setAutoDefault(false);
    return k;
}

QWidget* TformSQLDirekt::verbindungsleiste()
{
    auto* w = new QWidget(this);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(QStringLiteral("DB-Connections"), w));
    m_cbConnections = new QComboBox(w);
    m_cbConnections->setObjectName(QStringLiteral("cbConnections"));
    // The width follows the minimum of 50 characters and not the longest entry, so a long
    // connection string can't force the dialog wider.
    m_cbConnections->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cbConnections->setMinimumContentsLength(50);
    m_cbConnections->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_cbConnections, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menue(this);
        menue.addAction(QStringLiteral("Verbindung entfernen"), this, &TformSQLDirekt::verbindungEntfernen);
        // The position arrives in the coordinates of the drop-down and the menu needs screen
        // coordinates. The action works on the current entry, wherever in the box the click was.
        menue.exec(m_cbConnections->mapToGlobal(p));
    });
    l->addWidget(m_cbConnections, 1);
    m_quelltyp = new QButtonGroup(w);
    for (int i = 0; i < 4; ++i)
        l->addWidget(typKnopf(m_quelltyp, QStringLiteral("rbQuelle"), i, w));
    // One button has to be checked from the start: with none checked checkedId() would be -1,
    // which is no Quelltyp.
    m_quelltyp->button(0)->setChecked(true);
    m_btnConnect = knopf(QStringLiteral("Connect"), QStringLiteral("btnConnect"));
    auto* neu = knopf(QStringLiteral("Neu"), QStringLiteral("btnNeu"));
    l->addWidget(m_btnConnect);
    l->addWidget(neu);
    connect(m_btnConnect, &QPushButton::clicked, this, &TformSQLDirekt::verbinden);
    // A new source is only added and selected; connecting waits for "Connect". The target list
    // passes true instead and is tried at once.
    connect(neu, &QPushButton::clicked, this, [this] { neueVerbindung(m_cbConnections, false); });
    return w;
}

QWidget* TformSQLDirekt::befehlsbereich()
{
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* woerter = new QHBoxLayout;
    for (const char* wort :
         {"select", "update", "delete", "*", "from", "set", "where", "isnull()", "order by", "desc"}) {
        const QString text = QString::fromLatin1(wort);
        auto* k = knopf(text, QStringLiteral("btnWort_") + text);
        // The ten word buttons would otherwise claim the usual button width each and push the
        // command area wide.
        k->setMinimumWidth(0);
        k->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        connect(k, &QPushButton::clicked, this, [this, text] { einfuegen(text + u' '); });
        woerter->addWidget(k);
    }
    auto* leeren = knopf(QStringLiteral("Clear"), QStringLiteral("btnClear"));
    woerter->addWidget(leeren);
    l->addLayout(woerter);
    l->addWidget(new QLabel(QStringLiteral("Befehl"), w));
    m_befehl = new QPlainTextEdit(w);
    m_befehl->setObjectName(QStringLiteral("memoBefehl"));
    // Tab leaves the editor for the next control, so no tab character can be typed into a command.
    m_befehl->setTabChangesFocus(true);
    l->addWidget(m_befehl, 2);
    m_historie = new QListWidget(w);
    m_historie->setObjectName(QStringLiteral("lbHistorie"));
    l->addWidget(m_historie, 1);
    auto* knoepfe = new QHBoxLayout;
    m_btnAusfuehren = knopf(QStringLiteral("Ausführen"), QStringLiteral("btnAusfuehren"));
    m_btnOeffnen = knopf(QStringLiteral("Öffnen"), QStringLiteral("btnOeffnen"));
    auto* schliessen = knopf(QStringLiteral("Schließen"), QStringLiteral("btnSchliessen"));
    auto* speichern = knopf(QStringLiteral("Abfragen speichern"), QStringLiteral("btnAbfragenSpeichern"));
    auto* laden = knopf(QStringLiteral("Abfragen laden"), QStringLiteral("btnAbfragenLaden"));
    for (QPushButton* k : {m_btnAusfuehren, m_btnOeffnen, schliessen, speichern, laden})
        knoepfe->addWidget(k);
    l->addLayout(knoepfe);
    connect(leeren, &QPushButton::clicked, m_befehl, &QPlainTextEdit::clear);
    connect(m_befehl, &QPlainTextEdit::textChanged, this, &TformSQLDirekt::befehlGeaendert);
    // Choosing an entry copies it into the editor. The text is empty when the list loses its
    // current entry, and without the test that would wipe the command being written.
    connect(m_historie, &QListWidget::currentTextChanged, this, [this](const QString& t) {
        if (!t.isEmpty())
            m_befehl->setPlainText(t);
    });
    connect(m_btnAusfuehren, &QPushButton::clicked, this, &TformSQLDirekt::ausfuehren);
    connect(m_btnOeffnen, &QPushButton::clicked, this, &TformSQLDirekt::oeffnen);
    connect(schliessen, &QPushButton::clicked, this, &TformSQLDirekt::schliessen);
    connect(speichern, &QPushButton::clicked, this, &TformSQLDirekt::abfragenSpeichern);
    connect(laden, &QPushButton::clicked, this, &TformSQLDirekt::abfragenLaden);
    return w;
}

QWidget* TformSQLDirekt::tabellenbereich()
{
    auto* w = new QWidget(this);
    auto* l = new QGridLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(QStringLiteral("Tabellen"), w), 0, 0);
    auto* tabelleEinfuegen = knopf(QStringLiteral("^"), QStringLiteral("btnTabelleEinfuegen"));
    l->addWidget(tabelleEinfuegen, 0, 1);
    m_lbTabellen = new QListWidget(w);
    m_lbTabellen->setObjectName(QStringLiteral("lbTabellen"));
    l->addWidget(m_lbTabellen, 1, 0, 1, 2);
    auto* holen = knopf(QStringLiteral("Feldnamen holen"), QStringLiteral("btnFeldnamenHolen"));
    l->addWidget(holen, 2, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Feldnamen"), w), 0, 2);
    auto* feldEinfuegen = knopf(QStringLiteral("^"), QStringLiteral("btnFeldEinfuegen"));
    auto* mitTabelle = knopf(QStringLiteral(".^"), QStringLiteral("btnTabelleFeldEinfuegen"));
    auto* zeile = new QHBoxLayout;
    zeile->addWidget(feldEinfuegen);
    zeile->addWidget(mitTabelle);
    l->addLayout(zeile, 0, 3);
    m_lbFeldnamen = new QListWidget(w);
    m_lbFeldnamen->setObjectName(QStringLiteral("lbFeldnamen"));
    l->addWidget(m_lbFeldnamen, 1, 2, 1, 2);
    auto* laenge = knopf(QStringLiteral("Feldlänge"), QStringLiteral("btnFeldlaenge"));
    l->addWidget(laenge, 2, 2, 1, 2);
    // currentItem() is null until an entry is chosen, so it is tested before its text is read.
    const auto gewaehlt = [](QListWidget* liste) {
        return liste->currentItem() ? liste->currentItem()->text() : QString();
    };
    // The lambda takes a copy of gewaehlt. It is a local of this function, and a reference to it
    // would dangle by the time of the first click.
    connect(tabelleEinfuegen, &QPushButton::clicked, this,
            [=, this] { einfuegen(gewaehlt(m_lbTabellen) + u' '); });
    connect(feldEinfuegen, &QPushButton::clicked, this,
            [=, this] { einfuegen(gewaehlt(m_lbFeldnamen) + u' '); });
    connect(mitTabelle, &QPushButton::clicked, this,
            [=, this] { einfuegen(gewaehlt(m_lbTabellen) + u'.' + gewaehlt(m_lbFeldnamen) + u' '); });
    connect(holen, &QPushButton::clicked, this, &TformSQLDirekt::feldnamenHolen);
    connect(laenge, &QPushButton::clicked, this, &TformSQLDirekt::feldlaenge);
    return w;
}

QWidget* TformSQLDirekt::suchbereich()
{
    auto* w = new QWidget(this);
    auto* l = new QGridLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(QStringLiteral("Feld:"), w), 0, 0);
    m_edFeld = new QLineEdit(w);
    m_edFeld->setObjectName(QStringLiteral("edFeld"));
    l->addWidget(m_edFeld, 0, 1);
    auto* feldSuchen = knopf(QStringLiteral("Feld suchen"), QStringLiteral("btnFeldSuchen"));
    l->addWidget(feldSuchen, 0, 2);
    l->addWidget(new QLabel(QStringLiteral("Wert:"), w), 1, 0);
    m_edWert = new QLineEdit(w);
    m_edWert->setObjectName(QStringLiteral("edWert"));
    l->addWidget(m_edWert, 1, 1, 1, 2);
    // Radio buttons exclude each other among siblings of one parent. The two group boxes keep
    // "String/Zahl" and "Im Feld/Alle Felder" as separate pairs; with a common parent just one of
    // the four could be on.
    auto* art = new QGroupBox(w);
    auto* artL = new QHBoxLayout(art);
    auto* rbString = new QRadioButton(QStringLiteral("String"), art);
    rbString->setObjectName(QStringLiteral("rbString"));
    rbString->setChecked(true);
    m_rbZahl = new QRadioButton(QStringLiteral("Zahl"), art);
    m_rbZahl->setObjectName(QStringLiteral("rbZahl"));
    artL->addWidget(rbString);
    artL->addWidget(m_rbZahl);
    l->addWidget(art, 2, 0, 1, 3);
    auto* umfang = new QGroupBox(w);
    auto* umfangL = new QHBoxLayout(umfang);
    auto* rbImFeld = new QRadioButton(QStringLiteral("Im Feld"), umfang);
    rbImFeld->setObjectName(QStringLiteral("rbImFeld"));
    rbImFeld->setChecked(true);
    m_rbAlleFelder = new QRadioButton(QStringLiteral("Alle Felder"), umfang);
    m_rbAlleFelder->setObjectName(QStringLiteral("rbAlleFelder"));
    umfangL->addWidget(rbImFeld);
    umfangL->addWidget(m_rbAlleFelder);
    l->addWidget(umfang, 3, 0, 1, 3);
    m_btnSuchen = knopf(QStringLiteral("Suchen"), QStringLiteral("btnSuchen"));
    m_btnAbbruch = knopf(QStringLiteral("Abbruch"), QStringLiteral("btnAbbruch"));
    auto* suchknoepfe = new QHBoxLayout;
    suchknoepfe->addWidget(m_btnSuchen);
    suchknoepfe->addWidget(m_btnAbbruch);
    l->addLayout(suchknoepfe, 4, 0, 1, 3);
    auto* sichtbar = new QCheckBox(QStringLiteral("Ergebnis-Tabelle sichtbar"), w);
    sichtbar->setObjectName(QStringLiteral("cbErgebnisSichtbar"));
    sichtbar->setChecked(true);
    l->addWidget(sichtbar, 5, 0, 1, 3);
    m_btnBlob = knopf(QStringLiteral("Blobinhalt in Datei speichern"), QStringLiteral("btnBlobSpeichern"));
    // Shown by zelleGeklickt once a cell with bytes is clicked, and hidden again by schliessen.
    m_btnBlob->hide();
    l->addWidget(m_btnBlob, 6, 0, 1, 3);
    m_lblDatenbankTyp = new QLabel(w);
    m_lblDatenbankTyp->setObjectName(QStringLiteral("lblDatenbankTyp"));
    m_lblDauer = new QLabel(w);
    m_lblDauer->setObjectName(QStringLiteral("lblDauer"));
    l->addWidget(m_lblDatenbankTyp, 7, 0, 1, 2);
    l->addWidget(m_lblDauer, 7, 2);
    l->setRowStretch(8, 1);
    connect(feldSuchen, &QPushButton::clicked, this, &TformSQLDirekt::feldSuchen);
    connect(m_btnSuchen, &QPushButton::clicked, this, &TformSQLDirekt::wertSuchen);
    // beschaeftigt enables this button only during a run. The jobs see the request in their abort
    // flag, which they test between tables or fields, so a statement already running in a search
    // is not cut short by that test.
    connect(m_btnAbbruch, &QPushButton::clicked, this, [this] { m_sitzung.Abbrechen(); });
    // Hides the whole tab widget, with the field info, schema, info and migration pages, not just
    // the grid.
    connect(sichtbar, &QCheckBox::toggled, this, [this](bool an) { m_tabs->setVisible(an); });
    connect(m_btnBlob, &QPushButton::clicked, this, &TformSQLDirekt::blobSpeichern);
    return w;
}

QWidget* TformSQLDirekt::gridSeite()
{
    auto* seite = new QWidget(this);
    auto* l = new QVBoxLayout(seite);
    l->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Tabellennavigator(Tabellennavigator::Bewegen, seite);
    navigator->setObjectName(QStringLiteral("navErgebnis"));
    l->addWidget(navigator);
    auto* teiler = new QSplitter(Qt::Vertical, seite);
    l->addWidget(teiler, 1);
    m_grid = new QTableView(teiler);
    m_grid->setObjectName(QStringLiteral("gridErgebnis"));
    m_grid->setModel(&m_ergebnis);
    m_grid->horizontalHeader()->setDefaultSectionSize(SpaltenBreite);
    // A fixed height from the font suits a result with very many rows, since no row has to be
    // measured by its content.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_memo = new QPlainTextEdit(teiler);
    m_memo->setObjectName(QStringLiteral("memoFeld"));
    m_memo->setReadOnly(true);
    // The memo pane shares the splitter with the grid and takes no room until zelleGeklickt finds
    // a long text.
    m_memo->hide();
    navigator->SetAnsicht(m_grid);
    connect(m_grid, &QTableView::clicked, this, &TformSQLDirekt::zelleGeklickt);
    return seite;
}

QWidget* TformSQLDirekt::feldInfoSeite()
{
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    m_feldInfo = new QPlainTextEdit(w);
    m_feldInfo->setObjectName(QStringLiteral("memoFeldInfo"));
    l->addWidget(m_feldInfo, 1);
    auto* zeile = new QHBoxLayout;
    m_cbTDTags = new QCheckBox(QStringLiteral("Feldinfo mit TD-Tags"), w);
    m_cbTDTags->setObjectName(QStringLiteral("cbTDTags"));
    auto* kopieren =
        knopf(QStringLiteral("Beschreibung kopieren"), QStringLiteral("btnBeschreibungKopieren"));
    zeile->addWidget(m_cbTDTags);
    zeile->addStretch();
    zeile->addWidget(kopieren);
    l->addLayout(zeile);
    // The text is made with or without tags while the fields are read, so a change of the box
    // reads the chosen table again.
    connect(m_cbTDTags, &QCheckBox::clicked, this, &TformSQLDirekt::feldnamenHolen);
    connect(kopieren, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(m_feldInfo->toPlainText()); });
    return w;
}

QWidget* TformSQLDirekt::infoSeite()
{
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    m_info = new QPlainTextEdit(w);
    m_info->setObjectName(QStringLiteral("memoInfo"));
    m_info->setReadOnly(true);
    m_letzteSuche = new QLineEdit(w);
    m_letzteSuche->setObjectName(QStringLiteral("edLetzteSuche"));
    m_letzteSuche->setReadOnly(true);
    l->addWidget(m_info, 1);
    l->addWidget(m_letzteSuche);
    return w;
}

QWidget* TformSQLDirekt::migrationsSeite()
{
    auto* w = new QWidget(this);
    auto* l = new QGridLayout(w);
    auto* zielZeile = new QHBoxLayout;
    zielZeile->addWidget(new QLabel(QStringLiteral("Ziel-DB:"), w));
    m_cbZielDB = new QComboBox(w);
    m_cbZielDB->setObjectName(QStringLiteral("cbZielDB"));
    m_cbZielDB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_cbZielDB->setMinimumContentsLength(40);
    zielZeile->addWidget(m_cbZielDB, 1);
    auto* waehlen = knopf(QStringLiteral("Wählen"), QStringLiteral("btnWaehlen"));
    zielZeile->addWidget(waehlen);
    m_zieltyp = new QButtonGroup(w);
    for (int i = 0; i < 4; ++i)
        zielZeile->addWidget(typKnopf(m_zieltyp, QStringLiteral("rbZiel"), i, w));
    m_zieltyp->button(0)->setChecked(true);
    // Firebird can't be clicked as a target. zielGewaehlt can still check the button by code,
    // because being disabled only stops the user.
    m_zieltyp->button(int(Quelltyp::Firebird))->setEnabled(false);
    l->addLayout(zielZeile, 0, 0, 1, 3);

    auto* tabellen = new QGroupBox(QStringLiteral(" Tabellen der Quelldatenbank "), w);
    auto* tl = new QVBoxLayout(tabellen);
    m_lbMigration = new QListWidget(tabellen);
    m_lbMigration->setObjectName(QStringLiteral("lbMigrationTabellen"));
    tl->addWidget(m_lbMigration, 1);
    auto* alle = knopf(QStringLiteral("Alle auswählen"), QStringLiteral("btnAlleAuswaehlen"));
    auto* keine = knopf(QStringLiteral("Keine auswählen"), QStringLiteral("btnKeineAuswaehlen"));
    auto* auswahl = new QHBoxLayout;
    auswahl->addWidget(alle);
    auswahl->addWidget(keine);
    tl->addLayout(auswahl);
    l->addWidget(tabellen, 1, 0, 2, 1);

    auto* abruf = new QGroupBox(QStringLiteral(" Optionen für den Abruf in der Quelle "), w);
    auto* al = new QFormLayout(abruf);
    // The saved text goes in through the constructor, before textChanged is connected below, so
    // filling the field doesn't write it back to the registry. Without a saved value the given
    // default is used.
    m_edWhere =
        new QLineEdit(registry::LeseString(QStringLiteral("Where"), QStringLiteral("IS_HISTORIE=0")), abruf);
    m_edWhere->setObjectName(QStringLiteral("edWhere"));
    m_edOrderBy =
        new QLineEdit(registry::LeseString(QStringLiteral("OrderBy"), QStringLiteral("TIRVOIDNR")), abruf);
    m_edOrderBy->setObjectName(QStringLiteral("edOrderBy"));
    al->addRow(QStringLiteral("Begrenzung: Where"), m_edWhere);
    al->addRow(QStringLiteral("Order By"), m_edOrderBy);
    l->addWidget(abruf, 1, 1);

    auto* transfer = new QGroupBox(QStringLiteral(" Datentransfer "), w);
    auto* dl = new QGridLayout(transfer);
    m_cbIDAnlegen = new QCheckBox(QStringLiteral("Feld ID mit Primärindex hinzufügen"), transfer);
    m_cbIDAnlegen->setObjectName(QStringLiteral("cbIDAnlegen"));
    m_cbTSetzen = new QCheckBox(QStringLiteral("Ein \"T\" vor jeden Tabellenamen setzen"), transfer);
    m_cbTSetzen->setObjectName(QStringLiteral("cbTSetzen"));
    m_cbIndexAnlegen = new QCheckBox(QStringLiteral("Indices aus Quelltabelle übernehmen"), transfer);
    m_cbIndexAnlegen->setObjectName(QStringLiteral("cbIndexAnlegen"));
    // Stays off until verbinden has read the tables of a source.
    m_cbIndexAnlegen->setEnabled(false);
    m_cbFSetzen = new QCheckBox(QStringLiteral("Ein \"F\" vor jeden Feldnamen setzen"), transfer);
    m_cbFSetzen->setObjectName(QStringLiteral("cbFSetzen"));
    dl->addWidget(m_cbIDAnlegen, 0, 0);
    dl->addWidget(m_cbTSetzen, 1, 0);
    dl->addWidget(m_cbIndexAnlegen, 0, 1);
    dl->addWidget(m_cbFSetzen, 1, 1);
    auto* anlegen = knopf(QStringLiteral("Markierte Tabelle(n) anlegen"), QStringLiteral("btnAnlegen"));
    auto* tausend = knopf(QStringLiteral("1000 Sätze übernehmen"), QStringLiteral("btn1000Saetze"));
    auto* alles = knopf(QStringLiteral("Markierte Tabelle(n) anlegen und übernehmen"),
                        QStringLiteral("btnAnlegenUebernehmen"));
    dl->addWidget(anlegen, 2, 0);
    dl->addWidget(tausend, 2, 1);
    dl->addWidget(alles, 3, 0, 1, 2);
    l->addWidget(transfer, 2, 1);
    m_protokoll = new QPlainTextEdit(w);
    m_protokoll->setObjectName(QStringLiteral("memoProtokoll"));
    m_protokoll->setReadOnly(true);
    l->addWidget(m_protokoll, 1, 2, 2, 1);
    l->setColumnStretch(2, 1);

    // The object name doubles as the registry key, so renaming one of these boxes loses its saved
    // setting. The clicked signal fires for the user only; setting the saved state here writes
    // nothing.
    for (QCheckBox* c : {m_cbIDAnlegen, m_cbIndexAnlegen, m_cbTSetzen, m_cbFSetzen}) {
        c->setChecked(registry::LeseBool(c->objectName(), false));
        connect(c, &QCheckBox::clicked, this, [c](bool an) { registry::SchreibeBool(c->objectName(), an); });
    }
    connect(m_edWhere, &QLineEdit::textChanged, this,
            [](const QString& t) { registry::SchreibeString(QStringLiteral("Where"), t); });
    connect(m_edOrderBy, &QLineEdit::textChanged, this,
            [](const QString& t) { registry::SchreibeString(QStringLiteral("OrderBy"), t); });
    // Stores the object name of the clicked type. idClicked comes from the user's clicks, so a
    // type set by zielGewaehlt is not stored.
    connect(m_zieltyp, &QButtonGroup::idClicked, this, [this](int id) {
        registry::SchreibeString(QStringLiteral("ZielDBTyp"), m_zieltyp->button(id)->objectName());
    });
    // Sets the check marks of the whole list. migrieren takes its tables from these marks and not
    // from the selected row.
    const auto markieren = [this](Qt::CheckState s) {
        for (int i = 0; i < m_lbMigration->count(); ++i)
            m_lbMigration->item(i)->setCheckState(s);
    };
    connect(alle, &QPushButton::clicked, this, [=] { markieren(Qt::Checked); });
    connect(keine, &QPushButton::clicked, this, [=] { markieren(Qt::Unchecked); });
    connect(waehlen, &QPushButton::clicked, this, [this] { neueVerbindung(m_cbZielDB, true); });
    // Connected to activated, which only the user's choice triggers. The selecting done by
    // listenLesen therefore opens no connection.
    connect(m_cbZielDB, &QComboBox::activated, this, [this] { zielGewaehlt(false); });
    // The three buttons differ only in the extent they pass. It travels as an int and is cast back
    // to Umfang in migrieren.
    connect(anlegen, &QPushButton::clicked, this,
            [this] { migrieren(int(Migrationsauftrag::Umfang::Anlegen)); });
    connect(tausend, &QPushButton::clicked, this,
            [this] { migrieren(int(Migrationsauftrag::Umfang::Erste1000)); });
    connect(alles, &QPushButton::clicked, this, [this] { migrieren(int(Migrationsauftrag::Umfang::Alle)); });
    return w;
}

void TformSQLDirekt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs with each show event and not in the constructor, so connections stored in the meantime
    // appear when the dialog is shown again.
    listenLesen();
}

QString TformSQLDirekt::gewaehlteVerbindung(const QComboBox* liste) const
{
    // The item data holds the full string with its password; the visible text has it covered and
    // would be useless for connecting. An empty list gives an empty string.
    return liste->currentData().toString();
}

QStringList TformSQLDirekt::verbindungenIn(const QComboBox* liste) const
{
    QStringList l;
    for (int i = 0; i < liste->count(); ++i)
        l << liste->itemData(i).toString();
    return l;
}

namespace {

// The drop-downs show the strings with their passwords covered and keep the string itself as item data.
void verbindungAufnehmen(QComboBox* liste, const QString& verbindung)
{
    // Compared without regard to case, so the same string typed differently gives no second entry;
    // the spelling that came first stays.
    for (int i = 0; i < liste->count(); ++i)
        if (liste->itemData(i).toString().compare(verbindung, Qt::CaseInsensitive) == 0)
            return;
    liste->addItem(tirvo::PasswortVerdeckt(verbindung), verbindung);
}

} // namespace

void TformSQLDirekt::QuellenErgaenzen(const QStringList& verbindungen)
{
    // A failure to store is shown here and goes no further, so the caller learns nothing of it.
    try {
        VerbindungenErgaenzen(QLatin1String(Quellverbindungen), verbindungen);
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
    }
}

void TformSQLDirekt::listenLesen()
{
    try {
        // Clearing the list loses the choice, so it is remembered first and looked up again
        // afterwards. If it is gone, the list stands on its first entry, which the drop-down
        // selects by itself when it is filled.
        const QString quelle = gewaehlteVerbindung(m_cbConnections);
        m_cbConnections->clear();
        for (const QString& v : VerbindungenLesen(QLatin1String(Quellverbindungen)))
            verbindungAufnehmen(m_cbConnections, v);
        if (const int i = m_cbConnections->findData(quelle); i >= 0)
            m_cbConnections->setCurrentIndex(i);
        m_cbZielDB->clear();
        for (const QString& v : VerbindungenLesen(QLatin1String(Zielverbindungen)))
            verbindungAufnehmen(m_cbZielDB, v);
        // The target used last is added even when the list of targets doesn't contain it, and then
        // selected. Without one the first entry stays selected.
        const QString ziel = ZielDBLesen();
        if (!ziel.isEmpty()) {
            verbindungAufnehmen(m_cbZielDB, ziel);
            m_cbZielDB->setCurrentIndex(m_cbZielDB->findData(ziel));
        }
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
    }
}

std::optional<Quelltyp> TformSQLDirekt::quelltyp() const
{
    // The button ids are the Quelltyp values and one button is checked from the start, so the
    // optional has a value here and callers dereference it directly.
    return static_cast<Quelltyp>(m_quelltyp->checkedId());
}

Quelltyp TformSQLDirekt::zieltyp() const
{
    // The same rule for the target: the id of the checked button is the enum value.
    return static_cast<Quelltyp>(m_zieltyp->checkedId());
}

void TformSQLDirekt::status(const QString& text)
{
    m_status->setText(text);
}

void TformSQLDirekt::beschaeftigt(bool ja)
{
    // These four start work of their own, while "Abbruch" makes sense only during a run, so the
    // two states are opposites.
    for (QPushButton* k : {m_btnConnect, m_btnAusfuehren, m_btnOeffnen, m_btnSuchen})
        k->setEnabled(!ja);
    m_btnAbbruch->setEnabled(ja);
    // Override cursors form a stack in QApplication. The flag keeps to one push and one pop,
    // however often the same state is set: two calls with true push once, and a call with false at
    // the start pops nothing.
    if (ja && !m_cursorGesetzt)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else if (!ja && m_cursorGesetzt)
        QApplication::restoreOverrideCursor();
    m_cursorGesetzt = ja;
    // Sent with each change to idle, also when the run failed or was cancelled, and after the
    // buttons are usable again.
    if (!ja)
        emit Bereit();
}

// Connects in two steps. The first opens the connection, the second reads the table names and a
// schema listing as a separate job. The dialog stays busy over both, so after a successful opening
// only the report of the second step ends it.
void TformSQLDirekt::verbinden()
{
    const QString verbindung = gewaehlteVerbindung(m_cbConnections);
    if (verbindung.isEmpty())
        return;
    const QString typ = DatenbankTypAus(verbindung);
    // Only Access and Firebird are recognised here and move the source type; with another string
    // the type clicked by the user stands.
    if (typ.startsWith(QLatin1String("ACCESS")))
        m_quelltyp->button(int(Quelltyp::Access))->setChecked(true);
    else if (typ == QLatin1String("Firebird"))
        m_quelltyp->button(int(Quelltyp::Firebird))->setChecked(true);
    m_lblDatenbankTyp->setText(Anzeigetext(QStringLiteral("DatenbankTyp")) + QStringLiteral(": ") + typ);
    beschaeftigt(true);
    status(QStringLiteral("Verbinden ..."));
    // Read before the jobs start, so the worker gets a plain value and doesn't touch the buttons.
    const Quelltyp quelle = *quelltyp();
    m_sitzung.Verbinden(VerbindungsangabeAus(verbindung, einstellungsDatei()), [=,
                                                                                this](bool ok,
                                                                                      const QString& fehler) {
        if (!ok) {
            beschaeftigt(false);
            status({});
            meldungen().Fehler(QStringLiteral("Fehler beim Verbinden!\n") + fehler);
            return;
        }
        // Set only after the connection stands. migrieren refuses to run while m_verbunden is
        // empty, and zelleGeklickt needs the driver to tell the field kinds.
        m_verbunden = verbindung;
        m_treiber = VerbindungsangabeAus(verbindung, einstellungsDatei()).treiber;
        // Table names and the source schema are read on the worker as well.
        m_sitzung.Einreihen([=, this](QSqlDatabase& db, const std::atomic_bool&) {
            QStringList tabellen = db.tables(QSql::Tables);
            tabellen.sort(Qt::CaseInsensitive);
            // Access keeps its own tables beside the user's.
            if (quelle == Quelltyp::Access || quelle == Quelltyp::MSSQL)
                tabellen.removeIf([](const QString& t) { return t.startsWith(QLatin1String("MSys")); });
            QList<QStringList> schema;
            QStringList kopf;
            // Stays empty for Access and MSSQL. No query runs then and the schema page ends up
            // empty, as it does when the query fails.
            QString sql;
            if (quelle == Quelltyp::Firebird)
                sql = QStringLiteral(
                    "select * FROM RDB$INDEX_SEGMENTS LEFT JOIN RDB$INDICES ON RDB$INDICES.RDB$INDEX_NAME = "
                    "RDB$INDEX_SEGMENTS.RDB$INDEX_NAME ");
            else if (quelle == Quelltyp::MySQL)
                sql =
                    QStringLiteral("SELECT * FROM information_schema.COLUMNS where TABLE_SCHEMA=database() ");
            if (!sql.isEmpty()) {
                QSqlQuery q(db);
                if (q.exec(sql)) {
                    // The headings come from the result itself, so they fit whatever columns the
                    // database delivers, and their number also sets the length of each row.
                    for (int i = 0; i < q.record().count(); ++i)
                        kopf << q.record().fieldName(i);
                    while (q.next()) {
                        QStringList zeile;
                        for (int i = 0; i < kopf.size(); ++i)
                            zeile << q.value(i).toString().trimmed();
                        schema << zeile;
                    }
                }
            }
            // The lambda holds copies of the lists, since the locals of the job are gone when it
            // runs.
            m_sitzung.Melden([=, this] {
                beschaeftigt(false);
                status({});
                m_tabellen = tabellen;
                m_lbTabellen->clear();
                m_lbTabellen->addItems(tabellen);
                m_lbMigration->clear();
                for (const QString& t : tabellen) {
                    auto* eintrag = new QListWidgetItem(t, m_lbMigration);
                    eintrag->setFlags(eintrag->flags() | Qt::ItemIsUserCheckable);
                    // Setting a check state is what makes the box appear. The tables start
                    // unmarked, so a copy needs a choice by the user.
                    eintrag->setCheckState(Qt::Unchecked);
                }
                // clear() also drops the headings, so they are set again after it.
                m_schema->clear();
                m_schema->setHorizontalHeaderLabels(kopf);
                for (const QStringList& zeile : schema) {
                    QList<QStandardItem*> z;
                    for (const QString& wert : zeile)
                        z << new QStandardItem(wert);
                    // The model takes ownership of the items, so nothing has to be deleted here.
                    m_schema->appendRow(z);
                }
                m_schemaGrid->horizontalHeader()->setDefaultSectionSize(SchemaSpaltenBreite);
                m_cbIndexAnlegen->setEnabled(true);
                try {
                    // The sources are stored only now, after a connection has worked, and the
                    // whole list is handed over, including entries added with "Neu".
                    VerbindungenErgaenzen(QLatin1String(Quellverbindungen), verbindungenIn(m_cbConnections));
                } catch (const DatenbankFehler& e) {
                    meldungen().Fehler(e.Text());
                }
            });
        });
    });
}

void TformSQLDirekt::verbindungEntfernen()
{
    const QString verbindung = gewaehlteVerbindung(m_cbConnections);
    if (verbindung.isEmpty())
        return;
    m_cbConnections->removeItem(m_cbConnections->currentIndex());
    try {
        VerbindungEntfernen(QLatin1String(Quellverbindungen), verbindung);
    } catch (const DatenbankFehler& e) {
        // The return keeps the success message below from appearing when the stored entry could
        // not be removed.
        meldungen().Fehler(e.Text());
        return;
    }
    meldungen().Information(QStringLiteral("Verbindung gelöscht: ") + tirvo::PasswortVerdeckt(verbindung));
}

void TformSQLDirekt::neueVerbindung(QComboBox* liste, bool ziel)
{
    // Adds the string to the given list and selects it. A target is then tried and, if it can be
    // opened, stored as the current target.
    const QString verbindung = verbindungZusammenstellen(this);
    if (verbindung.isEmpty())
        return;
    verbindungAufnehmen(liste, verbindung);
    liste->setCurrentIndex(liste->findData(verbindung));
    if (ziel)
        zielGewaehlt(true);
}

void TformSQLDirekt::einfuegen(const QString& text)
{
    // Inserts at the cursor and replaces a selection, if there is one. The focus goes back to the
    // editor so that typing can go on after a click on a button.
    m_befehl->textCursor().insertText(text);
    m_befehl->setFocus();
}

void TformSQLDirekt::befehlGeaendert()
{
    // The Enter key follows the kind of the command. With Unveraendert the button chosen last
    // stays the default, so the choice doesn't flicker while a command is half typed.
    switch (StandardknopfFuer(m_befehl->toPlainText())) {
    case Standardknopf::Ausfuehren:
        m_btnAusfuehren->setDefault(true);
        break;
    case Standardknopf::Oeffnen:
        m_btnOeffnen->setDefault(true);
        break;
    case Standardknopf::Unveraendert:
        break;
    }
}

void TformSQLDirekt::inHistorie(const QString& befehl)
{
    // Inserting and clearing the current row could report a changed text, and the handler would
    // put that into the editor. With row -1 no entry is current, so clicking any of them
    // afterwards counts as a change and loads it.
    const QSignalBlocker sperre(m_historie);
    m_historie->insertItem(0, befehl);
    m_historie->setCurrentRow(-1);
}

void TformSQLDirekt::schliessen()
{
    // Asks a running query to stop before its rows are thrown away, then hides what belonged to a
    // clicked cell. oeffnen calls this first, so a new query starts with an empty grid.
    m_sitzung.Abbrechen();
    m_ergebnis.Leeren();
    m_btnBlob->hide();
    m_memo->hide();
}

void TformSQLDirekt::oeffnen()
{
    const QString sql = m_befehl->toPlainText();
    if (sql.trimmed().isEmpty())
        return;
    schliessen();
    // Entered before the run, so a command that fails is in the history too and can be corrected
    // from there.
    inHistorie(sql);
    beschaeftigt(true);
    status(QStringLiteral("Abfrage läuft ..."));
    // Reset for each query, so ErsteZeilenDa comes once with the first packet and not at all if
    // none arrives.
    m_ersteZeilenGemeldet = false;
    // Three callbacks: the columns, then packets of rows, then the outcome. Beginnen empties the
    // model, so the columns have to come before the packets. ZeilenGrenze limits how many rows are
    // fetched.
    m_sitzung.Oeffnen(
        sql, ZeilenGrenze, [this](const QSqlRecord& spalten) { m_ergebnis.Beginnen(spalten); },
        [this](const QList<QByteArray>& zeilen) {
            m_ergebnis.Anhaengen(zeilen);
            if (!m_ersteZeilenGemeldet) {
                m_ersteZeilenGemeldet = true;
                emit ErsteZeilenDa();
            }
        },
        [this](const Abfrageergebnis& e) {
            beschaeftigt(false);
            m_lblDauer->setText(QString::number(e.ms) + QStringLiteral(" ms"));
            // A cancelled query may come back as not ok, so it is kept out of the error message.
            // The rows that had arrived stay in the grid and are counted in the status, as they
            // are when the limit cut the result.
            if (!e.ok && !e.abgebrochen) {
                status({});
                meldungen().Fehler(QStringLiteral("Die Abfrage ist fehlgeschlagen:\n") + e.fehler);
            } else if (e.abgebrochen)
                status(QStringLiteral("Abgebrochen nach ") + QString::number(m_ergebnis.rowCount()) +
                       QStringLiteral(" Datensätzen."));
            else if (e.gekappt)
                status(
                    QStringLiteral("Nur die ersten %1 Datensätze wurden geholt.").arg(m_ergebnis.rowCount()));
            else
                status(QString::number(m_ergebnis.rowCount()) + QStringLiteral(" Datensätze."));
            // Sent for every outcome, so a listener must not take it as success.
            emit ErgebnisFertig();
        });
}

void TformSQLDirekt::ausfuehren()
{
    const QString sql = m_befehl->toPlainText();
    if (sql.trimmed().isEmpty())
        return;
    inHistorie(sql);
    beschaeftigt(true);
    status(QStringLiteral("Befehl läuft ..."));
    // Runs a command without a result set; the grid keeps its last result, since schliessen is not
    // called.
    m_sitzung.Ausfuehren(sql, [this](const Abfrageergebnis& e) {
        beschaeftigt(false);
        m_lblDauer->setText(QString::number(e.ms) + QStringLiteral(" ms"));
        // Cancelling is tested before failure here as well. A negative count means the number of
        // rows is not known, and the status is then cleared instead of showing it.
        if (e.abgebrochen)
            status(QStringLiteral("Abgebrochen."));
        else if (!e.ok)
            meldungen().Fehler(QStringLiteral("Der Befehl ist fehlgeschlagen:\n") + e.fehler);
        else
            status(e.zeilen >= 0 ? QString::number(e.zeilen) + QStringLiteral(" Datensätze betroffen.")
                                 : QString());
        emit ErgebnisFertig();
    });
}

void TformSQLDirekt::abfragenSpeichern()
{
    QStringList befehle;
    // Collected from top to bottom, which is newest first, because inHistorie inserts at the top.
    for (int i = 0; i < m_historie->count(); ++i)
        befehle << m_historie->item(i)->text();
    try {
        AbfragenSpeichern(befehle);
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
    }
}

void TformSQLDirekt::abfragenLaden()
{
    try {
        // A query already in the history with exactly this text is left out, so loading twice adds
        // nothing. Each new one goes to the top, so the one read last stands first.
        for (const QString& a : AbfragenLesen())
            if (m_historie->findItems(a, Qt::MatchExactly).isEmpty())
                inHistorie(a);
    } catch (const DatenbankFehler&) {
        meldungen().Fehler(QStringLiteral("Fehler"));
    }
}

void TformSQLDirekt::feldnamenHolen()
{
    // Table and tag setting are read here and copied into the job. With no table chosen the name
    // is empty, the job skips its queries, and the report shows the message.
    const QString tabelle = m_lbTabellen->currentItem() ? m_lbTabellen->currentItem()->text() : QString();
    const bool td = m_cbTDTags->isChecked();
    m_sitzung.Einreihen([=, this](QSqlDatabase& db, const std::atomic_bool&) {
        const QSqlRecord namen = tabelle.isEmpty() ? QSqlRecord() : db.record(tabelle);
        const QString treiber = db.driverName();
        const QStringList textblobs = FirebirdTextblobs(db, tabelle);
        QSqlRecord satz;
        // The statements are variants for different databases, tried in turn until one is
        // accepted. An empty table will do, since the record describes the columns even when
        // next() finds no row.
        for (const QString& sql : ErsteZeileBefehle(tabelle)) {
            QSqlQuery q(db);
            if (!tabelle.isEmpty() && q.exec(sql)) {
                q.next();
                satz = q.record();
                break;
            }
        }
        // The list takes its names from the description of the table, the field info takes types
        // and lengths from the record of the query. If no variant worked, names can still be
        // listed.
        m_sitzung.Melden([=, this] {
            m_lbFeldnamen->clear();
            if (namen.isEmpty()) {
                meldungen().Fehler(QStringLiteral("Fehler, Tabelle gewählt?"));
                return;
            }
            for (int i = 0; i < namen.count(); ++i)
                m_lbFeldnamen->addItem(namen.fieldName(i));
            m_feldInfo->setPlainText(FeldInfo(FelderAus(satz, treiber, textblobs), td).join(u'\n'));
        });
    });
}

void TformSQLDirekt::feldlaenge()
{
    const QString feld = m_lbFeldnamen->currentItem() ? m_lbFeldnamen->currentItem()->text() : QString();
    // Looks in the columns of the opened result, not in the table the field list came from. With
    // no result, or one without this column, the index is -1.
    const int i = m_ergebnis.Spalten().indexOf(feld);
    if (i < 0) {
        meldungen().Fehler(QStringLiteral("Fehler"));
        return;
    }
    meldungen().Information(Anzeigetext(QStringLiteral("Feldlaenge")) + QStringLiteral(": ") +
                            QString::number(m_ergebnis.Spalten().field(i).length()));
}

void TformSQLDirekt::feldSuchen()
{
    // Both sides are compared in capitals, and a part of the name is enough: "nr" finds
    // "KundenNr". An empty pattern is contained in each name and so lists all fields.
    const QString muster = m_edFeld->text().toUpper();
    // A copy, because the job runs while the dialog stays usable and the member could change.
    const QStringList tabellen = m_tabellen;
    beschaeftigt(true);
    m_info->clear();
    m_sitzung.Einreihen([=, this](QSqlDatabase& db, const std::atomic_bool& abbruch) {
        for (int n = 0; n < tabellen.size() && !abbruch; ++n) {
            const QSqlRecord satz = db.record(tabellen[n]);
            QStringList treffer;
            for (int i = 0; i < satz.count(); ++i)
                if (satz.fieldName(i).toUpper().contains(muster))
                    treffer << tabellen[n] + QStringLiteral(" => ") + satz.fieldName(i);
            // One report per table, so hits appear while the search goes on, and those found
            // before a cancel remain in the list.
            m_sitzung.Melden([=, this] {
                status(QStringLiteral("Tabelle %1 von %2").arg(n).arg(tabellen.size()));
                for (const QString& t : treffer)
                    m_info->appendPlainText(t);
            });
        }
        m_sitzung.Melden([this] {
            beschaeftigt(false);
            m_tabs->setCurrentIndex(3);
        });
    });
}

void TformSQLDirekt::wertSuchen()
{
    const QString muster = m_edFeld->text().toUpper();
    const QString wert = m_edWert->text();
    const bool zahl = m_rbZahl->isChecked();
    const bool alleFelder = m_rbAlleFelder->isChecked();
    const QStringList tabellen = m_tabellen;
    const std::optional<Quelltyp> quelle = quelltyp();
    // Tries the value with an empty field name before anything starts. The job dereferences the
    // conditions without a test, so a value that is no number has to be turned away here.
    if (zahl && !SuchBedingung(QString(), wert, true)) {
        meldungen().Fehler(QStringLiteral("Bitte geben Sie als Wert eine Zahl ein."));
        return;
    }
    beschaeftigt(true);
    m_info->clear();
    m_sitzung.Einreihen([=, this](QSqlDatabase& db, const std::atomic_bool& abbruch) {
        // A copy the job may change: it starts with the source type and is emptied if the database
        // rejects the row limit written for that type.
        std::optional<Quelltyp> praefix = quelle;
        // True after the first statement of the "Alle Felder" search. From then on a failure is
        // reported for its table and not tried again in the plain form.
        bool praefixGeprueft = false;
        for (int n = 0; n < tabellen.size() && !abbruch; ++n) {
            const QString& tabelle = tabellen[n];
            QStringList treffer;
            QString letzte;
            // The report runs later, when the loop may be at another table, so n and the name are
            // copied into it. For the first of 40 tables it shows 1 of 40.
            m_sitzung.Melden([=, this] {
                status(QStringLiteral("Tabelle %1 von %2 (%3)").arg(n + 1).arg(tabellen.size()).arg(tabelle));
            });
            // "Im Feld" sends one statement for each field whose name contains the pattern, and
            // one row found is enough for a hit. A statement that fails counts as no hit, so a
            // field that can't be compared doesn't stop the search.
            if (!alleFelder) {
                const QSqlRecord satz = db.record(tabelle);
                for (int i = 0; i < satz.count() && !abbruch; ++i) {
                    const QString feld = satz.fieldName(i);
                    if (!feld.toUpper().contains(muster))
                        continue;
                    letzte = ImFeldBefehl(tabelle, feld, *SuchBedingung(feld, wert, zahl));
                    QSqlQuery q(db);
                    if (q.exec(letzte) && q.next())
                        treffer << tabelle + QStringLiteral(" => ") + feld;
                }
            } else if (tabelle.toUpper() != QLatin1String("USER")) {
                // The kinds of the fields are needed to pick those that can be compared with the
                // value, so a first row is read with the variants also used by feldnamenHolen.
                QSqlRecord satz;
                for (const QString& sql : ErsteZeileBefehle(tabelle)) {
                    QSqlQuery q(db);
                    if (q.exec(sql)) {
                        q.next();
                        satz = q.record();
                        break;
                    }
                }
                QStringList bedingungen;
                for (const QString& feld : SuchfelderAllerFelder(
                         FelderAus(satz, db.driverName(), FirebirdTextblobs(db, tabelle)), zahl))
                    bedingungen << *SuchBedingung(feld, wert, zahl);
                // A table without a suitable field, or one that could not be read, leaves no
                // conditions and is passed over without a statement.
                if (!bedingungen.isEmpty()) {
                    letzte = AlleFelderBefehl(praefix, tabelle, bedingungen);
                    QSqlQuery q(db);
                    bool ok = q.exec(letzte);
                    if (!ok && praefix && !praefixGeprueft) {
                        // The first statement decides: a database without TOP/FIRST/limit gets the plain one.
                        praefix.reset();
                        letzte = AlleFelderBefehl(praefix, tabelle, bedingungen);
                        ok = q.exec(letzte);
                    }
                    praefixGeprueft = true;
                    // The row found only proves that some field matches. To name the field, the
                    // values of this first row are compared again as text in capitals. A table
                    // with matches in several rows is thus described by its first one.
                    if (!ok)
                        treffer << QStringLiteral("Fehler bei Zugriff auf Tabelle: ") + tabelle;
                    else if (q.next())
                        for (int i = 0; i < q.record().count(); ++i)
                            if (q.value(i).toString().toUpper().contains(wert.toUpper()))
                                treffer << tabelle + QStringLiteral(" => ") + q.record().fieldName(i);
                }
            }
            // Hits and the last statement are copied for the report. Where no statement was sent
            // the text is empty and the one shown before stays.
            m_sitzung.Melden([=, this] {
                for (const QString& t : treffer)
                    m_info->appendPlainText(t);
                if (!letzte.isEmpty())
                    m_letzteSuche->setText(letzte);
            });
        }
        // The state is taken as a plain bool at the end of the loop. An atomic can't be copied
        // into the lambda, and the flag may have changed when the report runs.
        const bool abgebrochen = abbruch;
        m_sitzung.Melden([=, this] {
            beschaeftigt(false);
            if (abgebrochen)
                status(QStringLiteral("Suche abgebrochen."));
            m_tabs->setCurrentIndex(3);
        });
    });
}

void TformSQLDirekt::zelleGeklickt(const QModelIndex& index)
{
    // Fetches the stored value and not the shown text, which data() cuts at 200 characters and
    // replaces by "(BLOB)" for bytes.
    const QVariant wert = m_ergebnis.Wert(index.row(), index.column());
    // value() gives a default entry for a column outside the list, so the lookup can't run past
    // its end.
    const Feldart art = FelderAus(m_ergebnis.Spalten(), m_treiber).value(index.column()).art;
    const bool text = wert.metaType().id() == QMetaType::QString;
    // The pane opens for both memo kinds and for a blob that arrived as text. A blob of real bytes
    // gets the save button instead.
    m_memo->setVisible(art == Feldart::Memo || art == Feldart::WideMemo || (art == Feldart::Blob && text));
    if (m_memo->isVisible())
        m_memo->setPlainText(wert.toString());
    const bool blob = wert.metaType().id() == QMetaType::QByteArray;
    m_btnBlob->setVisible(blob);
    // Remembers the cell for blobSpeichern. A click on a cell without bytes clears it, so the
    // button can't save a cell clicked earlier.
    m_blobZelle = blob ? index : QModelIndex();
    // A glimpse of the first 200 bytes. Latin-1 maps each byte to one character, so no content can
    // fail to convert.
    if (blob)
        status(QString::fromLatin1(wert.toByteArray().left(200)));
}

void TformSQLDirekt::blobSpeichern()
{
    if (!m_blobZelle.isValid())
        return;
    // An empty name means that no file was chosen, and the function ends without a message.
    const QString datei = meldungen().DateiSpeichern({QStringLiteral("Blobinhalt speichern"), {}, {}});
    if (datei.isEmpty())
        return;
    QString fehler;
    // The bytes are read from the model again at this point; only their position was kept.
    if (!BlobEntpacktSpeichern(m_ergebnis.Wert(m_blobZelle.row(), m_blobZelle.column()).toByteArray(), datei,
                               &fehler))
        meldungen().Fehler(fehler);
}

void TformSQLDirekt::zielGewaehlt(bool waehlen)
{
    // Tries a target and stores it. With waehlen set, as after "Wählen", it also becomes the
    // remembered target; picking one from the list only updates the stored list.
    const QString ziel = gewaehlteVerbindung(m_cbZielDB);
    if (ziel.isEmpty())
        return;
    // Used on two paths, at once or after the test connection, so it holds copies of the string
    // and the flag and doesn't depend on this call still running.
    const auto abschliessen = [=, this] {
        try {
            VerbindungenErgaenzen(QLatin1String(Zielverbindungen), verbindungenIn(m_cbZielDB));
            if (waehlen)
                ZielDBSchreiben(ziel);
        } catch (const DatenbankFehler& e) {
            meldungen().Fehler(e.Text());
        }
    };
    // A target opened successfully before is not tried again; only the storing is repeated.
    if (ziel == m_zielVerbunden) {
        abschliessen();
        return;
    }
    if (ziel.contains(QLatin1String(".MDB")) || ziel.contains(QLatin1String(".ACCDB")))
        m_zieltyp->button(int(Quelltyp::Access))->setChecked(true);
    else if (ziel.contains(QLatin1String(".FDB")) && ziel.contains(QLatin1String("FIREBIRD")))
        m_zieltyp->button(int(Quelltyp::Firebird))->setChecked(true);
    // Worked out before the job, because the path of the settings database comes from DM, which
    // belongs to the dialog's side.
    const Verbindungsangabe angabe = VerbindungsangabeAus(ziel, einstellungsDatei());
    beschaeftigt(true);
    m_sitzung.Einreihen([=, this](QSqlDatabase&, const std::atomic_bool&) {
        // Connection names are shared by the whole program, and adding a connection under a used
        // name replaces the old one. The random part keeps this one apart from others.
        const QString name = QStringLiteral("SQLDirektZiel_") + QUuid::createUuid().toString(QUuid::Id128);
        QString fehler;
        // Only a test: the connection is removed straight away, whether it opened or not, and
        // migrieren opens one of its own.
        const bool ok = VerbindungOeffnen(angabe, name, &fehler);
        QSqlDatabase::removeDatabase(name);
        m_sitzung.Melden([=, this] {
            beschaeftigt(false);
            if (!ok) {
                meldungen().Fehler(QStringLiteral("Fehler beim Verbinden mit der Zieldatenbank!\n") + fehler);
                return;
            }
            // Set only on success, so a target that failed is tried again the next time it is
            // chosen.
            m_zielVerbunden = ziel;
            abschliessen();
        });
    });
}

void TformSQLDirekt::migrieren(int umfang)
{
    const QString ziel = gewaehlteVerbindung(m_cbZielDB);
    // Needs a source that has been connected, not just selected in the list, and a chosen target.
    if (m_verbunden.isEmpty() || ziel.isEmpty())
        return;
    const QString einstellungen = einstellungsDatei();
    // Both strings are broken down to driver, server and database before they are compared. Two
    // strings that differ only in the user or in upper and lower case of the path therefore count
    // as the same database.
    const Verbindungsangabe quelle = VerbindungsangabeAus(m_verbunden, einstellungen);
    const Verbindungsangabe zielAngabe = VerbindungsangabeAus(ziel, einstellungen);
    // The copy drops each target table first: with the source as target it would destroy the source.
    if (quelle.treiber == zielAngabe.treiber &&
        quelle.server.compare(zielAngabe.server, Qt::CaseInsensitive) == 0 &&
        quelle.datenbank.compare(zielAngabe.datenbank, Qt::CaseInsensitive) == 0) {
        meldungen().Fehler(
            QStringLiteral("Die Zieldatenbank ist die Quelldatenbank.\nDie Tabellen würden beim Anlegen "
                           "gelöscht; bitte wählen Sie eine andere Zieldatenbank."));
        return;
    }
    // The whole order is filled from the widgets here and copied into the job, so changes made in
    // the dialog during the copy have no effect on it.
    Migrationsauftrag a;
    for (int i = 0; i < m_lbMigration->count(); ++i)
        if (m_lbMigration->item(i)->checkState() == Qt::Checked)
            a.tabellen << m_lbMigration->item(i)->text();
    a.quelle = *quelltyp();
    // Filled by position: target type, added ID field, "T" before table names, "F" before field
    // names. The last three are all bool, so a swap would compile unnoticed.
    a.optionen = {zieltyp(), m_cbIDAnlegen->isChecked(), m_cbTSetzen->isChecked(), m_cbFSetzen->isChecked()};
    a.indices = m_cbIndexAnlegen->isChecked();
    a.where = m_edWhere->text();
    a.order = m_edOrderBy->text();
    a.umfang = static_cast<Migrationsauftrag::Umfang>(umfang);
    beschaeftigt(true);
    m_sitzung.Einreihen([=, this](QSqlDatabase& db, const std::atomic_bool& abbruch) {
        // A name of its own for each run, as in zielGewaehlt. The block below limits the life of
        // the handle: zielDb has to be destroyed before the connection is removed, or Qt finds it
        // still in use.
        const QString name = QStringLiteral("SQLDirektZiel_") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QString fehler;
            const bool offen = VerbindungOeffnen(zielAngabe, name, &fehler);
            // Fetches the handle by name; false keeps this call from opening the connection, which
            // has been done or has failed already.
            QSqlDatabase zielDb = QSqlDatabase::database(name, false);
            if (!offen) {
                m_sitzung.Melden([this, fehler] {
                    beschaeftigt(false);
                    meldungen().Fehler(QStringLiteral("Fehler beim Verbinden mit der Zieldatenbank!\n") +
                                       fehler);
                });
            } else {
                // MigrationAusfuehren gets these callbacks inside the job, so each passes its text
                // on through Melden instead of touching a widget itself.
                Migrationsrueckmeldung melden;
                melden.protokoll = [this](const QString& z) {
                    m_sitzung.Melden([=, this] { m_protokoll->appendPlainText(z); });
                };
                melden.fehler = [this](const QString& z) {
                    m_sitzung.Melden([=] { meldungen().Fehler(z); });
                };
                melden.fortschritt = [this](const QString& z, int pos, int max) {
                    m_sitzung.Melden([=, this] {
                        status(z);
                        // The maximum is set before the position, because a progress bar ignores a
                        // value outside its range.
                        m_balken->setMaximum(max);
                        m_balken->setValue(pos);
                    });
                };
                // Returns when the copy has ended or was cancelled, so closing the target and
                // ending the busy state follow on both ways.
                MigrationAusfuehren(db, zielDb, a, abbruch, melden);
                zielDb.close();
                m_sitzung.Melden([this] { beschaeftigt(false); });
            }
        }
        // Reached after a failed opening as well, so no connection entry is left behind.
        QSqlDatabase::removeDatabase(name);
    });
}
