/*
 * Builds the widgets of the assignment form: search pages from table-like descriptions, the
 * appointment panel and the hand-over area. Controls are registered by object name in a hash that
 * the caller passes in, and other code finds them there, so a name is part of the interface. The
 * search pages take their list models from the Zuordnung object and keep their views by list
 * number. The appointment panel keeps its own controls as members and trades its whole content as
 * one Terminangaben value, emitting Geaendert on edits. The hand-over area only creates and
 * registers its controls and connects no signals itself.
 */
#include "assignment/zuordnungsteile.h"

#include "assignment/zuordnung.h"
#include "assignment/zuordnungsregeln.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// FeldzeileBauen reads these as Latin-1, not through u(), so entries have to stay plain ASCII.
const char* const Stati[] = {"Alle Stati", "ANGEBOT", "EIGEN",  "FREMD", "FREMDTEIL",
                             "GESPERRT",   "INFO",    "RUHEND", "STORNO"};

// Turns the narrow literals of the field tables into QString as UTF-8, which keeps umlauts such as
// the one in "Belegart auswählen:" intact.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Offers 1 to bis, but the box is editable, so its text can be any number or no number at all.
// Whoever reads it has to handle that, as MinZeichenSetzen and FilterAbZeichen do.
QComboBox* zahlenAuswahl(int bis)
{
    auto* c = new QComboBox;
    c->setEditable(true);
    for (int i = 1; i <= bis; ++i)
        c->addItem(QString::number(i));
    return c;
}

// A row of controls, left-aligned; a `dehnbar` control takes the width that is left instead.
QWidget* zeile(std::initializer_list<QWidget*> widgets, QWidget* dehnbar = nullptr)
{
    // The row has no parent yet; the caller has to put it into a layout, which then takes
    // ownership through the parent widget. A dehnbar control must also be in the list, since
    // naming it drops the trailing stretch.
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* x : widgets)
        l->addWidget(x, x == dehnbar ? 1 : 0);
    if (!dehnbar)
        l->addStretch();
    return w;
}

// Document types, folders and rights are words of up to two dozen letters: the box shows them whole.
void lesbarMachen(QComboBox* box)
{
    // The width comes from the 24 characters and not from the entries, so filling the box later
    // does not change the row's layout.
    box->setMinimumContentsLength(24);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

// Gives a control its object name and enters it in the hash under the same name, returning it with
// its own type so that calls can be nested. A second control with the same name replaces the first
// in the hash. The hash does not own the widgets; their Qt parents do.
template <class W> W* benannt(W* w, const char* name, QHash<QString, QWidget*>& felder)
{
    w->setObjectName(u(name));
    felder.insert(u(name), w);
    return w;
}

QPushButton* hilfeKnopf(const char* name, QHash<QString, QWidget*>& felder)
{
    auto* b = benannt(new QPushButton(QStringLiteral("?")), name, felder);
    b->setFixedWidth(28);
    return b;
}

QPushButton* einstellKnopf(const char* name, QHash<QString, QWidget*>& felder)
{
    auto* b = benannt(new QPushButton(QStringLiteral("...")), name, felder);
    b->setFixedWidth(28);
    return b;
}

// Columns as wide as their contents and titles, none wider than this.
constexpr int SpaltenbreiteHoechstens = 240;

void spaltenBemessen(QTableView* v)
{
    // The contents have to be measured first, because the cap works on the measured widths: a
    // column of 400 pixels shrinks to 240, one of 90 stays.
    v->resizeColumnsToContents();
    QHeaderView* kopf = v->horizontalHeader();
    for (int i = 0; i < kopf->count(); ++i)
        if (kopf->sectionSize(i) > SpaltenbreiteHoechstens)
            kopf->resizeSection(i, SpaltenbreiteHoechstens);
}

QTableView* listenAnsicht(Trefferliste* modell)
{
    auto* v = new QTableView;
    // The view does not take ownership of the model, so the model is not deleted along with the
    // page.
    v->setModel(modell);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Arrows move within the list; Tab goes on to the next control of the form.
    v->setTabKeyNavigation(false);
    v->verticalHeader()->hide();
    QObject::connect(modell, &QAbstractItemModel::modelReset, v, [v] { spaltenBemessen(v); });
    // Widths are measured again only when rows arrive at the top, as with the first batch after an
    // empty list. A later batch, say from row 100, leaves the widths alone, so columns do not jump
    // or lose a width the user has dragged. With v as context the connection ends with the view.
    QObject::connect(modell, &QAbstractItemModel::rowsInserted, v, [v](const QModelIndex&, int erste) {
        if (erste == 0)
            spaltenBemessen(v);
    });
    return v;
}

} // namespace

// Turns one row description into a widget with its controls from left to right and the spare width
// at the right end. The row is returned without a parent, so the caller has to place it.
QWidget* FeldzeileBauen(const Feldzeile& zeilenangabe, QHash<QString, QWidget*>& felder)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (const Feldangabe& f : zeilenangabe) {
        QWidget* x = nullptr;
        // A new kind of Feldangabe needs a case here; without one x stays null and is then used
        // below.
        switch (f.art) {
        case Feldangabe::Text:
            x = new QLabel(u(f.text));
            break;
        case Feldangabe::Eingabe:
            x = new QLineEdit;
            break;
        // The braces are needed: without them the later case labels would jump past the
        // initialisation of c, which does not compile.
        case Feldangabe::Stati: {
            auto* c = new QComboBox;
            for (const char* st : Stati)
                c->addItem(QString::fromLatin1(st));
            x = c;
            break;
        }
        case Feldangabe::Ab5:
            x = zahlenAuswahl(5);
            break;
        case Feldangabe::Ab9:
            x = zahlenAuswahl(9);
            break;
        case Feldangabe::Knopf:
            x = new QPushButton(u(f.text));
            break;
        case Feldangabe::Haken:
            x = new QCheckBox(u(f.text));
            break;
        }
        // An empty name means that nobody looks the control up, as for plain captions. The name is
        // dereferenced, so it must be an empty string and not null.
        if (*f.name)
            benannt(x, f.name, felder);
        l->addWidget(x);
    }
    l->addStretch();
    return w;
}

// Stacks the page from top to bottom: input rows, record lists, then caption labels. Each list may
// bring a filter row and a process list, which are wrapped around its table step by step before
// the result goes into the page.
Suchseite::Suchseite(const Seitenangabe& angabe, Zuordnung& kern, QHash<QString, QWidget*>& felder,
                     QWidget* parent)
    : QWidget(parent)
{
    auto* sl = new QVBoxLayout(this);
    for (const Feldzeile& z : angabe.zeilen)
        sl->addWidget(FeldzeileBauen(z, felder));
    QList<QWidget*> teile;
    for (const Listenangabe& la : angabe.listen) {
        // The enum's number is the key of the view and splitter tables and also the index into
        // m_teile, so m_teile needs a slot for each list a page can name.
        const int k = static_cast<int>(la.liste);
        // Made in reading order, so that Tab follows the eye: the filter row above its list.
        QWidget* filter = la.filter.empty() ? nullptr : FeldzeileBauen(la.filter, felder);
        QTableView* v = listenAnsicht(kern.Liste(la.liste));
        m_ansichten.insert(k, v);
        QWidget* liste = v;
        // The record list above its process list; the process list starts hidden.
        if (Trefferliste* prozesse = kern.Prozessliste(la.liste)) {
            QTableView* p = listenAnsicht(prozesse);
            // A hidden child takes no room in a splitter, so the record list has the full height
            // until the process list is shown.
            p->hide();
            auto* s = new QSplitter(Qt::Vertical);
            s->addWidget(v);
            s->addWidget(p);
            s->setChildrenCollapsible(false);
            m_prozessAnsichten.insert(k, p);
            m_prozessSplitter.insert(k, s);
            liste = s;
        }
        if (filter) {
            auto* teil = new QWidget;
            auto* tl = new QVBoxLayout(teil);
            tl->setContentsMargins(0, 0, 0, 0);
            tl->addWidget(filter);
            // The stretch of 1 gives the extra height to the list, while the filter row keeps its
            // own height.
            tl->addWidget(liste, 1);
            liste = teil;
        }
        // This is the outermost widget of the list, filter row and process list included, so
        // hiding it hides them together. m_ansichten holds the bare table instead.
        m_teile[std::size_t(k)] = liste;
        teile << liste;
    }
    // A splitter is made only for two or more lists; a single list goes straight into the page,
    // and m_listensplitter is not assigned here.
    if (teile.size() > 1) {
        m_listensplitter = new QSplitter(Qt::Vertical);
        for (QWidget* t : teile)
            m_listensplitter->addWidget(t);
        m_listensplitter->setChildrenCollapsible(false);
        sl->addWidget(m_listensplitter, 1);
    } else {
        for (QWidget* t : teile)
            sl->addWidget(t, 1);
    }
    // The labels start empty and get their text through the hash. They stand below the lists,
    // which take the spare height.
    for (const char* name : angabe.unterschriften)
        sl->addWidget(benannt(new QLabel, name, felder));
}

Terminpanel::Terminpanel(QWidget* parent) : QGroupBox(QStringLiteral(" Termin setzen "), parent)
{
    setObjectName(QStringLiteral("gbTermin"));
    auto* g = new QGridLayout(this);
    m_von = new QComboBox;
    m_von->setObjectName(QStringLiteral("cboxVon"));
    m_fuer = new QComboBox;
    m_fuer->setObjectName(QStringLiteral("cboxFuer"));
    // Radio buttons exclude each other within one parent. The two group boxes therefore keep the
    // target and the kind of appointment as independent choices.
    auto* terminZu = new QGroupBox(QStringLiteral(" Termin zu "));
    m_zuVertrag = new QRadioButton(QStringLiteral("Vertrag"));
    m_zuVertrag->setObjectName(QStringLiteral("rbTerminZuVertrag"));
    m_zuKunde = new QRadioButton(QStringLiteral("Kunde"));
    m_zuKunde->setObjectName(QStringLiteral("rbTerminZuKunde"));
    auto* tz = new QHBoxLayout(terminZu);
    tz->addWidget(m_zuVertrag);
    tz->addWidget(m_zuKunde);
    auto* artGruppe = new QGroupBox(QStringLiteral("Art des Termins"));
    m_artTermin = new QRadioButton(QStringLiteral("Termin"));
    m_artTermin->setObjectName(QStringLiteral("rbArtTermin"));
    m_artAufgabe = new QRadioButton(QStringLiteral("Aufgabe"));
    m_artAufgabe->setObjectName(QStringLiteral("rbArtAufgabe"));
    m_artVorgang = new QRadioButton(QStringLiteral("Vorgang neu"));
    m_artVorgang->setObjectName(QStringLiteral("rbArtVorgang"));
    // Set before the signals are connected, so it announces no change. The target group has no
    // such default and starts without a choice.
    m_artTermin->setChecked(true);
    auto* ag = new QHBoxLayout(artGruppe);
    const auto datum = [](const char* name) {
        auto* d = new QDateEdit;
        d->setObjectName(u(name));
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        return d;
    };
    m_datum = datum("dateTermin");
    m_ende = datum("dateEnde");
    m_lblEnde = new QLabel(QStringLiteral("Enddatum"));
    for (QRadioButton* rb : {m_artTermin, m_artAufgabe, m_artVorgang}) {
        ag->addWidget(rb);
        // The handler reads m_artTermin instead of the signal's argument, because all three
        // buttons share it. A switch fires it twice, once for the button going off and once for
        // the one going on, and it ends with the end date shown for "Termin" alone.
        connect(rb, &QRadioButton::toggled, this, [this] {
            m_lblEnde->setVisible(m_artTermin->isChecked());
            m_ende->setVisible(m_artTermin->isChecked());
        });
    }
    m_grund = new QLineEdit;
    m_grund->setObjectName(QStringLiteral("editGrund"));
    m_info = new QPlainTextEdit;
    m_info->setObjectName(QStringLiteral("memoInfo"));
    m_info->setMaximumHeight(60);
    // Tab moves on to the next control instead of writing a tab character into the text.
    m_info->setTabChangesFocus(true);
    m_prio = new QComboBox;
    m_prio->setObjectName(QStringLiteral("cboxPrio"));
    m_prio->addItems(Prioritaeten());
    m_alarm = new QGroupBox(QStringLiteral("Alarm"));
    m_alarm->setObjectName(QStringLiteral("gbAlarm"));
    // An unticked group box disables its children, so date and time can be edited only while the
    // alarm is on.
    m_alarm->setCheckable(true);
    m_alarm->setChecked(false);
    m_alarmDatum = datum("dateAlarm");
    m_alarmZeit = new QTimeEdit;
    m_alarmZeit->setObjectName(QStringLiteral("timeAlarm"));
    m_alarmZeit->setDisplayFormat(QStringLiteral("HH:mm"));
    m_alarmZeit->setTime(QTime(8, 0));
    auto* al = new QHBoxLayout(m_alarm);
    al->addWidget(m_alarmDatum);
    al->addWidget(m_alarmZeit);
    g->addWidget(new QLabel(QStringLiteral("Von")), 0, 0);
    g->addWidget(m_von, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Für")), 0, 2);
    g->addWidget(m_fuer, 0, 3);
    g->addWidget(terminZu, 1, 0, 1, 2);
    g->addWidget(artGruppe, 1, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Datum")), 2, 0);
    g->addWidget(m_datum, 2, 1);
    g->addWidget(m_lblEnde, 2, 2);
    g->addWidget(m_ende, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("Grund")), 3, 0);
    g->addWidget(m_grund, 3, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Info")), 4, 0);
    g->addWidget(m_info, 4, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Prioritaet")), 5, 0);
    g->addWidget(m_prio, 5, 1);
    g->addWidget(m_alarm, 5, 2, 1, 2);

    // Connected at the very end, so the start values set above do not emit Geaendert. One change
    // of a radio choice can emit it twice, so receivers have to tolerate repeats.
    const auto geaendert = [this] { emit Geaendert(); };
    for (QComboBox* c : {m_von, m_fuer, m_prio})
        connect(c, &QComboBox::currentTextChanged, this, geaendert);
    for (QRadioButton* rb : {m_zuVertrag, m_zuKunde, m_artTermin, m_artAufgabe, m_artVorgang})
        connect(rb, &QRadioButton::toggled, this, geaendert);
    for (QDateEdit* d : {m_datum, m_ende, m_alarmDatum})
        connect(d, &QDateEdit::dateChanged, this, geaendert);
    connect(m_alarmZeit, &QTimeEdit::timeChanged, this, geaendert);
    connect(m_grund, &QLineEdit::textChanged, this, geaendert);
    connect(m_info, &QPlainTextEdit::textChanged, this, geaendert);
    connect(m_alarm, &QGroupBox::toggled, this, geaendert);
}

// Reads the controls afresh on each call and checks nothing. The end date is filled in even while
// its field is hidden, and likewise the alarm date and time while the alarm is off, so the
// receiver has to go by art and alarm.
Terminangaben Terminpanel::Angaben() const
{
    Terminangaben t;
    t.von = m_von->currentText();
    t.fuer = m_fuer->currentText();
    // Neither button is ticked at first, and that is reported as KeineWahl instead of being taken
    // for a contract.
    t.terminZu = m_zuVertrag->isChecked() ? TerminZu::Vertrag
                 : m_zuKunde->isChecked() ? TerminZu::Kunde
                                          : TerminZu::KeineWahl;
    t.art = m_artAufgabe->isChecked()   ? TerminArt::Aufgabe
            : m_artVorgang->isChecked() ? TerminArt::VorgangNeu
                                        : TerminArt::Termin;
    t.datum = m_datum->date();
    t.enddatum = m_ende->date();
    t.grund = m_grund->text();
    t.info = m_info->toPlainText();
    t.prio = m_prio->currentText();
    t.alarm = m_alarm->isChecked();
    t.alarmDatum = m_alarmDatum->date();
    t.alarmZeit = m_alarmZeit->time();
    return t;
}

// Puts a stored value into the controls without reporting it as an edit. The user boxes are not
// editable and select by matching text, so BenutzerSetzen has to run first; a name that is not
// listed leaves the selection as it was.
void Terminpanel::Zeigen(const Terminangaben& t)
{
    // Blocks the panel's own signals, here Geaendert, until the method returns. The child controls
    // still send theirs, which the end date needs to appear or vanish with the kind set below.
    const QSignalBlocker sperre(this);
    m_von->setCurrentText(t.von);
    m_fuer->setCurrentText(t.fuer);
    m_zuVertrag->setChecked(t.terminZu == TerminZu::Vertrag);
    m_zuKunde->setChecked(t.terminZu == TerminZu::Kunde);
    m_artTermin->setChecked(t.art == TerminArt::Termin);
    m_artAufgabe->setChecked(t.art == TerminArt::Aufgabe);
    m_artVorgang->setChecked(t.art == TerminArt::VorgangNeu);
    m_datum->setDate(t.datum);
    m_ende->setDate(t.enddatum);
    // Setting the same text again would move the caret to the end, which would disturb typing
    // whenever an edit leads back to this method.
    if (m_grund->text() != t.grund)
        m_grund->setText(t.grund);
    if (m_info->toPlainText() != t.info)
        m_info->setPlainText(t.info);
    m_prio->setCurrentText(t.prio);
    m_alarm->setChecked(t.alarm);
    m_alarmDatum->setDate(t.alarmDatum);
    // Without a valid time the field keeps what it shows, at first the 08:00 from the constructor.
    if (t.alarmZeit.isValid())
        m_alarmZeit->setTime(t.alarmZeit);
}

// Replaces the names in both boxes silently. Clearing loses the selection and the first name
// becomes current in each, so Zeigen has to follow if other names are to be shown.
void Terminpanel::BenutzerSetzen(const QStringList& namen)
{
    const QSignalBlocker sperre(this);
    for (QComboBox* c : {m_von, m_fuer}) {
        c->clear();
        c->addItems(namen);
    }
}

// Builds the rows from top to bottom and registers the controls in f. Rows and controls that
// depend on a mode or a choice are created here too and merely hidden, so a lookup by name finds
// them at any time.
Uebergabebereich::Uebergabebereich(QHash<QString, QWidget*>& f, QWidget* parent) : QWidget(parent)
{
    auto* ul = new QVBoxLayout(this);
    ul->setContentsMargins(0, 0, 0, 0);
    const auto text = [](const char* t) { return new QLabel(u(t)); };
    const auto auswahl = [&f](const char* name) {
        auto* c = benannt(new QComboBox, name, f);
        lesbarMachen(c);
        return c;
    };

    // The type learned from past hand-overs, one click from being taken.
    auto* vorschlag = benannt(new QPushButton, "btnBelegartVorschlag", f);
    vorschlag->setFlat(true);
    vorschlag->setToolTip(QStringLiteral("Diese Belegart übernehmen"));
    vorschlag->hide();
    m_belegartZeile = zeile({text("Belegart auswählen:"), auswahl("cboxBelegart"), vorschlag,
                             einstellKnopf("btnBelegarten", f)});
    ul->addWidget(m_belegartZeile);
    ul->addWidget(zeile({text("TIRVO Dokumententyp:"), auswahl("cboxDokTyp"), hilfeKnopf("btnDokTypHilfe", f)}));

    auto* rbKunde = benannt(new QRadioButton(QStringLiteral("Kunde")), "rbKunde", f);
    auto* rbVertrag = benannt(new QRadioButton(QStringLiteral("Vertrag")), "rbVertrag", f);
    auto* zuordnungGruppe = new QButtonGroup(this);
    zuordnungGruppe->addButton(rbKunde);
    zuordnungGruppe->addButton(rbVertrag);
    auto* zugriff = auswahl("cboxZugriff");
    zugriff->setEditable(true);
    // An editable box can show text that is not one of its entries, such as several names joined
    // by ZugriffText; the read-only line keeps the user from typing there.
    zugriff->lineEdit()->setReadOnly(true);
    auto* datum = benannt(new QLineEdit, "editBelegdatum", f);
    // In the mask 9 demands a digit and 0 allows one to be missing, so a two-digit year can stand
    // in the field until JahrErgaenzen completes it.
    datum->setInputMask(QStringLiteral("99.99.0000;_"));
    // Wide enough for a whole date: the row gives way elsewhere.
    datum->setFixedWidth(datum->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16);
    auto* dreh = new QWidget;
    auto* dl = new QVBoxLayout(dreh);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    for (auto [name, pfeil] : {std::pair{"btnDatumAuf", Qt::UpArrow}, std::pair{"btnDatumAb", Qt::DownArrow}}) {
        auto* b = benannt(new QToolButton, name, f);
        b->setArrowType(pfeil);
        b->setFixedSize(16, 11);
        // Without focus of their own, the arrows leave the caret in the date field when clicked.
        b->setFocusPolicy(Qt::NoFocus);
        dl->addWidget(b);
    }
    m_datumZeile = zeile({text("Belegdatum"), datum, dreh});
    ul->addWidget(zeile({text("Zuordnung "), rbKunde, rbVertrag, text("Zugriff"), zugriff, m_datumZeile}));

    auto* vonAn = zeile({text("TIRVO Von / An:"), benannt(new QComboBox, "cboxVonAn", f)});
    vonAn->hide(); // never shown
    ul->addWidget(vonAn);
    auto* ordner = auswahl("cboxOrdner");
    ordner->setEditable(true);
    ul->addWidget(zeile({text("TIRVO Ordner:"), ordner}));

    // The generated name takes the whole width of its row; the option that replaces it stands below.
    auto* dateiname = benannt(new QLineEdit, "editDateiname", f);
    ul->addWidget(zeile({text("Dateiname für TIRVO"), dateiname, einstellKnopf("btnSchema", f),
                         hilfeKnopf("btnSchemaHilfe", f)},
                        dateiname));
    ul->addWidget(zeile({benannt(new QCheckBox(QStringLiteral("Original Dateiname benutzen")), "cbOriginalDateiname", f)}));

    auto* zielGruppe = new QButtonGroup(this);
    QList<QWidget*> ziele;
    // The order matters: the row below takes the buttons from ziele by position 0, 1 and 2, so a
    // further target has to be added there as well.
    for (auto [name, titel] : {std::pair{"rbXML", "XML"}, std::pair{"rbXMLTermin", "XML+Termin"},
                               std::pair{"rbVerzeichnis", "Verzeichnis"}}) {
        auto* rb = benannt(new QRadioButton(u(titel)), name, f);
        zielGruppe->addButton(rb);
        ziele << rb;
    }
    auto* zielverzeichnis = benannt(new QComboBox, "cboxZielverzeichnis", f);
    auto* zielAnsicht = new QTableView;
    zielAnsicht->horizontalHeader()->hide();
    zielAnsicht->verticalHeader()->hide();
    zielAnsicht->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The box takes ownership of the view. A table as drop-down can show several columns, such as
    // the name and directory that ZielverzeichnisseSql selects.
    zielverzeichnis->setView(zielAnsicht);
    zielverzeichnis->setMinimumContentsLength(12);
    zielAnsicht->horizontalHeader()->setStretchLastSection(true);
    // The drop-down may be wider than the box, which asks for only 12 characters, so longer
    // directories remain readable.
    zielAnsicht->setMinimumWidth(360);
    zielverzeichnis->hide();
    ul->addWidget(zeile({text("Ziel:"), ziele.at(0), ziele.at(1), ziele.at(2), zielverzeichnis,
                         einstellKnopf("btnVerzeichnisse", f), hilfeKnopf("btnZielHilfe", f)}));

    m_termin = new Terminpanel;
    // Entered by hand, because the panel has already named itself in its constructor. Its inner
    // controls are not in the hash; they are reached through Angaben and Zeigen.
    f.insert(QStringLiteral("gbTermin"), m_termin);
    // An explicit hide persists when the surrounding area is shown, so the panel stays closed
    // until it is opened on purpose; TerminPanelOffen holds the rule for that.
    m_termin->hide();
    ul->addWidget(m_termin);
}
