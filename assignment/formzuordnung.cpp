/*
 * Builds the assignment form in code and keeps it in step with the core object m_kern, which holds
 * the entries, the hit lists and the display rules. Controls are registered in m_felder under a
 * name and fetched again with feld(), so the names in the building tables and in the lookups have
 * to match. User input travels from a widget signal into the core's Eingaben() and from there into
 * a core method. The core answers with signals whose slots write its state back into the widgets.
 * While they do so m_zeigen is set, and handlers on signals that also fire for programmatic
 * changes test it, so that showing a value is not taken for typing it. Building has to be finished
 * before the first modusAnzeigen() and anzeigen(), and FormShow() then loads the defaults.
 */
#include "assignment/formzuordnung.h"

#include "platform/registry.h"

#include "assignment/formdateinameeinstellung.h"
#include "assignment/tastenpuffer.h"
#include "assignment/zuordnungsteile.h"
#include "calendar/formkalender2015.h"
#include "tirvo/tirvoconn.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDate>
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
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStandardItemModel>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using F = Feldangabe;

// The platform's tabs with less room beside their titles.
class EngeReiter final : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the style it is given, so it gets a fresh instance created by
    // name. Handing it the application's own style object would let this tab style delete it.
    EngeReiter() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int pixelMetric(PixelMetric metrik, const QStyleOption* option, const QWidget* widget) const override
    {
        // Only the horizontal room of a tab is capped, and a smaller value is kept: 24 becomes 8,
        // 6 stays 6. Other metrics pass through unchanged.
        const int wert = QProxyStyle::pixelMetric(metrik, option, widget);
        return metrik == PM_TabBarTabHSpace ? qMin(wert, 8) : wert;
    }
};

// The six record pages, in the order of their tabs.
std::vector<Seitenangabe> seitenangaben()
{
    // The position in this table becomes the tab index, which is cast directly to tSeite, so the
    // order has to follow that enum. The third string of an entry is the name under which feld()
    // finds the control later; renaming one here means renaming it in each lookup as well.
    return {
        {"Kunde / Vertrag",
         {{{F::Text, "Name"},
           {F::Eingabe, "", "editName"},
           {F::Text, "PLZ"},
           {F::Eingabe, "", "editPLZ"},
           {F::Text, "Ort"},
           {F::Eingabe, "", "editOrt"},
           {F::Knopf, "Suchen", "btnKundeSuchen"}},
          {{F::Haken, "Verträge zeigen", "cbVertraegeZeigen"}, {F::Haken, "Vorgänge zeigen", "cbVorgaengeKunde"}}},
         {{tListe::Kunden, {}},
          {tListe::KundenVertraege,
           {{F::Text, "Vertragsnummer"},
            {F::Eingabe, "", "editVertragFilter"},
            {F::Stati, "", "cboxFilterStatus"},
            {F::Text, "Suche ab"},
            {F::Ab9, "", "cboxFilterAb"},
            {F::Text, ". Zeichen"}}}},
         {}},
        {"Vertragsnummer",
         {{{F::Text, "Vertragsnummer"},
           {F::Eingabe, "", "editVertragsnummer"},
           {F::Stati, "", "cboxVertragStatus"},
           {F::Text, "Suche ab"},
           {F::Ab9, "", "cboxVertragAb"},
           {F::Text, ". Zeichen"},
           {F::Haken, "Vorgänge zeigen", "cbVorgaengeVertrag"}}},
         {{tListe::Vertraege, {}}},
         {"lblVertragStatus"}},
        {"Kfz-Kennzeichen",
         {{{F::Text, "Kfz-Kennzeichen"},
           {F::Eingabe, "", "editKfzKennzeichen"},
           {F::Text, "Suche ab"},
           {F::Ab5, "", "cboxKfzAb"},
           {F::Text, ". Zeichen"},
           {F::Haken, "Vorgänge zeigen", "cbVorgaengeKfz"}}},
         {{tListe::KfzVertraege, {}}},
         {"lblKfzStatus"}},
        {"Gesellschaft",
         {{{F::Text, "Gesellschaft:"},
           {F::Eingabe, "", "editGesellschaft"},
           {F::Text, "Suche beginnt ab dem "},
           {F::Ab5, "", "cboxGesellAb"},
           {F::Text, ". Zeichen"}}},
         {{tListe::Gesellschaften, {}}},
         {"lblGesellStatus"}},
        {"Schaden",
         {{{F::Text, "Kunde"},
           {F::Eingabe, "", "editSchadenKunde"},
           {F::Text, "S-NR"},
           {F::Eingabe, "", "editSNR"},
           {F::Text, "Eigene S-NR"},
           {F::Eingabe, "", "editSNRI"},
           {F::Knopf, "Suchen", "btnSchadenSuchen"}}},
         {{tListe::Schaeden, {}}},
         {}},
        {"Vorgang",
         {{{F::Text, "VoNr"},
           {F::Eingabe, "", "editVoNr"},
           {F::Text, "Betreff"},
           {F::Eingabe, "", "editBetreff"},
           {F::Text, "VSNr"},
           {F::Eingabe, "", "editVSNr"},
           {F::Knopf, "Suchen", "btnVorgangSuchen"}}},
         {{tListe::Vorgaenge, {}}},
         {"lblVorgangName", "lblVorgangVertrag"}},
    };
}

// The field a page puts the focus in when it opens.
const char* ersterFeldname(tSeite seite)
{
    // Indexed by the numeric value of tSeite and therefore in the same order as seitenangaben(). A
    // new page needs an entry here too, otherwise the access runs past the end of the array.
    static const char* const namen[] = {"editName",         "editVertragsnummer", "editKfzKennzeichen",
                                        "editGesellschaft", "editSchadenKunde",   "editVoNr"};
    return namen[static_cast<int>(seite)];
}

// Turns the blanks of a masked field, as displayText() shows them, into spaces: "12.__.____"
// becomes "12.  .    ". The length stays the same, so cursor positions remain valid, and a space
// left in the result is the sign of an incomplete date for belegdatumKalender() and eventFilter().
QString ohneUnterstriche(QString text)
{
    return text.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Writes only a differing text. setText() moves the cursor to the end and drops the undo history,
// which would disturb the user whenever anzeigen() runs in the middle of typing.
void textSetzen(QLineEdit* e, const QString& text)
{
    if (e->text() != text)
        e->setText(text);
}

// An empty text clears the selection. A text that is not among the entries does the same, because
// findText() then returns -1.
void auswahlSetzen(QComboBox* c, const QString& text)
{
    c->setCurrentIndex(text.isEmpty() ? -1 : c->findText(text));
}

} // namespace

// Gives null for an unknown name and also for a control of another class than W, because
// qobject_cast fails then. Callers here use the result unchecked, so name and type have to agree
// with what was registered.
template <class W> W* TformZuordnung::feld(const char* name) const
{
    return qobject_cast<W*>(m_felder.value(QString::fromLatin1(name)));
}

// The core is created before aufbauen() runs, because building already connects to it and takes
// addresses of its entries. It is a child of this form and so outlives the destructor's body, in
// which the controls are removed. The controls live under m_panelZuordnung and not directly under
// the form, so the panel can be moved as a whole.
TformZuordnung::TformZuordnung(Zuordnungshost& host, TDM& dm, QWidget* parent)
    : QWidget(parent), m_kern(new Zuordnung(dm, host, QString::fromLatin1(tirvo::VerbindungsName), this)),
      m_panelZuordnung(new QWidget(this))
{
    m_panelZuordnung->setObjectName(QStringLiteral("panelZuordnung"));
    aufbauen();
    // Connected only after aufbauen(), since these slots look up controls by name and use them at
    // once.
    connect(m_kern, &Zuordnung::Geaendert, this, &TformZuordnung::anzeigen);
    connect(m_kern, &Zuordnung::MailFortschritt, this, [this](int prozent) {
        // A negative percentage means that no transfer is running and hides the bar. The value is
        // held at 0 then, because -1 lies outside the bar's range of 0 to 100.
        m_mailFortschritt->setVisible(prozent >= 0);
        m_mailFortschritt->setValue(qMax(prozent, 0));
    });
    connect(m_kern, &Zuordnung::ListenGeladen, this, &TformZuordnung::listenFuellen);
    connect(m_kern, &Zuordnung::ModusGewechselt, this, &TformZuordnung::modusAnzeigen);
    connect(m_kern, &Zuordnung::SeiteGewechselt, this, &TformZuordnung::seiteAnzeigen);
    connect(m_kern, &Zuordnung::AuswahlGesetzt, this, &TformZuordnung::auswahlAnzeigen);
    connect(m_kern, &Zuordnung::ProzesslisteGeschaltet, this, &TformZuordnung::prozesseAnzeigen);
    connect(m_kern, &Zuordnung::ProzessAuswahlGesetzt, this, [this](tListe liste, int zeile) {
        // Setting the current row fires currentRowChanged. Without the flag the handler from
        // listenVerbinden() would report the core's own choice back to it as a user's choice.
        const QScopedValueRollback zeigen(m_zeigen, true);
        if (QTableView* v = prozessAnsicht(liste))
            v->setCurrentIndex(m_kern->Prozessliste(liste)->index(zeile, 0));
    });
    connect(m_kern, &Zuordnung::ListeGeoeffnet, this, [this](tListe liste) { ansicht(liste)->setFocus(); });
    connect(m_kern, &Zuordnung::BelegdatumFokussieren, this, [this] { feld<QLineEdit>("editBelegdatum")->setFocus(); });
    connect(m_kern, &Zuordnung::VerzeichnisseAufklappen, this,
            [this] { feld<QComboBox>("cboxZielverzeichnis")->showPopup(); });
    connect(m_kern, &Zuordnung::BelegartenAufklappen, this, [this] { feld<QComboBox>("cboxBelegart")->showPopup(); });
    // The connections above bring later changes only, so the starting state is shown by direct
    // calls.
    modusAnzeigen();
    anzeigen();
}

TformZuordnung::~TformZuordnung()
{
    // The controls may sit in a host's window and outlive this form: none may reach it any more, and they go
    // now, before the core whose lists they show.
    for (QObject* o : std::initializer_list<QObject*>{m_datumFeld, m_kfzFeld, m_zugriffListe})
        if (o)
            o->removeEventFilter(this);
    // Emptied before the panel is deleted, so that a lookup by name cannot return a control that
    // is being destroyed.
    m_felder.clear();
    // Takes the child controls along with the panel. If data() gives null, the delete does
    // nothing.
    delete m_panelZuordnung.data();
}

// --- building ---------------------------------------------------------------------------------------------------

void TformZuordnung::aufbauen()
{
    // The form itself lays out nothing but the panel; everything else is stacked in the panel's
    // own layout. The order of the steps matters: each ...Verbinden() needs the controls that the
    // step before it registered, and the call that hides the settings buttons comes last because
    // it reaches into the finished hand-over area.
    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->addWidget(m_panelZuordnung);
    auto* l = new QVBoxLayout(m_panelZuordnung);

    // Top area: file list, separation options, plate group, document view switch.
    m_panelOben = new QWidget;
    auto* ol = new QVBoxLayout(m_panelOben);
    ol->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_panelOben);

    m_lbDateien = new QListView;
    m_lbDateien->setObjectName(QStringLiteral("lbDateien"));
    m_lbDateien->setModel(Dateiliste());
    m_lbDateien->setFixedHeight(110);
    ol->addWidget(m_lbDateien);
    // Reacts to clicked, which a programmatic setCurrentIndex() does not emit, so anzeigen() can
    // move the selection without loading the file again. The index is stored first, because
    // DateilisteChange() is to work with the new row.
    connect(m_lbDateien, &QListView::clicked, this, [this](const QModelIndex& i) {
        Dateiliste()->SetItemIndex(i.row());
        DateilisteChange();
    });

    m_trenngruppe = new QGroupBox(QStringLiteral(" Optionen für das Trennen / Zusammenfassen  "));
    m_felder.insert(QStringLiteral("gbTrennen"), m_trenngruppe);
    ol->addWidget(m_trenngruppe);
    m_trenngruppe->setLayout(new QVBoxLayout);
    m_trenngruppe->layout()->addWidget(
        FeldzeileBauen({{F::Haken, "Markierte Seiten zuordnen", "cbMarkierteSeiten"},
                        {F::Haken, "Text-Trennseite", "cbTextTrennseite"},
                        {F::Haken, "Barcode-Trennseite", "cbBarcodeTrennseite"},
                        {F::Knopf, "Info", "btnTrennInfo"}},
                       m_felder));
    m_trenngruppe->layout()->addWidget(
        FeldzeileBauen({{F::Haken, "Trennung vor dem Speichern prüfen", "cbTrennungPruefen"}}, m_felder));
    auto* markierte = feld<QCheckBox>("cbMarkierteSeiten");
    auto* textTrenn = feld<QCheckBox>("cbTextTrennseite");
    auto* barcodeTrenn = feld<QCheckBox>("cbBarcodeTrennseite");
    connect(feld<QPushButton>("btnTrennInfo"), &QPushButton::clicked, this, &TformZuordnung::TrennseitenInfo);
    auto* pruefen = feld<QCheckBox>("cbTrennungPruefen");
    // Set before the connection below is made, so that restoring the stored value does not write
    // it back to the registry.
    pruefen->setChecked(registry::LeseBool(QStringLiteral("TrennungPruefen"), false));
    connect(pruefen, &QCheckBox::toggled, this, [](bool an) { registry::SchreibeBool(QStringLiteral("TrennungPruefen"), an); });
    // Assigning marked pages and splitting at separator pages exclude one another. Ticking this
    // box unticks and locks both separator boxes, and unticking it unlocks them. The nested
    // toggled signals end by themselves, since setChecked() emits nothing when the state stays the
    // same.
    connect(markierte, &QCheckBox::toggled, this, [textTrenn, barcodeTrenn](bool an) {
        for (QCheckBox* c : {textTrenn, barcodeTrenn}) {
            if (an)
                c->setChecked(false);
            c->setEnabled(!an);
        }
    });
    for (QCheckBox* c : {textTrenn, barcodeTrenn})
        connect(c, &QCheckBox::toggled, this, [markierte, textTrenn, barcodeTrenn] {
            // Text and barcode separators may be ticked together. With both on, removing one
            // leaves `eine` true, and the box for marked pages stays locked until the second is
            // removed as well.
            const bool eine = textTrenn->isChecked() || barcodeTrenn->isChecked();
            if (eine)
                markierte->setChecked(false);
            markierte->setEnabled(!eine);
        });

    m_gbKfz = new QGroupBox;
    m_gbKfz->setObjectName(QStringLiteral("gbKfz"));
    m_gbKfz->setLayout(new QHBoxLayout);
    m_gbKfz->layout()->addWidget(
        FeldzeileBauen({{F::Haken, "In neuen Dateien automatisch nach Kfz-Kennz. suchen", "cbAutoKfzSuche"},
                        {F::Knopf, "Kfz-Kennzeichen suchen", "btnKfzSuchen"}},
                       m_felder));
    // On: a new PDF's plate is looked up without a click.
    feld<QCheckBox>("cbAutoKfzSuche")->setChecked(true);
    // Stays hidden until a host asks for it through KfzGruppeZeigen(), which also checks whether
    // the current mode allows it.
    m_gbKfz->hide();
    ol->addWidget(m_gbKfz);
    connect(feld<QPushButton>("btnKfzSuchen"), &QPushButton::clicked, m_kern, &Zuordnung::KfzKzSuchen);

    // The TIRVO document view hangs on this box; it shows from the first FormShow on.
    m_dokumenteZeigen = new QCheckBox(QStringLiteral("Dokumente zum Kunden/Vertrag zeigen"));
    m_dokumenteZeigen->setObjectName(QStringLiteral("cbDokumenteZeigen"));
    m_dokumenteZeigen->hide();
    ol->addWidget(m_dokumenteZeigen);
    // Switching off detaches the view from the core before the signal goes out, so a receiver may
    // close its view at once. Switching on only emits the signal; the view is attached by
    // DokumentanzeigeVerbinden().
    connect(m_dokumenteZeigen, &QCheckBox::toggled, this, [this](bool an) {
        if (!an)
            m_kern->DokumentanzeigeSchalten(nullptr);
        emit DokumentanzeigeGeschaltet(an);
    });
    // Below the top area, whose height the hosts set.
    vorschlaegeAufbauen(l);

    seitenAufbauen();
    // The stretch factor gives the record pages the spare height; the rows above and below keep
    // their own.
    l->addWidget(m_pcSeiten, 1);
    seitenVerbinden();
    listenVerbinden();

    // The area enters its controls into m_felder while it is constructed. uebergabeVerbinden()
    // relies on that and cannot run earlier.
    m_uebergabe = new Uebergabebereich(m_felder);
    m_uebergabe->setObjectName(QStringLiteral("uebergabeBereich"));
    l->addWidget(m_uebergabe);
    uebergabeVerbinden();
    // Creates m_optionenZeile and the entry "knopfzeile", both of which are added to the layout
    // right after it.
    knoepfeAufbauen();
    l->addWidget(m_optionenZeile);
    l->addWidget(m_felder.value(QStringLiteral("knopfzeile")));
    m_statuszeile = new QLabel;
    m_statuszeile->setObjectName(QStringLiteral("lblUebergabeStatus"));
    m_statuszeile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(m_statuszeile);
    // The partner mail's transfer, shown in the panel while the composer sends without the user.
    m_mailFortschritt = new QProgressBar;
    m_mailFortschritt->setObjectName(QStringLiteral("pbMailFortschritt"));
    m_mailFortschritt->setRange(0, 100);
    m_mailFortschritt->hide();
    l->addWidget(m_mailFortschritt);
    // The settings buttons start hidden; a host that offers these settings has to switch them on.
    SetEinstellButtonsZeigen(false);
}

void TformZuordnung::vorschlaegeAufbauen(QVBoxLayout* l)
{
    m_gbVorschlaege = new QGroupBox(QStringLiteral("Vorschläge"));
    m_gbVorschlaege->setObjectName(QStringLiteral("gbVorschlaege"));
    auto* vl = new QVBoxLayout(m_gbVorschlaege);
    m_lvVorschlaege = new QTreeWidget;
    m_lvVorschlaege->setObjectName(QStringLiteral("lvVorschlaege"));
    m_lvVorschlaege->setRootIsDecorated(false);
    m_lvVorschlaege->setHeaderLabels({QStringLiteral("Art"), QStringLiteral("Nummer"), QStringLiteral("Datensatz"),
                                      QStringLiteral("Fundstelle")});
    // Four rows, not squeezed by the pages below it.
    m_lvVorschlaege->setFixedHeight(m_lvVorschlaege->fontMetrics().height() * 6 + 12);
    m_lvVorschlaege->setToolTip(QStringLiteral("Doppelklick oder Eingabetaste übernimmt den Vorschlag"));
    vl->addWidget(m_lvVorschlaege);
    m_gbVorschlaege->hide();
    l->addWidget(m_gbVorschlaege);
    // The row number is passed to the core as the position in Vorschlaege(). This holds because
    // vorschlaegeAnzeigen() adds the rows in that order; sorting the tree would break it.
    connect(m_lvVorschlaege, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* eintrag) {
        m_kern->VorschlagUebernehmen(m_lvVorschlaege->indexOfTopLevelItem(eintrag));
    });
    connect(m_kern, &Zuordnung::VorschlaegeGeaendert, this, &TformZuordnung::vorschlaegeAnzeigen);
}

// Rebuilds the list from scratch on each change and refreshes the document type's suggestion
// button along with it, because the core announces both with the same signal.
void TformZuordnung::vorschlaegeAnzeigen()
{
    m_lvVorschlaege->clear();
    for (const vorschlaege::Vorschlag& v : m_kern->Vorschlaege()) {
        auto* zeile = new QTreeWidgetItem(m_lvVorschlaege, {vorschlaege::ArtText(v.art), v.nummer, v.Kurztext(),
                                                            QStringLiteral("S. %1: %2").arg(v.seite).arg(v.auszug)});
        // The last two columns are not fitted to their content and may be cut off, so their full
        // text is repeated as a tooltip. The first two are sized to fit below.
        for (int spalte : {2, 3})
            zeile->setToolTip(spalte, zeile->text(spalte));
    }
    for (int spalte : {0, 1})
        m_lvVorschlaege->resizeColumnToContents(spalte);
    m_gbVorschlaege->setVisible(m_lvVorschlaege->topLevelItemCount() > 0);
    auto* knopf = feld<QPushButton>("btnBelegartVorschlag");
    const std::optional<doktyplernen::Vorschlag>& belegart = m_kern->BelegartVorschlag();
    // Without a suggestion the button disappears instead of being greyed out. The certainty is a
    // fraction and is shown as a rounded percentage: 0.873 gives "87 %".
    knopf->setVisible(belegart.has_value());
    if (belegart)
        knopf->setText(QStringLiteral("Vorschlag: %1 (%2 %)").arg(belegart->typ).arg(qRound(belegart->sicherheit * 100)));
}

void TformZuordnung::seitenAufbauen()
{
    m_pcSeiten = new QTabWidget;
    m_pcSeiten->setObjectName(QStringLiteral("pcSeiten"));
    // All six titles side by side in the search tab's 560 pixels, without scroll arrows.
    auto* stil = new EngeReiter;
    // QWidget::setStyle() does not take ownership, so the style is tied to the tab widget, which
    // deletes it in the end.
    stil->setParent(m_pcSeiten);
    m_pcSeiten->tabBar()->setStyle(stil);
    m_pcSeiten->setUsesScrollButtons(false);
    m_pcSeiten->tabBar()->setExpanding(false);
    // Each page registers its controls in m_felder while it is constructed. Tab index and position
    // in m_seiten both follow the table, which is what makes the casts between index and tSeite
    // valid.
    for (const Seitenangabe& a : seitenangaben()) {
        auto* s = new Suchseite(a, *m_kern, m_felder);
        m_seiten << s;
        m_pcSeiten->addTab(s, QString::fromUtf8(a.titel));
    }
    for (auto [li, name] : {std::pair{tListe::Kunden, "lvKunden"}, std::pair{tListe::KundenVertraege, "lvKundenVertraege"},
                            std::pair{tListe::Vertraege, "lvVertraege"}, std::pair{tListe::KfzVertraege, "lvKfzVertraege"},
                            std::pair{tListe::Gesellschaften, "lvGesellschaften"}, std::pair{tListe::Schaeden, "lvSchaeden"},
                            std::pair{tListe::Vorgaenge, "lvVorgaenge"}})
        ansicht(li)->setObjectName(QString::fromLatin1(name));
    // These two are set before seitenVerbinden() connects anything, so the core hears nothing of
    // them. The first anzeigen() then puts the core's values in their place.
    feld<QCheckBox>("cbVertraegeZeigen")->setChecked(true);
    feld<QComboBox>("cboxFilterAb")->setCurrentText(QStringLiteral("3"));
    // Connected after the tabs were added, because adding the first one already emits
    // currentChanged. The flag separates a user's click from seiteAnzeigen(), which switches the
    // tab at the core's own request.
    connect(m_pcSeiten, &QTabWidget::currentChanged, this, [this](int i) {
        if (!m_zeigen)
            m_kern->SeiteOeffnen(static_cast<tSeite>(i));
    });
}

// A text field writes its entry into `ziel`; `jeTaste` runs on every change (keystroke searches), `mitEnter` on
// Enter. Everything the connections need is held by value: they outlive this call.
void TformZuordnung::eingabeVerbinden(const char* name, QString* ziel, void (Zuordnung::*jeTaste)(),
                                      void (Zuordnung::*mitEnter)())
{
    // `ziel` points into the core's Eingaben() and is kept for the life of the connection. The
    // core must therefore keep that object in place and reset it by assigning to its fields, not
    // by replacing it.
    QLineEdit* edit = feld<QLineEdit>(name);
    connect(edit, &QLineEdit::textChanged, this, [this, ziel, jeTaste](const QString& t) {
        if (m_zeigen)
            return;
        *ziel = t;
        // Runs after the entry was stored, because the search method takes no arguments and reads
        // the text from Eingaben().
        if (jeTaste)
            (m_kern->*jeTaste)();
    });
    // Needs no test of m_zeigen, since returnPressed comes from the keyboard and not from
    // setText().
    if (mitEnter)
        connect(edit, &QLineEdit::returnPressed, m_kern, mitEnter);
}

void TformZuordnung::seitenVerbinden()
{
    Zuordnungseingaben& e = m_kern->Eingaben();
    // For pages with several fields: typing only stores the text, and the search starts with Enter
    // in one of the fields or with the button. One search method serves both ways, so they cannot
    // drift apart.
    const auto mitKnopf = [this](std::initializer_list<std::pair<const char*, QString*>> felder, const char* knopf,
                                 void (Zuordnung::*suchen)()) {
        for (auto [name, ziel] : felder)
            eingabeVerbinden(name, ziel, nullptr, suchen);
        connect(feld<QPushButton>(knopf), &QPushButton::clicked, m_kern, suchen);
    };
    mitKnopf({{"editName", &e.name}, {"editPLZ", &e.plz}, {"editOrt", &e.ort}}, "btnKundeSuchen",
             &Zuordnung::KundeSuchen);
    mitKnopf({{"editSchadenKunde", &e.schadenKunde}, {"editSNR", &e.snr}, {"editSNRI", &e.snri}},
             "btnSchadenSuchen", &Zuordnung::SchadenSuchen);
    mitKnopf({{"editVoNr", &e.voNr}, {"editBetreff", &e.betreff}, {"editVSNr", &e.vsnr}}, "btnVorgangSuchen",
             &Zuordnung::VorgangSuchen);
    // These four fields act on each change of their text instead of waiting for Enter. Enter in
    // the plate field is handled separately in eventFilter(), which is why no Enter method is
    // given here.
    eingabeVerbinden("editVertragsnummer", &e.vertragsnummer, &Zuordnung::VertragSuchen, nullptr);
    eingabeVerbinden("editKfzKennzeichen", &e.kennzeichen, &Zuordnung::KfzSuchen, nullptr);
    eingabeVerbinden("editGesellschaft", &e.gesellschaft, &Zuordnung::GesellschaftSuchen, nullptr);
    eingabeVerbinden("editVertragFilter", &e.vertragFilter, &Zuordnung::VertragsfilterGeaendert, nullptr);
    m_kfzFeld = feld<QLineEdit>("editKfzKennzeichen");
    m_kfzFeld->installEventFilter(this);

    // currentTextChanged also fires when anzeigen() sets the box, hence the test of m_zeigen;
    // without it, showing the state would start a search. The handler after this one uses
    // activated, which comes from user choices only, and can do without the test.
    connect(feld<QComboBox>("cboxVertragStatus"), &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (m_zeigen)
            return;
        m_kern->Eingaben().vertragStatus = t;
        m_kern->VertragSuchen();
    });
    connect(feld<QComboBox>("cboxFilterStatus"), &QComboBox::activated, this, [this] {
        m_kern->Eingaben().filterStatus = feld<QComboBox>("cboxFilterStatus")->currentText();
        m_kern->VertragsfilterGeaendert();
    });
    connect(feld<QComboBox>("cboxFilterAb"), &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!m_zeigen)
            m_kern->Eingaben().filterAb = t;
    });
    // "Suche ab": the chosen count is used and stored; a text that is not a number stands as 2.
    for (auto [name, liste] : {std::pair{"cboxVertragAb", tListe::Vertraege}, std::pair{"cboxKfzAb", tListe::KfzVertraege},
                               std::pair{"cboxGesellAb", tListe::Gesellschaften}}) {
        QComboBox* c = feld<QComboBox>(name);
        // `li = liste` copies the structured binding into the lambda, so the connection does not
        // depend on a variable of the loop.
        connect(c, &QComboBox::currentTextChanged, this, [this, c, li = liste](const QString& t) {
            if (m_zeigen)
                return;
            // The core decides which number counts, and the box is corrected if it shows something
            // else: for "x" the core gives 2 and the box changes to "2". The correction runs with
            // m_zeigen set, otherwise it would call this handler again.
            const int n = m_kern->MinZeichenWaehlen(li, t);
            if (t != QString::number(n)) {
                const QScopedValueRollback zeigen(m_zeigen, true);
                c->setCurrentText(QString::number(n));
            }
        });
    }

    // The check boxes here use clicked and not toggled, because setChecked() in anzeigen() emits
    // only toggled. Showing the state therefore cannot switch the lists again.
    connect(feld<QCheckBox>("cbVertraegeZeigen"), &QCheckBox::clicked, m_kern, &Zuordnung::VertraegeZeigenSchalten);
    // One box stands for two lists. Since the context menus can switch the lists singly,
    // anzeigen() ticks it only when both are on.
    connect(feld<QCheckBox>("cbVorgaengeKunde"), &QCheckBox::clicked, this, [this](bool an) {
        m_kern->ProzesslisteSchalten(tListe::Kunden, an);
        m_kern->ProzesslisteSchalten(tListe::KundenVertraege, an);
    });
    for (auto [name, liste] :
         {std::pair{"cbVorgaengeVertrag", tListe::Vertraege}, std::pair{"cbVorgaengeKfz", tListe::KfzVertraege}})
        connect(feld<QCheckBox>(name), &QCheckBox::clicked, this,
                [this, li = liste](bool an) { m_kern->ProzesslisteSchalten(li, an); });
}

void TformZuordnung::listenVerbinden()
{
    for (tListe li : {tListe::Kunden, tListe::KundenVertraege, tListe::Vertraege, tListe::KfzVertraege,
                      tListe::Gesellschaften, tListe::Schaeden, tListe::Vorgaenge}) {
        // The selection model belongs to the model set in the view. Giving a view another model
        // later would create a new selection model and silently lose this connection.
        QTableView* v = ansicht(li);
        connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, li](const QModelIndex& i) {
                    // When the view loses its current row the index is invalid, and the core
                    // receives -1 as the row.
                    if (!m_zeigen)
                        m_kern->ZeileWaehlen(li, i.row());
                });
        // Not every record list has a process list beside it; null is an ordinary answer here.
        if (QTableView* p = prozessAnsicht(li))
            connect(p->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    [this, li](const QModelIndex& i) {
                        if (!m_zeigen)
                            m_kern->ProzessZeileWaehlen(li, i.row());
                    });
    }

    // The process lists' entries.
    m_actVorgangInTirvo = new QAction(QStringLiteral("Vorgang in TIRVO.5 aufrufen"), this);
    m_actVorgangInTirvo->setObjectName(QStringLiteral("actVorgangInTirvo"));
    // Asked once while building, so the entry stays as it is for the life of the form.
    m_actVorgangInTirvo->setVisible(Zuordnung::FernsteuerungDa());
    m_actZurVorgangSeite = new QAction(QStringLiteral("Mit diesem Vorgang zur Vorgang-Seite wechseln"), this);
    m_actZurVorgangSeite->setObjectName(QStringLiteral("actZurVorgangSeite"));
    // Four lists share the two actions. Which list is meant is kept in the action's data(), which
    // the menu handler sets just before it opens the menu.
    connect(m_actVorgangInTirvo, &QAction::triggered, this, [this] {
        m_kern->VorgangInTirvoAufrufen(static_cast<tListe>(m_actVorgangInTirvo->data().toInt()));
    });
    connect(m_actZurVorgangSeite, &QAction::triggered, this,
            [this] { m_kern->ZurVorgangSeite(static_cast<tListe>(m_actZurVorgangSeite->data().toInt())); });
    for (tListe li : {tListe::Kunden, tListe::KundenVertraege, tListe::Vertraege, tListe::KfzVertraege}) {
        QTableView* p = prozessAnsicht(li);
        p->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(p, &QWidget::customContextMenuRequested, this, [this, li, p](const QPoint& pos) {
            // Without a current row there is no process to act on, so no menu appears.
            if (!p->currentIndex().isValid())
                return;
            QMenu menu;
            // addAction() with an existing action does not hand it over to the menu. The shared
            // actions therefore survive when the local menu goes out of scope.
            menu.addAction(m_actVorgangInTirvo);
            menu.addAction(m_actZurVorgangSeite);
            m_actVorgangInTirvo->setData(static_cast<int>(li));
            m_actZurVorgangSeite->setData(static_cast<int>(li));
            // Scrolling views report the position relative to their viewport, not to the outer
            // widget. Mapping from the view itself would shift the menu by the header and the
            // frame.
            menu.exec(p->viewport()->mapToGlobal(pos));
        });
    }
    // "Vorgänge zeigen" in the context menus of the customer and contract lists switches that list alone.
    m_actVorgaengeKunde = new QAction(QStringLiteral("Vorgänge zeigen"), this);
    m_actVorgaengeKunde->setObjectName(QStringLiteral("actVorgaengeKunde"));
    m_actVorgaengeKundenVertrag = new QAction(QStringLiteral("Vorgänge zeigen"), this);
    m_actVorgaengeKundenVertrag->setObjectName(QStringLiteral("actVorgaengeKundenVertrag"));
    for (auto [li, act] : {std::pair{tListe::Kunden, m_actVorgaengeKunde},
                           std::pair{tListe::KundenVertraege, m_actVorgaengeKundenVertrag}}) {
        act->setCheckable(true);
        QTableView* v = ansicht(li);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [v, a = act](const QPoint& pos) {
            QMenu menu;
            menu.addAction(a);
            menu.exec(v->viewport()->mapToGlobal(pos));
        });
        // Uses triggered, which setChecked() in anzeigen() does not emit, so no test of m_zeigen
        // is needed.
        connect(act, &QAction::triggered, this, [this, li = li](bool an) { m_kern->ProzesslisteSchalten(li, an); });
    }
}

void TformZuordnung::uebergabeVerbinden()
{
    Zuordnungseingaben& e = m_kern->Eingaben();
    auto* belegart = feld<QComboBox>("cboxBelegart");
    auto* doktyp = feld<QComboBox>("cboxDokTyp");
    // Index -1 means that nothing is chosen and is stored as an empty text. The combo box emits
    // currentIndexChanged before activated, so the entry is already up to date when
    // DateinameGenerieren() runs for the same choice.
    connect(belegart, &QComboBox::currentIndexChanged, this, [this, belegart](int i) {
        if (!m_zeigen)
            m_kern->Eingaben().belegart = i >= 0 ? belegart->currentText() : QString();
    });
    connect(doktyp, &QComboBox::currentIndexChanged, this, [this, doktyp](int i) {
        if (!m_zeigen)
            m_kern->Eingaben().dokTyp = i >= 0 ? doktyp->currentText() : QString();
    });
    // Choosing an entry (when the list closes) rebuilds the name.
    for (QComboBox* c : {belegart, doktyp})
        connect(c, &QComboBox::activated, m_kern, &Zuordnung::DateinameGenerieren);
    connect(feld<QPushButton>("btnBelegarten"), &QPushButton::clicked, this, &TformZuordnung::BelegartenEinstellen);
    connect(feld<QPushButton>("btnBelegartVorschlag"), &QPushButton::clicked, m_kern,
            &Zuordnung::BelegartVorschlagUebernehmen);
    connect(feld<QPushButton>("btnDokTypHilfe"), &QPushButton::clicked, this,
            [this] { emit HilfeKontextGewuenscht(1006); });

    for (auto [name, vertrag] : {std::pair{"rbKunde", false}, std::pair{"rbVertrag", true}})
        connect(feld<QRadioButton>(name), &QRadioButton::clicked, this,
                [this, v = vertrag] { m_kern->ZuordnungWaehlen(v); });

    m_zugriff = new QStandardItemModel(this);
    auto* zugriff = feld<QComboBox>("cboxZugriff");
    zugriff->setModel(m_zugriff);
    m_zugriffListe = zugriff->view()->viewport();
    // The filter sits on the viewport because the mouse events of a view's entries arrive there
    // and not at the view.
    m_zugriffListe->installEventFilter(this);
    connect(m_zugriff, &QStandardItemModel::itemChanged, this, [this] {
        if (m_zeigen)
            return;
        // The ticks are collected afresh from all rows, so that position i belongs to row i of the
        // core's rights: with the first and third of three ticked the list is true, false, true.
        // Filling and showing the list changes items too and is kept out by the test above.
        QList<bool> haken;
        for (int i = 0; i < m_zugriff->rowCount(); ++i)
            haken << (m_zugriff->item(i)->checkState() == Qt::Checked);
        m_kern->Eingaben().zugriffHaken = haken;
        zugriffAnzeigen();
    });

    // Kept as a member beside the entry in m_felder, since the event filter compares against it
    // and the destructor has to detach it.
    auto* datum = feld<QLineEdit>("editBelegdatum");
    m_datumFeld = datum;
    datum->installEventFilter(this);
    connect(datum, &QLineEdit::textChanged, this, &TformZuordnung::datumGeaendert);
    connect(feld<QToolButton>("btnDatumAuf"), &QToolButton::clicked, this, [this] { belegdatumDrehen(1); });
    connect(feld<QToolButton>("btnDatumAb"), &QToolButton::clicked, this, [this] { belegdatumDrehen(-1); });

    connect(feld<QComboBox>("cboxOrdner"), &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!m_zeigen)
            m_kern->Eingaben().ordner = t;
    });
    connect(feld<QLineEdit>("editDateiname"), &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_zeigen)
            m_kern->Eingaben().dateiname = t;
    });
    connect(feld<QPushButton>("btnSchema"), &QPushButton::clicked, this, &TformZuordnung::SchemaEinstellen);
    connect(feld<QPushButton>("btnSchemaHilfe"), &QPushButton::clicked, this,
            [this] { emit HilfeKontextGewuenscht(1003); });
    // The row for the document type is hidden directly while the original file name is used, as it
    // contributes nothing then. Unticking brings it back.
    connect(feld<QCheckBox>("cbOriginalDateiname"), &QCheckBox::clicked, this, [this](bool an) {
        m_uebergabe->BelegartZeile()->setVisible(!an);
        m_kern->OriginalDateinameSchalten(an);
    });

    for (auto [name, ziel] : {std::pair{"rbXML", UebergabeZiel::XML}, std::pair{"rbXMLTermin", UebergabeZiel::XMLTermin},
                              std::pair{"rbVerzeichnis", UebergabeZiel::Verzeichnis}})
        connect(feld<QRadioButton>(name), &QRadioButton::clicked, this,
                [this, z = ziel] { m_kern->ZielWaehlen(z); });
    m_ziele = new QStandardItemModel(0, 2, this);
    auto* ziele = feld<QComboBox>("cboxZielverzeichnis");
    ziele->setModel(m_ziele);
    ziele->setModelColumn(0);
    // The cast relies on this box having a QTableView as its popup view, so that name and
    // directory stand side by side. The first column gets the width of twelve capital Ms: with 10
    // pixels each, 120 pixels.
    static_cast<QTableView*>(ziele->view())
        ->setColumnWidth(0, ziele->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
    // What is stored is the row, which listenFuellen() keeps equal to the position in
    // Zielverzeichnisse. The test matters there: emptying the model changes the index, and the
    // user's choice would be overwritten.
    connect(ziele, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_zeigen)
            m_kern->Eingaben().zielverzeichnis = i;
    });
    connect(feld<QPushButton>("btnVerzeichnisse"), &QPushButton::clicked, this,
            &TformZuordnung::VerzeichnisseEinstellen);
    connect(feld<QPushButton>("btnZielHilfe"), &QPushButton::clicked, this,
            [this] { emit HilfeKontextGewuenscht(1007); });
    // `e` refers to the core's own object, not to a local copy, so capturing it by reference stays
    // valid after this method returns, for as long as the core exists.
    connect(m_uebergabe->Termin(), &Terminpanel::Geaendert, this, [this, &e] {
        if (!m_zeigen)
            e.termin = m_uebergabe->Termin()->Angaben();
    });
}

void TformZuordnung::knoepfeAufbauen()
{
    // The second entry is an empty label that only holds the place for a combo box, which is built
    // by hand below and put in its position.
    m_optionenZeile = FeldzeileBauen({{F::Haken, "Quelldatei löschen", "cbQuelldateiLoeschen"},
                                      {F::Text, "", "cboxSpeichernAlsPlatz"},
                                      {F::Haken, "Email senden", "cbEmailSenden"},
                                      {F::Haken, "Maske leeren", "cbMaskeLeeren"}},
                                     m_felder);
    // "Speichern als": "TIF" / "PDF", in place of its placeholder.
    auto* speichernAls = new QComboBox;
    speichernAls->setObjectName(QStringLiteral("cboxSpeichernAls"));
    speichernAls->addItems({QStringLiteral("TIF"), QStringLiteral("PDF")});
    speichernAls->setCurrentIndex(1);
    // take() also removes the placeholder's name from m_felder, so no entry is left pointing to
    // the label deleted below.
    QWidget* platz = m_felder.take(QStringLiteral("cboxSpeichernAlsPlatz"));
    // replaceWidget() returns the old layout item and leaves it to the caller, hence the delete.
    // The label itself is not part of that item and is deleted separately.
    delete m_optionenZeile->layout()->replaceWidget(platz, speichernAls);
    delete platz;
    m_felder.insert(speichernAls->objectName(), speichernAls);
    auto* email = feld<QCheckBox>("cbEmailSenden");
    email->setToolTip(QStringLiteral("Beim Zuordnen die Datei als Mailanhang an definierten Empfänger senden"));
    feld<QCheckBox>("cbMaskeLeeren")->setToolTip(QStringLiteral("Beim Zuordnen alle Eingaben zurücksetzen"));

    // Two rows, so that beside a document view every caption stays whole.
    auto* knoepfe = new QWidget;
    auto* zeilen = new QVBoxLayout(knoepfe);
    zeilen->setContentsMargins(0, 0, 0, 0);
    zeilen->addWidget(FeldzeileBauen({{F::Knopf, "Hilfe", "btnHilfe"},
                                      {F::Knopf, "Datei auslassen", "btnAuslassen"},
                                      {F::Knopf, "VSNr kopieren", "btnVSNrKopieren"},
                                      {F::Knopf, "Name kopieren", "btnNameKopieren"}},
                                     m_felder));
    zeilen->addWidget(FeldzeileBauen({{F::Knopf, "Datei an TIRVO übergeben", "btnUebergeben"},
                                      {F::Knopf, "Datei löschen", "btnLoeschen"},
                                      {F::Knopf, "Kunde in TIRVO aufrufen", "btnKundeAufrufen"},
                                      {F::Knopf, "Vertrag in TIRVO aufrufen", "btnVertragAufrufen"}},
                                     m_felder));
    m_felder.insert(QStringLiteral("knopfzeile"), knoepfe);
    feld<QPushButton>("btnKundeAufrufen")->setToolTip(QStringLiteral("Sprung zum Kunden in TIRVO"));
    feld<QPushButton>("btnVertragAufrufen")->setToolTip(QStringLiteral("Sprung zum Vertrag in TIRVO"));

    // Connects a check box with one bool of the entries. The pointer to member is captured by
    // value and applied to Eingaben() at the moment of the click. toggled also fires when
    // anzeigen() sets the box, therefore the test.
    const auto haken = [this](const char* name, bool Zuordnungseingaben::*ziel) {
        connect(feld<QCheckBox>(name), &QCheckBox::toggled, this, [this, ziel](bool an) {
            if (!m_zeigen)
                m_kern->Eingaben().*ziel = an;
        });
    };
    haken("cbQuelldateiLoeschen", &Zuordnungseingaben::quelldateiLoeschen);
    haken("cbEmailSenden", &Zuordnungseingaben::emailSenden);
    haken("cbMaskeLeeren", &Zuordnungseingaben::maskeLeeren);
    // Index 1 is "PDF", following the order in which the entries were added above. anzeigen()
    // translates the flag back in the same way.
    connect(speichernAls, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_zeigen)
            m_kern->Eingaben().speichernAlsPDF = i == 1;
    });
    // clicked comes after toggled, so the entry is already stored when the signal goes out. A
    // value set by a host through MaskeLeerenSetzen() emits no clicked and is not reported back to
    // it.
    connect(feld<QCheckBox>("cbMaskeLeeren"), &QCheckBox::clicked, this, &TformZuordnung::MaskeLeerenGeaendert);
    connect(feld<QPushButton>("btnUebergeben"), &QPushButton::clicked, m_kern, &Zuordnung::DateiAnTirvoUebergeben);
    connect(feld<QPushButton>("btnAuslassen"), &QPushButton::clicked, m_kern, &Zuordnung::DateiAuslassen);
    connect(feld<QPushButton>("btnLoeschen"), &QPushButton::clicked, m_kern, &Zuordnung::DateiLoeschen);
    connect(feld<QPushButton>("btnKundeAufrufen"), &QPushButton::clicked, m_kern, &Zuordnung::KundeInTirvoAufrufen);
    connect(feld<QPushButton>("btnVertragAufrufen"), &QPushButton::clicked, m_kern,
            &Zuordnung::VertragInTirvoAufrufen);
    connect(feld<QPushButton>("btnHilfe"), &QPushButton::clicked, this, [this] {
        // The keyword is looked up on each click because it depends on the form's current
        // assignment type. Without a keyword nothing is emitted.
        const QString wort = HilfeSchluesselwort(ZuordnungsTyp());
        if (!wort.isEmpty())
            emit HilfeGewuenscht(wort);
    });
    connect(feld<QPushButton>("btnNameKopieren"), &QPushButton::clicked, this, [this] {
        // An empty result leaves the clipboard as it was instead of clearing what the user copied
        // earlier.
        const QString name = m_kern->NameZumKopieren();
        if (!name.isEmpty())
            QApplication::clipboard()->setText(name);
    });
    connect(feld<QPushButton>("btnVSNrKopieren"), &QPushButton::clicked, this, [this] {
        const QString vsnr = m_kern->VsnrZumKopieren();
        if (!vsnr.isEmpty())
            QApplication::clipboard()->setText(vsnr);
    });
}

// --- showing the core's state -----------------------------------------------------------------------------------

QTableView* TformZuordnung::ansicht(tListe liste) const
{
    for (Suchseite* s : m_seiten)
        if (QTableView* v = s->Ansicht(liste))
            return v;
    return nullptr;
}

// Null is a regular result for lists without a process list, so a caller that goes through all
// lists has to test for it.
QTableView* TformZuordnung::prozessAnsicht(tListe liste) const
{
    for (Suchseite* s : m_seiten)
        if (QTableView* v = s->ProzessAnsicht(liste))
            return v;
    return nullptr;
}

Suchseite* TformZuordnung::seiteMit(tListe liste) const
{
    for (Suchseite* s : m_seiten)
        if (s->Ansicht(liste))
            return s;
    return nullptr;
}

void TformZuordnung::anzeigen()
{
    // The rollback restores the earlier value and does not simply set false. listenFuellen() calls
    // this method with the flag already set and keeps it set afterwards.
    const QScopedValueRollback zeigen(m_zeigen, true);
    const Zuordnungseingaben& e = m_kern->Eingaben();
    const Zuordnungsanzeige& a = m_kern->Anzeige();
    const std::pair<const char*, const QString*> texte[] = {
        {"editName", &e.name},
        {"editPLZ", &e.plz},
        {"editOrt", &e.ort},
        {"editVertragFilter", &e.vertragFilter},
        {"editVertragsnummer", &e.vertragsnummer},
        {"editKfzKennzeichen", &e.kennzeichen},
        {"editGesellschaft", &e.gesellschaft},
        {"editSchadenKunde", &e.schadenKunde},
        {"editSNR", &e.snr},
        {"editSNRI", &e.snri},
        {"editVoNr", &e.voNr},
        {"editBetreff", &e.betreff},
        {"editVSNr", &e.vsnr},
    };
    for (const auto& [name, text] : texte)
        textSetzen(feld<QLineEdit>(name), *text);
    feld<QComboBox>("cboxVertragStatus")->setCurrentText(e.vertragStatus);
    feld<QComboBox>("cboxFilterStatus")->setCurrentText(e.filterStatus);
    feld<QComboBox>("cboxFilterAb")->setCurrentText(e.filterAb);
    feld<QComboBox>("cboxVertragAb")->setCurrentText(QString::number(m_kern->VertragMinZeichen));
    feld<QComboBox>("cboxKfzAb")->setCurrentText(QString::number(m_kern->KfzMinZeichen));
    feld<QComboBox>("cboxGesellAb")->setCurrentText(QString::number(m_kern->GesellMinZeichen));
    feld<QCheckBox>("cbVertraegeZeigen")->setChecked(e.vertraegeZeigen);

    // Record lists; the customer's contract list keeps the height it had when it was last hidden.
    Suchseite* kundenseite = seiteMit(tListe::Kunden);
    kundenseite->Listenteil(tListe::Kunden)->setVisible(a.kundenlisteSichtbar);
    QWidget* vertragsteil = kundenseite->Listenteil(tListe::KundenVertraege);
    // Acts only when the visibility really changes, otherwise each refresh would undo a splitter
    // position the user has dragged. isHidden() is asked and not isVisible(), because the latter
    // is also false whenever another tab lies in front.
    if (vertragsteil->isHidden() != !a.vertragslisteSichtbar) {
        QSplitter* s = kundenseite->Listensplitter();
        // On showing, the customer list gets the height it had before, or half the splitter when
        // none is remembered yet; setSizes() fits the pair into the space there is. On hiding,
        // that height is read before the part below disappears, since the customer list grows into
        // the free space afterwards.
        if (a.vertragslisteSichtbar)
            s->setSizes({m_merkKundenGridHoehe > 0 ? m_merkKundenGridHoehe : s->height() / 2, s->height()});
        else
            m_merkKundenGridHoehe = kundenseite->Listenteil(tListe::Kunden)->height();
        vertragsteil->setVisible(a.vertragslisteSichtbar);
    }
    // A list without an entry in listeSichtbar counts as visible.
    for (tListe li : {tListe::Vertraege, tListe::KfzVertraege, tListe::Gesellschaften, tListe::Schaeden,
                      tListe::Vorgaenge})
        ansicht(li)->setVisible(a.listeSichtbar.value(static_cast<int>(li), true));
    for (auto [name, li] : {std::pair{"lblVertragStatus", tListe::Vertraege}, std::pair{"lblKfzStatus", tListe::KfzVertraege},
                            std::pair{"lblGesellStatus", tListe::Gesellschaften}})
    {
        auto* status = feld<QLabel>(name);
        status->setText(a.status.value(static_cast<int>(li)));
        // The empty style sheet takes the red away again once a search no longer reports an error.
        status->setStyleSheet(a.statusFehler.value(static_cast<int>(li)) ? QStringLiteral("color: #b00000")
                                                                         : QString());
    }
    feld<QLabel>("lblVorgangName")->setText(a.vorgangName);
    feld<QLabel>("lblVorgangVertrag")->setText(a.vorgangVertrag);
    for (auto [name, li] : {std::pair{"cbVorgaengeVertrag", tListe::Vertraege}, std::pair{"cbVorgaengeKfz", tListe::KfzVertraege}})
        feld<QCheckBox>(name)->setChecked(m_kern->ProzesslisteAn(li));
    // Ticked only if both lists show their processes. If the context menu switched just one of
    // them on, the box stays clear while the matching menu entry below carries the tick.
    feld<QCheckBox>("cbVorgaengeKunde")->setChecked(m_kern->ProzesslisteAn(tListe::Kunden) &&
                                                     m_kern->ProzesslisteAn(tListe::KundenVertraege));
    m_actVorgaengeKunde->setChecked(m_kern->ProzesslisteAn(tListe::Kunden));
    m_actVorgaengeKundenVertrag->setChecked(m_kern->ProzesslisteAn(tListe::KundenVertraege));

    // Hand-over area.
    auswahlSetzen(feld<QComboBox>("cboxBelegart"), e.belegart);
    auswahlSetzen(feld<QComboBox>("cboxDokTyp"), e.dokTyp);
    feld<QComboBox>("cboxOrdner")->setCurrentText(e.ordner);
    // Ticking one radio button releases the other, so only the chosen one has to be set.
    feld<QRadioButton>(e.zuordnungVertrag ? "rbVertrag" : "rbKunde")->setChecked(true);
    for (const char* rb : {"rbKunde", "rbVertrag"})
        feld<QRadioButton>(rb)->setVisible(a.seite.zuordnungsRadios);
    // value(i) gives false beyond the end, so a shorter or empty tick list clears the remaining
    // rows.
    for (int i = 0; i < m_zugriff->rowCount(); ++i)
        m_zugriff->item(i)->setCheckState(e.zugriffHaken.value(i) ? Qt::Checked : Qt::Unchecked);
    zugriffAnzeigen();
    auto* datum = feld<QLineEdit>("editBelegdatum");
    // Leaves the field alone if either form already matches: the displayed text with blanks as
    // spaces, which datumGeaendert() stores, or the bare text(). While a date is half typed,
    // "12.__.____" on screen equals the stored "12.  .    ", and the cursor stays where it is.
    if (ohneUnterstriche(datum->displayText()) != e.belegdatum && datum->text() != e.belegdatum)
        datum->setText(e.belegdatum);
    auto* dateiname = feld<QLineEdit>("editDateiname");
    if (dateiname->text() != e.dateiname) {
        dateiname->setText(e.dateiname);
        // Shows the beginning of a long name. It runs only after a change from outside, so typing
        // in the field does not throw the cursor back.
        dateiname->setCursorPosition(0);
    }
    feld<QCheckBox>("cbOriginalDateiname")->setChecked(e.originalDateiname);
    feld<QRadioButton>(e.ziel == UebergabeZiel::XML         ? "rbXML"
                       : e.ziel == UebergabeZiel::XMLTermin ? "rbXMLTermin"
                                                            : "rbVerzeichnis")
        ->setChecked(true);
    feld<QRadioButton>("rbXMLTermin")->setEnabled(a.seite.xmlTerminErlaubt);
    // Caption and visibility of the selection are decided together, depending on whether there are
    // several target directories.
    const ZielZeile ziel = ZielverzeichnisZeile(m_kern->MehrereZielverzeichnisse);
    feld<QRadioButton>("rbVerzeichnis")->setText(ziel.radioText);
    auto* ziele = feld<QComboBox>("cboxZielverzeichnis");
    ziele->setVisible(ziel.auswahlSichtbar);
    ziele->setCurrentIndex(e.zielverzeichnis);
    // An open appointment panel still stays hidden in a mode without the hand-over area.
    m_uebergabe->Termin()->setVisible(a.terminPanelOffen && m_kern->Modus().uebergabeBereich);
    m_uebergabe->Termin()->Zeigen(e.termin);

    feld<QCheckBox>("cbQuelldateiLoeschen")->setChecked(e.quelldateiLoeschen);
    feld<QComboBox>("cboxSpeichernAls")->setCurrentIndex(e.speichernAlsPDF ? 1 : 0);
    feld<QCheckBox>("cbEmailSenden")->setChecked(e.emailSenden);
    feld<QCheckBox>("cbMaskeLeeren")->setChecked(e.maskeLeeren);

    feld<QPushButton>("btnUebergeben")->setEnabled(a.uebergabeAktiv);
    auto* name = feld<QPushButton>("btnNameKopieren");
    name->setVisible(a.seite.nameUndKundeKnoepfe);
    // Asks the same method as the click handler, so the button is enabled exactly when a click
    // would copy something. The button for the VSNr works in the same way.
    name->setEnabled(!m_kern->NameZumKopieren().isEmpty());
    auto* vsnr = feld<QPushButton>("btnVSNrKopieren");
    vsnr->setVisible(a.seite.vsnrKnopf);
    vsnr->setEnabled(!m_kern->VsnrZumKopieren().isEmpty());
    auto* kunde = feld<QPushButton>("btnKundeAufrufen");
    kunde->setVisible(Zuordnung::FernsteuerungDa() && a.seite.nameUndKundeKnoepfe);
    kunde->setEnabled(a.kundeAufrufenAktiv);
    auto* vertrag = feld<QPushButton>("btnVertragAufrufen");
    vertrag->setVisible(Zuordnung::FernsteuerungDa() && a.seite.vertragAufrufenKnopf);
    vertrag->setEnabled(a.vertragAufrufenAktiv);
    m_statuszeile->setText(a.letzteUebergabe);
    m_statuszeile->setVisible(!a.letzteUebergabe.isEmpty() && m_kern->Modus().uebergabeBereich);

    const int i = Dateiliste()->ItemIndex();
    // Moves the list only if it differs. As setCurrentIndex() does not emit clicked,
    // DateilisteChange() is not run again from here.
    if (m_lbDateien->currentIndex().row() != i)
        m_lbDateien->setCurrentIndex(Dateiliste()->index(i));
}

void TformZuordnung::listenFuellen()
{
    // Emptying a box changes its index to -1. With the flag set this does not reach Eingaben(), so
    // the earlier choices survive and anzeigen() can restore them at the end.
    const QScopedValueRollback zeigen(m_zeigen, true);
    const auto fuellen = [](QComboBox* c, const QStringList& eintraege) {
        // A box whose entries are unchanged is left untouched, because clear() would drop its
        // selection and close an open list. The loop stops at the first difference; two empty
        // lists count as equal.
        if (c->count() == eintraege.size()) {
            bool gleich = true;
            for (int i = 0; gleich && i < c->count(); ++i)
                gleich = c->itemText(i) == eintraege.at(i);
            if (gleich)
                return;
        }
        c->clear();
        c->addItems(eintraege);
    };
    fuellen(feld<QComboBox>("cboxBelegart"), m_kern->Belegarten);
    fuellen(feld<QComboBox>("cboxDokTyp"), m_kern->Dokumententypen);
    fuellen(feld<QComboBox>("cboxOrdner"), m_kern->Ordner());
    auto* vonAn = feld<QComboBox>("cboxVonAn");
    fuellen(vonAn, m_kern->TIRVOVonAn);
    // Returns to the first entry on each load, since anzeigen() does not set this box; -1 stands
    // for an empty one.
    vonAn->setCurrentIndex(vonAn->count() > 0 ? 0 : -1);
    m_zugriff->clear();
    for (const QString& recht : m_kern->Rechte) {
        auto* it = new QStandardItem(recht);
        // Enabled and checkable but not selectable: an entry can be ticked without becoming the
        // selected one. The ticks themselves are put back by anzeigen() from zugriffHaken, by
        // position.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
        m_zugriff->appendRow(it);
    }
    // Removes the rows only. clear() would drop the two columns as well, and with them the width
    // set for the first.
    m_ziele->removeRows(0, m_ziele->rowCount());
    for (const auto& [bezeichnung, verzeichnis] : m_kern->Zielverzeichnisse)
        m_ziele->appendRow({new QStandardItem(bezeichnung), new QStandardItem(verzeichnis)});
    m_uebergabe->Termin()->BenutzerSetzen(m_kern->TerminBenutzer);
    // Must come last, because only now do the boxes hold the entries that the stored choices refer
    // to.
    anzeigen();
}

// The box shows the core's summary of the ticked rights and not one of its entries, so the text
// goes straight into its line edit. The box has to be editable for that, since lineEdit() is null
// otherwise.
void TformZuordnung::zugriffAnzeigen()
{
    QLineEdit* text = feld<QComboBox>("cboxZugriff")->lineEdit();
    text->setText(m_kern->Zugriff());
    text->setCursorPosition(0);
}

void TformZuordnung::modusAnzeigen()
{
    const ModusAnzeige& m = m_kern->Modus();
    m_lbDateien->setVisible(m.dateiliste);
    m_trenngruppe->setVisible(m.trenngruppeUndSpeichernAls);
    feld<QComboBox>("cboxSpeichernAls")->setVisible(m.trenngruppeUndSpeichernAls);
    feld<QCheckBox>("cbQuelldateiLoeschen")->setVisible(m.quelldateiLoeschenSichtbar);
    feld<QPushButton>("btnHilfe")->setVisible(m.hilfeSichtbar);
    // In the search mode the rows of the hand-over go, and the record pages take the height.
    m_uebergabe->setVisible(m.uebergabeBereich);
    for (const char* name : {"btnUebergeben", "btnAuslassen", "btnLoeschen", "cbMaskeLeeren"})
        m_felder.value(QString::fromLatin1(name))->setVisible(m.uebergabeBereich);
    // Only hides. When the mode allows the group again, it takes a call of KfzGruppeZeigen() to
    // bring it back.
    if (!m.uebergabeBereich)
        m_gbKfz->hide();
    feld<QCheckBox>("cbEmailSenden")->setVisible(m_kern->MailsVersenden && m.uebergabeBereich);
    feld<QCheckBox>("cbVorgaengeKunde")->setVisible(ZuordnungsTyp() == ztSuchen);
    // Comes last, because the height depends on which parts of the top area were hidden or shown
    // above.
    obenBemessen();
}

void TformZuordnung::seiteAnzeigen(tSeite seite)
{
    {
        // The flag covers just the tab switch. Without it currentChanged would ask the core to
        // open the page it has just opened.
        const QScopedValueRollback zeigen(m_zeigen, true);
        m_pcSeiten->setCurrentIndex(static_cast<int>(seite));
    }
    // Set after the switch, because a field on a tab in the background cannot take the focus.
    m_felder.value(QString::fromLatin1(ersterFeldname(seite)))->setFocus();
}

void TformZuordnung::auswahlAnzeigen(tListe liste, int zeile)
{
    // Keeps the core's own selection from coming back to it through ZeileWaehlen().
    const QScopedValueRollback zeigen(m_zeigen, true);
    QTableView* v = ansicht(liste);
    v->setCurrentIndex(m_kern->Liste(liste)->index(zeile, 0));
}

void TformZuordnung::prozesseAnzeigen(tListe liste, bool an)
{
    Suchseite* s = seiteMit(liste);
    QTableView* p = s->ProzessAnsicht(liste);
    if (!an) {
        p->hide();
        return;
    }
    QSplitter* splitter = s->ProzessSplitter(liste);
    // Before the first layout the splitter may have no height yet; at least 1 keeps the
    // calculation below positive.
    const int hoehe = qMax(splitter->height(), 1);
    const int oben = ProzesslisteObenHoehe(hoehe, liste == tListe::Kunden);
    p->show();
    // The process list gets what remains, but never 0, which would collapse it: of 300 pixels with
    // 180 above, 120 are left for it.
    splitter->setSizes({oben, qMax(hoehe - oben, 1)});
}

void TformZuordnung::obenBemessen()
{
    // The top area is as high as its visible content; the plate group adds its height when shown.
    int h = 0;
    int sichtbar = 0;
    // isHidden() gives the right answer even before the window is on screen, when isVisible()
    // would still be false for all of them.
    for (QWidget* w : std::initializer_list<QWidget*>{m_lbDateien, m_trenngruppe, m_gbKfz, m_dokumenteZeigen})
        if (!w->isHidden()) {
            // The file list has a fixed height that its size hint does not reflect, so its real
            // height is taken. The others report through the hint what their content needs.
            h += w == m_lbDateien ? m_lbDateien->height() : w->sizeHint().height();
            ++sichtbar;
        }
    // A layout may report -1 when the style decides the spacing; 6 is used then, and likewise for
    // 0.
    const int abstand = m_panelOben->layout()->spacing() > 0 ? m_panelOben->layout()->spacing() : 6;
    // One gap fewer than visible parts: a list of 110 and a group of 90 with a spacing of 6 give
    // 206. With nothing visible the maximum keeps the count from becoming -1.
    m_panelOben->setFixedHeight(h + qMax(0, sichtbar - 1) * abstand);
}

// --- what hosts call --------------------------------------------------------------------------------------------

void TformZuordnung::FormShow()
{
    // The defaults come with bounded waits that keep the window painting; until they are in, the form takes no
    // input, which their last step (pages and mask afresh) would otherwise throw away.
    m_panelZuordnung->setEnabled(false);
    // A guard object, so that the panel is enabled again on leaving the method, even through an
    // exception.
    const auto freigeben = qScopeGuard([this] { m_panelZuordnung->setEnabled(true); });
    m_kern->VorgabenLaden();
    // Being hidden serves as the mark for the first call. Later calls skip this and leave the top
    // area's height alone.
    if (m_dokumenteZeigen->isHidden()) {
        m_dokumenteZeigen->show();
        obenBemessen();
    }
    // Repeated after loading because it reads settings of the core, such as MailsVersenden, that
    // were not yet loaded when the form was built.
    modusAnzeigen();
    anzeigeregeln();
}

void TformZuordnung::DokumentanzeigeVerbinden(dokumentanzeige::Empfaenger* anzeige)
{
    m_kern->DokumentanzeigeSchalten(anzeige);
}

void TformZuordnung::DokumentanzeigeGeschlossen()
{
    m_kern->DokumentanzeigeSchalten(nullptr);
    // The view is already closed, so unticking the box must not run its handler and announce the
    // closing a second time through DokumentanzeigeGeschaltet.
    const QSignalBlocker sperre(m_dokumenteZeigen);
    m_dokumenteZeigen->setChecked(false);
}

bool TformZuordnung::DokumenteZeigen() const
{
    return m_dokumenteZeigen->isChecked();
}

void TformZuordnung::SetEinstellButtonsZeigen(bool zeigen)
{
    m_einstellButtons = zeigen;
    for (const char* name : {"btnBelegarten", "btnSchema", "btnVerzeichnisse"})
        m_felder.value(QString::fromLatin1(name))->setVisible(zeigen);
}

void TformZuordnung::MaskeLeerenSetzen(bool maskeLeeren)
{
    // Written to the core first, because anzeigen() takes the box's state from there; setting only
    // the box would be undone by the next refresh.
    m_kern->Eingaben().maskeLeeren = maskeLeeren;
    anzeigen();
}

bool TformZuordnung::AutomatischKfzSuchen() const
{
    return feld<QCheckBox>("cbAutoKfzSuche")->isChecked();
}

void TformZuordnung::KfzGruppeZeigen(bool zeigen)
{
    // The host's wish counts only if the mode allows the group. The top area is measured again in
    // both cases.
    m_gbKfz->setVisible(zeigen && m_kern->Modus().kfzGruppeErlaubt);
    obenBemessen();
}

void TformZuordnung::KennzeichenEintragen(const QString& kennzeichen)
{
    // The page is opened first, then the text is set without m_zeigen, so it acts like typing and
    // starts the plate search. A text that is already in the field emits no change and starts
    // none.
    SeiteOeffnen(tSeite::spKfzKennzeichen);
    feld<QLineEdit>("editKfzKennzeichen")->setText(kennzeichen);
}

QString TformZuordnung::Belegdatum() const
{
    // Positions not yet filled come back as spaces, so a caller can recognise an incomplete date
    // by them.
    return ohneUnterstriche(m_datumFeld->displayText());
}

void TformZuordnung::SetBelegdatum(const QString& datum)
{
    // Runs through textChanged into datumGeaendert(), which stores the date and rebuilds the file
    // name. Nothing more is needed after a call.
    m_datumFeld->setText(datum);
}

bool TformZuordnung::MarkierteSeitenZuordnen() const
{
    return feld<QCheckBox>("cbMarkierteSeiten")->isChecked();
}

bool TformZuordnung::TextTrennseite() const
{
    return feld<QCheckBox>("cbTextTrennseite")->isChecked();
}

void TformZuordnung::TextTrennungErlauben(bool erlaubt)
{
    auto* text = feld<QCheckBox>("cbTextTrennseite");
    // Unticked before it is locked, so that no separator stays in force that the user could no
    // longer remove. The toggled handler releases the box for marked pages along the way, if the
    // barcode separator is off too.
    if (!erlaubt)
        text->setChecked(false);
    // Permission alone is not enough: while marked pages are being assigned, the box stays locked.
    text->setEnabled(erlaubt && !MarkierteSeitenZuordnen());
}

bool TformZuordnung::TrennungPruefen() const
{
    return feld<QCheckBox>("cbTrennungPruefen")->isChecked();
}

bool TformZuordnung::BarcodeTrennseite() const
{
    return feld<QCheckBox>("cbBarcodeTrennseite")->isChecked();
}

void TformZuordnung::DateilisteZeigen(bool zeigen)
{
    // Holds until the next modusAnzeigen(), which sets the visibility from the mode again. The
    // height of the top area is not adjusted here.
    m_lbDateien->setVisible(zeigen);
}

void TformZuordnung::ObenHoeheSetzen(int hoehe)
{
    // Holds until obenBemessen() runs again, for example through a mode change or
    // KfzGruppeZeigen(), and replaces it with the measured height.
    m_panelOben->setFixedHeight(hoehe);
}

void TformZuordnung::anzeigeregeln()
{
    m_uebergabe->BelegartZeile()->setVisible(m_kern->BelegartZeileSichtbar());
    m_uebergabe->DatumZeile()->setVisible(m_kern->DatumZeileSichtbar());
}

void TformZuordnung::SchemaEinstellen()
{
    // The dialog works directly on the core's scheme, so nothing has to be copied back after it
    // closes.
    TformDateinameEinstellung fenster(&m_kern->Schema(), this);
    connect(&fenster, &TformDateinameEinstellung::HilfeKontext, this, &TformZuordnung::HilfeKontextGewuenscht);
    fenster.exec();
    // Done whatever the dialog returned: the name is built from the scheme as it stands now, so a
    // cancelled dialog needs no case of its own.
    m_kern->DateinameGenerieren();
    anzeigeregeln();
}

// --- document date ----------------------------------------------------------------------------------------------

void TformZuordnung::datumGeaendert()
{
    // m_datumSperre stops the recursion, because the setText() below emits textChanged and would
    // call this method again. m_zeigen keeps out dates that merely show the core's state.
    if (m_datumSperre || m_zeigen)
        return;
    auto* feldDatum = feld<QLineEdit>("editBelegdatum");
    const QString jetzt = ohneUnterstriche(feldDatum->displayText());
    // Text and cursor go in together and come back together, since adding the year may also move
    // the typing position.
    const DatumsFeld f = JahrErgaenzen({jetzt, feldDatum->cursorPosition()});
    if (f.text != jetzt) {
        m_datumSperre = true;
        feldDatum->setText(f.text);
        // Has to follow setText(), which puts the cursor at the end.
        feldDatum->setCursorPosition(f.cursor);
        m_datumSperre = false;
    }
    // Read from the field again and not taken from f.text, so that what is stored is what the
    // input mask really accepted.
    m_kern->Eingaben().belegdatum = ohneUnterstriche(feldDatum->displayText());
    m_kern->DateinameGenerieren();
}

void TformZuordnung::belegdatumDrehen(int tage)
{
    // The result goes through SetBelegdatum(), so turning the date by a day also rebuilds the file
    // name.
    SetBelegdatum(DatumDrehen(Belegdatum(), tage, QDate::currentDate()));
}

void TformZuordnung::belegdatumKalender()
{
    QString datum = Belegdatum();
    // An incomplete date, recognisable by a space, is sent as a null QDate instead of being
    // parsed.
    emit KalenderGewuenscht(datum.contains(QLatin1Char(' ')) ? QDate() : BelegdatumLesen(datum));
    // Created on first use and then kept; as a child of the form it is deleted with it.
    if (!m_kalender)
        m_kalender = new TformKalender2015(this);
    // The chosen date comes back in `datum`. If the call returns false, the field keeps its old
    // content.
    if (m_kalender->Waehlen(datum, QCursor::pos()))
        SetBelegdatum(datum);
}

// Watches three objects: the date field, the plate field and the viewport of the access list.
// Returning true swallows the event; whatever is not handled goes on to the base class and so
// reaches the control as usual.
bool TformZuordnung::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_datumFeld) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            belegdatumKalender();
            return true;
        }
        // Postponed to the next turn of the event loop, because the field handles the focus event
        // only after this filter and would change the selection again. With the field as context
        // the call is dropped if the field is gone by then. A complete date is not selected.
        if (e->type() == QEvent::FocusIn && Belegdatum().contains(QLatin1Char(' ')))
            QTimer::singleShot(0, m_datumFeld, &QLineEdit::selectAll);
    } else if (o == m_kfzFeld && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Down) {
            Trefferliste* m = m_kern->Liste(tListe::KfzVertraege);
            // Down moves into the list only if it is open and has hits. Otherwise the key stays
            // with the field.
            if (m->Offen() && m->Anzahl() > 0) {
                ansicht(tListe::KfzVertraege)->setFocus();
                return true;
            }
        } else if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Stored here once more, so that KfzEnter() works with exactly what the field shows,
            // whichever way the text got there.
            m_kern->Eingaben().kennzeichen = m_kfzFeld->text();
            m_kern->KfzEnter();
            ClearKeyboardBuffer();
            return true;
        }
    } else if (o == m_zugriffListe && e->type() == QEvent::MouseButtonRelease) {
        // A click ticks or unticks the entry and keeps the list open.
        QAbstractItemView* liste = feld<QComboBox>("cboxZugriff")->view();
        // The position is relative to the viewport, which is also what indexAt() expects, so
        // nothing has to be converted.
        const QModelIndex i = liste->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        // A click below the last entry gives an invalid index and no item, and nothing is ticked.
        // Otherwise the change fires itemChanged, whose handler stores the ticks and refreshes the
        // summary text.
        if (QStandardItem* it = m_zugriff->itemFromIndex(i))
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // Swallowed even if no entry was hit, because the combo box would take the release as a
        // choice and close the list.
        return true;
    }
    return QWidget::eventFilter(o, e);
}
