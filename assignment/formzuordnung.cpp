#include "assignment/formzuordnung.h"

#include "assignment/dateiname.h"
#include "assignment/suchbefehle.h"
#include "settings/dm.h"
#include "tirvo/suchtext.h"
#include "tirvo/tirvoconn.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const char* const Stati[] = {"Alle Stati", "ANGEBOT", "EIGEN", "FREMD", "FREMDTEIL", "GESPERRT", "INFO", "RUHEND", "STORNO"};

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

QLabel* text(const char* t)
{
    return new QLabel(QString::fromUtf8(t));
}

} // namespace

TformZuordnung::TformZuordnung(QWidget* parent)
    : QWidget(parent), Dateiliste(new ::Dateiliste(this)), panelZuordnung(new QWidget(this))
{
    m_vertragSuche = new Hintergrundsuche(this);
    m_kfzSuche = new Hintergrundsuche(this);
    m_gesellSuche = new Hintergrundsuche(this);
    for (tListe l : {tListe::Kunden, tListe::KundenVertraege, tListe::Vertraege, tListe::KfzVertraege,
                     tListe::Gesellschaften, tListe::Schaeden, tListe::Vorgaenge})
        m_listen.insert(static_cast<int>(l), new Trefferliste(l, this));
    aufbauen();
    connect(m_vertragSuche, &Hintergrundsuche::Fertig, this, [this](const Treffer& t) {
        Liste(tListe::Vertraege)->Oeffnen(t);
        listeGeoeffnet(tListe::Vertraege);
    });
    connect(m_kfzSuche, &Hintergrundsuche::Fertig, this, [this](const Treffer& t) {
        Liste(tListe::KfzVertraege)->Oeffnen(t);
        listeGeoeffnet(tListe::KfzVertraege);
    });
    connect(m_gesellSuche, &Hintergrundsuche::Fertig, this, [this](const Treffer& t) {
        Liste(tListe::Gesellschaften)->Oeffnen(t);
        listeGeoeffnet(tListe::Gesellschaften);
    });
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

void TformZuordnung::aufbauen()
{
    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->addWidget(panelZuordnung);
    auto* l = new QVBoxLayout(panelZuordnung);

    lbDateien = new QListView;
    lbDateien->setModel(Dateiliste);
    l->addWidget(lbDateien);
    connect(lbDateien, &QListView::clicked, this, [this](const QModelIndex& i) {
        Dateiliste->SetItemIndex(i.row());
        DateilisteChange();
    });

    m_trenngruppe = new QGroupBox(QStringLiteral(" Optionen für das Trennen / Zusammenfassen  "));
    cbMarkierteSeiten = new QCheckBox(QStringLiteral("Markierte Seiten zuordnen"));
    cbTextTrennseite = new QCheckBox(QStringLiteral("Text-Trennseite"));
    cbBarcodeTrennseite = new QCheckBox(QStringLiteral("Barcode-Trennseite"));
    auto* tl = new QHBoxLayout(m_trenngruppe);
    tl->addWidget(cbMarkierteSeiten);
    tl->addWidget(cbTextTrennseite);
    tl->addWidget(cbBarcodeTrennseite);
    l->addWidget(m_trenngruppe);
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
    auto* btnKfzSuchen = new QPushButton(QStringLiteral("Kfz-Kennzeichen suchen"));
    auto* kl = new QHBoxLayout(gbKfz);
    kl->addWidget(cbAutoKfzSuche);
    kl->addWidget(btnKfzSuchen);
    gbKfz->hide();
    l->addWidget(gbKfz);
    connect(btnKfzSuchen, &QPushButton::clicked, this, [this, btnKfzSuchen] {
        if (KfzKzSuchen)
            KfzKzSuchen(btnKfzSuchen);
    });

    // Parts of other windows that hang on these controls are wired later; until then they stay hidden.
    cbDokumenteZeigen = new QCheckBox(QStringLiteral("Dokumente zum Kunden/Vertrag zeigen"));
    cbDokumenteZeigen->hide();
    l->addWidget(cbDokumenteZeigen);

    auto ansicht = [this](tListe liste) {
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
        sl->addWidget(zeile({text("Name"), editName, text("PLZ"), editPLZ, text("Ort"), editOrt, btnKundeSuchen,
                             cbVertraegeZeigen}));
        sl->addWidget(ansicht(tListe::Kunden));
        sl->addWidget(ansicht(tListe::KundenVertraege));
        for (QLineEdit* e : {editName, editPLZ, editOrt})
            connect(e, &QLineEdit::returnPressed, this, &TformZuordnung::kundeSuchen);
        connect(btnKundeSuchen, &QPushButton::clicked, this, &TformZuordnung::kundeSuchen);
        connect(cbVertraegeZeigen, &QCheckBox::clicked, this, [this](bool an) {
            m_ansichten.value(static_cast<int>(tListe::KundenVertraege))->setVisible(an);
            if (an) {
                kundenZeileGewaehlt();
            } else {
                rbKunde->setChecked(true);
                uebergabeKnopf(!FileName.isEmpty() && Liste(tListe::Kunden)->Anzahl() > 0);
            }
            DateinameGenerieren();
        });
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
        lblVertragStatus = new QLabel;
        sl->addWidget(zeile({text("Vertragsnummer"), editVertragsnummer, cboxVertragStatus, text("Suche ab"),
                             cboxVertragAb, text(". Zeichen")}));
        sl->addWidget(ansicht(tListe::Vertraege));
        sl->addWidget(lblVertragStatus);
        connect(editVertragsnummer, &QLineEdit::textEdited, this, &TformZuordnung::vertragSuchen);
        connect(cboxVertragStatus, &QComboBox::currentIndexChanged, this, &TformZuordnung::vertragSuchen);
        connect(cboxVertragAb, &QComboBox::textActivated, this, [this](const QString& t) {
            VertragMinZeichen = MinZeichenSetzen(VertragAbZeichen, t);
            cboxVertragAb->setCurrentText(QString::number(VertragMinZeichen));
        });
        pcSeiten->addTab(s, QStringLiteral("Vertragsnummer"));
    }
    // Kfz-Kennzeichen
    {
        auto* s = new QWidget;
        auto* sl = new QVBoxLayout(s);
        editKfzKennzeichen = new QLineEdit;
        cboxKfzAb = zahlenAuswahl(5);
        lblKfzStatus = new QLabel;
        sl->addWidget(zeile({text("Kfz-Kennzeichen"), editKfzKennzeichen, text("Suche ab"), cboxKfzAb, text(". Zeichen")}));
        sl->addWidget(ansicht(tListe::KfzVertraege));
        sl->addWidget(lblKfzStatus);
        connect(editKfzKennzeichen, &QLineEdit::textEdited, this, &TformZuordnung::kfzSuchen);
        connect(editKfzKennzeichen, &QLineEdit::returnPressed, this, [this] {
            EnterGedrueckt = true;
            kfzSuchen();
        });
        connect(cboxKfzAb, &QComboBox::textActivated, this, [this](const QString& t) {
            KfzMinZeichen = MinZeichenSetzen(KfzAbZeichen, t);
            cboxKfzAb->setCurrentText(QString::number(KfzMinZeichen));
        });
        pcSeiten->addTab(s, QStringLiteral("Kfz-Kennzeichen"));
    }
    // Gesellschaft
    {
        auto* s = new QWidget;
        auto* sl = new QVBoxLayout(s);
        editGesellschaft = new QLineEdit;
        cboxGesellAb = zahlenAuswahl(5);
        lblGesellStatus = new QLabel;
        sl->addWidget(zeile({text("Gesellschaft:"), editGesellschaft, text("Suche beginnt ab dem "), cboxGesellAb,
                             text(". Zeichen")}));
        sl->addWidget(ansicht(tListe::Gesellschaften));
        sl->addWidget(lblGesellStatus);
        connect(editGesellschaft, &QLineEdit::textEdited, this, &TformZuordnung::gesellschaftSuchen);
        connect(cboxGesellAb, &QComboBox::textActivated, this, [this](const QString& t) {
            GesellMinZeichen = MinZeichenSetzen(GesellAbZeichen, t);
            cboxGesellAb->setCurrentText(QString::number(GesellMinZeichen));
        });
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
        sl->addWidget(zeile({text("Kunde"), editSchadenKunde, text("S-NR"), editSNR, text("Eigene S-NR"), editSNRI,
                             btnSchadenSuchen}));
        sl->addWidget(ansicht(tListe::Schaeden));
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
        sl->addWidget(ansicht(tListe::Vorgaenge));
        sl->addWidget(lblVorgangName);
        sl->addWidget(lblVorgangVertrag);
        for (QLineEdit* e : {editVoNr, editBetreff, editVSNr})
            connect(e, &QLineEdit::returnPressed, this, &TformZuordnung::vorgangSuchen);
        connect(btnVorgangSuchen, &QPushButton::clicked, this, &TformZuordnung::vorgangSuchen);
        pcSeiten->addTab(s, QStringLiteral("Vorgang"));
    }
    l->addWidget(pcSeiten, 1);
    connect(pcSeiten, &QTabWidget::currentChanged, this, [this](int i) { SeiteOeffnen(static_cast<tSeite>(i)); });

    // Hand-over area.
    m_uebergabeBereich = new QWidget;
    auto* ul = new QVBoxLayout(m_uebergabeBereich);
    ul->setContentsMargins(0, 0, 0, 0);
    cboxBelegart = new QComboBox;
    auto* btnBelegarten = new QPushButton(QStringLiteral("..."));
    m_belegartZeile = zeile({text("Belegart auswählen:"), cboxBelegart, btnBelegarten});
    ul->addWidget(m_belegartZeile);
    connect(btnBelegarten, &QPushButton::clicked, this, &TformZuordnung::BelegartenEinstellen);
    connect(cboxBelegart, &QComboBox::activated, this, &TformZuordnung::DateinameGenerieren);
    cboxDokTyp = new QComboBox;
    ul->addWidget(zeile({text("TIRVO Dokumententyp:"), cboxDokTyp}));
    connect(cboxDokTyp, &QComboBox::activated, this, &TformZuordnung::DateinameGenerieren);
    rbKunde = new QRadioButton(QStringLiteral("Kunde"));
    rbVertrag = new QRadioButton(QStringLiteral("Vertrag"));
    rbVertrag->setChecked(true);
    editBelegdatum = new QLineEdit;
    editBelegdatum->setInputMask(QStringLiteral("99.99.0000;_"));
    m_datumZeile = zeile({text("Belegdatum"), editBelegdatum});
    ul->addWidget(zeile({text("Zuordnung "), rbKunde, rbVertrag, m_datumZeile}));
    editBelegdatum->installEventFilter(this);
    connect(editBelegdatum, &QLineEdit::textEdited, this, &TformZuordnung::datumGeaendert);
    for (QRadioButton* rb : {rbKunde, rbVertrag})
        connect(rb, &QRadioButton::clicked, this, [this, rb] {
            cboxOrdner->clear();
            cboxOrdner->addItems(rb == rbKunde ? TIRVOOrdnerKunde : TIRVOOrdnerVertrag);
            cboxOrdner->setCurrentIndex(0);
            if (rb == rbVertrag && !cbVertraegeZeigen->isChecked())
                cbVertraegeZeigen->click();
            if (AktuelleSeite() == tSeite::spKundeVertrag)
                DateinameGenerieren();
        });
    cboxOrdner = new QComboBox;
    cboxOrdner->setEditable(true);
    ul->addWidget(zeile({text("TIRVO Ordner:"), cboxOrdner}));
    editDateiname = new QLineEdit;
    cbOriginalDateiname = new QCheckBox(QStringLiteral("Original Dateiname benutzen"));
    ul->addWidget(zeile({text("Dateiname für TIRVO"), editDateiname, cbOriginalDateiname}));
    connect(cbOriginalDateiname, &QCheckBox::clicked, this, [this](bool an) {
        m_belegartZeile->setVisible(!an);
        DateinameGenerieren();
    });
    rbXML = new QRadioButton(QStringLiteral("XML"));
    rbXMLTermin = new QRadioButton(QStringLiteral("XML+Termin"));
    rbVerzeichnis = new QRadioButton(QStringLiteral("Verzeichnis"));
    rbVerzeichnis->setChecked(true);
    ul->addWidget(zeile({text("Ziel:"), rbXML, rbXMLTermin, rbVerzeichnis}));
    l->addWidget(m_uebergabeBereich);

    cbQuelldateiLoeschen = new QCheckBox(QStringLiteral("Quelldatei löschen"));
    m_speichernAls = new QComboBox;
    m_speichernAls->addItems({QStringLiteral("TIF"), QStringLiteral("PDF")});
    m_speichernAls->setCurrentIndex(1);
    cbEmailSenden = new QCheckBox(QStringLiteral("Email senden"));
    cbEmailSenden->setChecked(true);
    cbEmailSenden->setToolTip(QStringLiteral("Beim Zuordnen die Datei als Mailanhang an definierten Empfänger senden"));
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
    // Remote control of TIRVO is wired by its own part; the two buttons stay hidden until then.
    btnKundeAufrufen->hide();
    btnVertragAufrufen->hide();
    l->addWidget(zeile({cbQuelldateiLoeschen, m_speichernAls, cbEmailSenden, cbMaskeLeeren}));
    l->addWidget(zeile({btnHilfe, btnAuslassen, btnVSNrKopieren, btnNameKopieren, btnUebergeben, btnLoeschen,
                        btnKundeAufrufen, btnVertragAufrufen}));
    connect(btnUebergeben, &QPushButton::clicked, this, &TformZuordnung::DateiAnTirvoUebergeben);
    connect(btnAuslassen, &QPushButton::clicked, this, [this] {
        LetzteSeiteTIF = true;
        Dateiliste->Entfernen(Dateiliste->ItemIndex());
        DateilisteChange();
    });
    connect(btnNameKopieren, &QPushButton::clicked, this, [this] {
        const tSeite s = AktuelleSeite();
        const tListe li = s == tSeite::spKfzKennzeichen ? tListe::KfzVertraege
                          : s == tSeite::spVertragsnummer ? tListe::Vertraege
                          : s == tSeite::spSchaden        ? tListe::Schaeden
                                                          : tListe::Kunden;
        if (Liste(li)->Offen())
            QApplication::clipboard()->setText(Liste(li)->Wert(AusgewaehlteZeile(li), QStringLiteral("VNAME")).toString());
    });
    connect(btnVSNrKopieren, &QPushButton::clicked, this, [this] {
        const tSeite s = AktuelleSeite();
        const tListe li = s == tSeite::spKfzKennzeichen ? tListe::KfzVertraege
                          : s == tSeite::spVertragsnummer ? tListe::Vertraege
                          : s == tSeite::spSchaden        ? tListe::Schaeden
                                                          : tListe::KundenVertraege;
        if (Liste(li)->Offen())
            QApplication::clipboard()->setText(Liste(li)->Wert(AusgewaehlteZeile(li), QStringLiteral("VNR")).toString());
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
    btnHilfe->setVisible(m.hilfeSichtbar && m.uebergabeBereich);
    m_uebergabeBereich->setVisible(m.uebergabeBereich);
    for (QWidget* w : std::initializer_list<QWidget*>{btnUebergeben, btnAuslassen, btnLoeschen, cbMaskeLeeren})
        w->setVisible(m.uebergabeBereich);
    if (!m.uebergabeBereich) {
        gbKfz->hide();
        cbEmailSenden->hide();
    }
}

void TformZuordnung::SetEinstellButtonsZeigen(bool zeigen)
{
    FEinstellButtonsZeigen = zeigen;
}

tSeite TformZuordnung::AktuelleSeite() const
{
    return static_cast<tSeite>(pcSeiten->currentIndex());
}

void TformZuordnung::uebergabeKnopf(bool an)
{
    btnUebergeben->setEnabled(an && !FileName.isEmpty());
}

void TformZuordnung::FormShow()
{
    // Lists from the settings database and TIRVO.
    cboxBelegart->clear();
    QSqlQuery q = DM->Abfrage(QStringLiteral("select * from belegarten order by belegart "));
    while (q.next())
        cboxBelegart->addItem(q.record().value(QStringLiteral("Belegart")).toString());
    cboxDokTyp->clear();
    if (DM->TabelleExistiert(QStringLiteral("dokumententypen"))) {
        q = DM->Abfrage(QStringLiteral("select * from dokumententypen order by doktyp "));
        while (q.next())
            cboxDokTyp->addItem(q.record().value(QStringLiteral("doktyp")).toString());
    }
    auto namen = [this](const char* mainkey) {
        QStringList l;
        const Treffer t = abfragen(QStringLiteral("select \"NAME\" from registry where mainkey = '%1' order by \"NAME\" ")
                                       .arg(QString::fromLatin1(mainkey)));
        for (const QVariantList& z : t.zeilen)
            l << z.value(0).toString();
        return l;
    };
    if (tirvo::TIRVOConn().isOpen()) {
        TIRVOOrdnerKunde = QStringList{QStringLiteral("Standardordner")} + namen("TABELLEN/BRIEF/ORDNER/KUNDE");
        TIRVOOrdnerVertrag = QStringList{QStringLiteral("Standardordner")} + namen("TABELLEN/BRIEF/ORDNER/VERTRAG");
        TIRVOVonAn = QStringList{QString()} + namen("TABELLEN/BRIEF/VONAN");
    }
    cboxOrdner->clear();
    cboxOrdner->addItems(TIRVOOrdnerVertrag);
    cboxOrdner->setCurrentIndex(0);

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

    MaskeLeeren();
    const QString aufbau = m_schema.DateinameAufbau();
    m_belegartZeile->setVisible(aufbau.contains(QStringLiteral("<@belegart@>")) && !cbOriginalDateiname->isChecked());
    m_datumZeile->setVisible(m_schema.MitBelegdatum());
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
        {sfVertragsnummer, {editVertragsnummer}}, {sfKennzeichen, {editKfzKennzeichen}}, {sfKundeName, {editName}},
        {sfKundePLZ, {editPLZ}}, {sfKundeOrt, {editOrt}}, {sfGesellschaft, {editGesellschaft}},
        {sfSchadenFelder, {editSchadenKunde, editSNR, editSNRI}}, {sfVorgangFelder, {editVoNr, editBetreff, editVSNr}}};
    for (const auto& [flag, edits] : felder)
        if (w.leeren & flag)
            for (QLineEdit* e : edits)
                e->clear();
    btnNameKopieren->setVisible(w.nameUndKundeKnoepfe);
    btnVSNrKopieren->setVisible(w.vsnrKnopf);
    rbKunde->setVisible(w.zuordnungsRadios);
    rbVertrag->setVisible(w.zuordnungsRadios);
    if (!w.xmlTerminErlaubt && rbXMLTermin->isChecked())
        rbXML->setChecked(true);
    rbXMLTermin->setEnabled(w.xmlTerminErlaubt);
    switch (w.aktion) {
    case SeitenAktion::KfzSuche: editKfzKennzeichen->setFocus(); kfzSuchen(); break;
    case SeitenAktion::VertragSuche: editVertragsnummer->setFocus(); vertragSuchen(); break;
    case SeitenAktion::KundenseiteZuruecksetzen: editName->setFocus(); kundenseiteZuruecksetzen(); break;
    case SeitenAktion::GesellschaftSuche: editGesellschaft->setFocus(); gesellschaftSuchen(); break;
    case SeitenAktion::SchadenseiteZuruecksetzen: editSchadenKunde->setFocus(); schadenseiteZuruecksetzen(); break;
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
}

Treffer TformZuordnung::abfragen(const QString& sql)
{
    Treffer t = Abfragen(tirvo::TIRVOConn(), sql);
    if (!t.fehler.isEmpty())
        throw DatenbankFehler(t.fehler);
    return t;
}

void TformZuordnung::listeGeoeffnet(tListe liste)
{
    Trefferliste* m = Liste(liste);
    const ListenKnoepfe k = KnoepfeNachOeffnen(liste, !FileName.isEmpty(), m->Anzahl(), cbVertraegeZeigen->isChecked());
    uebergabeKnopf(k.uebergabe);
    if (k.nameKopieren)
        btnNameKopieren->setEnabled(*k.nameKopieren);
    if (k.kundeAufrufen)
        btnKundeAufrufen->setEnabled(*k.kundeAufrufen);
    if (k.vsnrKopieren)
        btnVSNrKopieren->setEnabled(*k.vsnrKopieren);
    if (k.vertragAufrufen)
        btnVertragAufrufen->setEnabled(*k.vertragAufrufen);
    QLabel* status = liste == tListe::Vertraege ? lblVertragStatus
                     : liste == tListe::KfzVertraege ? lblKfzStatus
                     : liste == tListe::Gesellschaften ? lblGesellStatus
                                                       : nullptr;
    if (status)
        status->setText(TrefferText(m->Anzahl()));
    QTableView* v = m_ansichten.value(static_cast<int>(liste));
    v->show();
    if (m->Anzahl() > 0)
        v->setCurrentIndex(m->index(0, 0));
    zeileGewaehlt(liste);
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
        m_vertragSuche->Starten(tirvo::VertragSuche(t, cboxVertragStatus->currentText()));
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
        m_kfzSuche->Starten(tirvo::KfzSuche(t));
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
        m_gesellSuche->Starten(tirvo::GesellschaftSuche(t));
}

void TformZuordnung::kundeSuchen()
{
    Liste(tListe::Kunden)->Schliessen();
    Liste(tListe::KundenVertraege)->Schliessen();
    Liste(tListe::Kunden)->Oeffnen(abfragen(tirvo::KundenSuche(editName->text(), editPLZ->text(), editOrt->text())));
    listeGeoeffnet(tListe::Kunden);
    m_ansichten.value(static_cast<int>(tListe::Kunden))->setFocus();
}

void TformZuordnung::kundenseiteZuruecksetzen()
{
    Liste(tListe::Kunden)->Schliessen();
    Liste(tListe::KundenVertraege)->Schliessen();
    for (QLineEdit* e : {editName, editPLZ, editOrt})
        e->clear();
    m_ansichten.value(static_cast<int>(tListe::Kunden))->hide();
    m_ansichten.value(static_cast<int>(tListe::KundenVertraege))->hide();
    uebergabeKnopf(false);
}

void TformZuordnung::schadenSuchen()
{
    if ((editSchadenKunde->text() + editSNR->text() + editSNRI->text()).trimmed().isEmpty())
        return;
    Liste(tListe::Schaeden)->Oeffnen(abfragen(suchbefehle::Schaeden(editSchadenKunde->text(), editSNR->text(), editSNRI->text())));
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
    if ((editVoNr->text() + editBetreff->text() + editVSNr->text()).trimmed().isEmpty())
        return;
    Liste(tListe::Vorgaenge)->Oeffnen(abfragen(suchbefehle::Vorgaenge(editVoNr->text(), editBetreff->text(), editVSNr->text())));
    listeGeoeffnet(tListe::Vorgaenge);
}

void TformZuordnung::kundenZeileGewaehlt()
{
    Trefferliste* kunden = Liste(tListe::Kunden);
    Liste(tListe::KundenVertraege)->Schliessen();
    const int z = AusgewaehlteZeile(tListe::Kunden);
    if (kunden->Anzahl() == 0 || z < 0) {
        m_ansichten.value(static_cast<int>(tListe::KundenVertraege))->hide();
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
        Liste(tListe::KundenVertraege)->Oeffnen(abfragen(tirvo::KundeVertraegeSuche(id, QString::fromLatin1(Stati[0]), QString(), 3)));
        KundeAktTIRVOID = id;
        listeGeoeffnet(tListe::KundenVertraege);
    } else {
        KundeAktTIRVOID = id;
        DateinameGenerieren();
    }
}

void TformZuordnung::zeileGewaehlt(tListe liste)
{
    Trefferliste* m = Liste(liste);
    if (!m->Offen())
        return;
    const int z = AusgewaehlteZeile(liste);
    switch (liste) {
    case tListe::Kunden: kundenZeileGewaehlt(); return;
    case tListe::KundenVertraege: break;
    case tListe::Vertraege:
    case tListe::KfzVertraege:
    case tListe::Schaeden:
        KundeAktName = m->Wert(z, QStringLiteral("VNAME")).toString();
        KundeAktPLZ = m->Wert(z, QStringLiteral("VN_PLZ")).toString();
        break;
    case tListe::Gesellschaften: break;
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
            const Treffer t = abfragen(suchbefehle::VorgangKunde(key));
            if (!t.zeilen.isEmpty()) {
                KundeAktName = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("VNAME"))).toString();
                KundeAktPLZ = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("VN_PLZ"))).toString();
                lblVorgangName->setText(vor + KundeAktName);
            }
        } else if (art == QLatin1String("Vertrag")) {
            const Treffer t = abfragen(suchbefehle::VorgangVertrag(key));
            if (!t.zeilen.isEmpty()) {
                KundeAktName = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("VNAME"))).toString();
                KundeAktPLZ = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("VN_PLZ"))).toString();
                VertragAktNR = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("VNR"))).toString();
                lblVorgangName->setText(vor + KundeAktName);
                lblVorgangVertrag->setText(QStringLiteral("Verknüpfter Vertrag: ") + VertragAktNR);
            }
        } else if (art == QLatin1String("Gesellschaft")) {
            const Treffer t = abfragen(suchbefehle::VorgangGesellschaft(key));
            if (!t.zeilen.isEmpty()) {
                KundeAktName = t.zeilen.at(0).at(t.felder.indexOf(QStringLiteral("GSNAME"))).toString();
                lblVorgangName->setText(vor + KundeAktName);
            }
        }
        break;
    }
    case tListe::VorgangsListe: break;
    }
    DateinameGenerieren();
}

void TformZuordnung::datumGeaendert()
{
    const DatumsFeld f = JahrErgaenzen({editBelegdatum->displayText().replace(QLatin1Char('_'), QLatin1Char(' ')),
                                        editBelegdatum->cursorPosition()});
    if (f.text != editBelegdatum->displayText().replace(QLatin1Char('_'), QLatin1Char(' '))) {
        editBelegdatum->setText(f.text);
        editBelegdatum->setCursorPosition(f.cursor);
    }
    DateinameGenerieren();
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
    static const tListe je[] = {tListe::Kunden, tListe::Vertraege, tListe::KfzVertraege,
                                tListe::Gesellschaften, tListe::Schaeden, tListe::Vorgaenge};
    const tListe l = je[static_cast<int>(d.seite)];
    d.listeOffen = Liste(l)->Offen();
    d.zeile = Liste(l)->Zeile(AusgewaehlteZeile(l));
    d.vertraegeZeigen = cbVertraegeZeigen->isChecked();
    d.vertragslisteOffen = Liste(tListe::KundenVertraege)->Offen();
    d.zuordnungVertrag = rbVertrag->isChecked();
    if (Liste(tListe::KundenVertraege)->Anzahl() > 0)
        d.vertragZeile = Liste(tListe::KundenVertraege)->Zeile(qMax(0, AusgewaehlteZeile(tListe::KundenVertraege)));
    d.kundeAktName = KundeAktName;
    d.vertragAktNR = VertragAktNR;
    d.kfzNachschlagen = [this](const QString& id) -> std::optional<QString> {
        const Treffer t = abfragen(suchbefehle::KfzNachschlagen(id));
        if (t.zeilen.size() != 1)
            return std::nullopt;
        return t.zeilen.at(0).at(0).toString();
    };
    editDateiname->setText(::DateinameGenerieren(d));
}

void TformZuordnung::DateiAnTirvoUebergeben()
{
    // The hand-over itself is connected by the main window.
}

bool TformZuordnung::eventFilter(QObject* o, QEvent* e)
{
    if (o == editBelegdatum && e->type() == QEvent::MouseButtonDblClick) {
        const QString t = editBelegdatum->displayText().replace(QLatin1Char('_'), QLatin1Char(' '));
        emit KalenderGewuenscht(t.contains(QLatin1Char(' ')) ? QDate() : BelegdatumLesen(t));
        return true;
    }
    return QWidget::eventFilter(o, e);
}
