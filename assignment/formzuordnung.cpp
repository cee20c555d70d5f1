#include "assignment/formzuordnung.h"

#include "assignment/dateiname.h"
#include "assignment/formdateinameeinstellung.h"
#include "assignment/tastenpuffer.h"
#include "calendar/formkalender2015.h"
#include "platform/meldungen.h"
#include "settings/dm.h"
#include "settings/verzeichnisse.h"
#include "tirvo/selectbefehle.h"
#include "tirvo/suchbefehle.h"
#include "tirvo/tirvoconn.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const Stati[] = {"Alle Stati", "ANGEBOT", "EIGEN",  "FREMD", "FREMDTEIL",
                             "GESPERRT",   "INFO",    "RUHEND", "STORNO"};

QComboBox* zahlenAuswahl(int bis)
{
    auto* c = new QComboBox;
    c->setEditable(true);
    for (int i = 1; i <= bis; ++i)
        c->addItem(QString::number(i));
    return c;
}

QWidget* zeile(std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* x : widgets)
        l->addWidget(x);
    l->addStretch();
    return w;
}

// Document types, folders and rights are words of up to two dozen letters: the box shows them whole.
void lesbarMachen(QComboBox* box)
{
    box->setMinimumContentsLength(24);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

QPushButton* hilfeKnopf()
{
    auto* b = new QPushButton(QStringLiteral("?"));
    b->setFixedWidth(28);
    return b;
}

QLabel* text(const char* t)
{
    return new QLabel(QString::fromUtf8(t));
}

} // namespace

TformZuordnung::TformZuordnung(QWidget* parent)
    : QWidget(parent), Dateiliste(new ::Dateiliste(this)), panelZuordnung(new QWidget(this))
{
    m_abfragen = new TirvoAbfragen(this);
    for (tListe l : {tListe::Kunden, tListe::KundenVertraege, tListe::Vertraege, tListe::KfzVertraege,
                     tListe::Gesellschaften, tListe::Schaeden, tListe::Vorgaenge})
        m_listen.insert(static_cast<int>(l), new Trefferliste(l, this));
    m_vertragSuche = new Hintergrundsuche(Liste(tListe::Vertraege), this);
    m_kfzSuche = new Hintergrundsuche(Liste(tListe::KfzVertraege), this);
    m_gesellSuche = new Hintergrundsuche(Liste(tListe::Gesellschaften), this);
    aufbauen();
    for (Hintergrundsuche* suche : {m_vertragSuche, m_kfzSuche, m_gesellSuche}) {
        const tListe liste = suche->Liste()->Liste();
        connect(suche, &Hintergrundsuche::Geoeffnet, this, [this, liste] { listeGeoeffnet(liste); });
        connect(suche, &Hintergrundsuche::Fertig, this, [this, liste](const QString& fehler) {
            sucheBeendet(liste, fehler);
        });
    }
    pcSeiten->setCurrentIndex(0);
}

TformZuordnung::~TformZuordnung() = default;

Trefferliste* TformZuordnung::Liste(tListe liste) const
{
    return m_listen.value(static_cast<int>(liste));
}

int TformZuordnung::AusgewaehlteZeile(tListe liste) const
{
    QTableView* v = m_ansichten.value(static_cast<int>(liste));
    return v && v->currentIndex().isValid() ? v->currentIndex().row() : -1;
}

void TformZuordnung::ZeileWaehlen(tListe liste, int zeile)
{
    QTableView* v = m_ansichten.value(static_cast<int>(liste));
    v->setCurrentIndex(Liste(liste)->index(zeile, 0));
}

bool TformZuordnung::SucheLaeuft() const
{
    return m_vertragSuche->Laeuft() || m_kfzSuche->Laeuft() || m_gesellSuche->Laeuft();
}

QWidget* TformZuordnung::prozessAnsicht(tListe liste)
{
    // The record list with its process list below a splitter; the process list starts hidden.
    ProzessTeil p;
    p.liste = new Trefferliste(tListe::VorgangsListe, this);
    p.ansicht = new QTableView;
    p.ansicht->setModel(p.liste);
    p.ansicht->setSelectionBehavior(QAbstractItemView::SelectRows);
    p.ansicht->setSelectionMode(QAbstractItemView::SingleSelection);
    p.ansicht->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.ansicht->verticalHeader()->hide();
    p.ansicht->hide();
    p.ansicht->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(p.ansicht, &QWidget::customContextMenuRequested, this,
            [this, liste, v = p.ansicht](const QPoint& pos) {
                if (!v->currentIndex().isValid())
                    return;
                QMenu menu;
                menu.addAction(actVorgangInTirvo);
                menu.addAction(actZurVorgangSeite);
                actVorgangInTirvo->setData(static_cast<int>(liste));
                actZurVorgangSeite->setData(static_cast<int>(liste));
                menu.exec(v->viewport()->mapToGlobal(pos));
            });
    p.splitter = new QSplitter(Qt::Vertical);
    p.splitter->addWidget(ansicht(liste));
    p.splitter->addWidget(p.ansicht);
    p.splitter->setChildrenCollapsible(false);
    m_prozesse.insert(static_cast<int>(liste), p);
    return p.splitter;
}

void TformZuordnung::aufbauen()
{
    // "Suche ab": the chosen count is used and stored; a text that is not a number stands as 2.
    const auto suchAb = [this](QComboBox* c, int& minZeichen, const char* registryName) {
        connect(c, &QComboBox::currentTextChanged, this, [c, &minZeichen, registryName](const QString& t) {
            minZeichen = MinZeichenSetzen(registryName, t);
            if (t != QString::number(minZeichen)) {
                const QSignalBlocker sperre(c);
                c->setCurrentText(QString::number(minZeichen));
            }
        });
    };
    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->addWidget(panelZuordnung);
    auto* l = new QVBoxLayout(panelZuordnung);

    // Top area: file list, separation options, plate group, document view switch.
    panelOben = new QWidget;
    auto* ol = new QVBoxLayout(panelOben);
    ol->setContentsMargins(0, 0, 0, 0);
    l->addWidget(panelOben);

    lbDateien = new QListView;
    lbDateien->setModel(Dateiliste);
    lbDateien->setFixedHeight(110);
    ol->addWidget(lbDateien);
    connect(lbDateien, &QListView::clicked, this, [this](const QModelIndex& i) {
        Dateiliste->SetItemIndex(i.row());
        DateilisteChange();
    });

    m_trenngruppe = new QGroupBox(QStringLiteral(" Optionen für das Trennen / Zusammenfassen  "));
    cbMarkierteSeiten = new QCheckBox(QStringLiteral("Markierte Seiten zuordnen"));
    cbTextTrennseite = new QCheckBox(QStringLiteral("Text-Trennseite"));
    cbBarcodeTrennseite = new QCheckBox(QStringLiteral("Barcode-Trennseite"));
    btnTrennInfo = new QPushButton(QStringLiteral("Info"));
    auto* tl = new QHBoxLayout(m_trenngruppe);
    tl->addWidget(cbMarkierteSeiten);
    tl->addWidget(cbTextTrennseite);
    tl->addWidget(cbBarcodeTrennseite);
    tl->addWidget(btnTrennInfo);
    ol->addWidget(m_trenngruppe);
    connect(btnTrennInfo, &QPushButton::clicked, this, &TformZuordnung::TrennseitenInfo);
    connect(cbMarkierteSeiten, &QCheckBox::toggled, this, [this](bool an) {
        for (QCheckBox* c : {cbTextTrennseite, cbBarcodeTrennseite}) {
            if (an)
                c->setChecked(false);
            c->setEnabled(!an);
        }
    });
    for (QCheckBox* c : {cbTextTrennseite, cbBarcodeTrennseite})
        connect(c, &QCheckBox::toggled, this, [this] {
            const bool eine = cbTextTrennseite->isChecked() || cbBarcodeTrennseite->isChecked();
            if (eine)
                cbMarkierteSeiten->setChecked(false);
            cbMarkierteSeiten->setEnabled(!eine);
        });

    gbKfz = new QGroupBox;
    cbAutoKfzSuche = new QCheckBox(QStringLiteral("In neuen Dateien automatisch nach Kfz-Kennz. suchen"));
    // On: a new PDF's plate is looked up without a click.
    cbAutoKfzSuche->setChecked(true);
    auto* btnKfzSuchen = new QPushButton(QStringLiteral("Kfz-Kennzeichen suchen"));
    auto* kl = new QHBoxLayout(gbKfz);
    kl->addWidget(cbAutoKfzSuche);
    kl->addWidget(btnKfzSuchen);
    gbKfz->hide();
    ol->addWidget(gbKfz);
    connect(btnKfzSuchen, &QPushButton::clicked, this, [this, btnKfzSuchen] {
        if (KfzKzSuchen)
            KfzKzSuchen(btnKfzSuchen);
    });

    // The TIRVO document view hangs on this box; until it is part of the program the box stays hidden.
    cbDokumenteZeigen = new QCheckBox(QStringLiteral("Dokumente zum Kunden/Vertrag zeigen"));
    cbDokumenteZeigen->hide();
    ol->addWidget(cbDokumenteZeigen);

    auto neueAnsicht = [this](tListe liste) {
        auto* v = new QTableView;
        v->setModel(Liste(liste));
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->verticalHeader()->hide();
        m_ansichten.insert(static_cast<int>(liste), v);
        connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, liste] { zeileGewaehlt(liste); });
        return v;
    };
    for (tListe li : {tListe::Kunden, tListe::KundenVertraege, tListe::Vertraege, tListe::KfzVertraege,
                      tListe::Gesellschaften, tListe::Schaeden, tListe::Vorgaenge})
        neueAnsicht(li);

    actVorgangInTirvo = new QAction(QStringLiteral("Vorgang in TIRVO.5 aufrufen"), this);
    actVorgangInTirvo->setVisible(FernsteuerungDa);
    actZurVorgangSeite = new QAction(QStringLiteral("Mit diesem Vorgang zur Vorgang-Seite wechseln"), this);
    connect(actVorgangInTirvo, &QAction::triggered, this, [this] {
        const tListe li = static_cast<tListe>(actVorgangInTirvo->data().toInt());
        const QTableView* v = m_prozesse.value(static_cast<int>(li)).ansicht;
        if (v && v->currentIndex().isValid())
            emit VorgangInTirvoAufrufen(
                Prozessliste(li)->Wert(v->currentIndex().row(), QStringLiteral("NUMMER")).toString());
    });
    connect(actZurVorgangSeite, &QAction::triggered, this,
            [this] { ZurVorgangSeite(static_cast<tListe>(actZurVorgangSeite->data().toInt())); });

    pcSeiten = new QTabWidget;
    // Kunde / Vertrag
    {
        auto* s = new QWidget;
        auto* sl = new QVBoxLayout(s);
        editName = new QLineEdit;
        editPLZ = new QLineEdit;
        editOrt = new QLineEdit;
        btnKundeSuchen = new QPushButton(QStringLiteral("Suchen"));
        cbVertraegeZeigen = new QCheckBox(QStringLiteral("Verträge zeigen"));
        cbVertraegeZeigen->setChecked(true);
        cbVorgaengeKunde = new QCheckBox(QStringLiteral("Vorgänge zeigen"));
        cbVorgaengeKunde->hide();
        m_kundenOben = new QWidget;
        auto* ko = new QVBoxLayout(m_kundenOben);
        ko->setContentsMargins(0, 0, 0, 0);
        ko->addWidget(
            zeile({text("Name"), editName, text("PLZ"), editPLZ, text("Ort"), editOrt, btnKundeSuchen}));
        ko->addWidget(zeile({cbVertraegeZeigen, cbVorgaengeKunde}));
        sl->addWidget(m_kundenOben);

        m_kundenPanel = prozessAnsicht(tListe::Kunden);
        editVertragFilter = new QLineEdit;
        cboxFilterStatus = new QComboBox;
        for (const char* st : Stati)
            cboxFilterStatus->addItem(QString::fromLatin1(st));
        cboxFilterAb = zahlenAuswahl(9);
        cboxFilterAb->setCurrentText(QStringLiteral("3"));
        m_vertragPanel = new QWidget;
        auto* vp = new QVBoxLayout(m_vertragPanel);
        vp->setContentsMargins(0, 0, 0, 0);
        vp->addWidget(zeile({text("Vertragsnummer"), editVertragFilter, cboxFilterStatus, text("Suche ab"),
                             cboxFilterAb, text(". Zeichen")}));
        vp->addWidget(prozessAnsicht(tListe::KundenVertraege), 1);
        m_kundenSplitter = new QSplitter(Qt::Vertical);
        m_kundenSplitter->addWidget(m_kundenPanel);
        m_kundenSplitter->addWidget(m_vertragPanel);
        m_kundenSplitter->setChildrenCollapsible(false);
        sl->addWidget(m_kundenSplitter, 1);
        m_kundenPanel->hide();
        m_vertragPanel->hide();

        for (QLineEdit* e : {editName, editPLZ, editOrt})
            connect(e, &QLineEdit::returnPressed, this, &TformZuordnung::kundeSuchen);
        connect(btnKundeSuchen, &QPushButton::clicked, this, &TformZuordnung::kundeSuchen);
        connect(cbVertraegeZeigen, &QCheckBox::clicked, this, &TformZuordnung::vertraegeZeigenGeklickt);
        connect(cbVorgaengeKunde, &QCheckBox::clicked, this, [this](bool an) {
            ProzesslisteSchalten(tListe::Kunden, an);
            ProzesslisteSchalten(tListe::KundenVertraege, an);
        });
        const auto filterGeaendert = [this] {
            if (Liste(tListe::KundenVertraege)->Offen())
                kundenZeileGewaehlt();
        };
        connect(editVertragFilter, &QLineEdit::textEdited, this, filterGeaendert);
        connect(cboxFilterStatus, &QComboBox::activated, this, filterGeaendert);

        // "Vorgänge zeigen" in the context menus of the customer and contract lists switches that list alone.
        actVorgaengeKunde = new QAction(QStringLiteral("Vorgänge zeigen"), this);
        actVorgaengeKundenVertrag = new QAction(QStringLiteral("Vorgänge zeigen"), this);
        for (auto [li, act] : {std::pair{tListe::Kunden, actVorgaengeKunde},
                               std::pair{tListe::KundenVertraege, actVorgaengeKundenVertrag}}) {
            act->setCheckable(true);
            QTableView* v = ansicht(li);
            v->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(v, &QWidget::customContextMenuRequested, this, [v, a = act](const QPoint& pos) {
                QMenu menu;
                menu.addAction(a);
                menu.exec(v->viewport()->mapToGlobal(pos));
            });
            connect(act, &QAction::triggered, this,
                    [this, li = li](bool an) { ProzesslisteSchalten(li, an); });
        }
        pcSeiten->addTab(s, QStringLiteral("Kunde / Vertrag"));
    }
    // Vertragsnummer
    {
        auto* s = new QWidget;
        auto* sl = new QVBoxLayout(s);
        editVertragsnummer = new QLineEdit;
        cboxVertragStatus = new QComboBox;
        for (const char* st : Stati)
            cboxVertragStatus->addItem(QString::fromLatin1(st));
        cboxVertragAb = zahlenAuswahl(9);
        cbVorgaengeVertrag = new QCheckBox(QStringLiteral("Vorgänge zeigen"));
        lblVertragStatus = new QLabel;
        sl->addWidget(zeile({text("Vertragsnummer"), editVertragsnummer, cboxVertragStatus, text("Suche ab"),
                             cboxVertragAb, text(". Zeichen"), cbVorgaengeVertrag}));
        sl->addWidget(prozessAnsicht(tListe::Vertraege), 1);
        sl->addWidget(lblVertragStatus);
        connect(editVertragsnummer, &QLineEdit::textChanged, this, &TformZuordnung::vertragSuchen);
        connect(cboxVertragStatus, &QComboBox::currentIndexChanged, this, &TformZuordnung::vertragSuchen);
        suchAb(cboxVertragAb, VertragMinZeichen, VertragAbZeichen);
        connect(cbVorgaengeVertrag, &QCheckBox::clicked, this,
                [this](bool an) { ProzesslisteSchalten(tListe::Vertraege, an); });
        pcSeiten->addTab(s, QStringLiteral("Vertragsnummer"));
    }
    // Kfz-Kennzeichen
    {
        auto* s = new QWidget;
        auto* sl = new QVBoxLayout(s);
        editKfzKennzeichen = new QLineEdit;
        cboxKfzAb = zahlenAuswahl(5);
        cbVorgaengeKfz = new QCheckBox(QStringLiteral("Vorgänge zeigen"));
        lblKfzStatus = new QLabel;
        sl->addWidget(zeile({text("Kfz-Kennzeichen"), editKfzKennzeichen, text("Suche ab"), cboxKfzAb,
                             text(". Zeichen"), cbVorgaengeKfz}));
        sl->addWidget(prozessAnsicht(tListe::KfzVertraege), 1);
        sl->addWidget(lblKfzStatus);
        editKfzKennzeichen->installEventFilter(this);
        connect(editKfzKennzeichen, &QLineEdit::textChanged, this, &TformZuordnung::kfzSuchen);
        suchAb(cboxKfzAb, KfzMinZeichen, KfzAbZeichen);
        connect(cbVorgaengeKfz, &QCheckBox::clicked, this,
                [this](bool an) { ProzesslisteSchalten(tListe::KfzVertraege, an); });
        pcSeiten->addTab(s, QStringLiteral("Kfz-Kennzeichen"));
    }
    // Gesellschaft
    {
        auto* s = new QWidget;
        auto* sl = new QVBoxLayout(s);
        editGesellschaft = new QLineEdit;
        cboxGesellAb = zahlenAuswahl(5);
        lblGesellStatus = new QLabel;
        sl->addWidget(zeile({text("Gesellschaft:"), editGesellschaft, text("Suche beginnt ab dem "),
                             cboxGesellAb, text(". Zeichen")}));
        sl->addWidget(ansicht(tListe::Gesellschaften), 1);
        sl->addWidget(lblGesellStatus);
        connect(editGesellschaft, &QLineEdit::textChanged, this, &TformZuordnung::gesellschaftSuchen);
        suchAb(cboxGesellAb, GesellMinZeichen, GesellAbZeichen);
        pcSeiten->addTab(s, QStringLiteral("Gesellschaft"));
    }
    // Schaden
    {
        auto* s = new QWidget;
        auto* sl = new QVBoxLayout(s);
        editSchadenKunde = new QLineEdit;
        editSNR = new QLineEdit;
        editSNRI = new QLineEdit;
        btnSchadenSuchen = new QPushButton(QStringLiteral("Suchen"));
        sl->addWidget(zeile({text("Kunde"), editSchadenKunde, text("S-NR"), editSNR, text("Eigene S-NR"),
                             editSNRI, btnSchadenSuchen}));
        sl->addWidget(ansicht(tListe::Schaeden), 1);
        for (QLineEdit* e : {editSchadenKunde, editSNR, editSNRI})
            connect(e, &QLineEdit::returnPressed, this, &TformZuordnung::schadenSuchen);
        connect(btnSchadenSuchen, &QPushButton::clicked, this, &TformZuordnung::schadenSuchen);
        pcSeiten->addTab(s, QStringLiteral("Schaden"));
    }
    // Vorgang
    {
        auto* s = new QWidget;
        auto* sl = new QVBoxLayout(s);
        editVoNr = new QLineEdit;
        editBetreff = new QLineEdit;
        editVSNr = new QLineEdit;
        btnVorgangSuchen = new QPushButton(QStringLiteral("Suchen"));
        lblVorgangName = new QLabel;
        lblVorgangVertrag = new QLabel;
        sl->addWidget(zeile({text("VoNr"), editVoNr, text("Betreff"), editBetreff, text("VSNr"), editVSNr,
                             btnVorgangSuchen}));
        sl->addWidget(ansicht(tListe::Vorgaenge), 1);
        sl->addWidget(lblVorgangName);
        sl->addWidget(lblVorgangVertrag);
        for (QLineEdit* e : {editVoNr, editBetreff, editVSNr})
            connect(e, &QLineEdit::returnPressed, this, &TformZuordnung::vorgangSuchen);
        connect(btnVorgangSuchen, &QPushButton::clicked, this, &TformZuordnung::vorgangSuchen);
        pcSeiten->addTab(s, QStringLiteral("Vorgang"));
    }
    l->addWidget(pcSeiten, 1);
    connect(pcSeiten, &QTabWidget::currentChanged, this,
            [this](int i) { SeiteOeffnen(static_cast<tSeite>(i)); });

    // Hand-over area.
    m_uebergabeBereich = new QWidget;
    auto* ul = new QVBoxLayout(m_uebergabeBereich);
    ul->setContentsMargins(0, 0, 0, 0);
    cboxBelegart = new QComboBox;
    lesbarMachen(cboxBelegart);
    btnBelegarten = new QPushButton(QStringLiteral("..."));
    btnBelegarten->setFixedWidth(28);
    m_belegartZeile = zeile({text("Belegart auswählen:"), cboxBelegart, btnBelegarten});
    ul->addWidget(m_belegartZeile);
    connect(btnBelegarten, &QPushButton::clicked, this, &TformZuordnung::BelegartenEinstellen);
    connect(cboxBelegart, &QComboBox::activated, this, &TformZuordnung::DateinameGenerieren);
    cboxDokTyp = new QComboBox;
    lesbarMachen(cboxDokTyp);
    auto* btnDokTypHilfe = hilfeKnopf();
    m_doktypZeile = zeile({text("TIRVO Dokumententyp:"), cboxDokTyp, btnDokTypHilfe});
    ul->addWidget(m_doktypZeile);
    connect(cboxDokTyp, &QComboBox::activated, this, &TformZuordnung::DateinameGenerieren);
    connect(btnDokTypHilfe, &QPushButton::clicked, this, [this] { emit HilfeKontextGewuenscht(1006); });

    rbKunde = new QRadioButton(QStringLiteral("Kunde"));
    rbVertrag = new QRadioButton(QStringLiteral("Vertrag"));
    rbVertrag->setChecked(true);
    auto* zuordnungGruppe = new QButtonGroup(this);
    zuordnungGruppe->addButton(rbKunde);
    zuordnungGruppe->addButton(rbVertrag);
    m_zugriff = new QStandardItemModel(this);
    cboxZugriff = new QComboBox;
    cboxZugriff->setModel(m_zugriff);
    cboxZugriff->setEditable(true);
    cboxZugriff->lineEdit()->setReadOnly(true);
    lesbarMachen(cboxZugriff);
    cboxZugriff->view()->viewport()->installEventFilter(this);
    connect(m_zugriff, &QStandardItemModel::itemChanged, this, &TformZuordnung::zugriffAnzeigen);
    editBelegdatum = new QLineEdit;
    editBelegdatum->setInputMask(QStringLiteral("99.99.0000;_"));
    editBelegdatum->setMaximumWidth(90);
    btnDatumAuf = new QToolButton;
    btnDatumAuf->setArrowType(Qt::UpArrow);
    btnDatumAb = new QToolButton;
    btnDatumAb->setArrowType(Qt::DownArrow);
    auto* dreh = new QWidget;
    auto* dl = new QVBoxLayout(dreh);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    for (QToolButton* b : {btnDatumAuf, btnDatumAb}) {
        b->setFixedSize(16, 11);
        dl->addWidget(b);
    }
    m_datumZeile = zeile({text("Belegdatum"), editBelegdatum, dreh});
    m_zuordnungZeile =
        zeile({text("Zuordnung "), rbKunde, rbVertrag, text("Zugriff"), cboxZugriff, m_datumZeile});
    ul->addWidget(m_zuordnungZeile);
    editBelegdatum->installEventFilter(this);
    connect(editBelegdatum, &QLineEdit::textChanged, this, &TformZuordnung::datumGeaendert);
    connect(btnDatumAuf, &QToolButton::clicked, this, [this] { BelegdatumDrehen(1); });
    connect(btnDatumAb, &QToolButton::clicked, this, [this] { BelegdatumDrehen(-1); });
    for (QRadioButton* rb : {rbKunde, rbVertrag})
        connect(rb, &QRadioButton::clicked, this, [this, rb] {
            cboxOrdner->clear();
            cboxOrdner->addItems(rb == rbKunde ? TIRVOOrdnerKunde : TIRVOOrdnerVertrag);
            cboxOrdner->setCurrentIndex(0);
            if (rb == rbVertrag && !cbVertraegeZeigen->isChecked()) {
                cbVertraegeZeigen->setChecked(true);
                vertraegeZeigenGeklickt(true);
            }
            if (AktuelleSeite() == tSeite::spKundeVertrag)
                DateinameGenerieren();
            TerminPanelRegel();
        });
    cboxVonAn = new QComboBox;
    m_vonAnZeile = zeile({text("TIRVO Von / An:"), cboxVonAn});
    m_vonAnZeile->hide(); // never shown
    ul->addWidget(m_vonAnZeile);
    cboxOrdner = new QComboBox;
    cboxOrdner->setEditable(true);
    lesbarMachen(cboxOrdner);
    m_ordnerZeile = zeile({text("TIRVO Ordner:"), cboxOrdner});
    ul->addWidget(m_ordnerZeile);
    editDateiname = new QLineEdit;
    editDateiname->setMinimumWidth(260);
    btnSchema = new QPushButton(QStringLiteral("..."));
    btnSchema->setFixedWidth(28);
    auto* btnSchemaHilfe = hilfeKnopf();
    cbOriginalDateiname = new QCheckBox(QStringLiteral("Original Dateiname benutzen"));
    m_dateinameZeile =
        zeile({text("Dateiname für TIRVO"), editDateiname, btnSchema, btnSchemaHilfe, cbOriginalDateiname});
    ul->addWidget(m_dateinameZeile);
    connect(btnSchema, &QPushButton::clicked, this, &TformZuordnung::SchemaEinstellen);
    connect(btnSchemaHilfe, &QPushButton::clicked, this, [this] { emit HilfeKontextGewuenscht(1003); });
    connect(cbOriginalDateiname, &QCheckBox::clicked, this, [this](bool an) {
        m_belegartZeile->setVisible(!an);
        DateinameGenerieren();
    });
    rbXML = new QRadioButton(QStringLiteral("XML"));
    rbXMLTermin = new QRadioButton(QStringLiteral("XML+Termin"));
    rbVerzeichnis = new QRadioButton(QStringLiteral("Verzeichnis"));
    rbVerzeichnis->setChecked(true);
    auto* zielGruppe = new QButtonGroup(this);
    for (QRadioButton* rb : {rbXML, rbXMLTermin, rbVerzeichnis}) {
        zielGruppe->addButton(rb);
        connect(rb, &QRadioButton::clicked, this, &TformZuordnung::TerminPanelRegel);
    }
    m_ziele = new QStandardItemModel(0, 2, this);
    cboxZielverzeichnis = new QComboBox;
    auto* zielAnsicht = new QTableView;
    zielAnsicht->horizontalHeader()->hide();
    zielAnsicht->verticalHeader()->hide();
    zielAnsicht->setSelectionBehavior(QAbstractItemView::SelectRows);
    cboxZielverzeichnis->setModel(m_ziele);
    cboxZielverzeichnis->setView(zielAnsicht);
    cboxZielverzeichnis->setModelColumn(0);
    cboxZielverzeichnis->setMinimumContentsLength(12);
    zielAnsicht->setColumnWidth(0,
                                cboxZielverzeichnis->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
    zielAnsicht->horizontalHeader()->setStretchLastSection(true);
    zielAnsicht->setMinimumWidth(360);
    cboxZielverzeichnis->hide();
    btnVerzeichnisse = new QPushButton(QStringLiteral("..."));
    btnVerzeichnisse->setFixedWidth(28);
    auto* btnZielHilfe = hilfeKnopf();
    m_zielZeile = zeile({text("Ziel:"), rbXML, rbXMLTermin, rbVerzeichnis, cboxZielverzeichnis,
                         btnVerzeichnisse, btnZielHilfe});
    ul->addWidget(m_zielZeile);
    connect(btnVerzeichnisse, &QPushButton::clicked, this, &TformZuordnung::VerzeichnisseEinstellen);
    connect(btnZielHilfe, &QPushButton::clicked, this, [this] { emit HilfeKontextGewuenscht(1007); });
    for (QPushButton* b : {btnBelegarten, btnSchema, btnVerzeichnisse})
        b->setVisible(FEinstellButtonsZeigen);

    // The appointment panel " Termin setzen ".
    gbTermin = new QGroupBox(QStringLiteral(" Termin setzen "));
    {
        auto* g = new QGridLayout(gbTermin);
        cboxVon = new QComboBox;
        cboxFuer = new QComboBox;
        auto* terminZu = new QGroupBox(QStringLiteral(" Termin zu "));
        rbTerminZuVertrag = new QRadioButton(QStringLiteral("Vertrag"));
        rbTerminZuKunde = new QRadioButton(QStringLiteral("Kunde"));
        auto* tz = new QHBoxLayout(terminZu);
        tz->addWidget(rbTerminZuVertrag);
        tz->addWidget(rbTerminZuKunde);
        auto* artGruppe = new QGroupBox(QStringLiteral("Art des Termins"));
        rbArtTermin = new QRadioButton(QStringLiteral("Termin"));
        rbArtAufgabe = new QRadioButton(QStringLiteral("Aufgabe"));
        rbArtVorgang = new QRadioButton(QStringLiteral("Vorgang neu"));
        rbArtTermin->setChecked(true);
        auto* ag = new QHBoxLayout(artGruppe);
        for (QRadioButton* rb : {rbArtTermin, rbArtAufgabe, rbArtVorgang}) {
            ag->addWidget(rb);
            connect(rb, &QRadioButton::toggled, this, [this] {
                lblEnddatum->setVisible(rbArtTermin->isChecked());
                dateEnde->setVisible(rbArtTermin->isChecked());
            });
        }
        auto datum = [] {
            auto* d = new QDateEdit;
            d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            d->setCalendarPopup(true);
            return d;
        };
        dateTermin = datum();
        dateEnde = datum();
        lblEnddatum = text("Enddatum");
        editGrund = new QLineEdit;
        memoInfo = new QPlainTextEdit;
        memoInfo->setMaximumHeight(60);
        cboxPrio = new QComboBox;
        cboxPrio->addItems(Prioritaeten());
        gbAlarm = new QGroupBox(QStringLiteral("Alarm"));
        gbAlarm->setCheckable(true);
        gbAlarm->setChecked(false);
        dateAlarm = datum();
        timeAlarm = new QTimeEdit;
        timeAlarm->setDisplayFormat(QStringLiteral("HH:mm"));
        timeAlarm->setTime(QTime(8, 0));
        auto* al = new QHBoxLayout(gbAlarm);
        al->addWidget(dateAlarm);
        al->addWidget(timeAlarm);
        g->addWidget(text("Von"), 0, 0);
        g->addWidget(cboxVon, 0, 1);
        g->addWidget(text("Für"), 0, 2);
        g->addWidget(cboxFuer, 0, 3);
        g->addWidget(terminZu, 1, 0, 1, 2);
        g->addWidget(artGruppe, 1, 2, 1, 2);
        g->addWidget(text("Datum"), 2, 0);
        g->addWidget(dateTermin, 2, 1);
        g->addWidget(lblEnddatum, 2, 2);
        g->addWidget(dateEnde, 2, 3);
        g->addWidget(text("Grund"), 3, 0);
        g->addWidget(editGrund, 3, 1, 1, 3);
        g->addWidget(text("Info"), 4, 0);
        g->addWidget(memoInfo, 4, 1, 1, 3);
        g->addWidget(text("Prioritaet"), 5, 0);
        g->addWidget(cboxPrio, 5, 1);
        g->addWidget(gbAlarm, 5, 2, 1, 2);
    }
    gbTermin->hide();
    ul->addWidget(gbTermin);
    l->addWidget(m_uebergabeBereich);

    cbQuelldateiLoeschen = new QCheckBox(QStringLiteral("Quelldatei löschen"));
    m_speichernAls = new QComboBox;
    m_speichernAls->addItems({QStringLiteral("TIF"), QStringLiteral("PDF")});
    m_speichernAls->setCurrentIndex(1);
    cbEmailSenden = new QCheckBox(QStringLiteral("Email senden"));
    cbEmailSenden->setChecked(true);
    cbEmailSenden->setToolTip(
        QStringLiteral("Beim Zuordnen die Datei als Mailanhang an definierten Empfänger senden"));
    cbEmailSenden->hide();
    cbMaskeLeeren = new QCheckBox(QStringLiteral("Maske leeren"));
    cbMaskeLeeren->setToolTip(QStringLiteral("Beim Zuordnen alle Eingaben zurücksetzen"));
    btnHilfe = new QPushButton(QStringLiteral("Hilfe"));
    btnAuslassen = new QPushButton(QStringLiteral("Datei auslassen"));
    btnVSNrKopieren = new QPushButton(QStringLiteral("VSNr kopieren"));
    btnNameKopieren = new QPushButton(QStringLiteral("Name kopieren"));
    btnUebergeben = new QPushButton(QStringLiteral("Datei an TIRVO übergeben"));
    btnLoeschen = new QPushButton(QStringLiteral("Datei löschen"));
    btnKundeAufrufen = new QPushButton(QStringLiteral("Kunde in TIRVO aufrufen"));
    btnKundeAufrufen->setToolTip(QStringLiteral("Sprung zum Kunden in TIRVO"));
    btnVertragAufrufen = new QPushButton(QStringLiteral("Vertrag in TIRVO aufrufen"));
    btnVertragAufrufen->setToolTip(QStringLiteral("Sprung zum Vertrag in TIRVO"));
    btnKundeAufrufen->setVisible(FernsteuerungDa);
    btnVertragAufrufen->setVisible(FernsteuerungDa);
    m_optionenZeile = zeile({cbQuelldateiLoeschen, m_speichernAls, cbEmailSenden, cbMaskeLeeren});
    l->addWidget(m_optionenZeile);
    l->addWidget(zeile({btnHilfe, btnAuslassen, btnVSNrKopieren, btnNameKopieren, btnUebergeben, btnLoeschen,
                        btnKundeAufrufen, btnVertragAufrufen}));
    connect(btnUebergeben, &QPushButton::clicked, this, &TformZuordnung::DateiAnTirvoUebergeben);
    connect(cbMaskeLeeren, &QCheckBox::clicked, this, &TformZuordnung::MaskeLeerenGeaendert);
    connect(btnHilfe, &QPushButton::clicked, this, [this] {
        const QString wort = HilfeSchluesselwort(FZuordnungsTyp);
        if (!wort.isEmpty())
            emit HilfeGewuenscht(wort);
    });
    connect(btnAuslassen, &QPushButton::clicked, this, &TformZuordnung::DateiAuslassenClick);
    connect(btnLoeschen, &QPushButton::clicked, this, &TformZuordnung::DateiLoeschenClick);
    connect(btnNameKopieren, &QPushButton::clicked, this, [this] {
        const tSeite s = AktuelleSeite();
        const tListe li = s == tSeite::spKfzKennzeichen   ? tListe::KfzVertraege
                          : s == tSeite::spVertragsnummer ? tListe::Vertraege
                          : s == tSeite::spSchaden        ? tListe::Schaeden
                                                          : tListe::Kunden;
        if (Liste(li)->Offen())
            QApplication::clipboard()->setText(
                Liste(li)->Wert(AusgewaehlteZeile(li), QStringLiteral("VNAME")).toString());
    });
    connect(btnVSNrKopieren, &QPushButton::clicked, this, [this] {
        const tSeite s = AktuelleSeite();
        const tListe li = s == tSeite::spKfzKennzeichen   ? tListe::KfzVertraege
                          : s == tSeite::spVertragsnummer ? tListe::Vertraege
                          : s == tSeite::spSchaden        ? tListe::Schaeden
                                                          : tListe::KundenVertraege;
        if (Liste(li)->Offen())
            QApplication::clipboard()->setText(
                Liste(li)->Wert(AusgewaehlteZeile(li), QStringLiteral("VNR")).toString());
    });
    uebergabeKnopf(false);
}

void TformZuordnung::SetZuordnungsTyp(tZuordnungsTyp typ)
{
    FZuordnungsTyp = typ;
    const ModusAnzeige m = ModusUmschalten(typ);
    lbDateien->setVisible(m.dateiliste);
    m_trenngruppe->setVisible(m.trenngruppeUndSpeichernAls);
    m_speichernAls->setVisible(m.trenngruppeUndSpeichernAls);
    cbQuelldateiLoeschen->setVisible(m.quelldateiLoeschenSichtbar);
    if (m.quelldateiLoeschenHaken)
        cbQuelldateiLoeschen->setChecked(*m.quelldateiLoeschenHaken);
    if (m.letzteSeiteTIF)
        LetzteSeiteTIF = *m.letzteSeiteTIF;
    btnHilfe->setVisible(m.hilfeSichtbar);
    // In the search mode the rows of the hand-over go, and the record pages take the height.
    m_uebergabeBereich->setVisible(m.uebergabeBereich);
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnUebergeben, btnAuslassen, btnLoeschen, cbMaskeLeeren})
        w->setVisible(m.uebergabeBereich);
    if (!m.uebergabeBereich) {
        gbKfz->hide();
        gbTermin->hide();
        cbEmailSenden->hide();
    }
    cbVorgaengeKunde->setVisible(typ == ztSuchen);
    obenBemessen();
}

void TformZuordnung::obenBemessen()
{
    // The top area is as high as its visible content; the plate group adds its height when shown.
    int h = 0;
    int sichtbar = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{lbDateien, m_trenngruppe, gbKfz, cbDokumenteZeigen})
        if (!w->isHidden()) {
            h += w == lbDateien ? lbDateien->height() : w->sizeHint().height();
            ++sichtbar;
        }
    const int abstand = panelOben->layout()->spacing() > 0 ? panelOben->layout()->spacing() : 6;
    panelOben->setFixedHeight(h + qMax(0, sichtbar - 1) * abstand);
}

void TformZuordnung::KfzGruppeZeigen(bool zeigen)
{
    gbKfz->setVisible(zeigen && ModusUmschalten(FZuordnungsTyp).kfzGruppeErlaubt);
    obenBemessen();
}

void TformZuordnung::SetEinstellButtonsZeigen(bool zeigen)
{
    FEinstellButtonsZeigen = zeigen;
    for (QPushButton* b : {btnBelegarten, btnSchema, btnVerzeichnisse})
        b->setVisible(zeigen);
}

tSeite TformZuordnung::AktuelleSeite() const
{
    return static_cast<tSeite>(pcSeiten->currentIndex());
}

void TformZuordnung::uebergabeKnopf(bool an)
{
    btnUebergeben->setEnabled(an && !FileName.isEmpty());
}

void TformZuordnung::terminVorgaben()
{
    const QDateTime morgen = QDateTime::currentDateTime().addSecs(24 * 3600);
    dateTermin->setDate(morgen.date());
    dateEnde->setDate(morgen.date());
    dateAlarm->setDate(morgen.date());
    cboxPrio->setCurrentText(QString::fromLatin1(PrioritaetVorgabe));
    gbTermin->hide();
    lblVorgangName->clear();
    lblVorgangVertrag->clear();
}

void TformZuordnung::FormShow()
{
    terminVorgaben();
    // The scheme may have been changed by another window meanwhile.
    m_schema.Vergessen();

    // Lists from the settings database and TIRVO.
    BelegartenOeffnen();
    cboxDokTyp->clear();
    if (DM->TabelleExistiert(QStringLiteral("dokumententypen"))) {
        QSqlQuery q = DM->Abfrage(QStringLiteral("select * from dokumententypen order by doktyp "));
        while (q.next())
            cboxDokTyp->addItem(q.record().value(QStringLiteral("doktyp")).toString());
    }
    auto namen = [this](const char* mainkey) {
        QStringList l;
        const Treffer t = abfragen(tirvo::RegistryNamen(QString::fromLatin1(mainkey)));
        for (const QVariantList& z : t.zeilen)
            l << z.value(0).toString();
        return l;
    };
    const bool tirvoOffen = tirvo::TIRVOConn().isOpen();
    if (tirvoOffen) {
        TIRVOOrdnerKunde =
            QStringList{QStringLiteral("Standardordner")} + namen("TABELLEN/BRIEF/ORDNER/KUNDE");
        TIRVOOrdnerVertrag =
            QStringList{QStringLiteral("Standardordner")} + namen("TABELLEN/BRIEF/ORDNER/VERTRAG");
        TIRVOVonAn = QStringList{QString()} + namen("TABELLEN/BRIEF/VONAN");
    }
    cboxOrdner->clear();
    cboxOrdner->addItems(TIRVOOrdnerVertrag);
    cboxOrdner->setCurrentIndex(0);
    cboxVonAn->clear();
    cboxVonAn->addItems(TIRVOVonAn);
    cboxVonAn->setCurrentIndex(0);

    // Document rights.
    {
        const QSignalBlocker sperre(m_zugriff);
        m_zugriff->clear();
        if (tirvoOffen) {
            QStringList rechte;
            for (const QVariantList& z : abfragen(ZugriffSql()).zeilen)
                rechte << z.value(0).toString();
            const QList<bool> haken = ZugriffVorgabe(rechte);
            for (qsizetype i = 0; i < rechte.size(); ++i) {
                auto* it = new QStandardItem(rechte.at(i));
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                it->setCheckState(haken.at(i) ? Qt::Checked : Qt::Unchecked);
                m_zugriff->appendRow(it);
            }
        }
    }
    zugriffAnzeigen();

    ZielverzeichnisRegel();

    EnterGedrueckt = false;
    pcSeiten->blockSignals(true);
    pcSeiten->setCurrentIndex(0);
    pcSeiten->blockSignals(false);
    uebergabeKnopf(false);
    editDateiname->clear();
    editBelegdatum->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));

    KfzMinZeichen = MinZeichenLesen(KfzAbZeichen);
    VertragMinZeichen = MinZeichenLesen(VertragAbZeichen);
    GesellMinZeichen = MinZeichenLesen(GesellAbZeichen);
    for (auto [c, n] : {std::pair{cboxKfzAb, KfzMinZeichen}, std::pair{cboxVertragAb, VertragMinZeichen},
                        std::pair{cboxGesellAb, GesellMinZeichen}}) {
        const QSignalBlocker sperre(c);
        c->setCurrentText(QString::number(n));
    }
    kfzSuchen();
    vertragSuchen();
    kundenseiteZuruecksetzen();
    gesellschaftSuchen();
    SeiteOeffnen(tSeite::spKundeVertrag);

    cbEmailSenden->setVisible(MailsVersenden && FZuordnungsTyp != ztSuchen);

    for (tListe li : {tListe::Kunden, tListe::KundenVertraege, tListe::Vertraege, tListe::KfzVertraege})
        ProzesslisteSchalten(li, false);
    for (QCheckBox* c : {cbVorgaengeKunde, cbVorgaengeVertrag, cbVorgaengeKfz})
        c->setChecked(false);
    if (FZuordnungsTyp == ztSuchen)
        cbVorgaengeKunde->setChecked(false);

    MaskeLeeren();
    Anzeigeregeln();
}

void TformZuordnung::BelegartenOeffnen()
{
    const QString vorher = cboxBelegart->currentText();
    cboxBelegart->clear();
    QSqlQuery q = DM->Abfrage(QStringLiteral("select * from belegarten order by belegart "));
    while (q.next())
        cboxBelegart->addItem(q.record().value(QStringLiteral("Belegart")).toString());
    cboxBelegart->setCurrentIndex(vorher.isEmpty() ? -1 : cboxBelegart->findText(vorher));
}

void TformZuordnung::Anzeigeregeln()
{
    m_belegartZeile->setVisible(
        BelegartZeileSichtbar(m_schema.DateinameAufbau(), cbOriginalDateiname->isChecked()));
    m_datumZeile->setVisible(m_schema.MitBelegdatum());
}

void TformZuordnung::SchemaEinstellen()
{
    TformDateinameEinstellung fenster(&m_schema, this);
    connect(&fenster, &TformDateinameEinstellung::HilfeKontext, this,
            &TformZuordnung::HilfeKontextGewuenscht);
    fenster.exec();
    DateinameGenerieren();
    Anzeigeregeln();
}

void TformZuordnung::ZielverzeichnisRegel()
{
    verzeichnisse::Felder felder;
    verzeichnisse::Laden(felder);
    m_mehrereVerz = felder.mehrereVerz;
    const ZielZeile z = ZielverzeichnisZeile(m_mehrereVerz);
    m_ziele->removeRows(0, m_ziele->rowCount());
    if (z.auswahlSichtbar) {
        verzeichnisse::TabelleSicherstellen(*DM);
        QSqlQuery q = DM->Abfrage(ZielverzeichnisseSql());
        while (q.next())
            m_ziele->appendRow(
                {new QStandardItem(q.value(0).toString()), new QStandardItem(q.value(1).toString())});
        cboxZielverzeichnis->setCurrentIndex(m_ziele->rowCount() > 0 ? 0 : -1);
    }
    cboxZielverzeichnis->setVisible(z.auswahlSichtbar);
    rbVerzeichnis->setText(z.radioText);
}

QString TformZuordnung::Zielverzeichnis() const
{
    const int i = cboxZielverzeichnis->currentIndex();
    return i >= 0 ? m_ziele->item(i, 1)->text() : QString();
}

QString TformZuordnung::Zugriff() const
{
    QStringList namen;
    QList<bool> haken;
    for (int i = 0; i < m_zugriff->rowCount(); ++i) {
        namen << m_zugriff->item(i)->text();
        haken << (m_zugriff->item(i)->checkState() == Qt::Checked);
    }
    return ZugriffText(namen, haken);
}

void TformZuordnung::zugriffAnzeigen()
{
    cboxZugriff->lineEdit()->setText(Zugriff());
    cboxZugriff->lineEdit()->setCursorPosition(0);
    // Before the form takes its first keystroke.
    SuchverbindungenVorbereiten();
}

void TformZuordnung::TerminPanelRegel()
{
    const bool offen = FZuordnungsTyp != ztSuchen &&
                       TerminPanelOffen(rbXMLTermin->isChecked(), rbVertrag->isChecked(), AktuelleSeite());
    if (offen && cboxVon->count() == 0) {
        QStringList namen;
        for (const QVariantList& z : abfragen(TerminBenutzerSql()).zeilen)
            namen << z.value(0).toString();
        cboxVon->addItems(namen);
        cboxFuer->addItems(namen);
        cboxVon->setCurrentIndex(namen.isEmpty() ? -1 : 0);
        cboxFuer->setCurrentIndex(namen.isEmpty() ? -1 : 0);
    }
    gbTermin->setVisible(offen);
}

Terminangaben TformZuordnung::TerminAngaben() const
{
    Terminangaben t;
    t.panelOffen = !gbTermin->isHidden();
    t.xmlTerminAktiv = rbXMLTermin->isEnabled();
    t.von = cboxVon->currentText();
    t.fuer = cboxFuer->currentText();
    t.terminZu = rbTerminZuVertrag->isChecked() ? TerminZu::Vertrag
                 : rbTerminZuKunde->isChecked() ? TerminZu::Kunde
                                                : TerminZu::KeineWahl;
    t.art = rbArtAufgabe->isChecked()   ? TerminArt::Aufgabe
            : rbArtVorgang->isChecked() ? TerminArt::VorgangNeu
                                        : TerminArt::Termin;
    t.datum = dateTermin->date();
    t.enddatum = dateEnde->date();
    t.grund = editGrund->text();
    t.info = memoInfo->toPlainText();
    t.prio = cboxPrio->currentText();
    t.alarm = gbAlarm->isChecked();
    t.alarmDatum = dateAlarm->date();
    t.alarmZeit = timeAlarm->time();
    return t;
}

void TformZuordnung::DateilisteChange()
{
    const int i = Dateiliste->ItemIndex();
    if (i < 0) {
        if (DateiVerbergen)
            DateiVerbergen(lbDateien);
        FileName.clear();
        uebergabeKnopf(false);
        return;
    }
    lbDateien->setCurrentIndex(Dateiliste->index(i));
    FileName = Dateiliste->Pfad(i);
    if (DateiZeigen)
        DateiZeigen(lbDateien);
}

void TformZuordnung::MaskeLeeren()
{
    cboxBelegart->setCurrentIndex(-1);
    cboxDokTyp->setCurrentIndex(-1);
    cboxOrdner->setCurrentIndex(cboxOrdner->count() > 0 ? 0 : -1);
}

void TformZuordnung::SeiteOeffnen(tSeite seite)
{
    if (AktuelleSeite() != seite) {
        const QSignalBlocker sperre(pcSeiten);
        pcSeiten->setCurrentIndex(static_cast<int>(seite));
    }
    rbKunde->show();
    rbVertrag->show();
    for (QPushButton* b : {btnNameKopieren, btnKundeAufrufen, btnVSNrKopieren, btnVertragAufrufen})
        b->setEnabled(false);
    const SeitenWechsel w = SeiteWechseln(seite);
    const std::pair<unsigned, QList<QLineEdit*>> felder[] = {
        {sfVertragsnummer, {editVertragsnummer}},
        {sfKennzeichen, {editKfzKennzeichen}},
        {sfKundeName, {editName}},
        {sfKundePLZ, {editPLZ}},
        {sfKundeOrt, {editOrt}},
        {sfGesellschaft, {editGesellschaft}},
        {sfSchadenFelder, {editSchadenKunde, editSNR, editSNRI}},
        {sfVorgangFelder, {editVoNr, editBetreff, editVSNr}}};
    for (const auto& [flag, edits] : felder)
        if (w.leeren & flag)
            for (QLineEdit* e : edits)
                e->clear();
    btnNameKopieren->setVisible(w.nameUndKundeKnoepfe);
    btnVSNrKopieren->setVisible(w.vsnrKnopf);
    btnKundeAufrufen->setVisible(FernsteuerungDa && w.nameUndKundeKnoepfe);
    btnVertragAufrufen->setVisible(FernsteuerungDa && w.vertragAufrufenKnopf);
    rbKunde->setVisible(w.zuordnungsRadios);
    rbVertrag->setVisible(w.zuordnungsRadios);
    if (!w.xmlTerminErlaubt && rbXMLTermin->isChecked())
        rbXML->setChecked(true);
    rbXMLTermin->setEnabled(w.xmlTerminErlaubt);
    switch (w.aktion) {
    case SeitenAktion::KfzSuche:
        editKfzKennzeichen->setFocus();
        kfzSuchen();
        break;
    case SeitenAktion::VertragSuche:
        editVertragsnummer->setFocus();
        vertragSuchen();
        break;
    case SeitenAktion::KundenseiteZuruecksetzen:
        editName->setFocus();
        kundenseiteZuruecksetzen();
        break;
    case SeitenAktion::GesellschaftSuche:
        editGesellschaft->setFocus();
        gesellschaftSuchen();
        break;
    case SeitenAktion::SchadenseiteZuruecksetzen:
        editSchadenKunde->setFocus();
        schadenseiteZuruecksetzen();
        break;
    case SeitenAktion::Vorgangsstart:
        editVoNr->setFocus();
        if (MitVorgangStarten) {
            editVoNr->setText(VoNr);
            VoNr.clear();
            MitVorgangStarten = false;
            vorgangSuchen();
        }
        break;
    }
    TerminPanelRegel();
}

Treffer TformZuordnung::abfragen(const QString& sql)
{
    Treffer t = m_abfragen->Abfragen(sql);
    if (!t.fehler.isEmpty())
        throw DatenbankFehler(t.fehler);
    return t;
}

void TformZuordnung::listeGeoeffnet(tListe liste)
{
    Trefferliste* m = Liste(liste);
    const ListenKnoepfe k =
        KnoepfeNachOeffnen(liste, !FileName.isEmpty(), m->Anzahl(), cbVertraegeZeigen->isChecked());
    uebergabeKnopf(k.uebergabe);
    if (k.nameKopieren)
        btnNameKopieren->setEnabled(*k.nameKopieren);
    if (k.kundeAufrufen)
        btnKundeAufrufen->setEnabled(*k.kundeAufrufen);
    if (k.vsnrKopieren)
        btnVSNrKopieren->setEnabled(*k.vsnrKopieren);
    if (k.vertragAufrufen)
        btnVertragAufrufen->setEnabled(*k.vertragAufrufen);
    if (QLabel* status = statuszeile(liste)) {
        status->setStyleSheet({});
        status->setText(SucheLaeuft(liste) ? QStringLiteral("Weitere Treffer werden geladen …")
                                           : tirvo::TrefferText(m->Anzahl()));
    }
    QTableView* v = m_ansichten.value(static_cast<int>(liste));
    v->show();
    if (m->Anzahl() > 0)
        v->setCurrentIndex(m->index(0, 0));
    zeileGewaehlt(liste);
}

QLabel* TformZuordnung::statuszeile(tListe liste) const
{
    return liste == tListe::Vertraege        ? lblVertragStatus
           : liste == tListe::KfzVertraege   ? lblKfzStatus
           : liste == tListe::Gesellschaften ? lblGesellStatus
                                             : nullptr;
}

bool TformZuordnung::SucheLaeuft(tListe liste) const
{
    for (const Hintergrundsuche* suche : {m_vertragSuche, m_kfzSuche, m_gesellSuche})
        if (suche->Liste()->Liste() == liste)
            return suche->Laeuft();
    return false;
}

void TformZuordnung::sucheBeendet(tListe liste, const QString& fehler)
{
    QLabel* status = statuszeile(liste);
    if (fehler.isEmpty()) {
        status->setStyleSheet({});
        status->setText(tirvo::TrefferText(Liste(liste)->Anzahl()));
        return;
    }
    // The list keeps what arrived before the failure; with nothing in it the hand-over stays off.
    if (!Liste(liste)->Offen() || Liste(liste)->Anzahl() == 0) {
        ansicht(liste)->hide();
        uebergabeKnopf(false);
    }
    status->setStyleSheet(QStringLiteral("color: #b00000"));
    status->setText(fehler);
}

bool TformZuordnung::suchtexteSuchbar(const QStringList& texte)
{
    for (const QString& t : texte) {
        if (const auto hinweis = tirvo::SuchtextHinweis(t)) {
            meldungen().Information(*hinweis);
            return false;
        }
    }
    return true;
}

bool TformZuordnung::SuchverbindungenVorbereiten()
{
    if (!tirvo::TIRVOConn().isOpen())
        return false;
    bool bereit = m_abfragen->Vorbereiten();
    for (Hintergrundsuche* suche : {m_vertragSuche, m_kfzSuche, m_gesellSuche})
        bereit = suche->Vorbereiten() && bereit;
    return bereit;
}

void TformZuordnung::vertragSuchen()
{
    Liste(tListe::Vertraege)->Schliessen();
    const QString t = editVertragsnummer->text();
    if (t.size() < VertragMinZeichen) {
        m_vertragSuche->Verwerfen();
        m_ansichten.value(static_cast<int>(tListe::Vertraege))->hide();
        lblVertragStatus->clear();
        uebergabeKnopf(false);
        return;
    }
    if (tirvo::TIRVOConn().isOpen())
        m_vertragSuche->Starten(tirvo::VertragSuche(t, cboxVertragStatus->currentText()), t);
}

void TformZuordnung::kfzSuchen()
{
    Liste(tListe::KfzVertraege)->Schliessen();
    const QString t = editKfzKennzeichen->text();
    if (t.size() < KfzMinZeichen && !EnterGedrueckt) {
        m_kfzSuche->Verwerfen();
        m_ansichten.value(static_cast<int>(tListe::KfzVertraege))->hide();
        lblKfzStatus->clear();
        uebergabeKnopf(false);
        return;
    }
    EnterGedrueckt = false;
    if (tirvo::TIRVOConn().isOpen())
        m_kfzSuche->Starten(tirvo::KfzSuche(t), t);
}

void TformZuordnung::gesellschaftSuchen()
{
    Liste(tListe::Gesellschaften)->Schliessen();
    const QString t = editGesellschaft->text();
    if (t.size() < GesellMinZeichen) {
        m_gesellSuche->Verwerfen();
        m_ansichten.value(static_cast<int>(tListe::Gesellschaften))->hide();
        lblGesellStatus->clear();
        uebergabeKnopf(false);
        return;
    }
    if (tirvo::TIRVOConn().isOpen())
        m_gesellSuche->Starten(tirvo::GesellschaftSuche(t), t);
}

void TformZuordnung::kundeSuchen()
{
    Liste(tListe::Kunden)->Schliessen();
    Liste(tListe::KundenVertraege)->Schliessen();
    if (!suchtexteSuchbar({editName->text(), editPLZ->text(), editOrt->text()}))
        return;
    Liste(tListe::Kunden)
        ->Oeffnen(abfragen(tirvo::KundenSuche(editName->text(), editPLZ->text(), editOrt->text())));
    m_kundenPanel->show();
    listeGeoeffnet(tListe::Kunden);
    ansicht(tListe::Kunden)->setFocus();
}

void TformZuordnung::kundenseiteZuruecksetzen()
{
    Liste(tListe::Kunden)->Schliessen();
    Liste(tListe::KundenVertraege)->Schliessen();
    for (QLineEdit* e : {editName, editPLZ, editOrt})
        e->clear();
    for (tListe li : {tListe::Kunden, tListe::KundenVertraege})
        Prozessliste(li)->Schliessen();
    m_kundenPanel->hide();
    m_vertragPanel->hide();
    uebergabeKnopf(false);
}

void TformZuordnung::schadenSuchen()
{
    if ((editSchadenKunde->text() + editSNR->text() + editSNRI->text()).trimmed().isEmpty() ||
        !suchtexteSuchbar({editSchadenKunde->text(), editSNR->text(), editSNRI->text()}))
        return;
    Liste(tListe::Schaeden)
        ->Oeffnen(
            abfragen(tirvo::SchadenSuche(editSchadenKunde->text(), editSNR->text(), editSNRI->text())));
    listeGeoeffnet(tListe::Schaeden);
}

void TformZuordnung::schadenseiteZuruecksetzen()
{
    Liste(tListe::Schaeden)->Schliessen();
    for (QLineEdit* e : {editSchadenKunde, editSNR, editSNRI})
        e->clear();
    m_ansichten.value(static_cast<int>(tListe::Schaeden))->hide();
    uebergabeKnopf(false);
}

void TformZuordnung::vorgangSuchen()
{
    if ((editVoNr->text() + editBetreff->text() + editVSNr->text()).trimmed().isEmpty() ||
        !suchtexteSuchbar({editVoNr->text(), editBetreff->text(), editVSNr->text()}))
        return;
    Liste(tListe::Vorgaenge)
        ->Oeffnen(abfragen(tirvo::VorgangSuche(editVoNr->text(), editBetreff->text(), editVSNr->text())));
    listeGeoeffnet(tListe::Vorgaenge);
}

void TformZuordnung::kundenZeileGewaehlt()
{
    Trefferliste* kunden = Liste(tListe::Kunden);
    Liste(tListe::KundenVertraege)->Schliessen();
    Prozessliste(tListe::Kunden)->Schliessen();
    Prozessliste(tListe::KundenVertraege)->Schliessen();
    const int z = AusgewaehlteZeile(tListe::Kunden);
    if (kunden->Anzahl() == 0 || z < 0) {
        m_vertragPanel->hide();
        uebergabeKnopf(false);
        KundeAktName.clear();
        KundeAktPLZ.clear();
        KundeAktTIRVOID.clear();
        return;
    }
    KundeAktName = kunden->Wert(z, QStringLiteral("VNAME")).toString();
    KundeAktPLZ = kunden->Wert(z, QStringLiteral("VN_PLZ")).toString();
    const QString id = kunden->Wert(z, QStringLiteral("TIRVOIDNR")).toString();
    if (cbVertraegeZeigen->isChecked()) {
        if (id != KundeAktTIRVOID) {
            const QSignalBlocker sperre(editVertragFilter);
            editVertragFilter->clear();
        }
        const std::optional<int> ab = FilterAbZeichen(cboxFilterAb->currentText());
        if (!ab) {
            meldungen().Fehler(
                QStringLiteral("„%1“ ist keine gültige Zahl.").arg(cboxFilterAb->currentText()));
            return;
        }
        Liste(tListe::KundenVertraege)
            ->Oeffnen(abfragen(tirvo::KundeVertraegeSuche(id, cboxFilterStatus->currentText(),
                                                          editVertragFilter->text(), *ab)));
        m_vertragPanel->show();
        KundeAktTIRVOID = id;
        listeGeoeffnet(tListe::KundenVertraege);
    } else {
        KundeAktTIRVOID = id;
        DateinameGenerieren();
    }
    if (ProzesslisteAn(tListe::Kunden))
        prozesslisteFuellen(tListe::Kunden, QStringLiteral("Kunde"), id);
}

void TformZuordnung::vertraegeZeigenGeklickt(bool an)
{
    if (an) {
        m_kundenSplitter->setSizes(
            {MerkKundenGridHoehe > 0 ? MerkKundenGridHoehe : m_kundenSplitter->height() / 2,
             m_kundenSplitter->height()});
        kundenZeileGewaehlt();
    } else {
        MerkKundenGridHoehe = m_kundenPanel->height();
        Liste(tListe::KundenVertraege)->Schliessen();
        m_vertragPanel->hide();
        rbKunde->setChecked(true);
        uebergabeKnopf(!FileName.isEmpty() && Liste(tListe::Kunden)->Anzahl() > 0);
    }
    DateinameGenerieren();
}

void TformZuordnung::zeileGewaehlt(tListe liste)
{
    Trefferliste* m = Liste(liste);
    if (!m->Offen())
        return;
    const int z = AusgewaehlteZeile(liste);
    switch (liste) {
    case tListe::Kunden:
        kundenZeileGewaehlt();
        return;
    case tListe::KundenVertraege:
        DateinameGenerieren();
        if (ProzesslisteAn(liste))
            prozesslisteFuellen(liste, QStringLiteral("Vertrag"),
                                m->Wert(z, QStringLiteral("TIRVOIDNR")).toString());
        return;
    case tListe::Vertraege:
    case tListe::KfzVertraege:
        KundeAktName = m->Wert(z, QStringLiteral("VNAME")).toString();
        KundeAktPLZ = m->Wert(z, QStringLiteral("VN_PLZ")).toString();
        DateinameGenerieren();
        if (ProzesslisteAn(liste))
            prozesslisteFuellen(liste, QStringLiteral("Vertrag"),
                                m->Wert(z, QStringLiteral("TIRVOIDNR")).toString());
        return;
    case tListe::Schaeden:
        KundeAktName = m->Wert(z, QStringLiteral("VNAME")).toString();
        KundeAktPLZ = m->Wert(z, QStringLiteral("VN_PLZ")).toString();
        break;
    case tListe::Gesellschaften:
        break;
    case tListe::Vorgaenge: {
        KundeAktName.clear();
        KundeAktPLZ.clear();
        VertragAktNR.clear();
        lblVorgangName->clear();
        lblVorgangVertrag->clear();
        const QString art = m->Wert(z, QStringLiteral("ART")).toString();
        const QString key = m->Wert(z, QStringLiteral("KEY")).toString();
        const QString vor = QStringLiteral("Verknüpfter Name: ");
        if (art == QLatin1String("Kunde")) {
            const Treffer t = abfragen(tirvo::VorgangKunde(key));
            if (!t.zeilen.isEmpty()) {
                KundeAktName = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("VNAME"))).toString();
                KundeAktPLZ = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("VN_PLZ"))).toString();
                lblVorgangName->setText(vor + KundeAktName);
            }
        } else if (art == QLatin1String("Vertrag")) {
            const Treffer t = abfragen(tirvo::VorgangVertrag(key));
            if (!t.zeilen.isEmpty()) {
                KundeAktName = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("VNAME"))).toString();
                KundeAktPLZ = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("VN_PLZ"))).toString();
                VertragAktNR = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("VNR"))).toString();
                lblVorgangName->setText(vor + KundeAktName);
                lblVorgangVertrag->setText(QStringLiteral("Verknüpfter Vertrag: ") + VertragAktNR);
            }
        } else if (art == QLatin1String("Gesellschaft")) {
            const Treffer t = abfragen(tirvo::VorgangGesellschaft(key));
            if (!t.zeilen.isEmpty()) {
                KundeAktName = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("GSNAME"))).toString();
                lblVorgangName->setText(vor + KundeAktName);
            }
        }
        break;
    }
    case tListe::VorgangsListe:
        break;
    }
    DateinameGenerieren();
}

void TformZuordnung::datumGeaendert()
{
    if (m_datumSperre)
        return;
    const QString jetzt = editBelegdatum->displayText().replace(QLatin1Char('_'), QLatin1Char(' '));
    const DatumsFeld f = JahrErgaenzen({jetzt, editBelegdatum->cursorPosition()});
    if (f.text != jetzt) {
        m_datumSperre = true;
        editBelegdatum->setText(f.text);
        editBelegdatum->setCursorPosition(f.cursor);
        m_datumSperre = false;
    }
    DateinameGenerieren();
}

void TformZuordnung::BelegdatumDrehen(int tage)
{
    editBelegdatum->setText(
        DatumDrehen(editBelegdatum->displayText().replace(QLatin1Char('_'), QLatin1Char(' ')), tage,
                    QDate::currentDate()));
}

void TformZuordnung::BelegdatumKalender()
{
    QString datum = editBelegdatum->displayText().replace(QLatin1Char('_'), QLatin1Char(' '));
    emit KalenderGewuenscht(datum.contains(QLatin1Char(' ')) ? QDate() : BelegdatumLesen(datum));
    if (!Kalender)
        Kalender = new TformKalender2015(this);
    if (Kalender->Waehlen(datum, QCursor::pos()))
        editBelegdatum->setText(datum);
}

bool TformZuordnung::ProzesslisteAn(tListe liste) const
{
    return m_prozesse.value(static_cast<int>(liste)).an;
}

Trefferliste* TformZuordnung::Prozessliste(tListe liste) const
{
    return m_prozesse.value(static_cast<int>(liste)).liste;
}

void TformZuordnung::ProzesslisteSchalten(tListe liste, bool an)
{
    auto it = m_prozesse.find(static_cast<int>(liste));
    if (it == m_prozesse.end())
        return;
    it->an = an;
    if (liste == tListe::Kunden)
        actVorgaengeKunde->setChecked(an);
    else if (liste == tListe::KundenVertraege)
        actVorgaengeKundenVertrag->setChecked(an);
    if (!an) {
        it->ansicht->hide();
        it->liste->Schliessen();
        return;
    }
    const int hoehe = qMax(it->splitter->height(), 1);
    const int oben = ProzesslisteObenHoehe(hoehe, liste == tListe::Kunden);
    it->ansicht->show();
    it->splitter->setSizes({oben, qMax(hoehe - oben, 1)});
    zeileGewaehlt(liste);
}

void TformZuordnung::prozesslisteFuellen(tListe liste, const QString& art, const QString& key)
{
    Trefferliste* p = Prozessliste(liste);
    p->Oeffnen(abfragen(tirvo::VorgaengeZu(art, key)));
    QTableView* v = m_prozesse.value(static_cast<int>(liste)).ansicht;
    if (p->Anzahl() > 0)
        v->setCurrentIndex(p->index(0, 0));
}

void TformZuordnung::ZurVorgangSeite(tListe liste)
{
    const QTableView* v = m_prozesse.value(static_cast<int>(liste)).ansicht;
    if (!v || !v->currentIndex().isValid())
        return;
    MitVorgangStarten = true;
    VoNr = Prozessliste(liste)->Wert(v->currentIndex().row(), QStringLiteral("NUMMER")).toString();
    SeiteOeffnen(tSeite::spVorgang);
}

void TformZuordnung::DateinameGenerieren()
{
    DateinameDaten d;
    d.aufbau = m_schema.DateinameAufbau();
    d.datumText = editBelegdatum->displayText().replace(QLatin1Char('_'), QLatin1Char(' '));
    d.belegart = cboxBelegart->currentText();
    d.originalDateiname = cbOriginalDateiname->isChecked();
    d.fileName = FileName;
    d.seite = AktuelleSeite();
    static const tListe je[] = {tListe::Kunden,         tListe::Vertraege, tListe::KfzVertraege,
                                tListe::Gesellschaften, tListe::Schaeden,  tListe::Vorgaenge};
    const tListe l = je[static_cast<int>(d.seite)];
    d.listeOffen = Liste(l)->Offen();
    d.zeile = Liste(l)->Zeile(AusgewaehlteZeile(l));
    d.vertraegeZeigen = cbVertraegeZeigen->isChecked();
    d.vertragslisteOffen = Liste(tListe::KundenVertraege)->Offen();
    d.zuordnungVertrag = rbVertrag->isChecked();
    if (Liste(tListe::KundenVertraege)->Anzahl() > 0)
        d.vertragZeile =
            Liste(tListe::KundenVertraege)->Zeile(qMax(0, AusgewaehlteZeile(tListe::KundenVertraege)));
    d.kundeAktName = KundeAktName;
    d.vertragAktNR = VertragAktNR;
    d.kfzNachschlagen = [this](const QString& id) -> std::optional<QString> {
        const Treffer t = abfragen(tirvo::KfzNachschlagen(id));
        if (t.zeilen.size() != 1)
            return std::nullopt;
        return t.zeilen.at(0).at(0).toString();
    };
    editDateiname->setText(::DateinameGenerieren(d));
    editDateiname->setCursorPosition(0);
}

Formstand TformZuordnung::UebergabeStand()
{
    Formstand s;
    s.seite = AktuelleSeite();
    s.zuordnungVertrag = rbVertrag->isChecked();
    s.ziel = rbXMLTermin->isChecked() ? UebergabeZiel::XMLTermin
             : rbXML->isChecked()     ? UebergabeZiel::XML
                                      : UebergabeZiel::Verzeichnis;
    const auto zeile = [this](tListe li) {
        Trefferliste* m = Liste(li);
        return m->Offen() ? m->Zeile(AusgewaehlteZeile(li)) : QVariantMap();
    };
    s.kunde = zeile(tListe::Kunden);
    // As for the name: with contracts listed and none chosen, the first one counts.
    Trefferliste* kv = Liste(tListe::KundenVertraege);
    if (kv->Offen() && kv->Anzahl() > 0)
        s.kundenVertrag = kv->Zeile(qMax(0, AusgewaehlteZeile(tListe::KundenVertraege)));
    s.vertrag = zeile(tListe::Vertraege);
    s.kfz = zeile(tListe::KfzVertraege);
    s.gesellschaft = zeile(tListe::Gesellschaften);
    s.schaden = zeile(tListe::Schaeden);
    s.vorgang = zeile(tListe::Vorgaenge);

    s.fileName = FileName;
    s.listenDatei = Dateiliste->Ausgewaehlt();
    s.belegdatumText = editBelegdatum->displayText();
    s.mitBelegdatum = m_schema.MitBelegdatum();
    s.dateiname = editDateiname->text();
    s.dateinameAufbau = m_schema.DateinameAufbau();
    s.belegart = cboxBelegart->currentIndex() >= 0 ? cboxBelegart->currentText() : QString();

    s.mehrereZielverzeichnisse = m_mehrereVerz;
    s.zielverzeichnis = Zielverzeichnis();
    if (TirvoExpPfadLesen) {
        s.tirvoExpPfad = TirvoExpPfadLesen();
    } else {
        verzeichnisse::Felder felder;
        verzeichnisse::Laden(felder);
        s.tirvoExpPfad = verzeichnisse::TirvoExpPfad(felder, QString());
    }

    const tirvo::SelectEinstellungen vorlagen = tirvo::MitStandardwerten(tirvo::SelectEinstellungenLesen(*DM));
    s.iniInhaltVertrag = vorlagen.IniInhaltVertrag;
    s.iniInhaltKunde = vorlagen.IniInhaltKunde;
    s.zugriff = Zugriff();
    s.dokTyp = cboxDokTyp->currentText();
    s.ordner = cboxOrdner->currentText();

    s.quelldateiLoeschen = cbQuelldateiLoeschen->isChecked();
    s.maskeLeeren = cbMaskeLeeren->isChecked();
    s.emailSenden = cbEmailSenden->isChecked();
    s.typ = FZuordnungsTyp;
    s.letzteSeiteTIF = LetzteSeiteTIF;
    s.speichernAlsPDF = m_speichernAls->currentText() == QLatin1String("PDF");
    s.termin = TerminAngaben();
    return s;
}

UebergabeFenster TformZuordnung::uebergabeFenster()
{
    UebergabeFenster f;
    f.knopfAktivieren = [this](bool an) { uebergabeKnopf(an); };
    f.belegdatumFokussieren = [this] { editBelegdatum->setFocus(); };
    f.verzeichnisseAufklappen = [this] { cboxZielverzeichnis->showPopup(); };
    f.belegartenAufklappen = [this] { cboxBelegart->showPopup(); };
    f.vorBelegzuordnung = [this](QString& datei) {
        FileName = datei;
        const bool weiter = !VorBelegzuordnung || VorBelegzuordnung(btnUebergeben);
        datei = FileName;
        return weiter;
    };
    f.dateiVerbergen = [this] {
        if (DateiVerbergen)
            DateiVerbergen(btnUebergeben);
    };
    f.eintragEntfernen = [this] {
        Dateiliste->Entfernen(Dateiliste->ItemIndex());
        Dateiliste->SetItemIndex(Dateiliste->Anzahl() > 0 ? 0 : -1);
        DateilisteChange();
        seiteZuruecksetzen();
    };
    f.dateilisteChange = [this] { DateilisteChange(); };
    f.seiteZuruecksetzen = [this] { seiteZuruecksetzen(); };
    f.maskeLeeren = [this] { MaskeLeeren(); };
    return f;
}

void TformZuordnung::seiteZuruecksetzen()
{
    editDateiname->clear();
    switch (AktuelleSeite()) {
    case tSeite::spKfzKennzeichen:
        editKfzKennzeichen->clear();
        kfzSuchen();
        break;
    case tSeite::spVertragsnummer:
        editVertragsnummer->clear();
        vertragSuchen();
        break;
    case tSeite::spKundeVertrag:
        kundenseiteZuruecksetzen();
        break;
    case tSeite::spGesellschaft:
        editGesellschaft->clear();
        gesellschaftSuchen();
        break;
    case tSeite::spSchaden:
    case tSeite::spVorgang:
        break;
    }
}

void TformZuordnung::DateiAnTirvoUebergeben()
{
    Uebergabedaten daten = UebergabedatenAufbauen(UebergabeStand());
    Uebergeben(daten, uebergabeFenster());
}

void TformZuordnung::DateiAuslassenClick()
{
    LetzteSeiteTIF = true;
    DateiAuslassen(uebergabeFenster());
}

void TformZuordnung::DateiLoeschenClick()
{
    LetzteSeiteTIF = true;
    DateiLoeschen(UebergabedatenAufbauen(UebergabeStand()), uebergabeFenster());
}

bool TformZuordnung::eventFilter(QObject* o, QEvent* e)
{
    if (o == editBelegdatum) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            BelegdatumKalender();
            return true;
        }
        if (e->type() == QEvent::FocusIn && editBelegdatum->displayText()
                                                .replace(QLatin1Char('_'), QLatin1Char(' '))
                                                .contains(QLatin1Char(' ')))
            QTimer::singleShot(0, editBelegdatum, &QLineEdit::selectAll);
    } else if (o == editKfzKennzeichen && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Down) {
            Trefferliste* m = Liste(tListe::KfzVertraege);
            if (m->Offen() && m->Anzahl() > 0) {
                ansicht(tListe::KfzVertraege)->setFocus();
                return true;
            }
        } else if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            EnterGedrueckt = true;
            kfzSuchen();
            ClearKeyboardBuffer();
            return true;
        }
    } else if (o == cboxZugriff->view()->viewport() && e->type() == QEvent::MouseButtonRelease) {
        // A click ticks or unticks the entry and keeps the list open.
        const QModelIndex i =
            cboxZugriff->view()->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (QStandardItem* it = m_zugriff->itemFromIndex(i))
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }
    return QWidget::eventFilter(o, e);
}
