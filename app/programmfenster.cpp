/*
 * Makes the program's windows on first use and takes them down in a fixed order. Tabelle holds a
 * row for each Nr with a name, a maker and an optional clean-up step; an accessor casts what
 * objekt returns, and objekt calls the maker when the slot in m_fenster is empty. Makers ask for
 * other windows through the same accessors, so opening one can build several. Erzeugen has to come
 * first, because it sets up the globals and the data module. The destructor runs the clean-up
 * steps, then deletes the windows from the last row to the first, and the data module after them.
 */
#include "app/programmfenster.h"

#include "app/aboutbox.h"
#include "app/formdbconninfo.h"
#include "app/formmain.h"
#include "app/spaeterefenster.h"
#include "app/startablauf.h"
#include "app/ustandardroutinen.h"
#include "assignment/formdateinameeinstellung.h"
#include "assignment/formzuordnung.h"
#include "calendar/formkalender2015.h"
#include "mail/formemail.h"
#include "mail/formmailansehen.h"
#include "mail/formmailimport.h"
#include "mail/formmailkontoeinrichten.h"
#include "mail/formmailversand.h"
#include "maintenance/formsqldirekt.h"
#include "maintenance/formupdateinfo.h"
#include "pdf/formcheckfoxit.h"
#include "pdf/formkfzkennzeichen.h"
#include "pdf/formpdfimport.h"
#include "pdf/formpdfviewerfoxit.h"
#include "pdf/formvolltextanalyse.h"
#include "scan/formscannen.h"
#include "settings/dm.h"
#include "settings/formbelegarten.h"
#include "settings/formbenutzer.h"
#include "settings/formverzeichnisseeinstellen.h"
#include "tirvo/formserveripinfo.h"
#include "tirvo/formsqlbefehletirvo.h"
#include "tirvo/formtirvoinfo.h"
#include "tirvo/formtirvodbwaehlen.h"
#include "tirvo/formtirvoverbindung.h"
#include "tirvo/formwerteingeben.h"
#include "tirvo/vorwaermung.h"

#include <QLabel>
#include <QLayout>

// Set at the start of Erzeugen and cleared by the destructor; it does not own the object.
Programmfenster* Fenster = nullptr;

namespace {

using Nr = Programmfenster::Nr;

// Most windows belong to the main window (centred on it, gone with it); some stand on their own.
template <class T> QObject* unterHaupt(Programmfenster& p)
{
    // The window now has two owners, its Qt parent and its slot in m_fenster. This works because
    // the destructor empties the slot before the main window goes, and a deleted QObject removes
    // itself from its parent.
    return new T(&p.Hauptfenster());
}

template <class T> QObject* eigenesFenster(Programmfenster& p)
{
    auto* f = new T(&p.Hauptfenster());
    // Makes it a top-level window although it has a parent; the parent still counts for its
    // lifetime.
    f->setWindowFlag(Qt::Window);
    return f;
}

// Without a parent, the slot in m_fenster has to delete the window. The unused parameter keeps the
// signature that Eintrag::machen expects.
template <class T> QObject* ohneEltern(Programmfenster&)
{
    return new T();
}

// A row of Tabelle. Both functions are plain pointers, so the lambdas in the table cannot capture
// and reach everything through their argument. A null vorDemEnde means there is nothing to undo.
struct Eintrag
{
    // Must equal the row's index, since eintrag looks rows up by position.
    Nr nr;
    const char* name;
    QObject* (*machen)(Programmfenster& p);
    // Run before the window goes: a hosted panel goes back, a global name of the window is forgotten.
    void (*vorDemEnde)(QObject* fenster) = nullptr;
};

// The windows in their order.
const Eintrag Tabelle[] = {
    {Nr::Hauptfenster, "formMain",
     [](Programmfenster&) -> QObject* {
         // Must not ask p for the main window: its slot is still empty here, so objekt would call
         // this maker again.
         auto* f = new TformMain();
         ::formMain = f;
         return f;
     },
     [](QObject*) { ::formMain = nullptr; }},
    {Nr::PDFViewerFoxit, "formPDFViewerFoxit", ohneEltern<TformPDFViewerFoxit>},
    {Nr::PDFImport, "formPDFImport",
     [](Programmfenster& p) -> QObject* {
         // Its own assignment form: the form's file list is the PDF work list.
         auto* f = new TformPDFImport();
         auto* zuOrd = new TformZuordnung(*f, p.Datenmodul(), f);
         f->ZuordnungEinbetten(zuOrd);
         // Benutzer() builds the user window here if it is not there yet.
         f->SetAnmeldung(&p.Benutzer().Stand());
         p.Hauptfenster().ZuordnungVerbinden(zuOrd);
         return f;
     },
     [](QObject* o) {
         auto* f = static_cast<TformPDFImport*>(o);
         // Another window may be hosting the panel. Qt deletes children with their parent, so a
         // panel left there would go with its host. If it is at home already, the layout is left
         // alone.
         if (f->panelMain()->parentWidget() != f) {
             f->panelMain()->setParent(f);
             f->layout()->addWidget(f->panelMain());
         }
     }},
    {Nr::TIRVOInfo, "formTIRVOInfo",
     [](Programmfenster& p) -> QObject* {
         auto* f = new TformTIRVOInfo(&p.Hauptfenster());
         f->SetAnmeldung(&p.Benutzer().Stand());
         // A function instead of a pointer, so the viewer is built when it is first asked for and
         // not together with this window.
         f->Mailansicht = [&p] { return &p.Mailansehen(); };
         f->Bildansicht = [&p] { return &p.Beleganzeige(); };
         return f;
     },
     [](QObject* o) { static_cast<TformTIRVOInfo*>(o)->PanelsZurueck(); }},
    {Nr::AboutBox, "AboutBox", unterHaupt<TAboutBox>},
    {Nr::TIRVOVerbindung, "formTIRVOVerbindung",
     [](Programmfenster& p) -> QObject* {
         auto* f = new TformTIRVOVerbindung(&p.Hauptfenster());
         ::formTIRVOVerbindung = f;
         return f;
     },
     [](QObject*) { ::formTIRVOVerbindung = nullptr; }},
    {Nr::StandardRoutinen, "uStandardRoutinen", ohneEltern<TuStandardRoutinen>},
    {Nr::ServerIPInfo, "formServerIPInfo", unterHaupt<TformServerIPInfo>},
    {Nr::Belegarten, "formBelegarten",
     [](Programmfenster& p) -> QObject* {
         auto* f = static_cast<TformBelegarten*>(eigenesFenster<TformBelegarten>(p));
         ::formBelegarten = f;
         QObject::connect(f, &TformBelegarten::HilfeAngefordert, &p.Hauptfenster(), &TformMain::HilfeKontext);
         return f;
     },
     [](QObject*) { ::formBelegarten = nullptr; }},
    {Nr::DateinameEinstellung, "formDateinameEinstellung",
     [](Programmfenster& p) -> QObject* {
         // Built by hand, since eigenesFenster passes a parent alone and this constructor takes
         // another argument before it.
         auto* f = new TformDateinameEinstellung(nullptr, &p.Hauptfenster());
         f->setWindowFlag(Qt::Window);
         QObject::connect(f, &TformDateinameEinstellung::HilfeKontext, &p.Hauptfenster(), &TformMain::HilfeKontext);
         return f;
     }},
    {Nr::DBConnInfo, "formDBConnInfo", ohneEltern<TformDBConnInfo>,
     [](QObject* o) { static_cast<TformDBConnInfo*>(o)->PanelZurueck(); }},
    {Nr::SQLDirekt, "formSQLDirekt", unterHaupt<TformSQLDirekt>},
    {Nr::SQLBefehleTIRVO, "formSQLBefehleTIRVO",
     [](Programmfenster& p) -> QObject* {
         auto* f = new TformSQLBefehleTIRVO(&p.Hauptfenster());
         ::formSQLBefehleTIRVO = f;
         // Makes the WertEingeben window at once. That cannot loop, because its maker does not ask
         // for this window in return.
         f->WertFenster = &p.WertEingeben();
         return f;
     },
     [](QObject*) { ::formSQLBefehleTIRVO = nullptr; }},
    {Nr::WertEingeben, "formWertEingeben",
     [](Programmfenster& p) -> QObject* {
         auto* f = new TformWertEingeben(&p.Hauptfenster());
         ::formWertEingeben = f;
         return f;
     },
     [](QObject*) { ::formWertEingeben = nullptr; }},
    {Nr::VerzeichnisseEinstellen, "formVerzeichnisseEinstellen",
     [](Programmfenster& p) -> QObject* {
         auto* f = static_cast<TformVerzeichnisseEinstellen*>(eigenesFenster<TformVerzeichnisseEinstellen>(p));
         ::formVerzeichnisseEinstellen = f;
         // This window looks up a path in Benutzer, and Benutzer looks one up here. As lambdas,
         // both resolve when called; if the two makers asked for each other's window directly,
         // they would recurse without end.
         f->BenutzerExpPfad = [&p] { return p.Benutzer().ExpPfad(); };
         QObject::connect(f, &TformVerzeichnisseEinstellen::HilfeAngefordert, &p.Hauptfenster(),
                          &TformMain::HilfeKontext);
         return f;
     },
     [](QObject*) { ::formVerzeichnisseEinstellen = nullptr; }},
    {Nr::UpdateInfo, "formUpdateInfo", unterHaupt<TformUpdateInfo>},
    {Nr::Kalender2015, "formKalender2015", unterHaupt<TformKalender2015>},
    {Nr::Scannen, "formScannen",
     [](Programmfenster& p) -> QObject* {
         auto* f = new TformScannen(&p.Hauptfenster());
         // The scan form brings its assignment form along in ZuOrd, while the PDF import has to
         // have one embedded first.
         p.Hauptfenster().ZuordnungVerbinden(f->ZuOrd);
         return f;
     },
     [](QObject* o) { static_cast<TformScannen*>(o)->PanelZurueck(); }},
    {Nr::WordOCR, "formWordOCR", unterHaupt<TformWordOCR>},
    {Nr::ScanInfo, "formScanInfo", unterHaupt<TformScanInfo>},
    {Nr::Volltextanalyse, "formVolltextanalyse",
     [](Programmfenster& p) -> QObject* {
         auto* f = new TformVolltextanalyse();
         f->formKfzKennzeichen = &p.KfzKennzeichen();
         return f;
     }},
    {Nr::KfzKennzeichen, "formKfzKennzeichen", ohneEltern<TformKfzKennzeichen>},
    {Nr::HTTP_Test, "formHTTP_Test", unterHaupt<TformHTTP_Test>},
    {Nr::Mailansehen, "formMailansehen", unterHaupt<TformMailansehen>,
     [](QObject* o) { static_cast<TformMailansehen*>(o)->PanelZurueck(); }},
    {Nr::MailansichtImport, "formMailansichtImport", unterHaupt<TformMailansehen>,
     [](QObject* o) { static_cast<TformMailansehen*>(o)->PanelZurueck(); }},
    {Nr::MaklerportalTest, "formMaklerportalTest", unterHaupt<TformMaklerportalTest>},
    {Nr::TIRVODBWaehlen, "formTIRVODBWaehlen", unterHaupt<TformTIRVODBWaehlen>},
    {Nr::Beleganzeige, "formBeleganzeige", unterHaupt<TformBeleganzeige>},
    {Nr::MailkontoEinrichten, "formMailkontoEinrichten", unterHaupt<TformMailkontoEinrichten>},
    {Nr::EMail, "formEMail", unterHaupt<TformEMail>},
    {Nr::Mailversand, "formMailversand", unterHaupt<TformMailversand>},
    {Nr::Benutzer, "formBenutzer",
     [](Programmfenster& p) -> QObject* {
         auto* f = new TformBenutzer(&p.Hauptfenster());
         ::formBenutzer = f;
         // The other half of the mutual lookup with VerzeichnisseEinstellen, so it must stay
         // deferred as well.
         f->TirvoExpPfad = [&p] { return p.VerzeichnisseEinstellen().TirvoExpPfad(); };
         QObject::connect(f, &TformBenutzer::HilfeAngefordert, &p.Hauptfenster(), &TformMain::HilfeKontext);
         return f;
     },
     [](QObject*) { ::formBenutzer = nullptr; }},
    {Nr::MailImport, "formMailImport",
     [](Programmfenster& p) -> QObject* {
         // Its own assignment form: the form's file list is the mail work list; its viewer is the second one.
         auto* f = new TformMailImport(&p.MailansichtImport(), &p.Hauptfenster());
         f->SetAnmeldung(&p.Benutzer().Stand());
         p.Hauptfenster().ZuordnungVerbinden(f->ZuOrd);
         return f;
     },
     [](QObject* o) { static_cast<TformMailImport*>(o)->PanelZurueck(); }},
};
// Catches a missing or surplus row when compiling. Two swapped rows get past it; the constructor
// looks for those.
static_assert(std::size(Tabelle) == static_cast<std::size_t>(Nr::Anzahl), "one entry per window");

// No range check: Nr::Anzahl is a count, and passing it would read past the end of the table.
const Eintrag& eintrag(Nr nr)
{
    return Tabelle[static_cast<std::size_t>(nr)];
}

} // namespace

// Makes no window yet. Q_ASSERT does nothing in builds with QT_NO_DEBUG, so run a debug build
// after changing the order of Nr or Tabelle: a misplaced row would hand an accessor a window of
// another class.
Programmfenster::Programmfenster()
{
    for (std::size_t i = 0; i < std::size(Tabelle); ++i)
        Q_ASSERT(Tabelle[i].nr == static_cast<Nr>(i));
}

const char* Programmfenster::Name(Nr nr)
{
    return eintrag(nr).name;
}

// Looks without making; calling an accessor just to test for a window would create it.
bool Programmfenster::Vorhanden(Nr nr) const
{
    return m_fenster[static_cast<std::size_t>(nr)] != nullptr;
}

// The slot is filled after the maker returns, so a maker must not ask for its own window, not even
// through another maker. Slots may fill in any order, as the table's order matters for the
// deletion alone. If a maker throws, the slot stays empty and the next call tries again.
QObject* Programmfenster::objekt(Nr nr)
{
    std::unique_ptr<QObject>& f = m_fenster[static_cast<std::size_t>(nr)];
    if (!f)
        f.reset(eintrag(nr).machen(*this));
    return f.get();
}

// Pattern for the accessors below: the first call makes the window, later calls return the same
// one. The cast is unchecked, so the class named here must be the one the row's maker creates.
TformMain& Programmfenster::Hauptfenster()
{
    return *static_cast<TformMain*>(objekt(Nr::Hauptfenster));
}

TformPDFViewerFoxit& Programmfenster::PDFViewerFoxit()
{
    return *static_cast<TformPDFViewerFoxit*>(objekt(Nr::PDFViewerFoxit));
}

// The first call also builds the main window and the user window if they are missing.
TformPDFImport& Programmfenster::PDFImport()
{
    return *static_cast<TformPDFImport*>(objekt(Nr::PDFImport));
}

TformTIRVOInfo& Programmfenster::TIRVOInfo()
{
    return *static_cast<TformTIRVOInfo*>(objekt(Nr::TIRVOInfo));
}

TAboutBox& Programmfenster::AboutBox()
{
    return *static_cast<TAboutBox*>(objekt(Nr::AboutBox));
}

TformTIRVOVerbindung& Programmfenster::TIRVOVerbindung()
{
    return *static_cast<TformTIRVOVerbindung*>(objekt(Nr::TIRVOVerbindung));
}

TformServerIPInfo& Programmfenster::ServerIPInfo()
{
    return *static_cast<TformServerIPInfo*>(objekt(Nr::ServerIPInfo));
}

TformBelegarten& Programmfenster::Belegarten()
{
    return *static_cast<TformBelegarten*>(objekt(Nr::Belegarten));
}

TformDateinameEinstellung& Programmfenster::DateinameEinstellung()
{
    return *static_cast<TformDateinameEinstellung*>(objekt(Nr::DateinameEinstellung));
}

TformDBConnInfo& Programmfenster::DBConnInfo()
{
    return *static_cast<TformDBConnInfo*>(objekt(Nr::DBConnInfo));
}

TformSQLDirekt& Programmfenster::SQLDirekt()
{
    return *static_cast<TformSQLDirekt*>(objekt(Nr::SQLDirekt));
}

TformSQLBefehleTIRVO& Programmfenster::SQLBefehleTIRVO()
{
    return *static_cast<TformSQLBefehleTIRVO*>(objekt(Nr::SQLBefehleTIRVO));
}

TformWertEingeben& Programmfenster::WertEingeben()
{
    return *static_cast<TformWertEingeben*>(objekt(Nr::WertEingeben));
}

TformVerzeichnisseEinstellen& Programmfenster::VerzeichnisseEinstellen()
{
    return *static_cast<TformVerzeichnisseEinstellen*>(objekt(Nr::VerzeichnisseEinstellen));
}

TformUpdateInfo& Programmfenster::UpdateInfo()
{
    return *static_cast<TformUpdateInfo*>(objekt(Nr::UpdateInfo));
}

TformKalender2015& Programmfenster::Kalender2015()
{
    return *static_cast<TformKalender2015*>(objekt(Nr::Kalender2015));
}

TformScannen& Programmfenster::Scannen()
{
    return *static_cast<TformScannen*>(objekt(Nr::Scannen));
}

TformWordOCR& Programmfenster::WordOCR()
{
    return *static_cast<TformWordOCR*>(objekt(Nr::WordOCR));
}

TformScanInfo& Programmfenster::ScanInfo()
{
    return *static_cast<TformScanInfo*>(objekt(Nr::ScanInfo));
}

TformVolltextanalyse& Programmfenster::Volltextanalyse()
{
    return *static_cast<TformVolltextanalyse*>(objekt(Nr::Volltextanalyse));
}

TformKfzKennzeichen& Programmfenster::KfzKennzeichen()
{
    return *static_cast<TformKfzKennzeichen*>(objekt(Nr::KfzKennzeichen));
}

TformHTTP_Test& Programmfenster::HTTP_Test()
{
    return *static_cast<TformHTTP_Test*>(objekt(Nr::HTTP_Test));
}

TformMailansehen& Programmfenster::Mailansehen()
{
    return *static_cast<TformMailansehen*>(objekt(Nr::Mailansehen));
}

// Same class as Mailansehen but with a row and a slot of its own, so the two accessors return
// different windows.
TformMailansehen& Programmfenster::MailansichtImport()
{
    return *static_cast<TformMailansehen*>(objekt(Nr::MailansichtImport));
}

TformMaklerportalTest& Programmfenster::MaklerportalTest()
{
    return *static_cast<TformMaklerportalTest*>(objekt(Nr::MaklerportalTest));
}

TformTIRVODBWaehlen& Programmfenster::TIRVODBWaehlen()
{
    return *static_cast<TformTIRVODBWaehlen*>(objekt(Nr::TIRVODBWaehlen));
}

TformBeleganzeige& Programmfenster::Beleganzeige()
{
    return *static_cast<TformBeleganzeige*>(objekt(Nr::Beleganzeige));
}

TformMailkontoEinrichten& Programmfenster::MailkontoEinrichten()
{
    return *static_cast<TformMailkontoEinrichten*>(objekt(Nr::MailkontoEinrichten));
}

// The table's own mail window. The composers of the assignment forms come from the factory set in
// Erzeugen and are separate objects.
TformEMail& Programmfenster::EMail()
{
    return *static_cast<TformEMail*>(objekt(Nr::EMail));
}

TformMailversand& Programmfenster::Mailversand()
{
    return *static_cast<TformMailversand*>(objekt(Nr::Mailversand));
}

// The makers of PDFImport, TIRVOInfo and MailImport ask for this window, so it may exist long
// before it is shown.
TformBenutzer& Programmfenster::Benutzer()
{
    return *static_cast<TformBenutzer*>(objekt(Nr::Benutzer));
}

// The first call can build four windows: the main window, MailansichtImport, Benutzer and the
// import itself.
TformMailImport& Programmfenster::MailImport()
{
    return *static_cast<TformMailImport*>(objekt(Nr::MailImport));
}

TuStandardRoutinen& Programmfenster::StandardRoutinen()
{
    return *static_cast<TuStandardRoutinen*>(objekt(Nr::StandardRoutinen));
}

bool Programmfenster::Erzeugen(const QStringList& programmParameter, QString* fehler)
{
    // Comes first, so that code reached from the constructors below already finds the global.
    Fenster = this;
    // The data module object exists before any window (the forms keep a reference to it); it opens the
    // settings database after the main window, which touches no database while it is made.
    m_dm = std::make_unique<TDM>();
    ::DM = m_dm.get();
    Hauptfenster().FensterVerbinden(this);
    formCheckFoxit();
    m_dm->ComputerdatenErmitteln();
    // Each assignment form makes its own composer for the partner mails on first use.
    MailkomponistFabrikSetzen([] { return std::make_unique<TformEMail>(); });
    // No window shows yet: a wait for the settings database at the start gets a small one of its own.
    std::unique_ptr<QLabel> wartet;
    // Holds a reference to the local wartet, so the function must not outlive this call. An empty
    // text removes the hint, and a further text replaces the label with a new one.
    m_dm->Wartehinweis = [&wartet](const QString& text) {
        if (text.isEmpty()) {
            wartet.reset();
            return;
        }
        wartet = std::make_unique<QLabel>(text);
        wartet->setObjectName(QStringLiteral("lblStartWartet"));
        wartet->setWindowTitle(QStringLiteral("Ablavo für TIRVO"));
        wartet->setMargin(24);
        wartet->show();
    };
    // A failure does not return at once, because the hint has to be removed first. The main window
    // and the data module then stay until the destructor.
    const bool geoeffnet = m_dm->Erzeugen(programmParameter, fehler);
    // If it were left in place, a later wait would write through a reference to a variable that is
    // gone.
    m_dm->Wartehinweis = nullptr;
    // The start checks the TIRVO connection once the main window is painted; a database the program opens itself
    // meanwhile starts its engine on a thread of its own.
    if (geoeffnet && !startablauf::VerbindungspruefungAus(programmParameter))
        if (const std::optional<tirvo::Verbindungsziel> ziel = tirvo::EingebettetesZiel())
            tirvo::VorwaermungStarten(*ziel);
    // The warm-up has no say in the result: without an embedded target, or with the check switched
    // off by a parameter, the start still counts as successful.
    return geoeffnet;
}

// The clean-up steps run for all existing windows before the first one is deleted, so the global
// names they reset are null by the time the window destructors run. Nothing in here may call an
// accessor for a window already gone, as objekt would build it anew.
Programmfenster::~Programmfenster()
{
    // Every hosted panel goes back to its own window first, so each window takes its own controls with it;
    // then the windows go in the reverse order of the table, the data module after them.
    for (auto i = std::size(Tabelle); i-- > 0;)
        if (m_fenster[i] && Tabelle[i].vorDemEnde)
            Tabelle[i].vorDemEnde(m_fenster[i].get());
    // The main window is row 0 and goes last. Deleted earlier, it would take its Qt children with
    // it, and their slots would delete them a second time.
    for (auto i = std::size(Tabelle); i-- > 0;)
        m_fenster[i].reset();
    // Called whether or not Erzeugen started a warm-up.
    tirvo::VorwaermungBeenden();
    // ::DM stays set until here, so the destructors of the windows can still reach the data
    // module.
    m_dm.reset();
    ::DM = nullptr;
    // If another Programmfenster has run Erzeugen in the meantime, the global belongs to that one
    // and is kept.
    if (Fenster == this)
        Fenster = nullptr;
}
