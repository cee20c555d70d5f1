/*
 * Runs the window in which pages are scanned, edited, split into documents and made ready for the
 * assignment form. One file at a time is open as m_dok; edits go through aenderungAusfuehren,
 * which changes the file in the background and then has neuAnzeigen refresh view, strip and tools.
 * Scannen collects pages in a separate stack file before they join the scan file, and
 * SeitenTrennen can then split that file into documents, with m_trennung holding what is needed to
 * undo it. VorBelegzuordnung prepares the file for the hand-over and NachBelegzuordnung closes its
 * journal. With an assignment form (ZuOrd) its settings and file list steer these steps, without
 * one the window's own flags do.
 */
#include "scan/formscannen.h"

#include "common/warten.h"
#include "assignment/formzuordnung.h"
#include "settings/dm.h"
#include "settings/formbenutzer.h"
#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "platform/registry.h"
#include "pdf/pdftext.h"
#include "pdf/volltextanalyse.h"
#include "scan/barcodes.h"
#include "scan/formtrennungpruefen.h"
#include "scan/formwordocr.h"
#include "scan/leereseiten.h"
#include "scan/seitentrennung.h"
#include "scan/texterkennung.h"
#include "scan/seitenansicht.h"
#include "scan/seitenleiste.h"
#include "scan/tiffpdf.h"
#include "scan/tiffseiten.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QSysInfo>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Tools that need a shown page; seitenwerkzeuge switches them together. Each name must match an
// object name given in werkzeugleisteBauen, because the action that Werkzeug finds is used there
// without a null check.
const char* const Seitenwerkzeuge[] = {"tbDrehenLinks", "tbDrehenRechts", "tbVerschieben", "tbAppend",
                                       "tbInsert",      "tbDeletePages",  "tbDeletePage",  "tbSeitentrennen"};

QString registryName(const char* name) { return QString::fromLatin1(name); }

// Links a UTF-8 label to the number that WerkzeugWaehlen checks and casts to
// anmerkungen::Werkzeug, so the numbers have to agree with that enumeration.
struct Werkzeugeintrag
{
    const char* text;
    int nummer;
};

// The annotation tools in the order of the menu and the palette.
constexpr Werkzeugeintrag Anmerkungswerkzeuge[] = {{"Freihand Linie", 2}, {"Gerade Linie", 4}, {"Textmarker", 3},
                                                   {"Notiz", 7},          {"Farbige Notiz", 8}, {"Rechteck", 5},
                                                   {"Rechteck, gefüllt", 6}};

} // namespace

// The assignment form is created only when DM is set. Without it ZuOrd is null and its area stays
// hidden, which is why later methods ask for ZuOrd before using it.
TformScannen::TformScannen(QWidget* parent)
    : QDialog(parent), ZuOrd(DM ? new TformZuordnung(*this, *DM, this) : nullptr), m_panelMain(new QWidget(this))
{
    setWindowTitle(QStringLiteral("Bilder importieren"));
    // The default runs the check dialog modally and takes only Accepted as consent. As a stored
    // callable it can be replaced, so that SeitenTrennen gets its answer in another way.
    TrennungPruefenZeigen = [](TformTrennungPruefen& pruefen) { return pruefen.exec() == QDialog::Accepted; };
    setToolTip(QStringLiteral("Bilder scannen und importieren"));
    m_panelMain->setObjectName(QStringLiteral("panelMain"));
    auto* fenster = new QVBoxLayout(this);
    fenster->setContentsMargins(0, 0, 0, 0);
    fenster->addWidget(m_panelMain);
    auto* haupt = new QHBoxLayout(m_panelMain);
    haupt->setContentsMargins(0, 0, 0, 0);
    auto* links = new QWidget(m_panelMain);
    auto* spalte = new QVBoxLayout(links);
    spalte->setContentsMargins(0, 0, 0, 0);
    // Needs the layout already set on links, since the bars are added to it. The view does not
    // exist yet; that works because the tools' handlers read m_ansicht only when they are
    // triggered.
    werkzeugleisteBauen(links);
    m_lblSeite = new QLabel(links);
    m_lblSeite->setObjectName(QStringLiteral("lblSeite"));
    QFont fett = m_lblSeite->font();
    fett.setBold(true);
    m_lblSeite->setFont(fett);
    m_lblSeite->hide();
    spalte->addWidget(m_lblSeite);

    m_leerLeiste = new QWidget(links);
    auto* leer = new QHBoxLayout(m_leerLeiste);
    m_leerText = new QLabel(m_leerLeiste);
    auto* loeschen = new QPushButton(QStringLiteral("Leere Seiten löschen"), m_leerLeiste);
    auto* behalten = new QPushButton(QStringLiteral("Behalten"), m_leerLeiste);
    leer->addWidget(m_leerText, 1);
    leer->addWidget(loeschen);
    leer->addWidget(behalten);
    connect(loeschen, &QPushButton::clicked, this, &TformScannen::leereSeitenLoeschen);
    // Keeping the pages just forgets the findings; the file is not touched. The next
    // leereSeitenPruefen fills the list again.
    connect(behalten, &QPushButton::clicked, this, [this] {
        m_leere.clear();
        m_leerLeiste->hide();
    });
    m_leerLeiste->hide();
    spalte->addWidget(m_leerLeiste);

    m_fortschritt = new QWidget(links);
    auto* fort = new QHBoxLayout(m_fortschritt);
    m_fortschrittText = new QLabel(m_fortschritt);
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), m_fortschritt);
    fort->addWidget(m_fortschrittText, 1);
    fort->addWidget(abbrechen);
    connect(abbrechen, &QPushButton::clicked, this, [this] {
        // One button serves both long jobs: the flag stops the analysis in SeitenTrennen, while
        // m_lauf is set only during a scan. SeitenTrennen resets the flag before it starts, so a
        // cancelled scan does not stop a later separation.
        m_trennungAbbrechen = true;
        if (m_lauf)
            m_lauf->Abbrechen();
    });
    m_fortschritt->hide();
    spalte->addWidget(m_fortschritt);

    m_ansicht = new Seitenansicht(links);
    spalte->addWidget(m_ansicht, 1);
    auto* panelThumbs = new QWidget(links);
    panelThumbs->setObjectName(QStringLiteral("panelThumbs"));
    // The panel has to hold the hint line as well as the thumbnails. With a thumbnail width of
    // 100, for example, the panel is 220 high and a thumbnail 140, which leaves 80 for the hint
    // and the strip's own needs.
    panelThumbs->setFixedHeight(int(iThumbBreite * 2.2));
    auto* thumbs = new QVBoxLayout(panelThumbs);
    thumbs->setContentsMargins(0, 0, 0, 0);
    thumbs->setSpacing(0);
    m_lblHinweis = new QLabel(QStringLiteral(" Markieren der Seiten mit gedrückter <Strg>-Taste"), panelThumbs);
    m_lblHinweis->setObjectName(QStringLiteral("lblHinweis"));
    thumbs->addWidget(m_lblHinweis);
    m_leiste = new Seitenleiste(panelThumbs);
    m_leiste->SetThumbSize(iThumbBreite, int(iThumbBreite * 1.4));
    thumbs->addWidget(m_leiste, 1);
    spalte->addWidget(panelThumbs);
    haupt->addWidget(links, 1);

    m_panelZuordnungsbereich = new QWidget(m_panelMain);
    m_panelZuordnungsbereich->setObjectName(QStringLiteral("panelZuordnungsbereich"));
    auto* bereich = new QVBoxLayout(m_panelZuordnungsbereich);
    bereich->setContentsMargins(0, 0, 0, 0);
    haupt->addWidget(m_panelZuordnungsbereich);
    if (ZuOrd) {
        ZuOrd->hide();
        // Only the form's panel moves into this window. The form itself stays hidden but alive, as
        // it still owns the settings and the file list used throughout this class.
        ZuOrd->panelZuordnung()->setParent(m_panelZuordnungsbereich);
        bereich->addWidget(ZuOrd->panelZuordnung());
        ZuOrd->SetZuordnungsTyp(ztScan);
        bereichBemessen();
    } else {
        m_panelZuordnungsbereich->hide();
    }

    // While pages are being marked, the highlighted thumbnails no longer tell which page is in the
    // view, so the label names it. Otherwise the strip's single mark does that and the label is
    // hidden.
    connect(m_leiste, &Seitenleiste::ThumbClick, this, [this](int seite) {
        if (markieren()) {
            m_lblSeite->setText(QStringLiteral(" Seite ") + QString::number(seite));
            m_lblSeite->show();
        } else {
            m_lblSeite->hide();
        }
        seiteZeigen(seite);
    });
    connect(m_leiste, &Seitenleiste::SeiteGezogen, this, &TformScannen::seiteVerschieben);
    m_werkzeugMenue = new QMenu(this);
    m_werkzeugMenue->setObjectName(QStringLiteral("puWerkzeugWaehlen"));
    for (const Werkzeugeintrag& e : Anmerkungswerkzeuge)
        m_werkzeugMenue->addAction(QString::fromUtf8(e.text))->setData(e.nummer);
    m_werkzeugMenue->addSeparator();
    // 10 lies outside the tool numbers 2 to 8 of the table above; WerkzeugWaehlen handles it
    // before it looks for a tool.
    m_werkzeugMenue->addAction(QStringLiteral("Palette einblenden"))->setData(10);
    connect(m_werkzeugMenue, &QMenu::triggered, this, [this](QAction* a) { WerkzeugWaehlen(a->data().toInt()); });
    connect(m_ansicht, &Seitenansicht::AnmerkungGezeichnet, this, &TformScannen::anmerkungHinzufuegen);
    connect(m_ansicht, &Seitenansicht::AnmerkungenLoeschen, this, &TformScannen::anmerkungenLoeschen);
    // A finished selection zooms at once, but not in pan mode, where the selection is not one the
    // user drew.
    connect(m_ansicht, &Seitenansicht::AuswahlGezeichnet, this, [this] {
        if (!m_ansicht->PanModus())
            m_ansicht->ZoomToSelection();
    });
    auto* popupOCR = new QMenu(this);
    popupOCR->setObjectName(QStringLiteral("popupOCR"));
    QAction* vergroessern = popupOCR->addAction(QStringLiteral("Markierten Bereich vergrößern"));
    connect(vergroessern, &QAction::triggered, m_ansicht, &Seitenansicht::ZoomToSelection);
    connect(popupOCR->addAction(QStringLiteral("Barcode lesen")), &QAction::triggered, this, &TformScannen::BarcodeLesen);
    m_textErkennen = popupOCR->addAction(QStringLiteral("Text erkennen"));
    connect(m_textErkennen, &QAction::triggered, this, &TformScannen::TextErkennen);
    // QMenu::popup expects screen coordinates, so the view's signal has to deliver the point in
    // that form.
    connect(m_ansicht, &Seitenansicht::Kontextmenue, this, [this, popupOCR, vergroessern](const QPoint& p) {
        vergroessern->setEnabled(!m_ansicht->PanModus());
        popupOCR->popup(p);
    });
    seitenwerkzeuge(false);
    // Scanning starts with the first show, once the assignment form is ready for the scan's file.
    Werkzeug(QStringLiteral("tbScan"))->setEnabled(false);
    Werkzeug(QStringLiteral("tbEinstellScan"))->setEnabled(false);
}

// Deleting a child object also takes it off this window's child list, so the QObject base class
// does not delete the form a second time.
TformScannen::~TformScannen()
{
    // The form goes first: its panel sits among this window's widgets.
    delete ZuOrd;
}

// Tells whether clicks in the strip collect pages for a partial document. The form's setting wins;
// the member MarkierteSeitenZuordnen counts only without a form.
bool TformScannen::markieren() const
{
    return ZuOrd ? ZuOrd->MarkierteSeitenZuordnen() : MarkierteSeitenZuordnen;
}

// Uses ZuOrd unchecked, so call it only when the form exists. A panel that needs 610 pixels gets
// 610, one that needs 480 still gets 560.
void TformScannen::bereichBemessen()
{
    // 560 pixels, unless the form's rows and buttons need more in the system's font: nothing is cut off.
    m_panelZuordnungsbereich->setFixedWidth(std::max(560, ZuOrd->panelZuordnung()->minimumSizeHint().width()));
}

// Takes the main panel back after another window has adopted it. If it already belongs to this
// window nothing happens, so repeated calls do no harm.
void TformScannen::PanelZurueck()
{
    if (m_panelMain && m_panelMain->parentWidget() != this) {
        m_panelMain->setParent(this);
        layout()->addWidget(m_panelMain);
    }
}

void TformScannen::werkzeugleisteBauen(QWidget* eltern)
{
    auto* leiste = new QToolBar(eltern);
    leiste->setObjectName(QStringLiteral("ToolBar1"));
    leiste->setToolButtonStyle(Qt::ToolButtonTextOnly);
    eltern->layout()->addWidget(leiste);
    // Creates one tool and enters it in m_werkzeuge, where Werkzeug finds it by name. The variable
    // leiste is captured by reference: once it points to the second bar, further tools land there
    // without any change to this function.
    auto werkzeug = [&](const char* name, const char* beschriftung, const char* hinweis, auto&& wirkung) {
        QAction* a = leiste->addAction(QString::fromUtf8(beschriftung));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromUtf8(hinweis));
        connect(a, &QAction::triggered, this, wirkung);
        // The button carries the tool's name too, for whatever finds the window's controls by name.
        leiste->widgetForAction(a)->setObjectName(a->objectName());
        m_werkzeuge.append(a);
        return a;
    };
    werkzeug("tbEinpassen", "Einpassen", "Bild einpassen", [this] { m_ansicht->FitTo(Seitenansicht::Einpassen::Ganz); });
    werkzeug("tbVolleBreite", "Breite", "Volle Breite", [this] { m_ansicht->FitTo(Seitenansicht::Einpassen::Breite); });
    werkzeug("tbVolleHoehe", "Höhe", "Volle Höhe", [this] { m_ansicht->FitTo(Seitenansicht::Einpassen::Hoehe); });
    werkzeug("tbDrehenLinks", "↺", "Bild um 90° nach links drehen", [this] { seiteDrehen(-1); });
    werkzeug("tbDrehenRechts", "↻", "Bild um 90° nach rechts drehen", [this] { seiteDrehen(1); });
    werkzeug("tbVerschieben", "Verschieben", "Bild verschieben", [this] {
        if (m_palette)
            m_palette->hide();
        // Pan mode is set after the palette is hidden. hide() does not emit finished, so the
        // palette's handler, which switches pan mode off, does not interfere.
        m_ansicht->SetPanModus(true);
    });
    // Here leiste is captured by value, because the handler runs long after this function has
    // returned. The copy also keeps pointing to the first bar, which holds this button, although
    // the variable is reassigned below.
    werkzeug("tbAnmerkungen", "Anmerkungen", "Anmerkungswerkzeuge einblenden", [this, leiste] {
        QWidget* knopf = leiste->widgetForAction(Werkzeug(QStringLiteral("tbAnmerkungen")));
        m_werkzeugMenue->popup(knopf->mapToGlobal(QPoint(0, knopf->height())));
    });
    werkzeug("tb25Prozent", "25%", "Auf 25% zoomen", [this] { m_ansicht->SetZoom(25); });
    werkzeug("tb35Prozent", "35%", "Auf 35% zoomen", [this] { m_ansicht->SetZoom(35); });
    werkzeug("tb50Prozent", "50%", "Auf 50% zoomen", [this] { m_ansicht->SetZoom(50); });
    werkzeug("tb100Prozent", "100%", "Auf 100% zoomen", [this] { m_ansicht->SetZoom(100); });
    werkzeug("tbZoom", "Zoom", "Markieren und zoomen", [this] {
        if (m_palette)
            m_palette->hide();
        m_ansicht->SetPanModus(false);
    });
    // The scanner and page tools in a second row: beside the assignment form one row does not hold them all.
    leiste = new QToolBar(eltern);
    leiste->setObjectName(QStringLiteral("ToolBar2"));
    leiste->setToolButtonStyle(Qt::ToolButtonTextOnly);
    eltern->layout()->addWidget(leiste);
    werkzeug("ToolButton9", "Scanner", "Scanner auswählen", [this] { ScannerWaehlen(); });
    werkzeug("tbScan", "Scannen", "Scannen", [this] { Scannen(false); });
    werkzeug("tbEinstellScan", "Einstellen", "Scanner einstellen und scannen", [this] { Scannen(true); });
    // These two do nothing when clicked; they are a switch that Scannen reads through tbInsert's
    // checked state. The action group is exclusive, so checking one unchecks the other, and
    // appending is the initial choice.
    QAction* anhaengen = werkzeug("tbAppend", "Anhängen", "Bilder anhängen", [] {});
    QAction* einfuegen = werkzeug("tbInsert", "Einfügen", "Bilder einfügen", [] {});
    anhaengen->setCheckable(true);
    einfuegen->setCheckable(true);
    auto* gruppe = new QActionGroup(this);
    gruppe->addAction(anhaengen);
    gruppe->addAction(einfuegen);
    anhaengen->setChecked(true);
    werkzeug("tbDeletePages", "Alle löschen", "Alle Seiten löschen", [this] { seiteLoeschen(true); });
    werkzeug("tbDeletePage", "Löschen", "Aktuelle Seite löschen", [this] { seiteLoeschen(false); });
    werkzeug("tbSeitentrennen", "Trennen", "Seiten mit Text-/Barcode trennen", [this] { SeitenTrennen(); });
    leiste->addSeparator();
    QAction* rueck = werkzeug("tbRueckgaengig", "Rückgängig", "Rückgängig", [this] { rueckgaengig(false); });
    rueck->setShortcut(QKeySequence::Undo);
    QAction* wieder = werkzeug("tbWiederholen", "Wiederholen", "Wiederholen", [this] { rueckgaengig(true); });
    wieder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    // The default context would make both shortcuts act across the whole window; this one ties
    // them to the widgets that hold the action and to their children.
    for (QAction* a : {rueck, wieder})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    rueck->setEnabled(false);
    wieder->setEnabled(false);
}

// Called once, on the first request; afterwards the same palette is hidden and shown again, so its
// connections are made a single time.
void TformScannen::paletteBauen()
{
    m_palette = new QDialog(this, Qt::Tool);
    m_palette->setObjectName(QStringLiteral("Anmerkungspalette"));
    m_palette->setWindowTitle(QStringLiteral("Anmerkungswerkzeuge"));
    auto* spalte = new QVBoxLayout(m_palette);
    auto* auswahl = new QPushButton(QStringLiteral("Anmerkungen auswählen"), m_palette);
    auswahl->setToolTip(QStringLiteral("Anmerkungen anklicken (mit <Strg> mehrere) und mit <Entf> löschen"));
    connect(auswahl, &QPushButton::clicked, this, [this] { m_ansicht->SetPanModus(false); });
    spalte->addWidget(auswahl);
    for (const Werkzeugeintrag& e : Anmerkungswerkzeuge) {
        auto* knopf = new QPushButton(QString::fromUtf8(e.text), m_palette);
        connect(knopf, &QPushButton::clicked, this, [this, nummer = e.nummer] { WerkzeugWaehlen(nummer); });
        spalte->addWidget(knopf);
    }
    // Without the palette the view goes back to selecting and zooming.
    connect(m_palette, &QDialog::finished, this, [this] { m_ansicht->SetPanModus(false); });
}

// Shared by the menu and the palette. A number that is neither 10 nor a known tool is ignored, so
// the cast below sees only values that IstWerkzeug has accepted.
void TformScannen::WerkzeugWaehlen(int nummer)
{
    if (nummer == 10) {
        if (!m_palette)
            paletteBauen();
        // The palette is a window of its own and needs screen coordinates. It returns to this
        // corner of the view on each request, even if the user had moved it.
        m_palette->move(m_ansicht->mapToGlobal(QPoint(10, 30)));
        m_palette->show();
        meldungen().Information(QStringLiteral("Hinweis: \rBei einigen Systemen können die Werkzeuge \rnur mit der "
                                               "rechten Maustaste ausgewählt werden."));
        return;
    }
    if (anmerkungen::IstWerkzeug(nummer))
        m_ansicht->WerkzeugWaehlen(anmerkungen::Werkzeug(nummer));
}

// Stores an annotation just drawn by writing the page's full list anew with the addition at its
// end. Cancelling the note's text drops the annotation; confirming an empty text keeps it.
void TformScannen::anmerkungHinzufuegen(anmerkungen::Anmerkung anmerkung)
{
    if (!m_dok || m_ansicht->Seite() < 1)
        return;
    if (anmerkung.art == anmerkungen::Werkzeug::Notiz || anmerkung.art == anmerkungen::Werkzeug::FarbigeNotiz) {
        bool ok = false;
        anmerkung.text = QInputDialog::getMultiLineText(this, QStringLiteral("Notiz"), QStringLiteral("Text der Notiz:"),
                                                        QString(), &ok);
        if (!ok)
            return;
    }
    // Page and list are read now and copied into the change, because aenderungAusfuehren empties
    // the view before the change runs.
    const int seite = m_ansicht->Seite();
    const anmerkungen::Liste liste = m_ansicht->Anmerkungen() + anmerkungen::Liste{anmerkung};
    aenderungAusfuehren([=](Seitendokument& d) { return d.AnmerkungenSetzen(seite, liste, QStringLiteral("Anmerkung hinzufügen")); },
                        seite);
}

void TformScannen::anmerkungenLoeschen()
{
    if (!m_dok || m_ansicht->AusgewaehlteAnmerkungen().isEmpty())
        return;
    const int seite = m_ansicht->Seite();
    anmerkungen::Liste liste = m_ansicht->Anmerkungen();
    QList<int> weg = m_ansicht->AusgewaehlteAnmerkungen();
    // Removing from the highest index down keeps the remaining indices valid. With 1 and 3
    // selected, 3 goes first and then 1; the other way round the old 3 would have moved to 2 and a
    // neighbour would be removed.
    std::sort(weg.begin(), weg.end(), std::greater<int>());
    for (int i : std::as_const(weg))
        liste.removeAt(i);
    const QString schritt = weg.size() == 1 ? QStringLiteral("Anmerkung löschen") : QStringLiteral("Anmerkungen löschen");
    aenderungAusfuehren([=](Seitendokument& d) { return d.AnmerkungenSetzen(seite, liste, schritt); }, seite);
}

// Writes the selection, or the whole page, to a temporary TIFF. True means that a part was saved.
// False covers both a whole page and a failure, so callers have to look at AusschnittDatei, which
// is empty after a failure.
bool TformScannen::AusschnittSpeichern()
{
    AusschnittDatei.clear();
    if (!m_dok || m_ansicht->Seite() < 1)
        return false;
    // The pan mode's 1 × 1 selection is no selection: the whole page then.
    const QRect auswahl = m_ansicht->Auswahl();
    // A selection 3 wide and 1 high counts, one 2 wide does not. An empty rectangle stands for the
    // whole page.
    const QRect bereich = !m_ansicht->PanModus() && auswahl.width() > 2 && auswahl.height() > 0 ? auswahl : QRect();
    const QString ziel = Pfade().TempTif();
    const QString datei = m_dok->Pfad();
    const int seite = m_ansicht->Seite();
    bool ganz = true;
    QString fehler;
    // The job writes to local variables by reference and its result is used at once, so this
    // relies on ImHintergrund returning only after the work is done.
    if (!ImHintergrund([&] { return AusschnittSchreiben(datei, seite, bereich, ziel, &ganz, &fehler); })) {
        meldungen().Fehler(QStringLiteral("Der markierte Bereich kann nicht gespeichert werden:\n") + fehler);
        return false;
    }
    AusschnittDatei = ziel;
    return !ganz;
}

// Draws the annotations into the pixels of the given file. The shown file is changed through
// m_dok, so that its document object knows of the change and the view can be refreshed; any other
// file gets a short-lived document of its own.
bool TformScannen::anmerkungenEinbrennen(const QString& datei)
{
    bool gut = false;
    QString fehler;
    if (m_dok && datei == m_dok->Pfad()) {
        Seitendokument& dok = *m_dok;
        gut = ImHintergrund([&] { return dok.AnmerkungenEinbrennen(); });
        fehler = dok.Fehler();
        neuAnzeigen(std::max(1, m_ansicht->Seite()));
    } else {
        Seitendokument teil(datei, Pfade().Journalordner());
        gut = ImHintergrund([&] { return teil.AnmerkungenEinbrennen(); });
        fehler = teil.Fehler();
        // A partial file has already been taken out of its document by the time it gets here.
        // Listing it after a failure keeps its pages within the user's reach.
        if (!gut)
            dateiAufnehmen(datei);
    }
    if (!gut)
        meldungen().Fehler(QStringLiteral("Die Anmerkungen können nicht in die Datei übernommen werden:\n") + fehler, 9501);
    return gut;
}

// Returns null for an unknown name; most callers pass a fixed name and use the result directly, so
// renaming a tool means changing its callers too.
QAction* TformScannen::Werkzeug(const QString& name) const
{
    for (QAction* a : m_werkzeuge)
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void TformScannen::seitenwerkzeuge(bool an)
{
    for (const char* name : Seitenwerkzeuge)
        Werkzeug(QString::fromLatin1(name))->setEnabled(an);
    // Splitting works on the scan file alone, so its tool is shown only while that file is in the
    // view. The check on m_pfade lets this run before the paths have been set up.
    Werkzeug(QStringLiteral("tbSeitentrennen"))->setVisible(an && m_pfade && m_ansicht->Datei() == m_pfade->GetTempFilename());
}

// Built on first use and then kept. The user name comes from USERNAME, as on Windows, or from USER
// where that variable is not set.
Bildpfade& TformScannen::Pfade()
{
    if (!m_pfade) {
        const auto env = QProcessEnvironment::systemEnvironment();
        m_pfade = std::make_unique<Bildpfade>(programmordner::Pfad(),
                                              env.value(QStringLiteral("USERNAME"), env.value(QStringLiteral("USER"))),
                                              QSysInfo::machineHostName());
    }
    return *m_pfade;
}

// Takes ownership and destroys the scanner held before. Scannen passes the current one to its
// Scanlauf by reference, so it must not be exchanged during a scan.
void TformScannen::ScannerSetzen(std::unique_ptr<Scanner> neu)
{
    m_scanner = std::move(neu);
}

// Creates the system's scanner on first need. FormShow tests m_scanner directly instead, so
// opening the window does not create one.
Scanner& TformScannen::scanner()
{
    if (!m_scanner)
        m_scanner = SystemScanner();
    return *m_scanner;
}

// Enters a file in this window's list and in the form's. Names that differ only in case count as
// the same file in m_dateien, so repeated calls add nothing there. The form's list becomes visible
// once a newly added file makes it longer than one entry.
void TformScannen::dateiAufnehmen(const QString& datei)
{
    if (!m_dateien.contains(datei, Qt::CaseInsensitive))
        m_dateien.append(datei);
    if (ZuOrd && ZuOrd->Dateiliste()->Hinzufuegen(datei) && ZuOrd->Dateiliste()->Anzahl() > 1) {
        ZuOrd->DateilisteZeigen(true);
        ZuOrd->ObenHoeheSetzen(160);
    }
}

void TformScannen::dateiEntfernen(const QString& datei)
{
    m_dateien.removeAll(datei);
    // A negative index means that the form does not list the file, and then there is nothing to
    // remove.
    if (ZuOrd && ZuOrd->Dateiliste()->IndexVon(datei) >= 0)
        ZuOrd->Dateiliste()->Entfernen(ZuOrd->Dateiliste()->IndexVon(datei));
}

// Prepares the window each time it is shown. The OCR check comes first, because the menu entry,
// the form's options and the search in DateiZeigen depend on it. Files left from earlier are then
// listed, the scan file ahead of the other images, and only after that is one displayed.
void TformScannen::FormShow()
{
    bOCRVerfuegbar = formWordOCR().IstWordOCRVerfuegbar();
    m_textErkennen->setEnabled(bOCRVerfuegbar);
    if (ZuOrd) {
        ZuOrd->TextTrennungErlauben(bOCRVerfuegbar);
        ZuOrd->KfzGruppeZeigen(bOCRVerfuegbar);
        ZuOrd->SetZuordnungsTyp(ztScan);
        ZuOrd->FormShow();
        bereichBemessen();
    }
    sImageName2 = Pfade().GetTempFilename2(true);
    Werkzeug(QStringLiteral("tbScan"))->setEnabled(true);
    Werkzeug(QStringLiteral("tbEinstellScan"))->setEnabled(true);
    const QString scandatei = Pfade().GetTempFilename();
    if (QFileInfo::exists(scandatei)) {
        QString fehler;
        // The file is opened merely to learn whether it can be read; the reader is dropped at
        // once.
        if (!tiffseiten::Lesedatei::Oeffnen(scandatei, &fehler)) {
            // An unreadable leftover is put aside rather than deleted: it may hold pages someone still needs.
            const QString beiseite = scandatei + QStringLiteral(".defekt");
            // QFile::rename does not replace an existing file, so an older copy that was put aside
            // has to go first. One such copy is kept at most.
            QFile::remove(beiseite);
            QFile::rename(scandatei, beiseite);
            meldungen().Warnung(QStringLiteral("Die Scandatei eines früheren Programmlaufs ist beschädigt und "
                                               "wurde zur Seite gelegt:\n%1\n\n%2")
                                    .arg(QDir::toNativeSeparators(beiseite), fehler));
        } else {
            dateiAufnehmen(scandatei);
        }
    }
    for (const QString& datei : Pfade().Bilddateien())
        dateiAufnehmen(datei);
    // If the view already has a file, showing the window again leaves it in place.
    if (!m_dateien.isEmpty() && m_ansicht->Datei().isEmpty())
        ersteDateiZeigen();
    m_ansicht->setEnabled(!m_dateien.isEmpty());
    if (m_scanner && m_scanner->Kompressionsvorzug() < 2)
        meldungen().Information(QStringLiteral(
            "Ablavo hat festgestellt, dass Sie derzeit nicht\rdie bestmögliche Komprimierung für Ihre Bilddateien\r"
            "verwenden. Deshalb wird gleich ein Dialog angezeigt,\rder Ihnen ermöglicht, Ihr System auf die kleinst-\r"
            "mögliche Dateigröße einzustellen."));
    m_ansicht->FitTo(Seitenansicht::Einpassen::Breite);
}

// Opens a file in the window; the form also calls it when the entry in its list changes. An
// unchanged path keeps the present document object and merely refreshes the display, while another
// path replaces m_dok and so ends any reference to the old one.
void TformScannen::DateiZeigen(const QString& FileName)
{
    if (!m_dok || m_dok->Pfad() != FileName)
        m_dok = std::make_unique<Seitendokument>(FileName, Pfade().Journalordner());
    neuAnzeigen(1);
    if (!m_ansicht->HatBild() && !m_ansicht->Fehler().isEmpty())
        meldungen().Fehler(m_ansicht->Fehler());
    leereSeitenPruefen();
    if (ZuOrd && bOCRVerfuegbar && ZuOrd->AutomatischKfzSuchen())
        KennzeichenSuchen();
}

// Clears view and strip but leaves m_dok alone; callers that are about to remove the file have to
// release the document themselves.
void TformScannen::DateiVerbergen()
{
    m_ansicht->Leeren();
    m_leiste->ClearThumbs();
}

// Brings view, strip, tools and undo texts in line with m_dok after a change. It also copes with a
// missing or empty document, so callers need not check for one.
void TformScannen::neuAnzeigen(int seite)
{
    const QString datei = m_dok ? m_dok->Pfad() : QString();
    const int anzahl = m_dok ? m_dok->Seitenzahl() : 0;
    if (anzahl == 0) {
        m_leiste->ClearThumbs();
        m_ansicht->Leeren();
        // The empty file must leave the lists before zuruecksetzen runs, as that shows the first
        // listed file and would otherwise pick this one again. Showing another file leads back
        // into this method, with a shorter list each time.
        dateiEntfernen(datei);
        zuruecksetzen();
        rueckgaengigTexte();
        return;
    }
    m_ansicht->setEnabled(true);
    bAnnotationenVorhanden = HatAnmerkungen(datei);
    m_leiste->Zeigen(datei);
    // Callers may pass a page that no longer exists: of 5 pages, 0 becomes 1 and 7 becomes 5.
    seiteZeigen(std::clamp(seite, 1, anzahl));
    seitenwerkzeuge(true);
    rueckgaengigTexte();
}

void TformScannen::seiteZeigen(int seite)
{
    if (!m_dok)
        return;
    m_ansicht->Anzeigen(m_dok->Pfad(), seite);
    // Outside marking mode the strip's mark follows the shown page. In marking mode the marks are
    // the user's choice for the hand-over and stay as they are.
    if (!markieren()) {
        m_leiste->DeselectAllThumbs();
        m_leiste->Markieren(seite);
    }
}

// Returns to the state without a file, in which scanning is possible and the page tools are off.
// If files remain, showing the first of them switches the page tools on again.
void TformScannen::zuruecksetzen()
{
    seitenwerkzeuge(false);
    Werkzeug(QStringLiteral("tbScan"))->setEnabled(true);
    Werkzeug(QStringLiteral("tbEinstellScan"))->setEnabled(true);
    m_leerLeiste->hide();
    if (!m_dateien.isEmpty())
        ersteDateiZeigen();
}

// Call it only while m_dateien has entries, since first() must not be used on an empty list.
void TformScannen::ersteDateiZeigen()
{
    if (!ZuOrd) {
        DateiZeigen(m_dateien.first());
        return;
    }
    // The form sets its FileName and has the entry shown through DateiZeigen.
    ZuOrd->Dateiliste()->SetItemIndex(0);
    ZuOrd->DateilisteChange();
}

// The common path for edits to the shown document: empty the view, run the change in the
// background, report, display again. Because the view is emptied first, callers read page numbers
// and annotations from it beforehand. The display comes back after a failed change too.
void TformScannen::aenderungAusfuehren(const std::function<bool(Seitendokument&)>& aenderung, int seiteDanach)
{
    if (!m_dok)
        return;
    Seitendokument& dok = *m_dok;
    m_ansicht->Leeren();
    const bool gut = ImHintergrund([&] { return aenderung(dok); });
    // A false result without an error text is passed over silently. The text has to be read before
    // neuAnzeigen, which can replace m_dok and leave dok dangling.
    if (!gut && !dok.Fehler().isEmpty())
        meldungen().Fehler(dok.Fehler());
    neuAnzeigen(seiteDanach);
}

void TformScannen::seiteDrehen(int viertel)
{
    const int seite = m_ansicht->Seite();
    aenderungAusfuehren([=](Seitendokument& d) { return d.Drehen(seite, viertel); }, seite);
}

// Afterwards the page before the deleted one is shown: after deleting page 4 that is page 3. After
// page 1 it is page 1 again, now the former second page.
void TformScannen::seiteLoeschen(bool alle)
{
    const int seite = m_ansicht->Seite();
    m_leiste->DeselectAllThumbs();
    aenderungAusfuehren([=](Seitendokument& d) { return alle ? d.AlleLoeschen() : d.SeiteLoeschen(seite); },
                        std::max(1, seite - 1));
}

void TformScannen::seiteVerschieben(int ThumbNr, int ZielThumb)
{
    int neueSeite = m_ansicht->Seite();
    // The follow-up page is handed over before the move has run, so neueSeite cannot serve there
    // yet. The 0 leads to page 1 for a moment, and the call below then shows the page that
    // Verschieben reported.
    aenderungAusfuehren([&](Seitendokument& d) { return d.Verschieben(ThumbNr, ZielThumb, &neueSeite); }, 0);
    seiteZeigen(neueSeite);
}

// The shown document's own steps are undone first; the separation has its turn only when there are
// none left. Repeating concerns the document alone, so a separation that was taken back cannot be
// repeated here.
void TformScannen::rueckgaengig(bool wiederholen)
{
    if (!wiederholen && m_trennung && !(m_dok && m_dok->KannRueckgaengig())) {
        trennungZuruecknehmen();
        return;
    }
    if (!m_dok)
        return;
    const int seite = m_ansicht->Seite();
    aenderungAusfuehren([=](Seitendokument& d) { return wiederholen ? d.Wiederholen() : d.Rueckgaengig(); },
                        std::max(1, seite));
    // Deleting the last page took the file off the lists in neuAnzeigen. If the step brought pages
    // back, the file has to be listed again.
    if (m_dok->Seitenzahl() > 0)
        dateiAufnehmen(m_dok->Pfad());
}

// Follows the same order as rueckgaengig, so the tooltip names the step that a click would undo.
// After a split into 5 files with no own step open it reads "Rückgängig: Trennung in 5 Dokumente".
void TformScannen::rueckgaengigTexte()
{
    QAction* rueck = Werkzeug(QStringLiteral("tbRueckgaengig"));
    QAction* wieder = Werkzeug(QStringLiteral("tbWiederholen"));
    const bool eigene = m_dok && m_dok->KannRueckgaengig();
    rueck->setEnabled(eigene || m_trennung);
    wieder->setEnabled(m_dok && m_dok->KannWiederholen());
    rueck->setToolTip(eigene       ? m_dok->RueckgaengigText()
                      : m_trennung ? QStringLiteral("Rückgängig: Trennung in %1 Dokumente").arg(m_trennung->dateien.size())
                                   : QStringLiteral("Rückgängig"));
    wieder->setToolTip(wieder->isEnabled() ? m_dok->WiederholenText() : QStringLiteral("Wiederholen"));
}

// Looks for blank pages in the shown file and offers to delete them; nothing is deleted without a
// click. The numbers stay in m_leere for leereSeitenLoeschen, and pages 2 and 5 appear in the bar
// as "2, 5".
void TformScannen::leereSeitenPruefen()
{
    if (!m_dok || m_dok->Seitenzahl() == 0) {
        m_leerLeiste->hide();
        return;
    }
    const QString datei = m_dok->Pfad();
    m_leere = ImHintergrund([datei] { return leereseiten::LeereSeiten(datei); });
    if (m_leere.isEmpty()) {
        m_leerLeiste->hide();
        return;
    }
    QStringList nummern;
    for (int s : std::as_const(m_leere))
        nummern.append(QString::number(s));
    m_leerText->setText(QStringLiteral("Leere Seiten erkannt: %1").arg(nummern.join(QStringLiteral(", "))));
    m_leerLeiste->show();
}

void TformScannen::leereSeitenLoeschen()
{
    // Works on a copy, because the list is cleared and the bar hidden before the change starts.
    // The refresh afterwards may show another file and fill m_leere anew.
    const QList<int> leere = m_leere;
    m_leere.clear();
    m_leerLeiste->hide();
    if (leere.isEmpty() || !m_dok)
        return;
    // If 3 of 3 pages are blank the document is emptied as a whole, the same step as "Alle
    // löschen", rather than page by page.
    if (leere.size() == m_dok->Seitenzahl()) {
        aenderungAusfuehren([](Seitendokument& d) { return d.AlleLoeschen(); }, 1);
        return;
    }
    aenderungAusfuehren([leere](Seitendokument& d) { return d.SeitenLoeschen(leere); }, 1);
}

ScanEinstellungen TformScannen::gespeicherteEinstellungen() const
{
    ScanEinstellungen e;
    e.quelle = registry::LeseString(registryName("ScanQuelle"));
    // The clamp keeps the cast within the three modes offered by the dialog: a stored 7 becomes 2,
    // a stored -1 becomes 0.
    e.modus = static_cast<Scanmodus>(std::clamp(registry::LeseInteger(registryName("ScanModus"), 0), 0, 2));
    e.aufloesung = registry::LeseInteger(registryName("ScanAufloesung"), 300);
    e.duplex = registry::LeseBool(registryName("ScanDuplex"), false);
    return e;
}

// Lets the user change e and stores the choice for later scans. Cancelling leaves both e and the
// stored values unchanged.
bool TformScannen::einstellungenDialog(ScanEinstellungen& e)
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Scanner einstellen"));
    auto* form = new QFormLayout(&dialog);
    auto* quelle = new QComboBox(&dialog);
    // The first entry carries an empty string as its data, so choosing it stores no particular
    // source.
    quelle->addItem(QStringLiteral("Standard"), QString());
    for (const QString& q : scanner().Quellen())
        quelle->addItem(q, q);
    // findData returns -1 for a stored source that the scanner does not offer now; the maximum
    // turns that into entry 0, "Standard".
    quelle->setCurrentIndex(std::max(0, quelle->findData(e.quelle)));
    auto* modus = new QComboBox(&dialog);
    modus->addItems({QStringLiteral("Schwarzweiß"), QStringLiteral("Graustufen"), QStringLiteral("Farbe")});
    // Position and enumeration value are used interchangeably, here and when reading back, so the
    // order of the three entries must follow Scanmodus.
    modus->setCurrentIndex(int(e.modus));
    auto* aufloesung = new QSpinBox(&dialog);
    // The range has to be set before the value: with the spin box's default maximum of 99, a
    // stored 300 would be cut down. A stored value outside the range moves to the nearer end, 50
    // to 75 for example.
    aufloesung->setRange(75, 1200);
    aufloesung->setSuffix(QStringLiteral(" dpi"));
    aufloesung->setValue(e.aufloesung);
    auto* duplex = new QCheckBox(QStringLiteral("Beidseitig (Duplex)"), &dialog);
    duplex->setChecked(e.duplex);
    form->addRow(QStringLiteral("Quelle:"), quelle);
    form->addRow(QStringLiteral("Modus:"), modus);
    form->addRow(QStringLiteral("Auflösung:"), aufloesung);
    form->addRow(duplex);
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    knoepfe->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Scannen"));
    knoepfe->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    form->addRow(knoepfe);
    connect(knoepfe, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    e.quelle = quelle->currentData().toString();
    e.modus = static_cast<Scanmodus>(modus->currentIndex());
    e.aufloesung = aufloesung->value();
    e.duplex = duplex->isChecked();
    registry::SchreibeString(registryName("ScanQuelle"), e.quelle);
    registry::SchreibeInteger(registryName("ScanModus"), int(e.modus));
    registry::SchreibeInteger(registryName("ScanAufloesung"), e.aufloesung);
    registry::SchreibeBool(registryName("ScanDuplex"), e.duplex);
    return true;
}

// The choice is stored under "Scanner", where Scannen looks for it when no device is set yet. If
// the present device is not in the list, the first entry is preselected.
void TformScannen::ScannerWaehlen()
{
    const QStringList geraete = ImHintergrund([this] { return scanner().Geraete(); });
    if (geraete.isEmpty()) {
        meldungen().Fehler(QStringLiteral("Kein Scanner verfügbar!"), 9504);
        return;
    }
    bool ok = false;
    const QString wahl = QInputDialog::getItem(this, QStringLiteral("Scanner auswählen"), QStringLiteral("Scanner:"),
                                               geraete, std::max(0, int(geraete.indexOf(scanner().Geraet()))), false, &ok);
    if (!ok)
        return;
    scanner().GeraetWaehlen(wahl);
    registry::SchreibeString(registryName("Scanner"), wahl);
}

// Runs a whole scan: choose device and settings, scan into a stack file, take the pages over into
// the scan file, then refresh the display. Events are still handled meanwhile, as the cancel
// button shows, so the check on m_lauf keeps a second scan from starting inside the first.
void TformScannen::Scannen(bool mitEinstellungen)
{
    if (m_lauf)
        return;
    // A new scan goes into the scan file: the separation before it can no longer be taken back.
    m_trennung.reset();
    const QString scandatei = Pfade().GetTempFilename();
    if (scanner().Geraet().isEmpty()) {
        const QString gemerkt = registry::LeseString(registryName("Scanner"));
        const QStringList geraete = ImHintergrund([this] { return scanner().Geraete(); });
        if (geraete.isEmpty()) {
            meldungen().Fehler(QStringLiteral("Kein Scanner verfügbar!"), 9504);
            return;
        }
        // The remembered device is used if it is still connected. If "B" was stored and only "A"
        // and "C" are found, the scan uses "A".
        scanner().GeraetWaehlen(geraete.contains(gemerkt) ? gemerkt : geraete.first());
    }
    ScanEinstellungen einstellungen = gespeicherteEinstellungen();
    if (mitEinstellungen && !einstellungenDialog(einstellungen))
        return;
    // With a file shown, the tools say where the pages go; otherwise the scan file starts anew.
    const bool angezeigt = m_dok && m_dok->Seitenzahl() > 0 && m_dok->Pfad() == scandatei;
    // Inserting or appending needs the scan file on display with at least one page. If another
    // file is shown, the choice of the two tools does not count and the scan file is written anew.
    const Scanziel ziel = !angezeigt ? Scanziel::Neu
                          : Werkzeug(QStringLiteral("tbInsert"))->isChecked() ? Scanziel::Einfuegen
                                                                              : Scanziel::Anhaengen;
    const int vorSeite = m_ansicht->Seite();
    if (!angezeigt)
        m_leiste->ClearThumbs();
    Scanlauf lauf(scanner());
    // Points to a local object so that the cancel button can reach it. It must be set back to null
    // before this function ends, and no return may come in between.
    m_lauf = &lauf;
    connect(&lauf, &Scanlauf::SeiteFertig, this, [this](int seite, const QImage& vorschau) {
        m_fortschrittText->setText(QStringLiteral("Seite %1 gescannt ...").arg(seite));
        m_leiste->Anfuegen(vorschau);
    });
    // Locks the tools against other edits while the scan runs. Unlocking below switches on all of
    // them, so the branches at the end have to restore the proper state of the page and undo
    // tools.
    for (QAction* a : std::as_const(m_werkzeuge))
        a->setEnabled(false);
    m_fortschrittText->setText(QStringLiteral("Scanne ..."));
    m_fortschritt->show();
    // The pages are collected in a file of their own, so the scan file remains as it was until
    // ScanUebernehmen takes the finished stack.
    const QString stapel = Pfade().Journalordner() + QStringLiteral("Scanstapel.tif");
    lauf.Ausfuehren(einstellungen, stapel);
    m_fortschritt->hide();
    for (QAction* a : std::as_const(m_werkzeuge))
        a->setEnabled(true);
    m_lauf = nullptr;
    // Pages that arrived before a cancellation or an error are still taken over; the run's own
    // message follows further below.
    if (lauf.Seiten() > 0 && QFileInfo::exists(stapel)) {
        if (!m_dok || m_dok->Pfad() != scandatei)
            m_dok = std::make_unique<Seitendokument>(scandatei, Pfade().Journalordner());
        Seitendokument& dok = *m_dok;
        if (!ImHintergrund([&] { return dok.ScanUebernehmen(stapel, ziel, vorSeite); }))
            meldungen().Fehler(QStringLiteral("Die gescannten Seiten können nicht gespeichert werden:\n") + dok.Fehler());
        QFile::remove(stapel);
        dateiAufnehmen(scandatei);
    }
    if (!lauf.Meldung().isEmpty())
        meldungen().Fehler(lauf.Meldung());
    // Applies when the form does not have the scan file as its current one yet, for instance on
    // the first scan. The list must already contain it, hence the call to dateiAufnehmen above.
    if (m_dok && m_dok->Pfad() == scandatei && ZuOrd && ZuOrd->FileName() != scandatei &&
        ZuOrd->Dateiliste()->IndexVon(scandatei) >= 0) {
        // The form takes the scan as its file (its hand-over works on it) and has it shown through DateiZeigen.
        ZuOrd->Dateiliste()->SetItemIndex(ZuOrd->Dateiliste()->IndexVon(scandatei));
        ZuOrd->DateilisteChange();
        if (ziel == Scanziel::Einfuegen)
            seiteZeigen(vorSeite);
    } else if (m_dok && m_dok->Pfad() == scandatei) {
        neuAnzeigen(ziel == Scanziel::Einfuegen ? vorSeite : 1);
        leereSeitenPruefen();
        // The two alternatives bind more tightly than the conditional operator: either one of the
        // form's two options or one of the window's two flags is enough.
        if (ZuOrd ? ZuOrd->BarcodeTrennseite() || ZuOrd->TextTrennseite() : BarcodeTrennung || TextTrennung)
            SeitenTrennen();
    } else {
        // The scan file is not on display, for example after a run that brought no page. The tools
        // were all switched on above, so their state is worked out again here.
        seitenwerkzeuge(m_dok && m_dok->Seitenzahl() > 0);
        rueckgaengigTexte();
    }
}

// Makes the displayed file ready for the form. fileName receives the path to hand over, and the
// form is told whether that is the whole document or a part with pages still left behind.
bool TformScannen::VorBelegzuordnung(QString& fileName)
{
    bool letzteSeite = true;
    const bool alsPdf = ZuOrd && ZuOrd->Kern().Eingaben().speichernAlsPDF;
    if (!VorZuordnung(markieren(), alsPdf, fileName, letzteSeite))
        return false;
    if (ZuOrd)
        ZuOrd->SetLetzteSeiteTIF(letzteSeite);
    return true;
}

void TformScannen::NachBelegzuordnung()
{
    // With the files handed over, the separation can no longer be taken back as a whole.
    m_trennung.reset();
    // The journal of a file ends with its hand-over; what is left of a partial document is shown again.
    if (!m_dok)
        return;
    m_dok->JournalBeenden();
    // If the document has no pages left, this takes it off the lists and moves on to the next
    // file.
    neuAnzeigen(1);
}

QString TformScannen::TirvoExpPfad()
{
    // Without the user form a null pointer is passed on, so TirvoExpPfadFuer has to accept one.
    return TirvoExpPfadFuer(::formBenutzer ? &::formBenutzer->Stand() : nullptr);
}

// Decides which file goes out and in which format. Marked pages are first moved into a file of
// their own; then annotations are burnt into a TIFF, or a PDF is made from it. FileName follows
// these steps, and false means that the hand-over must not take place.
bool TformScannen::VorZuordnung(bool nurMarkierte, bool alsPdf, QString& FileName, bool& LetzteSeiteTIF)
{
    NeuerName.clear();
    if (!m_dok || m_dok->Seitenzahl() == 0) {
        meldungen().Fehler(QStringLiteral("Kein Bild in der Anzeige!"), 9501);
        return false;
    }
    const QList<int> markiert = m_leiste->Markiert();
    if (nurMarkierte && markiert.isEmpty()) {
        meldungen().Fehler(QStringLiteral("Keine Seite markiert!\rBitte mindestens eine Seite markieren oder das "
                                          "Häkchen\rbei \"Nur markierte Seiten zuordnen\" entfernen."),
                           9501);
        return false;
    }
    LetzteSeiteTIF = true;
    FileName = m_dok->Pfad();
    // Marking all pages, say 3 of 3, is the same as handing over the whole file, so no partial
    // file is made.
    if (nurMarkierte && markiert.size() < m_dok->Seitenzahl()) {
        sImageName2 = Pfade().GetTempFilename2(false);
        const QString teil = sImageName2;
        Seitendokument& dok = *m_dok;
        if (!ImHintergrund([&] { return dok.SeitenHerausloesen(markiert, teil); })) {
            meldungen().Fehler(QStringLiteral("Fehler beim Erzeugen der Teildatei!"), 9501);
            return false;
        }
        FileName = teil;
        LetzteSeiteTIF = false;
        // The marks refer to page positions before the removal and would now point to other pages.
        m_leiste->DeselectAllThumbs();
        neuAnzeigen(1);
    }
    // A TIFF goes to TIRVO with its annotations as pixels: TIRVO's viewer knows nothing of them.
    if (!alsPdf && HatAnmerkungen(FileName) && !anmerkungenEinbrennen(FileName))
        return false;
    if (alsPdf) {
        NeuerName = tiffpdf::NeuerName(FileName);
        QString fehler;
        const QString quelle = FileName;
        const QString ziel = NeuerName;
        const int ergebnis = ImHintergrund([&] { return tiffpdf::IMG2PDF(quelle, ziel, &fehler); });
        // Zero is success. FileName changes to the PDF only in that case and otherwise still names
        // the TIFF.
        if (ergebnis != 0) {
            meldungen().Fehler(QStringLiteral("Fehler beim Umwandeln der TIF in PDF \rMeldung:") + fehler);
            return true;
        }
        FileName = NeuerName;
    }
    return true;
}

// Reads a small image of each page for the check dialog. A page that cannot be selected adds an
// empty image, so that list position and page number stay in step; an unreadable file gives an
// empty list. It runs in the background and must not touch widgets.
QList<QImage> TformScannen::vorschaubilder(const QString& datei)
{
    QList<QImage> bilder;
    QString fehler;
    const auto tiff = tiffseiten::Lesedatei::Oeffnen(datei, &fehler);
    for (int s = 0; tiff && s < tiff->Seitenzahl(); ++s)
        bilder.append(tiff->Seite(s) ? tiff->Lesen(&fehler, QSize(90, 127)) : QImage());
    return bilder;
}

// Unlocking enables every tool regardless of its earlier state, so it has to be followed by
// seitenwerkzeuge and rueckgaengigTexte.
void TformScannen::werkzeugeSperren(bool gesperrt)
{
    for (QAction* a : std::as_const(m_werkzeuge))
        a->setEnabled(!gesperrt);
}

// Splits the scan file at its separator sheets: analyse the pages, plan the documents, let the
// user check the plan if wanted, write the files and only then empty the scan file. Leaving at any
// point before the writing has succeeded keeps the scan file's pages.
void TformScannen::SeitenTrennen()
{
    // Pages that fail recognition are simply no text sheets; from now on nobody is told about such failures.
    formWordOCR().bFehlerMelden = false;
    const QString scandatei = Pfade().GetTempFilename();
    seitentrennung::Optionen optionen;
    optionen.barcode = ZuOrd ? ZuOrd->BarcodeTrennseite() : BarcodeTrennung;
    // Text sheets need OCR; without it the option is dropped, and if barcodes are not wanted
    // either, nothing is started.
    optionen.text = (ZuOrd ? ZuOrd->TextTrennseite() : TextTrennung) && bOCRVerfuegbar;
    if (m_trennt || m_lauf || !optionen.Irgendeine() || !QFileInfo::exists(scandatei))
        return;
    m_trennt = true;
    const int anzahl = Seitendokument(scandatei, Pfade().Journalordner()).Seitenzahl();
    // The background analysis gets this counter and the cancel flag while the timer reads the one
    // and the button sets the other, so the counter must be atomic.
    std::atomic_int fertig{0};
    m_trennungAbbrechen = false;
    QTimer anzeige;
    const auto fortschritt = [&] {
        // Shows the page being worked on, not the number finished. Of 5 pages, none finished reads
        // "1 von 5"; with all 5 finished the minimum prevents "6 von 5".
        m_fortschrittText->setText(QStringLiteral("Seite %1 von %2").arg(std::min(fertig.load() + 1, anzahl)).arg(anzahl));
    };
    connect(&anzeige, &QTimer::timeout, this, fortschritt);
    fortschritt();
    // The timer can fire only while events are processed during the wait. The same events could
    // start other actions, which is why the tools are locked and m_trennt is set.
    anzeige.start(100);
    werkzeugeSperren(true);
    m_fortschritt->show();
    const seitentrennung::Analyse analyse = ImHintergrund(
        [&] { return seitentrennung::Analysieren(scandatei, optionen, fertig, m_trennungAbbrechen); });
    anzeige.stop();
    m_fortschritt->hide();
    werkzeugeSperren(false);
    m_trennt = false;
    seitenwerkzeuge(m_dok && m_dok->Seitenzahl() > 0);
    rueckgaengigTexte();
    if (!analyse.fehler.isEmpty()) {
        meldungen().Fehler(analyse.fehler);
        return;
    }
    if (analyse.abgebrochen)
        return;
    QList<seitentrennung::Dokument> dokumente = seitentrennung::Planen(scandatei, analyse.seiten);
    // If the user declines, nothing has been written yet. If he agrees, the documents as changed
    // in the dialog replace the planned ones.
    if (ZuOrd ? ZuOrd->TrennungPruefen() : TrennungPruefen) {
        const QList<QImage> vorschau = ImHintergrund([&] { return vorschaubilder(scandatei); });
        TformTrennungPruefen pruefen(scandatei, analyse.seiten, vorschau, this);
        if (!TrennungPruefenZeigen(pruefen))
            return;
        dokumente = pruefen.Pruefung().Dokumente();
    }
    QString fehler;
    if (!ImHintergrund([&] { return seitentrennung::Schreiben(scandatei, dokumente, &fehler); })) {
        meldungen().Fehler(QStringLiteral("Die getrennten Dokumente können nicht gespeichert werden; die Scandatei "
                                          "bleibt unverändert.\n") + fehler);
        return;
    }
    auto schritt = std::make_unique<Trennungsschritt>();
    for (const seitentrennung::Dokument& dok : dokumente) {
        // The barcodes read from the separator sheets are kept for each new file, because Barcode
        // uses them later for that file.
        m_blattBarcodes.insert(dok.datei, dok.blattBarcodes);
        const QFileInfo info(dok.datei);
        // Size and modification time serve as a fingerprint, with which trennungZuruecknehmen
        // notices later changes.
        schritt->dateien.append({dok.datei, info.size()});
        schritt->geaendert.append(info.lastModified());
        dateiAufnehmen(dok.datei);
    }
    // Every page is in its document now: the scan file is emptied as "Alle löschen" does. Its journal stays with
    // the separation, so the whole separation is one step to undo.
    dateiEntfernen(scandatei);
    // If the scan file is open, its document object moves into the step along with its undo steps,
    // which leaves m_dok null. Otherwise a new object is opened and the document on display stays
    // in m_dok.
    schritt->scan = m_dok && m_dok->Pfad() == scandatei
                        ? std::move(m_dok)
                        : std::make_unique<Seitendokument>(scandatei, Pfade().Journalordner());
    DateiVerbergen();
    Seitendokument& scan = *schritt->scan;
    if (!ImHintergrund([&] { return scan.AlleLoeschen(); }))
        meldungen().Fehler(scan.Fehler());
    // Stored before zuruecksetzen, so that the undo tool already knows of the separation when the
    // next document is shown.
    m_trennung = std::move(schritt);
    zuruecksetzen();
    rueckgaengigTexte();
}

void TformScannen::trennungZuruecknehmen()
{
    // The step leaves m_trennung at once, so an attempt that fails cannot be repeated. All files
    // are compared before the first one is deleted; a single change stops the whole undo.
    std::unique_ptr<Trennungsschritt> schritt = std::move(m_trennung);
    // Only while every document is as the separation wrote it: otherwise pages would be lost or doubled.
    for (int i = 0; i < schritt->dateien.size(); ++i) {
        const QFileInfo info(schritt->dateien[i].first);
        if (!info.exists() || info.size() != schritt->dateien[i].second || info.lastModified() != schritt->geaendert[i]) {
            meldungen().Fehler(QStringLiteral("Die Trennung kann nicht mehr rückgängig gemacht werden: %1 wurde "
                                              "inzwischen geändert oder übergeben.")
                                   .arg(QDir::toNativeSeparators(schritt->dateien[i].first)));
            rueckgaengigTexte();
            return;
        }
    }
    Seitendokument& scan = *schritt->scan;
    // The scan file gets its pages back before the documents are removed. If that fails, the
    // documents are still there.
    if (!ImHintergrund([&] { return scan.Rueckgaengig(); })) {
        meldungen().Fehler(scan.Fehler());
        return;
    }
    DateiVerbergen();
    // The open document may be one of the files about to be deleted, so it is released first.
    m_dok.reset();
    for (const auto& [datei, groesse] : std::as_const(schritt->dateien)) {
        dateiEntfernen(datei);
        m_blattBarcodes.remove(datei);
        QFile::remove(datei);
    }
    // The same object returns that was open before the split, so older steps of its journal can
    // still be undone. It has to be listed before the form looks up its index.
    m_dok = std::move(schritt->scan);
    dateiAufnehmen(m_dok->Pfad());
    if (ZuOrd) {
        ZuOrd->Dateiliste()->SetItemIndex(ZuOrd->Dateiliste()->IndexVon(m_dok->Pfad()));
        ZuOrd->DateilisteChange();
    } else {
        neuAnzeigen(1);
    }
}

// Returns the selected part, or the full page if the selection is not larger than 1 in both
// directions, as in pan mode. Without a page the image is empty.
QImage TformScannen::auswahlBild() const
{
    const QRect auswahl = m_ansicht->Auswahl();
    const QImage seite = m_ansicht->Bild();
    return auswahl.width() > 1 && auswahl.height() > 1 ? seite.copy(auswahl) : seite;
}

void TformScannen::BarcodeLesen()
{
    const QImage bild = auswahlBild();
    if (bild.isNull())
        return;
    // The decoder runs in the process; one that does not come back within ten seconds is left to finish alone.
    auto ergebnis = std::make_shared<QStringList>();
    auto fertig = std::make_shared<std::atomic_bool>(false);
    // The result is written before the flag is set, and it is read here only once the flag is
    // seen, so both threads never use the list at the same time.
    QThreadPool::globalInstance()->start([bild, ergebnis, fertig] {
        *ergebnis = barcodes::AlleBarcodes(bild);
        *fertig = true;
    });
    if (!WartenBis([fertig] { return fertig->load(); }, 10000)) {
        meldungen().Fehler(QStringLiteral("Barcodeerkennung brachte innerhalb 10s kein Ergebnis!"));
        return;
    }
    meldungen().Information(ergebnis->isEmpty() ? QStringLiteral("Kein Barcode gefunden.")
                                                : ergebnis->join(QLatin1Char('\n')));
}

void TformScannen::TextErkennen()
{
    // The return value is not used, since false can also mean that the whole page was saved. The
    // file name alone tells whether there is something to recognise.
    AusschnittSpeichern();
    if (!AusschnittDatei.isEmpty())
        meldungen().Information(formWordOCR().TextErkennen(AusschnittDatei));
}

std::optional<QString> TformScannen::Barcode(const QString& fileName)
{
    // A file that did not come from a separation has no entry and yields an empty list, leaving
    // only its name and the file itself to go by.
    const QStringList blatt = m_blattBarcodes.value(fileName);
    return ImHintergrund([&] { return seitentrennung::BarcodeFuerDateiname(fileName, blatt); });
}

// Recognises the text of the form's current file and enters the plate number found in it.
// DateiZeigen calls this without a request from the user, so error messages of the recognition are
// switched off, and finding nothing leaves the form as it is.
void TformScannen::KennzeichenSuchen()
{
    if (!ZuOrd || ZuOrd->FileName().isEmpty())
        return;
    formWordOCR().bFehlerMelden = false;
    const QString text = formWordOCR().TextErkennen(ZuOrd->FileName());
    if (text.isEmpty())
        return;
    Volltextanalyse analyse;
    const QString kennzeichen = KfzKennzeichenInErkanntemText(text, analyse);
    if (!kennzeichen.isEmpty())
        ZuOrd->KennzeichenEintragen(kennzeichen);
}
