/*
 * Shows a customer's contracts and documents beside a pane that displays the chosen document. A
 * customer id loads folders, documents and contracts; the selected contract row then loads its
 * details, folders, documents and claim documents. The three document lists share their building,
 * filling and click code, while rows, folder choice and sort are kept per list. A chosen document
 * comes from the archive folder if its file is there, else the loader writes a temporary file, and
 * both ways end in dateiZeigen. Mail and picture panels are borrowed from other windows and must
 * go back before this one is destroyed.
 */
#include "tirvo/formtirvoinfo.h"

#include "assignment/trefferliste.h"
#include "common/hilfe.h"
#include "common/rtftext.h"
#include "mail/formmailansehen.h"
#include "pdf/formcheckfoxit.h"
#include "platform/meldungen.h"
#include "platform/oeffnen.h"
#include "platform/registry.h"
#include "scan/formbeleganzeige.h"
#include "scan/pdfmodul.h"
#include "settings/benutzer.h"
#include "settings/dm.h"
#include "tirvo/dokumentinhalt.h"
#include "tirvo/memostrom.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace dokumentanzeige;

namespace {

// One column of a list: the field of the record and its heading. The order of an array is the
// order of the model's columns, and SpalteGeklickt depends on it to turn a clicked column back
// into a field.
struct Listenspalte
{
    const char* feld;
    const char* titel;
};
// The document lists' columns; the last two are present but hidden, "Ordner" is not in the claim list.
constexpr Listenspalte Dokumentspalten[] = {
    {"TITEL", "Titel"},        {"BFTYP", "Brieftyp"},        {"ERSTELLT", "Erstellt am"}, {"ERSTELLTZEIT", "um"},
    {"BEARBDAT", "Bearbeitet am"}, {"BEARBZEIT", "um"},      {"ORDNER", "Ordner"},        {"DMS_DATUM", "Übernommen am"},
    {"VONAN", "Von An"},
};
// Both money fields end in PRAEMIE. vertraegeLaden goes by that ending for the money format and
// right alignment, so a further money column needs it too.
constexpr Listenspalte Vertragsspalten[] = {
    {"VNR", "Vertragsnummer"}, {"RISIKO", "Risiko"}, {"GES", "Gesellschaft"}, {"TYP", "TYP"},
    {"STATUS", "Status"},      {"PRAEMIE", "Prämie"}, {"ZAHLUNG", "Zahlung"}, {"JPRAEMIE", "JPrämie"},
};
// Heights of the contract table in pixels. The stored height doubles as the stored state:
// fensterPlatzieren opens the list for a value above 16, so 137 opens it and 16 folds it.
constexpr int VertragslisteOffen = 137;
constexpr int VertragslisteZu = 16;

const char* const Fenstername = "TIRVOInfo";

// NULL becomes an empty cell. The format follows the type the driver delivers, not the column: a
// QTime of five past seven gives 07:05:00, while a time delivered as text passes unchanged.
QString zellText(const QVariant& wert)
{
    if (wert.isNull())
        return {};
    switch (wert.metaType().id()) {
    case QMetaType::QDate:
        return wert.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return wert.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return wert.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    default:
        return wert.toString();
    }
}

// Puts the window's name before the key, so that Left is kept as TIRVOInfoLeft and does not meet
// the values of other windows.
QString fensterwert(const char* name)
{
    return QString::fromLatin1(Fenstername) + QString::fromLatin1(name);
}

// Gives nothing when DM is missing, the value is absent or it is not a whole number. Callers then
// leave that part of the layout as it is, which a plain 0 could not tell them.
std::optional<int> fensterzahl(const char* name)
{
    if (!DM)
        return std::nullopt;
    bool ok = false;
    const int n = benutzer::Wert(DM->FensterEinstellungen, fensterwert(name)).value_or(QString()).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

TformTIRVOInfo::TformTIRVOInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formTIRVOInfo"));
    setWindowTitle(QStringLiteral("TIRVO Dokumentenanzeige"));
    setWindowFlag(Qt::Window);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_lader = new tirvo::Dokumentlader(this);
    connect(m_lader, &tirvo::Dokumentlader::Fertig, this, &TformTIRVOInfo::geladen);
    aufbauen();
    resize(1200, 800);
}

TformTIRVOInfo::~TformTIRVOInfo()
{
    // Has to happen before Qt deletes this window's children: a borrowed panel is one of them and
    // would be deleted along with them, although its own window still refers to it.
    PanelsZurueck();
}

// Hands the borrowed panels back and forgets their windows, so a second call does nothing.
void TformTIRVOInfo::PanelsZurueck()
{
    if (m_mail)
        m_mail->PanelZurueck();
    m_mail = nullptr;
    // The picture panel is moved only if it is not already with its own window. Adding it to that
    // window's layout again gives it back its place and size there.
    if (m_bildFenster && m_bildFenster->panelTIFAnzeige()->parentWidget() != m_bildFenster) {
        m_bildFenster->panelTIFAnzeige()->setParent(m_bildFenster);
        if (m_bildFenster->layout())
            m_bildFenster->layout()->addWidget(m_bildFenster->panelTIFAnzeige());
    }
    m_bildFenster = nullptr;
}

// The false keeps Qt from opening the connection as a side effect. A closed connection comes back
// closed, which einblenden tests with isOpen.
QSqlDatabase TformTIRVOInfo::tirvo() const
{
    return QSqlDatabase::database(m_verbindung, false);
}

QTableView* TformTIRVOInfo::Dokumentliste(Liste liste) const
{
    return m_bereiche[static_cast<int>(liste)].ansicht;
}

// Builds the count label, the folder choice and the table of one list and stores them in its
// Dokumentbereich. The name goes into the object names: Kunde gives lblKundeAnzahl, cbKundeOrdner
// and gridKundeDokumente. Without mitOrdner there is no combo box and no ORDNER column, so
// listeFuellen and SpalteGeklickt have to leave that column out as well.
QWidget* TformTIRVOInfo::dokumentbereichBauen(Liste liste, const QString& name, bool mitOrdner)
{
    Dokumentbereich& b = bereich(liste);
    b.bereich = new QWidget;
    auto* l = new QVBoxLayout(b.bereich);
    l->setContentsMargins(0, 0, 0, 0);
    auto* kopf = new QHBoxLayout;
    b.anzahl = new QLabel;
    b.anzahl->setObjectName(QStringLiteral("lbl%1Anzahl").arg(name));
    kopf->addWidget(b.anzahl);
    kopf->addStretch();
    if (mitOrdner) {
        auto* ordnerLabel = new QLabel(QStringLiteral("Ordner:"));
        b.ordner = new QComboBox;
        b.ordner->setObjectName(QStringLiteral("cb%1Ordner").arg(name));
        b.ordner->setMinimumContentsLength(18);
        ordnerLabel->setBuddy(b.ordner);
        kopf->addWidget(ordnerLabel);
        kopf->addWidget(b.ordner);
        // activated is raised by the user's choice, not by setCurrentText. The calls in
        // ordnerlisteZeigen and OrdnerWaehlen therefore start no second load.
        connect(b.ordner, &QComboBox::activated, this, [this, liste](int i) {
            OrdnerWaehlen(liste, bereich(liste).ordner->itemText(i));
        });
    }
    l->addLayout(kopf);
    b.ansicht = new QTableView;
    b.ansicht->setObjectName(QStringLiteral("grid%1Dokumente").arg(name));
    b.modell = new QStandardItemModel(b.ansicht);
    QStringList titel;
    for (const Listenspalte& s : Dokumentspalten)
        if (mitOrdner || qstrcmp(s.feld, "ORDNER") != 0)
            titel << QString::fromUtf8(s.titel);
    b.modell->setHorizontalHeaderLabels(titel);
    b.ansicht->setModel(b.modell);
    b.ansicht->setEditTriggers(QAbstractItemView::NoEditTriggers);
    b.ansicht->setSelectionBehavior(QAbstractItemView::SelectRows);
    b.ansicht->setSelectionMode(QAbstractItemView::SingleSelection);
    b.ansicht->verticalHeader()->hide();
    b.ansicht->verticalHeader()->setDefaultSectionSize(b.ansicht->fontMetrics().height() + 6);
    // Counted from the end because the lists differ in length: of nine columns 8 and 7 are hidden,
    // of the claim list's eight 7 and 6. DMS_DATUM and VONAN must stay the last two entries.
    b.ansicht->setColumnHidden(titel.size() - 1, true);
    b.ansicht->setColumnHidden(titel.size() - 2, true);
    b.ansicht->horizontalHeader()->setSectionsClickable(true);
    connect(b.ansicht->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, liste](int spalte) { SpalteGeklickt(liste, spalte); });
    connect(b.ansicht, &QTableView::clicked, this, [this, liste](const QModelIndex& i) { DokumentZeigen(liste, i.row()); });
    connect(b.ansicht, &QTableView::doubleClicked, this,
            [this, liste](const QModelIndex& i) { DokumentZeigen(liste, i.row()); });
    l->addWidget(b.ansicht);
    return b.bereich;
}

void TformTIRVOInfo::aufbauen()
{
    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(4, 4, 4, 4);
    auto* menue = new QMenuBar(this);
    menue->addAction(QStringLiteral("Fenstereinstellung speichern"), this, &TformTIRVOInfo::FenstereinstellungSpeichern);
    menue->addAction(QStringLiteral("Hilfe"), this,
                     [] { hilfe::SchluesselwortZeigen(QStringLiteral("Dokumentenanzeige")); });
    haupt->setMenuBar(menue);

    m_haupt = new QSplitter(Qt::Horizontal);
    m_haupt->setObjectName(QStringLiteral("splitterDaten"));
    haupt->addWidget(m_haupt);

    // Its three parts are added in the order customer, contract, claim. Saving and restoring the
    // layout address them by the positions 0 and 2 in sizes().
    m_listen = new QSplitter(Qt::Vertical);
    m_listen->setObjectName(QStringLiteral("panelDaten"));
    m_haupt->addWidget(m_listen);

    // Customer: labels and its documents.
    auto* kunde = new QWidget;
    kunde->setObjectName(QStringLiteral("panelKunde"));
    auto* kl = new QVBoxLayout(kunde);
    kl->setContentsMargins(0, 0, 0, 0);
    m_name = new QLabel;
    m_name->setObjectName(QStringLiteral("lblKundeName"));
    QFont fett = m_name->font();
    fett.setBold(true);
    m_name->setFont(fett);
    m_strasse = new QLabel;
    m_strasse->setObjectName(QStringLiteral("lblKundeStrasse"));
    m_ort = new QLabel;
    m_ort->setObjectName(QStringLiteral("lblKundeOrt"));
    kl->addWidget(m_name);
    kl->addWidget(m_strasse);
    kl->addWidget(m_ort);
    kl->addWidget(dokumentbereichBauen(Liste::Kunde, QStringLiteral("Kunde"), true));
    m_listen->addWidget(kunde);

    // Contracts: the list (shown or folded), the details, the chosen contract's documents.
    auto* vertrag = new QWidget;
    vertrag->setObjectName(QStringLiteral("panelVertrag"));
    auto* vl = new QVBoxLayout(vertrag);
    vl->setContentsMargins(0, 0, 0, 0);
    auto* vkopf = new QHBoxLayout;
    m_vertraegeTitel = new QLabel;
    m_vertraegeTitel->setObjectName(QStringLiteral("lblVertraege"));
    m_vertraegeZeigen = new QPushButton(QStringLiteral("▼"));
    m_vertraegeZeigen->setObjectName(QStringLiteral("btnVertraegeZeigen"));
    m_vertraegeZeigen->setToolTip(QStringLiteral("Vertragsliste zeigen"));
    m_vertraegeVerbergen = new QPushButton(QStringLiteral("▲"));
    m_vertraegeVerbergen->setObjectName(QStringLiteral("btnVertraegeVerbergen"));
    m_vertraegeVerbergen->setToolTip(QStringLiteral("Vertragsliste verbergen"));
    for (QPushButton* k : {m_vertraegeZeigen, m_vertraegeVerbergen})
        k->setFixedSize(22, 18);
    connect(m_vertraegeZeigen, &QPushButton::clicked, this, [this] { VertragslisteZeigen(true); });
    connect(m_vertraegeVerbergen, &QPushButton::clicked, this, [this] { VertragslisteZeigen(false); });
    vkopf->addWidget(m_vertraegeTitel);
    vkopf->addWidget(m_vertraegeZeigen);
    vkopf->addWidget(m_vertraegeVerbergen);
    vkopf->addStretch();
    vl->addLayout(vkopf);
    m_vertraege = new QTableView;
    m_vertraege->setObjectName(QStringLiteral("gridVertraege"));
    m_vertragsmodell = new QStandardItemModel(m_vertraege);
    QStringList titel;
    for (const Listenspalte& s : Vertragsspalten)
        titel << QString::fromUtf8(s.titel);
    m_vertragsmodell->setHorizontalHeaderLabels(titel);
    m_vertraege->setModel(m_vertragsmodell);
    m_vertraege->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_vertraege->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_vertraege->setSelectionMode(QAbstractItemView::SingleSelection);
    m_vertraege->verticalHeader()->hide();
    m_vertraege->verticalHeader()->setDefaultSectionSize(m_vertraege->fontMetrics().height() + 6);
    // setModel gives the view a new selection model, so this connection has to follow it. While
    // m_vertragWaehlen is set, row changes come from refilling the table and must not load
    // documents.
    connect(m_vertraege->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) {
                if (!m_vertragWaehlen && i.isValid())
                    VertragWaehlen(i.row());
            });
    vl->addWidget(m_vertraege);
    auto* details = new QGridLayout;
    // Each detail takes two grid columns, title and value: spalte 1 puts its title in column 2 and
    // its value in column 3. The stretch on columns 1 and 3 gives the spare width to the values.
    auto detail = [&](int zeile, int spalte, const QString& titelText, const char* name) {
        auto* wert = new QLabel;
        wert->setObjectName(QString::fromLatin1(name));
        wert->setTextInteractionFlags(Qt::TextSelectableByMouse);
        details->addWidget(new QLabel(titelText), zeile, spalte * 2);
        details->addWidget(wert, zeile, spalte * 2 + 1);
        return wert;
    };
    m_vnr = detail(0, 0, QStringLiteral("VNR"), "lblVNR");
    m_risiko = detail(0, 1, QStringLiteral("Risiko"), "lblRisiko");
    m_ges = detail(1, 0, QStringLiteral("Gesellschaft"), "lblGesellschaft");
    m_praemie = detail(1, 1, QStringLiteral("Prämie"), "lblPraemie");
    m_zahlung = detail(2, 0, QStringLiteral("Zahlungsw."), "lblZahlung");
    m_jpraemie = detail(2, 1, QStringLiteral("Jahresprämie"), "lblJPraemie");
    details->setColumnStretch(1, 1);
    details->setColumnStretch(3, 1);
    vl->addLayout(details);
    vl->addWidget(dokumentbereichBauen(Liste::Vertrag, QStringLiteral("Vertrag"), true));
    m_listen->addWidget(vertrag);

    m_listen->addWidget(dokumentbereichBauen(Liste::Schaden, QStringLiteral("Schaden"), false));
    bereich(Liste::Schaden).bereich->setObjectName(QStringLiteral("panelSchaden"));
    // Stays hidden until listeFuellen has claim documents to show.
    bereich(Liste::Schaden).bereich->hide();

    m_anzeige = new QWidget;
    m_anzeige->setObjectName(QStringLiteral("panelAnzeige"));
    anzeigeBauen(m_anzeige);
    m_haupt->addWidget(m_anzeige);
    m_haupt->setStretchFactor(1, 1);
    m_haupt->setSizes({560, 640});

    VertragslisteZeigen(true);
    KundenLabelsSetzen({}, {}, {});
    for (int i = 0; i < 3; ++i)
        m_bereiche[i].anzahl->clear();
    m_vertraegeTitel->clear();
}

// Stacks all the displays in one layout, where the visible one takes the full space. Whoever adds
// a display must also hide it, either in anzeigeLeeren or at the start of DokumentZeigen, or two
// would share the pane.
void TformTIRVOInfo::anzeigeBauen(QWidget* anzeige)
{
    auto* l = new QVBoxLayout(anzeige);
    l->setContentsMargins(0, 0, 0, 0);
    m_nichtAnzeigbar = new QLabel(QString::fromUtf8(NichtAnzeigbar));
    m_nichtAnzeigbar->setObjectName(QStringLiteral("panelNichtAnzeigbar"));
    m_nichtAnzeigbar->setAlignment(Qt::AlignCenter);
    m_nichtAnzeigbar->setWordWrap(true);
    m_pdfPanel = new QWidget;
    m_pdfPanel->setObjectName(QStringLiteral("panelPDF"));
    // The layout installs itself on the panel and is reached through layout() later, when the
    // viewer is added.
    new QVBoxLayout(m_pdfPanel);
    m_pdfPanel->layout()->setContentsMargins(0, 0, 0, 0);
    // The browser of pictures (and of PDFs while the integrated viewer is off: they go to the system's program).
    m_browser = new QScrollArea;
    m_browser->setObjectName(QStringLiteral("WebBrowser"));
    m_browser->setAlignment(Qt::AlignCenter);
    m_bild = new QLabel;
    m_bild->setObjectName(QStringLiteral("bildAnsicht"));
    m_browser->setWidget(m_bild);
    // The label keeps the size of its picture, which dateiZeigen sets, and a larger picture gets
    // scroll bars instead of being squeezed.
    m_browser->setWidgetResizable(false);
    m_rtf = new QTextEdit;
    m_rtf->setObjectName(QStringLiteral("RichEdit"));
    m_rtf->setReadOnly(true);
    m_mailPanel = new QWidget;
    m_mailPanel->setObjectName(QStringLiteral("panelMail"));
    new QVBoxLayout(m_mailPanel);
    m_mailPanel->layout()->setContentsMargins(0, 0, 0, 0);
    m_bildPanel = new QWidget;
    m_bildPanel->setObjectName(QStringLiteral("panelTIF"));
    new QVBoxLayout(m_bildPanel);
    m_bildPanel->layout()->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{m_nichtAnzeigbar, m_pdfPanel, m_browser, m_rtf, m_mailPanel,
                                                      m_bildPanel}) {
        l->addWidget(w, 1);
        w->hide();
    }
    // On creation the browser is the visible display.
    m_browser->show();
}

void TformTIRVOInfo::KundenLabelsSetzen(const QString& name, const QString& strasse, const QString& plzOrt)
{
    m_name->setText(name);
    m_strasse->setText(strasse);
    m_ort->setText(plzOrt);
}

// The name and address come from the caller; loading by id does not fetch them. Calling
// SetKundeTIRVOIDNR alone therefore leaves the labels as they were.
void TformTIRVOInfo::KundeZeigen(const QString& id, const QString& name, const QString& strasse, const QString& plzOrt)
{
    KundenLabelsSetzen(name, strasse, plzOrt);
    SetKundeTIRVOIDNR(id);
}

void TformTIRVOInfo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window
    // returns. They must not put the window back to its stored place.
    if (!e->spontaneous())
        einblenden();
}

void TformTIRVOInfo::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e);
    if (OnClose)
        OnClose();
}

// Runs each time the program shows the window. The mail panel and the PDF view are fetched only
// while they are missing, whereas the viewer setting and the window placement are applied anew.
void TformTIRVOInfo::einblenden()
{
    if (Mailansicht && !m_mail) {
        m_mail = Mailansicht();
        if (m_mail) {
            m_mail->panelMain()->setParent(m_mailPanel);
            m_mailPanel->layout()->addWidget(m_mail->panelMain());
            // setParent hides a widget, so the panel must be shown again explicitly.
            m_mail->panelMain()->show();
        }
    }
    if (formCheckFoxit().CheckFoxit()) {
        if (!m_pdf) {
            // A view only: the document view shows, it never edits. The check above found the module there.
            m_pdf = pdfmodul::Pdf().AnsichtErzeugen(m_pdfPanel);
            m_pdf->setObjectName(QStringLiteral("PDFViewer"));
            m_pdfPanel->layout()->addWidget(m_pdf);
        }
        // Read at each showing, so a changed setting takes effect the next time the window opens.
        // dateiZeigen needs this flag in addition to an existing view.
        if (DM)
            DM->FoxitBenutzen = registry::LeseBool(QStringLiteral("FoxitReader"), true);
    }
    fensterPlatzieren();
    // Read once, when TIRVO can answer.
    if (!m_archivGelesen && tirvo().isOpen()) {
        m_archiv = ArchivLesen(tirvo());
        m_archivGelesen = true;
    }
}

// Applies the stored layout; a value that is missing leaves its part alone. A stored state other
// than normal maximises the window. Position and size are each used only as a complete pair.
void TformTIRVOInfo::fensterPlatzieren()
{
    if (!DM)
        return;
    const auto ws = benutzer::Wert(DM->FensterEinstellungen, fensterwert("WS"));
    if (ws) {
        if (*ws != QLatin1String("normal")) {
            showMaximized();
        } else {
            showNormal();
            const auto links = fensterzahl("Left"), oben = fensterzahl("Top");
            const auto hoehe = fensterzahl("Height"), breite = fensterzahl("Width");
            if (links && oben)
                move(*links, *oben);
            if (hoehe && breite)
                resize(*breite, *hoehe);
        }
    }
    // The total width stays the same: with 560 and 640, a stored 700 gives 700 and 500. A stored
    // value above the total leaves 0 for the display, not a negative size.
    if (const auto w = fensterzahl("DatenW")) {
        QList<int> s = m_haupt->sizes();
        const int summe = s.value(0) + s.value(1);
        m_haupt->setSizes({*w, std::max(0, summe - *w)});
    }
    // sizes() has an entry for hidden parts too, so index 2 exists even while the claim list is
    // not shown.
    QList<int> s = m_listen->sizes();
    if (const auto h = fensterzahl("PKundeH"))
        s[0] = *h;
    if (const auto h = fensterzahl("ShdHeight"))
        s[2] = *h;
    m_listen->setSizes(s);
    if (const auto h = fensterzahl("PVertrH"))
        VertragslisteZeigen(*h > VertragslisteZu);
}

// Folding shrinks the table to a strip instead of hiding it, so its height can be stored and later
// read back as the state. Only the button for the opposite state is visible.
void TformTIRVOInfo::VertragslisteZeigen(bool zeigen)
{
    m_vertraege->setFixedHeight(zeigen ? VertragslisteOffen : VertragslisteZu);
    m_vertraegeVerbergen->setVisible(zeigen);
    m_vertraegeZeigen->setVisible(!zeigen);
}

void TformTIRVOInfo::FenstereinstellungSpeichern()
{
    if (!DM)
        return;
    QStringList& e = DM->FensterEinstellungen;
    const bool maximiert = isMaximized();
    benutzer::WertSetzen(e, fensterwert("WS"), maximiert ? QStringLiteral("maximized") : QStringLiteral("normal"));
    // A maximised window keeps the stored position and size untouched, so the last normal ones
    // survive.
    if (!maximiert) {
        benutzer::WertSetzen(e, fensterwert("Left"), QString::number(x()));
        benutzer::WertSetzen(e, fensterwert("Top"), QString::number(y()));
        benutzer::WertSetzen(e, fensterwert("Height"), QString::number(height()));
        benutzer::WertSetzen(e, fensterwert("Width"), QString::number(width()));
    }
    benutzer::WertSetzen(e, fensterwert("DatenW"), QString::number(m_haupt->sizes().value(0)));
    benutzer::WertSetzen(e, fensterwert("PKundeH"), QString::number(m_listen->sizes().value(0)));
    benutzer::WertSetzen(e, fensterwert("PVertrH"), QString::number(m_vertraege->height()));
    // A hidden part of a splitter reports size 0, which would overwrite the height stored earlier.
    if (bereich(Liste::Schaden).bereich->isVisibleTo(this))
        benutzer::WertSetzen(e, fensterwert("ShdHeight"), QString::number(m_listen->sizes().value(2)));
    if (m_anmeldung)
        m_anmeldung->FenstereinstellungenSpeichern();
    meldungen().Information(QStringLiteral("Einstellungen gespeichert."));
}

// Loads even when the id is unchanged, so it also serves to refresh the view.
void TformTIRVOInfo::SetKundeTIRVOIDNR(const QString& id)
{
    m_kundeId = id;
    kundeLaden();
}

// The folder list comes first, because the document statement uses the folder that is chosen after
// it was rebuilt. The contracts come last and bring their own documents along by selecting a row.
void TformTIRVOInfo::kundeLaden()
{
    bereich(Liste::Kunde).ordnerwahl.Laden(tirvo(), m_kundeId);
    ordnerlisteZeigen(Liste::Kunde);
    dokumenteLaden(Liste::Kunde);
    vertraegeLaden();
}

void TformTIRVOInfo::ordnerlisteZeigen(Liste liste)
{
    Dokumentbereich& b = bereich(liste);
    // Clearing and refilling moves the current entry of the combo box; nobody should hear of these
    // steps in between.
    const QSignalBlocker sperre(b.ordner);
    b.ordner->clear();
    b.ordner->addItems(b.ordnerwahl.Ordner());
    b.ordner->setCurrentText(b.ordnerwahl.Gewaehlt());
}

void TformTIRVOInfo::OrdnerWaehlen(Liste liste, const QString& ordner)
{
    bereich(liste).ordnerwahl.Waehlen(ordner);
    // The claim list has no folder choice, so its pointer must be tested.
    if (bereich(liste).ordner)
        bereich(liste).ordner->setCurrentText(ordner);
    dokumenteLaden(liste);
}

void TformTIRVOInfo::dokumenteLaden(Liste liste)
{
    const Sortierung& s = m_sort[static_cast<int>(liste)];
    // Inside this class Liste names the three document lists, so the struct with the rows needs
    // its namespace.
    dokumentanzeige::Liste rows;
    switch (liste) {
    case Liste::Kunde:
        rows = Abfragen(tirvo(), DokumenteBefehl(m_kundeId, bereich(liste).ordnerwahl.Gewaehlt(), s.Spalte(), s.Richtung()),
                        FehlerKundendokumente);
        break;
    case Liste::Vertrag:
        rows = Abfragen(tirvo(), DokumenteBefehl(m_vertragId, bereich(liste).ordnerwahl.Gewaehlt(), s.Spalte(), s.Richtung()),
                        FehlerVertragsdokumente);
        break;
    case Liste::Schaden:
        // Claim documents hang on the chosen contract as well, but are not divided by folder.
        rows = Abfragen(tirvo(), SchadenDokumenteBefehl(m_vertragId, s.Spalte(), s.Richtung()), FehlerSchadendokumente);
        break;
    }
    if (!rows.fehler.isEmpty())
        meldungen().Fehler(rows.fehler);
    // Also done after a failure, so that the rows of the previous customer or contract do not
    // remain under the new one.
    listeFuellen(liste, rows);
}

// Row n of the table must be entry n of b.zeilen, because DokumentZeigen looks up the clicked row
// there. The view must therefore not sort by itself; sorting is left to the statement, which is
// run again.
void TformTIRVOInfo::listeFuellen(Liste liste, const dokumentanzeige::Liste& rows)
{
    Dokumentbereich& b = bereich(liste);
    b.zeilen = rows.zeilen;
    // Removes the rows only: clear() would take the headings with it.
    b.modell->removeRows(0, b.modell->rowCount());
    const bool mitOrdner = liste != Liste::Schaden;
    for (const QSqlRecord& r : rows.zeilen) {
        QList<QStandardItem*> zeile;
        for (const Listenspalte& s : Dokumentspalten) {
            if (!mitOrdner && qstrcmp(s.feld, "ORDNER") == 0)
                continue;
            const QVariant wert = r.value(QString::fromLatin1(s.feld));
            auto* item = new QStandardItem(qstrcmp(s.feld, "ORDNER") == 0 ? OrdnerOhneRoot(wert.toString()) : zellText(wert));
            if (qstrcmp(s.feld, "BEARBDAT") == 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            zeile << item;
        }
        b.modell->appendRow(zeile);
    }
    const QString anzahl = QString::number(rows.zeilen.size());
    if (liste == Liste::Schaden) {
        b.anzahl->setText(QStringLiteral("Schadendokumente (") + anzahl + QStringLiteral("):"));
        // The claim area is visible only while it has rows; for a contract without claim documents
        // it gives its space to the other lists.
        b.bereich->setVisible(!rows.zeilen.isEmpty());
    } else {
        b.anzahl->setText(QStringLiteral("Dokumente (") + anzahl + QStringLiteral("):"));
    }
    b.ansicht->resizeColumnsToContents();
}

void TformTIRVOInfo::vertraegeLaden()
{
    const dokumentanzeige::Liste rows = VertraegeAbfragen(tirvo(), m_kundeId);
    if (!rows.fehler.isEmpty())
        meldungen().Fehler(rows.fehler);
    m_vertragszeilen = rows.zeilen;
    {
        // Ends with this block on purpose. The selectRow below must reach VertragWaehlen, which is
        // what loads the first contract's documents.
        const QScopedValueRollback sperre(m_vertragWaehlen, true);
        m_vertragsmodell->removeRows(0, m_vertragsmodell->rowCount());
        for (const QSqlRecord& r : rows.zeilen) {
            QList<QStandardItem*> zeile;
            for (const Listenspalte& s : Vertragsspalten) {
                const QString feld = QString::fromLatin1(s.feld);
                const bool geld = feld.endsWith(QLatin1String("PRAEMIE"));
                auto* item = new QStandardItem(geld ? GeldFormat(r.value(feld)) : zellText(r.value(feld)));
                if (geld)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                zeile << item;
            }
            m_vertragsmodell->appendRow(zeile);
        }
    }
    m_vertraegeTitel->setText(QStringLiteral("Alle Verträge des Kunden (") + QString::number(rows.zeilen.size()) +
                              QStringLiteral(") "));
    m_vertraege->resizeColumnsToContents();
    // The first contract is selected, as a list that opens selects its first row.
    if (!rows.zeilen.isEmpty()) {
        m_vertraege->selectRow(0);
    } else {
        // Without a contract no row change will come, so everything that hangs on one is emptied
        // here: the id, the details, the folders and both lists. Filling the claim list with
        // nothing also hides it.
        m_vertragId.clear();
        vertragsdetails(-1);
        bereich(Liste::Vertrag).ordnerwahl.Laden(tirvo(), m_vertragId);
        ordnerlisteZeigen(Liste::Vertrag);
        listeFuellen(Liste::Vertrag, {});
        listeFuellen(Liste::Schaden, {});
    }
}

void TformTIRVOInfo::vertragsdetails(int zeile)
{
    // value() returns an empty record for a row that does not exist, so -1 clears all the labels.
    const QSqlRecord r = m_vertragszeilen.value(zeile);
    m_vnr->setText(zellText(r.value(QStringLiteral("VNR"))));
    m_risiko->setText(zellText(r.value(QStringLiteral("RISIKO"))));
    m_ges->setText(zellText(r.value(QStringLiteral("GES"))));
    // 1234.5 is shown as 1.234,50. NULL stays empty, so that an unknown premium does not look like
    // 0,00.
    const auto zweiStellen = [](const QVariant& v) {
        return v.isNull() ? QString() : QLocale(QLocale::German).toString(v.toDouble(), 'f', 2);
    };
    m_praemie->setText(zweiStellen(r.value(QStringLiteral("PRAEMIE"))));
    m_zahlung->setText(zellText(r.value(QStringLiteral("ZAHLUNG"))));
    m_jpraemie->setText(zweiStellen(r.value(QStringLiteral("JPRAEMIE"))));
}

void TformTIRVOInfo::VertragWaehlen(int zeile)
{
    if (zeile < 0 || zeile >= m_vertragszeilen.size())
        return;
    vertragsdetails(zeile);
    // Set before the loads below, which take the contract from this member.
    m_vertragId = m_vertragszeilen.at(zeile).value(QStringLiteral("TIRVOIDNR")).toString();
    bereich(Liste::Vertrag).ordnerwahl.Laden(tirvo(), m_vertragId);
    ordnerlisteZeigen(Liste::Vertrag);
    dokumenteLaden(Liste::Vertrag);
    dokumenteLaden(Liste::Schaden);
}

void TformTIRVOInfo::SetVertragTIRVOIDNR(const QString& id)
{
    m_vertragId = id;
    for (int i = 0; i < m_vertragszeilen.size(); ++i) {
        if (m_vertragszeilen.at(i).value(QStringLiteral("TIRVOIDNR")).toString() == id) {
            // Selecting the row that is already current raises no currentRowChanged, so its
            // documents are loaded directly. For another row the selection change does it, and
            // calling both would load twice.
            if (m_vertraege->currentIndex().row() == i)
                VertragWaehlen(i);
            else
                m_vertraege->selectRow(i);
            return;
        }
    }
}

// Changes the column or the direction of one list and reloads only on a real change. The raw value
// is compared: an empty one and the default it stands for count as different.
void TformTIRVOInfo::sortSetzen(Liste liste, const QString& wert, bool spalte)
{
    Sortierung& s = m_sort[static_cast<int>(liste)];
    QString& ziel = spalte ? s.spalte : s.richtung;
    if (ziel == wert)
        return;
    ziel = wert;
    dokumenteLaden(liste);
}

void TformTIRVOInfo::SpalteGeklickt(Liste liste, int spalte)
{
    // Rebuilds the field list with the same omission as the table. Column 6 is ORDNER for customer
    // and contract but DMS_DATUM for claims, so a fixed index would sort by the wrong field.
    QStringList felder;
    for (const Listenspalte& s : Dokumentspalten)
        if (liste != Liste::Schaden || qstrcmp(s.feld, "ORDNER") != 0)
            felder << QString::fromLatin1(s.feld);
    if (spalte < 0 || spalte >= felder.size())
        return;
    m_sort[static_cast<int>(liste)].Klick(felder.at(spalte));
    dokumenteLaden(liste);
}

// Does not touch the notice and the mail panel; DokumentZeigen has hidden those already. The other
// displays stay up until the new document is ready, so the pane keeps the old one during a load.
void TformTIRVOInfo::anzeigeLeeren()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_rtf, m_browser, m_pdfPanel, m_bildPanel})
        w->hide();
}

// Finds the source of the clicked document: an archived file is shown at once, otherwise a load is
// started and geladen continues when it is done. Rows outside the list are ignored.
void TformTIRVOInfo::DokumentZeigen(Liste liste, int zeile)
{
    const Dokumentbereich& b = bereich(liste);
    if (zeile < 0 || zeile >= b.zeilen.size())
        return;
    const QSqlRecord& r = b.zeilen.at(zeile);
    m_nichtAnzeigbar->hide();
    m_mailPanel->hide();
    const Art art = ArtAusBftyp(r.value(QStringLiteral("BFTYP")).toString());
    const QString id = r.value(QStringLiteral("TIRVOIDNR")).toString();
    if (art == Art::Keine) {
        // A load begun for an earlier click must not replace this notice later. m_ladung still
        // holds its generation, so geladen alone would accept the result.
        m_lader->Verwerfen();
        anzeigeLeeren();
        m_nichtAnzeigbar->show();
        emit DokumentGeladen({}, QString::fromUtf8(NichtAnzeigbar));
        return;
    }
    const QString archiviert = ArchivKandidat(m_archiv, r.value(QStringLiteral("DMS_DATUM")).toDate(), id, art);
    if (!archiviert.isEmpty() && QFileInfo(archiviert).isFile()) {
        // An earlier load is dropped here for the same reason, as the archived file is shown
        // without a new generation.
        m_lader->Verwerfen();
        dateiZeigen(art, archiviert);
        return;
    }
    if (!DM)
        return;
    tirvo::Ladeauftrag a;
    a.tirvoidnr = id;
    a.komprimiert = r.value(QStringLiteral("COMPRESSION")).toString() == QLatin1String("1");
    // The name gets the extension of its kind, because a PDF may be handed to the system, which
    // picks the program by it.
    a.zieldatei = DM->NeuerTempdateiname(Endung(art));
    // The folder of the target file decides, since its disk is the one that fills up.
    a.grenze = dokumentinhalt::Grenze(QFileInfo(a.zieldatei).absolutePath(), &a.grenzeGrund);
    a.verbindung = tirvo::VerbindungsdatenLesen(m_verbindung);
    // The kind is kept with the generation, because the loader reports only the file and not how
    // to show it.
    m_ladung = {m_lader->Laden(a), art};
}

void TformTIRVOInfo::geladen(quint64 generation, const QString& datei, const QString& fehler)
{
    // After clicks on two documents m_ladung belongs to the second, so a late result of the first
    // is dropped, its error included.
    if (generation != m_ladung.generation)
        return;
    if (!fehler.isEmpty()) {
        meldungen().Fehler(QStringLiteral("Das Dokument kann nicht angezeigt werden.\r") + fehler);
        emit DokumentGeladen({}, fehler);
        return;
    }
    dateiZeigen(m_ladung.art, datei);
}

// Switches the pane to the display for this kind and fills it. Each kind calls anzeigeLeeren
// first, because the display used before is still visible.
void TformTIRVOInfo::dateiZeigen(Art art, const QString& datei)
{
    m_angezeigt = datei;
    switch (art) {
    case Art::Pdf:
        if (m_pdf && DM && DM->FoxitBenutzen) {
            anzeigeLeeren();
            m_pdfPanel->show();
            // A file replaced on disk is only seen after closing and loading again.
            if (pdfmodul::Pdf().AnsichtLaden(m_pdf, datei) != pdfmodul::Laden::Gut)
                meldungen().Fehler(QStringLiteral("Die Datei %1 kann nicht angezeigt werden.")
                                       .arg(QDir::toNativeSeparators(datei)));
        } else {
            // Without the integrated viewer a PDF goes to the system's PDF program.
            anzeigeLeeren();
            m_browser->show();
            // Removes the last picture, which would otherwise look like the content of the PDF
            // opened outside.
            m_bild->clear();
            oeffner().Oeffnen(datei);
        }
        break;
    case Art::Jpg:
    case Art::Png: {
        anzeigeLeeren();
        m_browser->show();
        QPixmap bild(datei);
        m_bild->setPixmap(bild);
        // The scroll area does not resize the label, so it has to take the picture's size here.
        m_bild->resize(bild.size());
        break;
    }
    case Art::Eml:
        anzeigeLeeren();
        if (m_mail) {
            m_mailPanel->show();
            // The file name must be set before ChangeMail, which is called without one.
            m_mail->sMessageFileName = datei;
            m_mail->ChangeMail();
        } else {
            m_nichtAnzeigbar->show();
        }
        break;
    case Art::Rtf: {
        anzeigeLeeren();
        QFile f(datei);
        // The text is shown without its formatting; a file that cannot be opened leaves the field
        // empty.
        m_rtf->setPlainText(f.open(QIODevice::ReadOnly) ? RtfZuText(f.readAll()) : QString());
        m_rtf->show();
        break;
    }
    case Art::Tif: {
        anzeigeLeeren();
        TformBeleganzeige* bild = Bildansicht ? Bildansicht() : nullptr;
        // Remembered so that PanelsZurueck knows where the panel belongs.
        m_bildFenster = bild;
        if (!bild) {
            m_nichtAnzeigbar->show();
            break;
        }
        // Moved only when it is elsewhere; for the next picture it is normally still here.
        if (bild->panelTIFAnzeige()->parentWidget() != m_bildPanel) {
            bild->panelTIFAnzeige()->setParent(m_bildPanel);
            m_bildPanel->layout()->addWidget(bild->panelTIFAnzeige());
        }
        bild->panelTIFAnzeige()->show();
        m_bildPanel->show();
        // As with mail, the path is set first, because FormShow gets no argument.
        bild->sAktImage = datei;
        bild->FormShow();
        break;
    }
    case Art::Keine:
        break;
    }
    emit DokumentGeladen(datei, {});
}
