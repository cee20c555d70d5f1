/*
 * Runs the main window: its tabs, tool bar and menus, the intake of PDF files and mails, and the
 * wiring to the program's other windows. The constructor builds the widgets, the first showEvent
 * prepares data and timers, and timAfterShowTimer runs the rest of the start, login included, once
 * the window is on screen. Files from dialogs, drops, command lines and mail fetches end in two
 * work lists owned by the import windows, whose panels are moved into this window's tabs.
 * FensterVerbinden must come before the first show, because the other windows are reached through
 * m_fenster.
 */
#include "app/formmain.h"

#include "app/aboutbox.h"
#include "app/dropverteilung.h"
#include "app/formdbconninfo.h"
#include "app/fensterplatz.h"
#include "common/hilfe.h"
#include "app/programmfenster.h"
#include "app/spaeterefenster.h"
#include "common/rtftext.h"
#include "common/standardproceduren.h"
#include "app/startablauf.h"
#include "common/warten.h"
#include "maintenance/formsqldirekt.h"
#include "maintenance/formupdateinfo.h"
#include "maintenance/onlineupdate.h"
#include "maintenance/sicherungsablauf.h"
#include "assignment/dateiliste.h"
#include "assignment/doktyplernen.h"
#include "assignment/formdateinameeinstellung.h"
#include "assignment/formzuordnung.h"
#include "assignment/sicheresschreiben.h"
#include "calendar/formkalender2015.h"
#include "mail/formemail.h"
#include "mail/formmailimport.h"
#include "mail/formmailkontoeinrichten.h"
#include "mail/formmailversand.h"
#include "mail/abrufsteuerung.h"
#include "mail/mailkonten.h"
#include "mail/mailversandeinst.h"
#include "mail/postausgang.h"
#include "pdf/formcheckfoxit.h"
#include "pdf/formpdfimport.h"
#include "pdf/formpdfviewerfoxit.h"
#include "pdf/formvolltextanalyse.h"
#include "platform/beendensignal.h"
#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "settings/dm.h"
#include "settings/formbelegarten.h"
#include "settings/formbenutzer.h"
#include "settings/formverzeichnisseeinstellen.h"
#include "tirvo/formsqlbefehletirvo.h"
#include "tirvo/formtirvoinfo.h"
#include "tirvo/formtirvoverbindung.h"
#include "tirvo/tirvoconn.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSaveFile>
#include <QProgressBar>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QScreen>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>

// The destructor sets this back to null when it still points at the window being destroyed.
TformMain* formMain = nullptr;

// ---------------------------------------------------------------------------------------------------------------

TrwCloseButton::TrwCloseButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(14, 14);
    // A click on the button leaves the keyboard focus where it is, so closing a tab does not take
    // it from an input field.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setToolTip(QStringLiteral("Schließen"));
}

void TrwCloseButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The option is built up from flat to highlighted: AutoRaise is the resting look, Sunken is
    // added while the mouse button is held, and Raised with MouseOver only while the pointer is
    // over an enabled button and HotTrack is on.
    QStyleOption opt;
    opt.initFrom(this);
    opt.state |= QStyle::State_AutoRaise;
    if (isDown())
        opt.state |= QStyle::State_Sunken;
    if (HotTrack && m_heiss && isEnabled())
        opt.state |= QStyle::State_Raised | QStyle::State_MouseOver;
    if (!isEnabled())
        opt.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_IndicatorTabClose, &opt, &p, this);
}

void TrwCloseButton::enterEvent(QEnterEvent* ereignis)
{
    m_heiss = true;
    // The hover state is kept in m_heiss and read only when painting, so each change has to ask
    // for a repaint.
    update();
    QAbstractButton::enterEvent(ereignis);
}

void TrwCloseButton::leaveEvent(QEvent* ereignis)
{
    m_heiss = false;
    update();
    QAbstractButton::leaveEvent(ereignis);
}

// ---------------------------------------------------------------------------------------------------------------

// The start timer's steps, carried out on the main window.
class StartMitHauptfenster final : public startablauf::StartUmgebung
{
public:
    // Keeps only a reference to the window. The object lives on the stack of timAfterShowTimer and
    // so never outlives it.
    explicit StartMitHauptfenster(TformMain& f) : m_f(f) {}

    void VersionshistorieLaden() override
    {
        // Hidden first and shown again only after the file was read: without a readable file the
        // menu entry stays away, and the text edit behind infoText() is not made.
        m_f.m_actVersionshistorie->setVisible(false);
        QFile datei(programmordner::Datei(QStringLiteral("Versionshistorie.rtf")));
        if (datei.exists() && datei.open(QIODevice::ReadOnly)) {
            m_f.infoText()->setPlainText(RtfZuText(datei.readAll()));
            m_f.m_actVersionshistorie->setVisible(true);
        }
    }
    // The wait panel of TformDBConnInfo lies over the (still invisible) page control while the check runs.
    void WartepanelZeigen() override
    {
        QWidget* panel = m_f.m_fenster->DBConnInfo().panelMain();
        // setParent hides a widget, so show() has to follow it; raise() then puts the panel above
        // its new siblings. The geometry is that of the central widget, since the panel is in no
        // layout of the main window.
        panel->setParent(&m_f);
        panel->setGeometry(m_f.centralWidget()->geometry());
        panel->show();
        panel->raise();
    }
    void WartepanelVerbergen() override { m_f.m_fenster->DBConnInfo().PanelZurueck(); }
    // Lets the wait panel appear before the connection check blocks. Other pending events run here
    // too, among them a second queued call of timAfterShowTimer, which its flag turns away.
    void OberflaecheZeichnen() override { QCoreApplication::processEvents(); }
    bool CheckTIRVOConn() override { return m_f.m_fenster->TIRVOVerbindung().CheckTIRVOConn(false); }
    QSqlDatabase TIRVOConn() override { return tirvo::TIRVOConn(); }
    void VerbindungsfensterModal() override { m_f.TIRVOVerbindungsfensterZeigen(true); }
    // The program's own command line takes the same way as that of a second instance, so files
    // given at the start land in the work lists by the same rules.
    void EigeneDateienUebernehmen() override { m_f.ZweiteInstanzGestartet(m_f.EigeneKommandozeile); }
    QString TirvoExpPfad() override { return m_f.TirvoExpPfad(); }
    bool Anmeldedialog() override { return m_f.anmelden(); }
    void EingangAufraeumen() override
    {
        // Brought to forward slashes because the subfolder is appended with one in the second
        // call.
        const QString eingang = QDir::fromNativeSeparators(formVerzeichnisseEinstellen->TirvoExpPfad());
        sicheresschreiben::Aufraeumen(eingang);
        sicheresschreiben::Aufraeumen(eingang + QStringLiteral("/TIRVOXML"));
    }
    QString Titel() override { return m_f.windowTitle(); }
    void TitelSetzen(const QString& titel) override { m_f.setWindowTitle(titel); }
    void EinstellButtonsAnwenden(bool zeigen) override
    {
        // setChecked does not emit triggered, so EinstellungsbuttonsClick does not run and the
        // user's stored setting is not written again. For the same reason the existing forms must
        // be told in a call of their own.
        m_f.m_actEinstellungsbuttons->setChecked(zeigen);
        m_f.ZuordnungsformenEinstellButtons(zeigen);
    }
    void SuchtabZeigen() override
    {
        // The page control has been invisible since tabsAufbauen. It is shown before the search
        // form is made, and the close buttons are placed last, when the tabs have their places.
        m_f.m_pageControl->setVisible(true);
        m_f.m_pageControl->setCurrentWidget(m_f.tsSuchen);
        m_f.panelZuordnungsbereich->setFixedWidth(560);
        m_f.SuchformErzeugen();
        m_f.ReCalculateButtonPositions();
    }

private:
    TformMain& m_f;
};

// ---------------------------------------------------------------------------------------------------------------

namespace {

// Qt's raster engine hands a fill of more than 95 rows to a pool of threads: the tool bar's gradient, as tall as the
// window, started eight of them at the first paint, and they must end before the program does. Drawn in stripes of
// 64 rows, the same pixels come from the painting thread alone.
class LeisteInStreifen final : public QProxyStyle
{
public:
    // The base is a fresh style of the same name as the application's, because QProxyStyle takes
    // ownership of the style it is given. Handing over the application's own object would delete
    // it along with this tool bar.
    LeisteInStreifen() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* maler,
                     const QWidget* widget) const override
    {
        // Stripes are used for the tool bar's background alone; other controls go straight to the
        // base style.
        if (element != CE_ToolBar) {
            QProxyStyle::drawControl(element, option, maler, widget);
            return;
        }
        constexpr int Streifen = 64;
        const QRect& flaeche = option->rect;
        // A bar 1000 pixels tall starting at 0 gives stripes at 0, 64, ... 960, which makes 16.
        // The last clip reaches past the bottom edge, which does no harm as the control draws
        // within its own rectangle.
        for (int oben = flaeche.top(); oben <= flaeche.bottom(); oben += Streifen) {
            // Save and restore are needed in each round: the clips are intersected, so a second
            // stripe cut with the first would leave nothing to paint.
            maler->save();
            maler->setClipRect(QRect(flaeche.left(), oben, flaeche.width(), Streifen), Qt::IntersectClip);
            // The option keeps the full rectangle, so the gradient is worked out over the whole
            // height each time and the stripes join without a seam.
            QProxyStyle::drawControl(element, option, maler, widget);
            maler->restore();
        }
    }
};

// A standard icon of the style that is loaded when it is first drawn: the style reads every size of it from image
// files, which needs not delay the window's first showing.
class StilsymbolBeiBedarf final : public QIconEngine
{
public:
    explicit StilsymbolBeiBedarf(QStyle::StandardPixmap bild) : m_bild(bild) {}

    void paint(QPainter* maler, const QRect& rechteck, QIcon::Mode modus, QIcon::State zustand) override
    {
        symbol().paint(maler, rechteck, Qt::AlignCenter, modus, zustand);
    }
    // In device pixels, as the engine is asked (also for scaled screens).
    QPixmap pixmap(const QSize& groesse, QIcon::Mode modus, QIcon::State zustand) override
    {
        // The size asked for is in device pixels already, hence the ratio 1.0; another ratio would
        // scale it a second time.
        return symbol().pixmap(groesse, 1.0, modus, zustand);
    }
    QSize actualSize(const QSize& groesse, QIcon::Mode modus, QIcon::State zustand) override
    {
        return symbol().actualSize(groesse, modus, zustand);
    }
    QList<QSize> availableSizes(QIcon::Mode modus, QIcon::State zustand) override
    {
        return symbol().availableSizes(modus, zustand);
    }
    // QIcon clones its engine when a shared icon is changed. The copy takes along a symbol that is
    // already loaded, or loads its own later.
    QIconEngine* clone() const override { return new StilsymbolBeiBedarf(*this); }

private:
    const QIcon& symbol()
    {
        // The optional tells "not loaded yet" from "loaded, but the style has no such icon"; the
        // latter is a null icon and is not asked for again.
        if (!m_symbol)
            m_symbol = QApplication::style()->standardIcon(m_bild);
        return *m_symbol;
    }

    QStyle::StandardPixmap m_bild;
    std::optional<QIcon> m_symbol;
};

// Moves another window's panel into a tab and does nothing if it is there already, so it can be
// called at every showing. The tab must have a layout, which tabsAufbauen gives it. The final
// show() is needed because setParent hides the widget.
void inTabSetzen(QWidget* tab, QWidget* panel)
{
    // The windows hand out their panels through weak pointers: a panel already gone is not moved.
    if (!panel || panel->parentWidget() == tab)
        return;
    panel->setParent(tab);
    tab->layout()->addWidget(panel);
    panel->show();
}

} // namespace

TformMain::TformMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(QStringLiteral("Ablavo für TIRVO"));

    // The tabs come first: resizeEvent calls ReCalculateButtonPositions, which needs m_pageControl
    // and the close buttons.
    tabsAufbauen();
    werkzeugleisteAufbauen();
    menueAufbauen();

    ProgressBarBackup = new QProgressBar(this);
    ProgressBarBackup->hide();
    m_statuszeile = new QLabel(this);
    m_statuszeile->setObjectName(QStringLiteral("lblStatuszeile"));
    statusBar()->addWidget(m_statuszeile, 1);
    statusBar()->addPermanentWidget(ProgressBarBackup);
    m_postausgangStatus = new QLabel(this);
    m_postausgangStatus->setObjectName(QStringLiteral("lblPostausgang"));
    statusBar()->addPermanentWidget(m_postausgangStatus);
    // The outbox is looked at once a minute; what is due goes out in the background of the window.
    m_postausgangTakt = new QTimer(this);
    // Only the interval is set here. MailtabellenSicherstellen starts the timer after it has seen
    // to the tables that the outbox works with.
    m_postausgangTakt->setInterval(60 * 1000);
    connect(m_postausgangTakt, &QTimer::timeout, this, &TformMain::PostausgangAbarbeiten);
    // Has no interval yet: mailabrufTaktSetzen takes it from the user's choice and starts or stops
    // the timer.
    m_mailabrufTakt = new QTimer(this);
    connect(m_mailabrufTakt, &QTimer::timeout, this, &TformMain::MailsImHintergrundAbrufen);

    // The rest of the start runs once the window is on screen: right after its first expose has been painted.
    // The timer stands in only where the window system never exposes the window (a start minimized).
    timAfterShow = new QTimer(this);
    // Started at the end of FormShow. While it runs, eventFilter takes the first expose as the
    // signal to go on; if none comes, the timer itself fires after a second.
    timAfterShow->setSingleShot(true);
    timAfterShow->setInterval(1000);
    connect(timAfterShow, &QTimer::timeout, this, &TformMain::timAfterShowTimer);

    // Every key passes the window before its controls (the service menu's key sequence); every mouse wheel step
    // becomes an arrow key for the control with the focus.
    qApp->installEventFilter(this);
    // The callback holds this window's pointer, so the destructor has to replace it with an empty
    // one.
    hilfe::ZeigenUeber([this](const QString& adresse) { hilfeZeigen(adresse); });
    // Without a stored placement the window takes most of the screen: the document and the form sit side by side.
    const QRect frei = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // On a free area of 1920 x 1040 this gives 1680 x 1000: the width meets its upper limit, the
    // height is the free height less 40.
    resize(qMin(1680, frei.width() - 40), qMin(1050, frei.height() - 40));
    setAcceptDrops(true);
}

TformMain::~TformMain()
{
    // The fetch is ended before anything else is taken down, since its signals lead to the status
    // line and the work lists.
    mailabrufBeenden();
    // The search tab's form goes first: its panel sits among this window's widgets.
    delete ZuOrd;
    // Removed here and not left to the QObject destructor, which runs only after this class's
    // members are gone; an event arriving in between would reach a half destroyed window.
    qApp->removeEventFilter(this);
    hilfe::ZeigenUeber({});
    if (formMain == this)
        formMain = nullptr;
}

void TformMain::tabsAufbauen()
{
    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("PageControlMain"));
    setCentralWidget(m_pageControl);

    tsSuchen = new QWidget(m_pageControl);
    auto* suchLayout = new QHBoxLayout(tsSuchen);
    panelZuordnungsbereich = new QWidget(tsSuchen);
    panelZuordnungsbereich->setObjectName(QStringLiteral("panelZuordnungsbereich"));
    // This layout receives the search form's panel in SuchformErzeugen.
    panelZuordnungsbereich->setLayout(new QVBoxLayout);
    panelZuordnungsbereich->layout()->setContentsMargins(0, 0, 0, 0);
    panelZuordnungsbereich->setFixedWidth(560);
    suchLayout->addWidget(panelZuordnungsbereich);
    PanelInfo = new QWidget(tsSuchen);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    new QVBoxLayout(PanelInfo);
    suchLayout->addWidget(PanelInfo, 1);
    // Stays hidden until the user opens the version history. The stretch behind it keeps the form
    // at the left meanwhile.
    PanelInfo->hide();
    suchLayout->addStretch();

    tsPDFImport = new QWidget(m_pageControl);
    tsScan = new QWidget(m_pageControl);
    tsMailimport = new QWidget(m_pageControl);
    // inTabSetzen adds the panels to these layouts without checking for null, so each import tab
    // needs one from the start.
    for (QWidget* tab : {tsPDFImport, tsScan, tsMailimport})
        tab->setLayout(new QVBoxLayout);
    tsSuchen->setObjectName(QStringLiteral("tsSuchen"));
    tsPDFImport->setObjectName(QStringLiteral("tsPDFImport"));
    tsScan->setObjectName(QStringLiteral("tsScan"));
    tsMailimport->setObjectName(QStringLiteral("tsMailimport"));

    const std::pair<QWidget*, const char*> tabs[] = {{tsSuchen, "Kunde/Vertrag suchen"},
                                                     {tsPDFImport, "PDF-Import"},
                                                     {tsScan, "Scannen"},
                                                     {tsMailimport, "Email-Import"}};
    for (const auto& [tab, titel] : tabs) {
        // Six blanks make room for the close button on the tab.
        m_pageControl->addTab(tab, QString::fromUtf8(titel) + QStringLiteral("      "));
        // m_tabs keeps the pages in tab order and m_schliessKnoepfe finds the button of a page;
        // ReCalculateButtonPositions depends on each page having an entry in both.
        m_tabs << tab;
        auto* knopf = new TrwCloseButton(m_pageControl);
        m_schliessKnoepfe.insert(tab, knopf);
        // The page is captured, not its index, and the index is looked up at the click. Closing
        // only hides the tab: its page, the panel in it and the work list stay and are there again
        // when the tab is reopened.
        connect(knopf, &TrwCloseButton::clicked, this, [this, tab] {
            // The button closes its own tab (not whichever tab happens to be active).
            m_pageControl->setTabVisible(m_pageControl->indexOf(tab), false);
            ReCalculateButtonPositions();
        });
    }
    connect(m_pageControl, &QTabWidget::currentChanged, this, [this] {
        // Mails fetched in the background show the tab without the mail import's panel: it comes with the tab.
        if (m_pageControl->currentWidget() == tsMailimport && tsMailimport->layout()->isEmpty())
            MailImportZeigen1Click();
        ReCalculateButtonPositions();
    });

    for (QWidget* tab : {tsScan, tsPDFImport, tsMailimport})
        m_pageControl->setTabVisible(m_pageControl->indexOf(tab), false);
    // Nothing of the tabs shows during the start. SuchtabZeigen makes the control visible after
    // the login, tabZeigen as soon as an import needs it.
    m_pageControl->setVisible(false);
}

void TformMain::werkzeugleisteAufbauen()
{
    auto* leiste = new QToolBar(this);
    auto* stil = new LeisteInStreifen;
    // setStyle does not take ownership of a style, so the tool bar is made its parent and frees
    // it.
    stil->setParent(leiste);
    leiste->setStyle(stil);
    leiste->setObjectName(QStringLiteral("ToolBarMain"));
    leiste->setMovable(false);
    leiste->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::LeftToolBarArea, leiste);
    struct Werkzeug
    {
        const char* name;
        const char* text;
        const char* hinweis;
        QStyle::StandardPixmap bild;
        std::function<void()> aktion;
    };
    // One row per button in display order: object name, caption, tool tip, icon and action. A new
    // button needs only a new row, as the loop below does the rest.
    const Werkzeug knoepfe[] = {
        {"tbPDFImport", "Einzel-PDF", "PDF-Datei auswählen und zuordnen", QStyle::SP_FileIcon,
         [this] { tbPDFImportClick(); }},
        {"tbVerzeichnisLaden", "PDF-Verzeichnis", "Alle PDF aus einem Verzeichnis laden", QStyle::SP_DirIcon,
         [this] { tbVerzeichnisLadenClick(false); }},
        {"tbVerzMitUVerz", "PDF-Unterverz. ", "Alle PDF aus einem Verzeichnis + allen Untervertzeichnissen laden",
         QStyle::SP_DirOpenIcon, [this] { tbVerzeichnisLadenClick(true); }},
        {"tbScan", "Scannen", "Einzelne Dokumente scannen", QStyle::SP_DesktopIcon, [this] { ScanZeigen(); }},
        {"btnEmlImport", "EML-Datei", "", QStyle::SP_FileDialogContentsView, [this] { btnEmlImportClick(); }},
        {"tbHelp", "Hilfe", "", QStyle::SP_DialogHelpButton,
         [this] { HilfeSchluesselwort(QStringLiteral("Hauptfenster")); }},
        {"tbBeenden", "Beenden", "Programm beenden", QStyle::SP_DialogCloseButton, [this] { close(); }},
    };
    for (const Werkzeug& k : knoepfe) {
        auto* knopf = new QToolButton(leiste);
        knopf->setObjectName(QString::fromLatin1(k.name));
        knopf->setText(QString::fromUtf8(k.text));
        knopf->setToolTip(QString::fromUtf8(k.hinweis));
        // QIcon takes ownership of the engine; the style's image is read when the button is first
        // painted.
        knopf->setIcon(QIcon(new StilsymbolBeiBedarf(k.bild)));
        knopf->setIconSize(QSize(32, 32));
        knopf->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Wide enough for the longest caption ("PDF-Verzeichnis"), so no caption is elided.
        knopf->setFixedSize(qMax(85, knopf->fontMetrics().horizontalAdvance(knopf->text()) + 14), 52);
        // connect copies the action, so the buttons go on working after this local table is gone.
        // Its lambdas hold only the window's pointer.
        connect(knopf, &QToolButton::clicked, this, k.aktion);
        leiste->addWidget(knopf);
    }
}

void TformMain::menueAufbauen()
{
    QMenuBar* leiste = menuBar();
    QMenu* stamm = leiste->addMenu(QStringLiteral("Stammdaten"));
    stamm->addAction(QStringLiteral("Verbindungsdaten zur TIRVO Datenbank"), this,
                     [this] { TIRVOVerbindungsfensterZeigen(false); });
    stamm->addAction(QStringLiteral("Verzeichnisse einstellen"), this,
                     [this] { FensterZeigen(&m_fenster->VerzeichnisseEinstellen()); });
    stamm->addAction(QStringLiteral("Belegarten verwalten"), this,
                     [this] { FensterZeigen(&m_fenster->Belegarten()); });
    stamm->addAction(QStringLiteral("Einstellung der Dateinamen für TIRVO"), this,
                     [this] { FensterZeigen(&m_fenster->DateinameEinstellung()); });
    m_actEinstellungsbuttons = stamm->addAction(QStringLiteral("Einstellungsbuttons im Zuordnungsbereich zeigen"));
    // The tick is a start value until EinstellButtonsAnwenden brings the user's setting. The
    // connection is to triggered, which only a user's choice emits, so setting the tick from code
    // does not store anything.
    m_actEinstellungsbuttons->setCheckable(true);
    m_actEinstellungsbuttons->setChecked(true);
    connect(m_actEinstellungsbuttons, &QAction::triggered, this, &TformMain::EinstellungsbuttonsClick);
    for (auto [text, schalter] : {std::pair{"Vorschläge aus dem Dokument anzeigen", Zuordnung::SchalterVorschlaege},
                                  std::pair{"Belegart aus früheren Übergaben vorschlagen", Zuordnung::SchalterBelegart}}) {
        QAction* schalten = stamm->addAction(QString::fromUtf8(text));
        schalten->setCheckable(true);
        // A switch never stored counts as on. It is set before toggled is connected, so building
        // the menu writes nothing to the registry.
        schalten->setChecked(registry::LeseBool(QLatin1String(schalter), true));
        // The captured QLatin1String only points at the key's characters and does not copy them;
        // the key must therefore be a constant that lasts as long as the menu.
        connect(schalten, &QAction::toggled, this,
                [name = QLatin1String(schalter)](bool an) { registry::SchreibeBool(name, an); });
    }
    QMenu* automatisch = stamm->addMenu(QStringLiteral("Mails automatisch abrufen alle … Minuten"));
    // An action group is exclusive by default, so choosing one interval takes the tick from the
    // one before.
    auto* minutenWahl = new QActionGroup(automatisch);
    const int minuten = mailabruf::AutomatischMinuten();
    // The choice 0 is shown as "nie". A stored interval that is not among the choices leaves the
    // whole list without a tick.
    for (int wahl : mailabruf::AutomatischWahl) {
        QAction* a = automatisch->addAction(wahl == 0 ? QStringLiteral("nie") : QString::number(wahl));
        a->setCheckable(true);
        a->setChecked(wahl == minuten);
        minutenWahl->addAction(a);
        connect(a, &QAction::triggered, this, [this, wahl] {
            // Stored first, because mailabrufTaktSetzen reads the value back; the new interval
            // counts from this moment and needs no restart of the program.
            mailabruf::AutomatischSetzen(wahl);
            mailabrufTaktSetzen();
        });
    }
    stamm->addAction(QStringLiteral("Lerndaten löschen"), this, &TformMain::LerndatenLoeschen);
    stamm->addAction(QStringLiteral("Mailkonto einrichten"), this, [this] { m_fenster->MailkontoEinrichten().exec(); });
    stamm->addAction(QStringLiteral("Mailversand einrichten"), this, [this] { m_fenster->Mailversand().exec(); });
    stamm->addAction(QStringLiteral("Trennseiten drucken"), this,
                     [this] { FensterZeigen(&m_fenster->ScanInfo()); });
    stamm->addAction(QStringLiteral("Verknüpfung im \"Senden an\"-Ordner erstellen"), this,
                     &TformMain::VerknuepfungErstellen);
    stamm->addAction(QStringLiteral("Verknüpfung im \"Senden an\"-Ordner löschen"), this,
                     &TformMain::VerknuepfungLoeschen);

    QMenu* mailimport = leiste->addMenu(QStringLiteral("Email-Import"));
    mailimport->addAction(QStringLiteral("Mails jetzt abrufen"), this, &TformMain::MailsAbrufen);
    leiste->addAction(QStringLiteral("Fenstergröße speichern"), this, &TformMain::FenstergroesseSpeichern);

    m_mnuMaster = new QMenu(QStringLiteral("Masterfunktionen"), this);
    m_mnuMaster->addAction(QStringLiteral("TIRVO Selectbefehle"), this, [this] { m_fenster->SQLBefehleTIRVO().exec(); });
    m_mnuMaster->addAction(QStringLiteral("SQL-Command"), this, [this] {
        TformSQLDirekt& fenster = m_fenster->SQLDirekt();
        // The connection strings are handed over at each opening, so a TIRVO connection changed in
        // the meantime is offered as it is now.
        fenster.QuellenErgaenzen({m_fenster->TIRVOVerbindung().TIRVOConnectionString(), DM->ConnStr});
        FensterZeigen(&fenster);
    });
    m_mnuMaster->addAction(QStringLiteral("Backup der Programmdateien"), this,
                           [this] { ProgrammdateienSichernAblauf(ProgressBarBackup); });
    m_mnuMaster->addAction(QStringLiteral("formVolltext zeigen"), this,
                           [this] { FensterZeigen(&m_fenster->Volltextanalyse()); });
    m_mnuMaster->addAction(QStringLiteral("HTTP-Test"), this, [this] { FensterZeigen(&m_fenster->HTTP_Test()); });
    m_mnuMaster->addAction(QStringLiteral("Emailtest"), this, [this] {
        // A new composer each time; it goes when it is closed.
        auto* mail = new TformEMail(this);
        mail->setAttribute(Qt::WA_DeleteOnClose);
        mail->setWindowTitle(QStringLiteral("Neue Email"));
        mail->show();
    });
    m_mnuMaster->addAction(QStringLiteral("Foxit Viewer zeigen"), this,
                           [this] { m_fenster->PDFViewerFoxit().AusMastermenueZeigen(); });
    m_mnuMaster->addAction(QStringLiteral("Mailimport zeigen"), this, &TformMain::MailImportZeigen1Click);
    m_mnuMaster->addAction(QStringLiteral("Maklerportal-Test"), this,
                           [this] { FensterZeigen(&m_fenster->MaklerportalTest()); });
    // Built in any case but hidden: FormShow shows it on a service computer, eventFilter after the
    // key sequence.
    leiste->addMenu(m_mnuMaster)->setVisible(false);

    m_actVersionshistorie = leiste->addAction(QStringLiteral("Versionshistorie"), this, &TformMain::VersionshistorieZeigen);
    // VersionshistorieLaden shows the entry once it has read the file.
    m_actVersionshistorie->setVisible(false);

    // "Hilfe" and "Beenden" form the second group: a merged menu goes before them.
    m_mnuHilfe = leiste->addMenu(QStringLiteral("Hilfe"));
    // The argument tells a check asked for by the user (true) from the automatic one, which passes
    // false.
    m_mnuHilfe->addAction(QStringLiteral("Prüfen, ob ein Update verfügbar ist"), this,
                          [this] { onlineUpdate().Pruefen(true); });
    m_mnuHilfe->addAction(QStringLiteral("Inhaltsverzeichnis der Ablavo Hilfe"), this, &TformMain::HilfeInhalt);
    m_mnuHilfe->addAction(QStringLiteral("Info"), this, [this] { m_fenster->AboutBox().exec(); });
    leiste->addAction(QStringLiteral("Beenden"), this, &QWidget::close);
}

// --- start ------------------------------------------------------------------------------------------------------

void TformMain::showEvent(QShowEvent* ereignis)
{
    QMainWindow::showEvent(ereignis);
    // A window gets a show event each time it is shown again. FormShow must run once only: it
    // appends the version to the title and starts the timers, so a second run would leave the
    // version there twice.
    if (m_gezeigt)
        return;
    m_gezeigt = true;
    FormShow();
}

// Prepares what the rest of the start relies on, in a fixed order: computer data and data folder
// first, then the placement, the update check and the mail tables, and last the timer that lets
// the start go on.
void TformMain::FormShow()
{
    setWindowTitle(windowTitle() + QStringLiteral(" Version ") + QString::fromLatin1(TDM::sVersion));
    DM->ComputerdatenErmitteln();
    // The path is kept with native separators and one at its end. The folder is created right away
    // if it is missing.
    DM->ProgDatenPfad = QDir::toNativeSeparators(QDir(GetSpezialPfad(shell::CSIDL_COMMON_APPDATA))
                                                     .filePath(QStringLiteral("Kestrova GmbH/AblavoTIRVO")))
                        + QDir::separator();
    QDir().mkpath(DM->ProgDatenPfad);
    DM->SetPC();
    // PCName is read after the computer data have been determined and SetPC has run. This only
    // ever adds to what the key sequence can do: either way can show the menu.
    m_mnuMaster->menuAction()->setVisible(hauptfenster::IstServiceRechner(DM->PCName));
    fensterplatz::Herstellen(*this);
    // AutomatischeUpdatepruefung reads this value in the next line, so the order of the two
    // matters.
    DM->iAutoUpdate = 1;
    AutomatischeUpdatepruefung();
    m_pdfStartordner = m_fenster->VerzeichnisseEinstellen().PDFImportPfad();
    MailtabellenSicherstellen();
    // From here on the expose branch in eventFilter is armed, since it asks whether this timer is
    // active. It has to be last, so that the later part of the start finds all of the above done.
    timAfterShow->start();
}

// Reached by the timer or by calls queued from eventFilter, and several exposes can queue more
// than one. Stopping the timer ends the queueing, and the flag turns away calls already on their
// way.
void TformMain::timAfterShowTimer()
{
    timAfterShow->stop();
    if (m_nachAnzeigeGelaufen)
        return;
    // Set before the start runs, not after it: the steps below process events and open dialogs,
    // and during these a second call may arrive.
    m_nachAnzeigeGelaufen = true;
    StartMitHauptfenster umgebung(*this);
    // Returns when the user is logged in or the start has ended otherwise; in the latter case the
    // program ends with exit code 0, as giving up at the login is no failure.
    const auto ergebnis = startablauf::NachDemAnzeigen(umgebung, *DM, m_fenster->Benutzer().Stand(), Programmparameter);
    if (ergebnis != startablauf::Ergebnis::Angemeldet) {
        QCoreApplication::exit(0);
        return;
    }
    // After the TIRVO connection: the database engine has installed its signal handlers by now.
    BeiSitzungsende([this] { close(); });
#ifdef ABLAVO_TEST_HOOKS
    TestzustandSchreiben();
#endif
}

// Answers whether a user is logged in. In normal use that is so only if the login dialog was
// accepted; closing or cancelling it gives false, and the start ends.
bool TformMain::anmelden()
{
#ifdef ABLAVO_TEST_HOOKS
    // Whole-program tests answer the login without a dialog, or end the program as soon as it shows.
    const QString testBenutzer = qEnvironmentVariable("ABLAVO_TEST_ANMELDEN");
    if (!testBenutzer.isEmpty()) {
        // The name goes in as a bound value. An unknown name yields no row and so a failed login.
        QSqlQuery q = DM->Abfrage(QStringLiteral("select id from benutzer where benutzername = ?"), {testBenutzer});
        return q.next() && m_fenster->Benutzer().Stand().Anmelden(q.value(0));
    }
    if (qEnvironmentVariableIsSet("ABLAVO_TEST_ENDE_BEI_ANMELDUNG")) {
        // open() returns at once, unlike exec(), so the exit queued in the next line runs from the
        // event loop while the dialog shows.
        m_fenster->Benutzer().open();
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return false;
    }
#endif
    return m_fenster->Benutzer().exec() == QDialog::Accepted;
}

void TformMain::closeEvent(QCloseEvent* ereignis)
{
    // Stops a running mail fetch before the logout and before the event loop ends.
    mailabrufBeenden();
    // Asked through Vorhanden first, because Benutzer() would make the window if it did not exist.
    // Only a user who is logged in is logged out.
    if (m_fenster && m_fenster->Vorhanden(Programmfenster::Nr::Benutzer)
        && !m_fenster->Benutzer().LoginName().isEmpty())
        m_fenster->Benutzer().Logout();
    QMainWindow::closeEvent(ereignis);
    ereignis->accept();
    // Closing this window ends the program even if others, such as the help window, are still
    // open.
    QCoreApplication::quit();
}

// Turns a vertical wheel step into a key press for the control with the focus, or for the widget
// under the mouse if none has it. Returning true swallows the wheel event, so lists and input
// fields do not scroll or change by themselves as well.
bool TformMain::mausradAlsTaste(QObject* objekt, QEvent* ereignis)
{
    // Horizontal wheels are a message of their own on the original platform and stay as they are.
    auto* rad = static_cast<QWheelEvent*>(ereignis);
    // The filter also sees the wheel at the QWindow before it is handed to a widget. It is let
    // through there and converted at the widget; otherwise one step would count twice.
    if (!objekt->isWidgetType() || rad->angleDelta().y() == 0)
        return false;
    QWidget* ziel = QApplication::focusWidget();
    if (!ziel)
        ziel = static_cast<QWidget*>(objekt);
    QKeyEvent taste(QEvent::KeyPress, MausradTaste(rad->angleDelta().y()), Qt::NoModifier);
    // sendEvent delivers the key before it returns, which is why the event may live on the stack.
    // It passes eventFilter again, but as a key press, so no loop arises.
    QCoreApplication::sendEvent(ziel, &taste);
    return true;
}

// Sees the events of the whole program, since it is installed on the application. Each branch
// therefore checks which object or window an event belongs to before acting on it.
bool TformMain::eventFilter(QObject* objekt, QEvent* ereignis)
{
    if (ereignis->type() == QEvent::Expose && timAfterShow->isActive() && objekt == windowHandle()
        && windowHandle()->isExposed())
        // Queued: the window paints what the expose asks for first.
        QMetaObject::invokeMethod(this, &TformMain::timAfterShowTimer, Qt::QueuedConnection);
    if (ereignis->type() == QEvent::Wheel)
        return mausradAlsTaste(objekt, ereignis);
    if (ereignis->type() == QEvent::KeyRelease) {
        auto* taste = static_cast<QKeyEvent*>(ereignis);
        QWidget* w = qobject_cast<QWidget*>(objekt);
        // Held keys repeat their release events, which would disturb the sequence, and keys typed
        // in other windows do not count. Losgelassen keeps the progress of the sequence and
        // returns true when it is complete.
        if (!taste->isAutoRepeat() && w && w->window() == this) {
            const Qt::KeyboardModifiers m = taste->modifiers();
            if (m_tasten.Losgelassen(taste->key(), m & Qt::ControlModifier, m & Qt::ShiftModifier, m & Qt::AltModifier))
                m_mnuMaster->menuAction()->setVisible(true);
        }
    } else if (ereignis->type() == QEvent::KeyPress) {
        auto* taste = static_cast<QKeyEvent*>(ereignis);
        QWidget* w = qobject_cast<QWidget*>(objekt);
        // Only the focused control of this window opens the main help page, so F1 in a dialog
        // stays with that dialog. The key is used up here.
        if (taste->key() == Qt::Key_F1 && w && w->window() == this && objekt == QApplication::focusWidget()) {
            HilfeSchluesselwort(QStringLiteral("Hauptfenster"));
            return true;
        }
    }
    return QMainWindow::eventFilter(objekt, ereignis);
}

void TformMain::resizeEvent(QResizeEvent* ereignis)
{
    QMainWindow::resizeEvent(ereignis);
    ReCalculateButtonPositions();
}

// --- tabs -------------------------------------------------------------------------------------------------------

void TformMain::ReCalculateButtonPositions()
{
    // Moves each close button onto its tab. The buttons are children of the page control and not
    // part of the tab bar, so they do not follow it: this must be called after each change of
    // size, selection or visibility of the tabs.
    QTabBar* leiste = m_pageControl->tabBar();
    for (QWidget* tab : m_tabs) {
        TrwCloseButton* knopf = m_schliessKnoepfe.value(tab);
        const int i = m_pageControl->indexOf(tab);
        // A hidden tab has no place on the bar, so its button is hidden with it.
        if (!m_pageControl->isTabVisible(i)) {
            knopf->hide();
            continue;
        }
        const QRect r = leiste->tabRect(i);
        // right() is the last pixel inside, so 1 is added to get the edge. For a tab from 0 with a
        // width of 160 the button starts at 141 and ends at 154, which leaves 5 pixels to the
        // edge. mapTo turns the bar's coordinates into those of the page control.
        const QPoint oben = leiste->mapTo(m_pageControl, QPoint(r.right() + 1 - 19, r.top() + 2));
        knopf->move(oben);
        knopf->show();
        knopf->raise();
    }
    m_pageControl->update();
}

// Undoes both ways of being hidden, that of the page control during the start and that of a closed
// tab, before it selects the page.
void TformMain::tabZeigen(QWidget* tab)
{
    m_pageControl->setVisible(true);
    m_pageControl->setTabVisible(m_pageControl->indexOf(tab), true);
    m_pageControl->setCurrentWidget(tab);
}

// Shows the PDF work list in its tab. The files must be in the list before the call, because their
// number decides the mode and FormShow then works with it.
void TformMain::PDFImportZeigen(bool vonWerkzeugleiste)
{
    TformPDFImport* pdf = &m_fenster->PDFImport();
    TformZuordnung* zuOrd = m_fenster->PDFImport().ZuOrd();
    inTabSetzen(tsPDFImport, pdf->panelMain());
    tabZeigen(tsPDFImport);
    // With no file or one the form works as ztEinzelPDF, from two files on as ztPDF.
    zuOrd->SetZuordnungsTyp(zuOrd->Dateiliste()->Anzahl() <= 1 ? ztEinzelPDF : ztPDF);
    zuOrd->MaskeLeerenSetzen(m_fenster->Benutzer().MaskeLeeren());
    // The reader menu is added at the first opening from the tool bar; drops and command lines
    // pass false and leave the menu bar alone. The flag keeps it from being inserted twice.
    if (vonWerkzeugleiste && !m_pdfMenueEingefuegt) {
        // "Reader auswählen" joins the first group, before "Hilfe", and stays.
        menuBar()->insertMenu(m_mnuHilfe->menuAction(), pdf->menuReaderAuswaehlen());
        m_pdfMenueEingefuegt = true;
    }
    pdf->FormShow();
    ReCalculateButtonPositions();
}

void TformMain::MailImportZeigen1Click()
{
    tabZeigen(tsMailimport);
    TformMailImport* mail = &m_fenster->MailImport();
    inTabSetzen(tsMailimport, mail->panelMain());
    mail->ZuOrd->MaskeLeerenSetzen(m_fenster->Benutzer().MaskeLeeren());
    mail->FormShow();
    ReCalculateButtonPositions();
}

// Brings the scan panel into its tab and shows it. The scan window may have no assignment form, so
// ZuOrd is checked here, unlike in the two imports.
void TformMain::ScanZeigen()
{
    tabZeigen(tsScan);
    TformScannen* scan = &m_fenster->Scannen();
    inTabSetzen(tsScan, scan->panelMain());
    if (scan->ZuOrd)
        scan->ZuOrd->MaskeLeerenSetzen(m_fenster->Benutzer().MaskeLeeren());
    scan->FormShow();
    ReCalculateButtonPositions();
}

// --- intake -----------------------------------------------------------------------------------------------------

void TformMain::tbPDFImportClick()
{
    const QStringList dateien = meldungen().DateienOeffnen(
        {QString(), m_pdfStartordner, QStringLiteral("PDF-Dateien (*.pdf);;Alle Dateien (*.*)")}, true);
    // A cancelled dialog returns an empty list; then neither the work list nor the current tab
    // changes.
    if (dateien.isEmpty())
        return;
    for (const QString& datei : dateien)
        PDFArbeitsliste()->Hinzufuegen(QDir::toNativeSeparators(datei));
    PDFImportZeigen(true);
}

void TformMain::tbVerzeichnisLadenClick(bool mitUnterverzeichnissen)
{
    inTabSetzen(tsPDFImport, m_fenster->PDFImport().panelMain());
    QString pfad = meldungen().OrdnerWaehlen(
        {QStringLiteral("Bitte Ordner auswählen"), m_fenster->VerzeichnisseEinstellen().PDFVerzImportPfad(), QString()});
    if (pfad.isEmpty())
        return;
    pfad = QDir::toNativeSeparators(pfad);
    // The folder is passed on with a separator at its end, whether or not the dialog delivered
    // one.
    if (!pfad.endsWith(QDir::separator()))
        pfad += QDir::separator();
    DateienEinlesen(pfad, mitUnterverzeichnissen);
    // The whole work list is looked at, not just this folder's finds: with files from earlier the
    // message does not come.
    if (PDFArbeitsliste()->Anzahl() == 0)
        meldungen().Information(hauptfenster::KeinePdfMeldung(pfad));
    PDFImportZeigen(true);
}

// Searches a folder in the background and shows the running count in the status line. Rejected
// files are reported after the accepted ones have been added, so the message does not hold them
// back.
void TformMain::DateienEinlesen(const QString& Pfad, bool MitUnterverzeichnissen)
{
    // Atomic because the search counts it up while the timer's lambda reads it. ImHintergrund
    // hands back the finished result, so the locals captured by reference outlive the search.
    std::atomic<int> gefunden{0};
    QTimer anzeige;
    anzeige.setInterval(100);
    connect(&anzeige, &QTimer::timeout, this,
            [&] { m_statuszeile->setText(QStringLiteral("%1 PDF-Dateien gefunden ...").arg(gefunden.load())); });
    anzeige.start();
    const hauptfenster::PdfFunde funde = ImHintergrund(
        [&] { return hauptfenster::PdfDateienSuchen(Pfad, MitUnterverzeichnissen, &gefunden); });
    // Stopped before the final text is set; a late tick would otherwise put the "..." text back.
    anzeige.stop();
    // The search has worked out the comparison keys along with the paths, and both lists are
    // handed over together, so they must stay in the same order.
    PDFArbeitsliste()->Hinzufuegen(funde.pfade, funde.schluessel);
    m_statuszeile->setText(QStringLiteral("%1 PDF-Dateien gefunden").arg(funde.pfade.size()));
    if (!funde.abgelehnt.isEmpty())
        meldungen().Warnung(hauptfenster::NichtUebernommenMeldung(funde.abgelehnt));
}

void TformMain::btnEmlImportClick()
{
    const QStringList dateien = meldungen().DateienOeffnen(
        {QString(), QString(), QStringLiteral("EML-Maildateien (*.eml);;Alle Dateien (*.*)")}, true);
    MailsAufnehmen(dateien);
}

// Used for the EML dialog and for a fetch the user asked for; both may deliver nothing, and then
// the tab does not change. Otherwise the mail tab comes to the front, unlike in
// mailsInDieArbeitsliste.
void TformMain::MailsAufnehmen(const QStringList& dateien)
{
    if (dateien.isEmpty())
        return;
    tabZeigen(tsMailimport);
    for (const QString& datei : dateien)
        MailArbeitsliste()->Hinzufuegen(QDir::toNativeSeparators(datei));
    MailImportZeigen1Click();
}

void TformMain::mailsInDieArbeitsliste(const QStringList& dateien)
{
    // Without new mails the tab is not shown either, so a background fetch that finds nothing goes
    // unnoticed except for the status line.
    if (dateien.isEmpty())
        return;
    // A mail the user is assigning stays in front; an empty tab in front shows the first new one.
    const bool zeigen = m_pageControl->currentWidget() == tsMailimport && MailArbeitsliste()->Anzahl() == 0;
    // Whether to show the first mail was settled above, because from here on the list is no longer
    // empty.
    for (const QString& datei : dateien)
        MailArbeitsliste()->Hinzufuegen(QDir::toNativeSeparators(datei));
    m_pageControl->setTabVisible(m_pageControl->indexOf(tsMailimport), true);
    if (zeigen)
        MailImportZeigen1Click();
}

void TformMain::MailsAbrufen()
{
    mailsAbrufen(false);
}

// Skips this turn if a dialog or a menu is open; the timer keeps running and tries again after the
// next interval.
void TformMain::MailsImHintergrundAbrufen()
{
    // Not inside a dialog's wait: it would have to wait for the fetch to return.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    mailsAbrufen(true);
}

void TformMain::mailabrufTaktSetzen()
{
    const int minuten = mailabruf::AutomatischMinuten();
    // 0 stands for "nie" and stops a timer that may be running from an earlier choice.
    if (minuten <= 0) {
        m_mailabrufTakt->stop();
        return;
    }
    qint64 minute = 60 * 1000;
#ifdef ABLAVO_TEST_HOOKS
    // Whole-program tests shorten the minute.
    if (const int ms = qEnvironmentVariableIntValue("ABLAVO_TEST_MINUTE_MS"); ms > 0)
        minute = ms;
#endif
    // The product is formed in 64 bits and then capped, as QTimer takes an int: 15 minutes give
    // 900000 ms, and from 35792 minutes on the cap applies. Starting a running timer begins its
    // interval anew.
    m_mailabrufTakt->start(static_cast<int>(std::min<qint64>(minuten * minute, std::numeric_limits<int>::max())));
}

// Makes the fetch control at its first use and connects it just then, so its signals are not
// connected a second time. The window is its parent and frees it.
mailabruf::Abrufsteuerung& TformMain::mailabrufsteuerung()
{
    if (!m_mailabruf) {
        m_mailabruf = new mailabruf::Abrufsteuerung(m_fenster->Datenmodul(), this);
        connect(m_mailabruf, &mailabruf::Abrufsteuerung::Fortschritt, m_statuszeile, &QLabel::setText);
        connect(m_mailabruf, &mailabruf::Abrufsteuerung::Fertig, this, &TformMain::mailabrufFertig);
    }
    return *m_mailabruf;
}

// Starts a fetch for the current user. Starten returns false if it did not start one; only a user
// who asked is told so. Database errors take the same split: a message box for the user's own
// request, the status line for the background, where a dialog would interrupt the work.
void TformMain::mailsAbrufen(bool imHintergrund)
{
    try {
        if (!mailabrufsteuerung().Starten(m_fenster->Benutzer().LoginName(), imHintergrund) && !imHintergrund)
            m_statuszeile->setText(QStringLiteral("Die Mails werden gerade abgerufen ..."));
    } catch (const DatenbankFehler& e) {
        if (imHintergrund)
            m_statuszeile->setText(mailabruf::HintergrundStatus(QTime::currentTime(), 0, {e.Text()}));
        else
            meldungen().Fehler(e.Text());
    }
}

void TformMain::mailabrufBeenden()
{
    // Called both from closeEvent and from the destructor. A fetch control that was never made is
    // not made just to be ended.
    if (m_mailabruf)
        m_mailabruf->Beenden();
}

// A fetch can bring files and errors at once, for example when one account fails and another
// delivers. The files are therefore taken in either way, and for the user's own request the errors
// are shown afterwards.
void TformMain::mailabrufFertig(const mailabruf::Abrufende& ende, bool imHintergrund)
{
    if (imHintergrund) {
        m_statuszeile->setText(mailabruf::HintergrundStatus(QTime::currentTime(), ende.dateien.size(), ende.fehler));
        mailsInDieArbeitsliste(ende.dateien);
        return;
    }
    m_statuszeile->setText(QStringLiteral("Mails abrufen: %1 neue Mails").arg(ende.dateien.size()));
    MailsAufnehmen(ende.dateien);
    if (!ende.fehler.isEmpty())
        meldungen().Fehler(ende.fehler.join(QStringLiteral("\n\n")));
}

// Whatever is dragged over the window, the answer is "copy".
void TformMain::dragEnterEvent(QDragEnterEvent* ereignis)
{
    ereignis->setDropAction(Qt::CopyAction);
    ereignis->accept();
}

void TformMain::dragMoveEvent(QDragMoveEvent* ereignis)
{
    ereignis->setDropAction(Qt::CopyAction);
    ereignis->accept();
}

void TformMain::dropEvent(QDropEvent* ereignis)
{
    ereignis->setDropAction(Qt::CopyAction);
    ereignis->accept();
    // The drag source waits for the answer; the files are taken in after it.
    auto daten = std::make_shared<QMimeData>();
    // The event's data belong to the drag and are gone when this handler returns. Each format is
    // copied, and the lambda shares ownership of the copy until Drop has run.
    for (const QString& format : ereignis->mimeData()->formats())
        daten->setData(format, ereignis->mimeData()->data(format));
    QTimer::singleShot(0, this, [this, daten] { Drop(*daten); });
}

// Takes in a drop: reads the paths, sorts them in the background against both work lists, appends
// what is new, reports missing and duplicate files and then shows the tabs concerned.
void TformMain::Drop(const QMimeData& daten)
{
    const TDropRec rec = ShellDropper1.ProcessDrop(daten);
    for (const QString& fehler : rec.Fehler)
        meldungen().Fehler(fehler);
    // The keys are collected here, before the background work, so that Verteilen needs only these
    // sets and does not touch the lists of the windows.
    QSet<QString> pdfListe;
    QSet<QString> mailListe;
    for (const QString& pfad : PDFArbeitsliste()->Pfade())
        pdfListe.insert(dropverteilung::Schluessel(pfad));
    for (const QString& pfad : MailArbeitsliste()->Pfade())
        mailListe.insert(dropverteilung::Schluessel(pfad));
    const dropverteilung::Ergebnis e =
        ImHintergrund([&] { return dropverteilung::Verteilen(rec.Files, pdfListe, mailListe); });
    PDFArbeitsliste()->Hinzufuegen(e.pdfs);
    MailArbeitsliste()->Hinzufuegen(e.mails);
    if (!e.fehlend.isEmpty())
        meldungen().Information(dropverteilung::FehlendMeldung(e.fehlend));
    if (!e.doppelt.isEmpty())
        meldungen().Information(dropverteilung::DoppeltMeldung(e.doppelt));
    // pdfKam is also true when the dropped PDF files were all listed already, so the tab comes to
    // the front then too. The count keeps an empty list from being shown.
    if (e.pdfKam && PDFArbeitsliste()->Anzahl() > 0) {
        PDFImportZeigen(false);
        // Asked first because showNormal() would also take a maximized window out of that state.
        if (isMinimized())
            showNormal();
        activateWindow();
        raise();
    }
    // Comes after the PDF branch, so after a drop of both kinds the mail tab is in front.
    if (e.mailKam && MailArbeitsliste()->Anzahl() > 0)
        MailImportZeigen1Click();
    ReCalculateButtonPositions();
#ifdef ABLAVO_TEST_HOOKS
    TestzustandSchreiben();
#endif
}

// Entry for the command line of a second instance and, through EigeneDateienUebernehmen, for the
// program's own.
void TformMain::ZweiteInstanzGestartet(const Kommandozeile& kommandozeile)
{
    kommandozeileUebernehmen(kommandozeile);
#ifdef ABLAVO_TEST_HOOKS
    ++m_kommandozeilen;
    TestzustandSchreiben();
#endif
}

void TformMain::kommandozeileUebernehmen(const Kommandozeile& kommandozeile)
{
    // A registration call carries no files to import, so it is left out of the intake.
    if (IstRegserverAufruf(kommandozeile))
        return;
    // A work list whose window does not exist yet is empty; the window comes with the first file for it.
    using Nr = Programmfenster::Nr;
    const Uebernahme neu = ZweiteInstanzAuswerten(
        kommandozeile, m_fenster->Vorhanden(Nr::PDFImport) ? PDFArbeitsliste()->Pfade() : QStringList(),
        m_fenster->Vorhanden(Nr::MailImport) ? MailArbeitsliste()->Pfade() : QStringList());
    // The work lists are asked for only if there is something to add, because reaching for them
    // makes the import window.
    if (neu.PdfHinzugefuegt())
        PDFArbeitsliste()->Hinzufuegen(neu.pdfs);
    if (neu.MailHinzugefuegt())
        MailArbeitsliste()->Hinzufuegen(neu.mails);
    // The window comes to the front only if a PDF was really added; files already listed change
    // nothing on screen.
    if (neu.PdfHinzugefuegt() && PDFArbeitsliste()->Anzahl() > 0) {
        PDFImportZeigen(false);
        if (isMinimized())
            showNormal();
        activateWindow();
        raise();
    }
    if (neu.MailHinzugefuegt() && MailArbeitsliste()->Anzahl() > 0) {
        m_pageControl->setVisible(true);
        MailImportZeigen1Click();
    }
    ReCalculateButtonPositions();
}

// --- menu -------------------------------------------------------------------------------------------------------

QString TformMain::TirvoExpPfad()
{
    return m_fenster->VerzeichnisseEinstellen().TirvoExpPfad();
}

bool TformMain::EinstellungsbuttonsZeigen() const
{
    return m_actEinstellungsbuttons->isChecked();
}

// Runs on the user's click: applies the new state to the existing forms, records it as "1" or "0"
// among the user's window settings and saves these.
void TformMain::EinstellungsbuttonsClick()
{
    const bool zeigen = m_actEinstellungsbuttons->isChecked();
    ZuordnungsformenEinstellButtons(zeigen);
    benutzer::WertSetzen(DM->FensterEinstellungen, QStringLiteral("TIRVOMainEinstBtn"),
                         zeigen ? QStringLiteral("1") : QStringLiteral("0"));
    m_fenster->Benutzer().FenstereinstellungenSpeichern();
}

void TformMain::FenstergroesseSpeichern()
{
    fensterplatz::Speichern(*this);
}

void TformMain::VerknuepfungErstellen()
{
    const QString link = GetSendToFolder() + QDir::separator() + shell::VerknuepfungsDateiname();
    if (QFile::exists(link)) {
        // "Nein" and "Abbrechen" both leave the old link untouched; only "Ja" removes it and goes
        // on to create the new one.
        if (meldungen().Frage(QStringLiteral("Es existiert bereits eine Verknüpfung im \"Senden an\"-Ordner.\nSoll die "
                                             "bestehende Verknüpfung überschrieben werden?"),
                              Knopf::Ja | Knopf::Nein | Knopf::Abbrechen) != Knopf::Ja)
            return;
        QFile::remove(link);
    }
    CreateShellLink(link, QCoreApplication::applicationFilePath(), QStringLiteral("Senden an Ablavo TIRVO"), -1,
                    QString(), QString(), QCoreApplication::applicationDirPath());
    meldungen().Information(QStringLiteral("Verknüpfung wurde erzeugt.\nSie können jetzt Dateien aus dem "
                                           "Windows-Explorer mit\nRechtsklick -> \"Senden an\" an AblavoTIRVO senden.\n"
                                           "In AblavoTIRVO wird automatisch der Import gestartet\nund Sie können die "
                                           "Datei übernehmen."));
}

void TformMain::LerndatenLoeschen()
{
    // Deleting takes place only after the user has agreed. A database error is shown as a message
    // and leaves the program running.
    if (!meldungen().Frage(QStringLiteral("Sollen alle Lerndaten der Belegart-Vorschläge gelöscht werden?\n\nDie "
                                          "Vorschläge beginnen dann wieder ohne Beispiele.")))
        return;
    try {
        doktyplernen::Loeschen(*DM);
    } catch (const DatenbankFehler& f) {
        meldungen().Fehler(f.Text());
    }
}

void TformMain::VerknuepfungLoeschen()
{
    const QString link = GetSendToFolder() + QDir::separator() + shell::VerknuepfungsDateiname();
    if (QFile::exists(link)) {
        QFile::remove(link);
        meldungen().Information(QStringLiteral("Verknüpfung gelöscht!"));
    } else {
        meldungen().Information(QStringLiteral("Nichts gelöscht, da keine Verknüpfung angelegt war!"));
    }
}

// The first text edit of a program loads the fonts: the version history's waits until there is one to show.
QTextEdit* TformMain::infoText()
{
    // Made at the first call, by VersionshistorieLaden or by opening the history, and kept in
    // RichEditInfo from then on.
    if (!RichEditInfo) {
        RichEditInfo = new QTextEdit(PanelInfo);
        RichEditInfo->setObjectName(QStringLiteral("RichEditInfo"));
        RichEditInfo->setReadOnly(true);
        RichEditInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        PanelInfo->layout()->addWidget(RichEditInfo);
    }
    return RichEditInfo;
}

void TformMain::VersionshistorieZeigen()
{
    // Called for its effect: the text edit must be in the panel before the panel is shown. The
    // panel lies on the search tab, which is therefore selected.
    infoText();
    PanelInfo->setVisible(true);
    m_pageControl->setCurrentWidget(tsSuchen);
}

// --- help -------------------------------------------------------------------------------------------------------

void TformMain::hilfeZeigen(const QString& adresse)
{
    hilfe::AppHelp(programmordner::Pfad());
    // One help window serves the whole program; each further request only changes its page and
    // raises it.
    static QTextBrowser* fenster = nullptr;
    if (!fenster) {
        fenster = new QTextBrowser;
        // Closing only hides the window, so the static pointer stays valid for the next request.
        fenster->setAttribute(Qt::WA_DeleteOnClose, false);
        fenster->setOpenExternalLinks(false);
        fenster->setWindowTitle(QStringLiteral("Ablavo Hilfe"));
        fenster->resize(640, 520);
        // The window has no parent to free it, so it is deleted when the application is about to
        // quit, while widgets can still be destroyed properly.
        connect(qApp, &QCoreApplication::aboutToQuit, [] { delete fenster; });
    }
    fenster->setSource(QUrl(adresse));
    fenster->show();
    fenster->raise();
}

void TformMain::HilfeSchluesselwort(const QString& schluesselwort)
{
    hilfeZeigen(hilfe::SeiteZuSchluesselwort(schluesselwort));
}

void TformMain::HilfeKontext(int kontext)
{
    hilfeZeigen(hilfe::SeiteZuKontext(kontext));
}

void TformMain::HilfeInhalt()
{
    hilfeZeigen(QString::fromLatin1(hilfe::Inhalt));
}

// --- where the other windows are wired --------------------------------------------------------------------------

namespace {

// An assignment form's requests end here and in the windows it opens: help, the user's "Maske leeren", the
// document types and target directories windows, the program's calendar.
void zuordnungVerbinden(TformMain* haupt, Programmfenster* fenster, TformZuordnung* form)
{
    // The caller may pass null for a window without an assignment form; then there is nothing to
    // wire.
    if (!form)
        return;
    QObject::connect(form, &TformZuordnung::HilfeGewuenscht, haupt, &TformMain::HilfeSchluesselwort);
    QObject::connect(form, &TformZuordnung::HilfeKontextGewuenscht, haupt, &TformMain::HilfeKontext);
    QObject::connect(form, &TformZuordnung::TrennseitenInfo, haupt, [fenster] {
        TformScanInfo& info = fenster->ScanInfo();
        info.show();
        info.raise();
        info.activateWindow();
    });
    QObject::connect(form, &TformZuordnung::MaskeLeerenGeaendert, &fenster->Benutzer(),
                     &TformBenutzer::SetMaskeLeeren);
    // exec() returns when the user has closed the window; the form then opens its document types
    // again, so that changes show at once. The target directories below follow the same pattern.
    QObject::connect(form, &TformZuordnung::BelegartenEinstellen, form, [fenster, form] {
        fenster->Belegarten().exec();
        form->BelegartenOeffnen();
    });
    QObject::connect(form, &TformZuordnung::VerzeichnisseEinstellen, form, [fenster, form] {
        fenster->VerzeichnisseEinstellen().exec();
        form->ZielverzeichnisRegel();
    });
    QObject::connect(form, &TformZuordnung::DokumentanzeigeGeschaltet, form, [fenster, form](bool an) {
        // The forms share one document view. The form that switches it on last sets OnClose and so
        // is the one told when the view is closed.
        TformTIRVOInfo& ansicht = fenster->TIRVOInfo();
        if (!an) {
            ansicht.hide();
            return;
        }
        // The view can outlive the form, so the callback holds a weak pointer and does nothing
        // once the form is gone.
        ansicht.OnClose = [f = QPointer<TformZuordnung>(form)] {
            if (f)
                f->DokumentanzeigeGeschlossen();
        };
        ansicht.show();
        ansicht.raise();
        form->DokumentanzeigeVerbinden(&ansicht);
    });
    // The form starts with the present state of the menu; later changes reach it through
    // ZuordnungsformenEinstellButtons.
    form->SetKalender(&fenster->Kalender2015());
    form->SetEinstellButtonsZeigen(haupt->EinstellungsbuttonsZeigen());
}

} // namespace

// Only stores the pointer and does not take ownership. It must be set before the window is first
// shown, because FormShow already uses it.
void TformMain::FensterVerbinden(Programmfenster* fenster)
{
    m_fenster = fenster;
}

void TformMain::ZuordnungVerbinden(TformZuordnung* form)
{
    zuordnungVerbinden(this, m_fenster, form);
}

Dateiliste* TformMain::PDFArbeitsliste() const
{
    // Reaching for the import window makes it if it does not exist. Callers that only want to look
    // should ask Vorhanden first, as kommandozeileUebernehmen does; the same holds for the mail
    // list below.
    return m_fenster->PDFImport().ZuOrd()->Dateiliste();
}

Dateiliste* TformMain::MailArbeitsliste() const
{
    return m_fenster->MailImport().ZuOrd->Dateiliste();
}

void TformMain::ZuordnungsformenEinstellButtons(bool zeigen)
{
    // Forms made later take the menu's state when they are made.
    using Nr = Programmfenster::Nr;
    // Only windows that exist are told, so changing the switch does not make them. For the scan
    // and mail windows the form itself is checked as well.
    if (m_fenster->Vorhanden(Nr::PDFImport))
        m_fenster->PDFImport().ZuOrd()->SetEinstellButtonsZeigen(zeigen);
    for (Nr nr : {Nr::Scannen, Nr::MailImport})
        if (m_fenster->Vorhanden(nr))
            if (TformZuordnung* form = nr == Nr::Scannen ? m_fenster->Scannen().ZuOrd
                                                              : m_fenster->MailImport().ZuOrd)
                form->SetEinstellButtonsZeigen(zeigen);
}

// Makes the search form at the first call; later calls only set it back to ztSuchen and run its
// FormShow. The form stays hidden as a window, and only its panel is shown, in the search tab.
void TformMain::SuchformErzeugen()
{
    if (!ZuOrd) {
        ZuOrd = new TformZuordnung(*this, *DM, this);
        ZuOrd->hide();
        // The panel now belongs to the tab's widgets while the form still refers to it, which is
        // why the destructor deletes the form before the widgets go.
        ZuOrd->panelZuordnung()->setParent(panelZuordnungsbereich);
        panelZuordnungsbereich->layout()->addWidget(ZuOrd->panelZuordnung());
        ZuOrd->panelZuordnung()->show();
        zuordnungVerbinden(this, m_fenster, ZuOrd);
    }
    ZuOrd->SetZuordnungsTyp(ztSuchen);
    ZuOrd->FormShow();
}

// The start opens the window modally and waits for it to be closed; the menu opens it beside the
// main window.
void TformMain::TIRVOVerbindungsfensterZeigen(bool modal)
{
    TformTIRVOVerbindung* fenster = &m_fenster->TIRVOVerbindung();
    if (modal)
        fenster->exec();
    else
        FensterZeigen(fenster);
}

// Works for hidden windows as well as for open ones lying behind others, so a second choice of the
// menu entry brings the window forward.
void TformMain::FensterZeigen(QWidget* fenster)
{
    fenster->show();
    fenster->raise();
    fenster->activateWindow();
}

#ifdef ABLAVO_TEST_HOOKS
// Writes the visible state as JSON for whole-program tests, and does nothing unless the variable
// names a file.
void TformMain::TestzustandSchreiben()
{
    const QString datei = qEnvironmentVariable("ABLAVO_TEST_ZUSTAND");
    if (datei.isEmpty())
        return;
    QJsonArray tabs;
    for (QWidget* tab : m_tabs)
        if (m_pageControl->isTabVisible(m_pageControl->indexOf(tab)))
            tabs.append(m_pageControl->tabText(m_pageControl->indexOf(tab)).trimmed());
    // Read without making a window that does not exist yet: its work list is empty then.
    using Nr = Programmfenster::Nr;
    QJsonArray fenster;
    for (int i = 0; i < static_cast<int>(Nr::Anzahl); ++i)
        if (m_fenster->Vorhanden(static_cast<Nr>(i)))
            fenster.append(QString::fromLatin1(Programmfenster::Name(static_cast<Nr>(i))));
    // Looked up once, so that each value below that needs an import window can fall back to an
    // empty one.
    const bool pdf = m_fenster->Vorhanden(Nr::PDFImport);
    const bool mail = m_fenster->Vorhanden(Nr::MailImport);
    const QJsonObject zustand{
        {QStringLiteral("kommandozeilen"), m_kommandozeilen},
        {QStringLiteral("titel"), windowTitle()},
        {QStringLiteral("pdfListe"), pdf ? QJsonArray::fromStringList(PDFArbeitsliste()->Pfade()) : QJsonArray()},
        {QStringLiteral("mailListe"), mail ? QJsonArray::fromStringList(MailArbeitsliste()->Pfade()) : QJsonArray()},
        {QStringLiteral("pdfModus"), pdf ? static_cast<int>(m_fenster->PDFImport().ZuOrd()->ZuordnungsTyp()) : ztEinzelPDF},
        {QStringLiteral("pdfDatei"), pdf ? m_fenster->PDFImport().FileName() : QString()},
        {QStringLiteral("fenster"), fenster},
        {QStringLiteral("sichtbareTabs"), tabs},
        {QStringLiteral("aktuellerTab"), m_pageControl->tabText(m_pageControl->currentIndex()).trimmed()},
        {QStringLiteral("readerMenue"), m_pdfMenueEingefuegt},
    };
    // QSaveFile puts the new file in place only at commit(), so a test reading meanwhile sees the
    // old state or the new one, not half of it.
    QSaveFile f(datei);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(zustand).toJson());
        f.commit();
    }
}
#endif

// Needs both the switch set in FormShow and an address to ask. The window is the timer's context
// object, so the check is dropped if the window goes before the delay is over.
void TformMain::AutomatischeUpdatepruefung()
{
    // In the background once the start is over: the user works meanwhile, and only an update is shown.
    if (DM->iAutoUpdate && !OnlineUpdate::PruefAdresse().isEmpty())
        QTimer::singleShot(AutomatischeUpdatepruefungNachMs, this, [this] { onlineUpdate().Pruefen(false); });
}

// Made at the first check, automatic or by menu. It gets a function instead of the update window,
// so that window is made only when there is something to show.
OnlineUpdate& TformMain::onlineUpdate()
{
    if (!m_onlineUpdate) {
        m_onlineUpdate = new OnlineUpdate(
            [this]() -> TformUpdateInfo& {
                TformUpdateInfo& fenster = m_fenster->UpdateInfo();
                // The updater can swap the files only once this program has ended.
                connect(&fenster, &TformUpdateInfo::UpdaterGestartet, this, &QWidget::close, Qt::UniqueConnection);
                return fenster;
            },
            this);
    }
    return *m_onlineUpdate;
}

// The tables are seen to before the timers start that work with them. If that fails, the user gets
// a message and the timers start all the same, so a database that comes back later is used.
void TformMain::MailtabellenSicherstellen()
{
    try {
        mailkonten::CheckTables(m_fenster->Datenmodul());
        mailversand::Checktables(m_fenster->Datenmodul());
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
    }
    m_postausgangTakt->start();
    mailabrufTaktSetzen();
    // Runs once right away, so mails left from the last session do not wait for the first minute
    // to pass.
    PostausgangAbarbeiten();
}

void TformMain::PostausgangAbarbeiten()
{
    // A turn that comes while another is still working is skipped. The rollback object resets the
    // flag on every way out, exceptions included; a flag left set would stop the outbox for good.
    if (m_postausgangLaeuft)
        return;
    const QScopedValueRollback<bool> laeuft(m_postausgangLaeuft, true);
    TDM& dm = m_fenster->Datenmodul();
    try {
        // The accounts are loaded only if resending is on and this computer has mails waiting, so
        // an empty outbox costs just the look at the list.
        if (postausgang::ErneutSenden() && !postausgang::Liste(dm, dm.PCID).empty()) {
            QStringList fehler;
            const std::vector<Mailkonto> konten = mailkonten::Laden(dm, dm.Siegel(), &fehler);
            postausgang::Abarbeiten(dm, dm.PCID, konten, dm.TempPfad(), QDateTime::currentDateTime(), false);
        }
        // The list is read again, as the sending above may have changed it. An empty status text
        // hides the label, so it takes no room in the status bar.
        const QString status = postausgang::Status(postausgang::Liste(dm, dm.PCID));
        m_postausgangStatus->setText(status);
        m_postausgangStatus->setVisible(!status.isEmpty());
    } catch (const DatenbankFehler&) {
        // The settings database is away for the moment; the next turn tries again.
        m_postausgangStatus->hide();
    }
}
