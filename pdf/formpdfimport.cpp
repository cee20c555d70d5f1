/*
 * Shows a PDF beside its assignment form, either in the integrated viewer or through the PC's
 * standard reader, and looks for a licence plate in it. FormShow picks the reader and creates the
 * viewer if needed, then emits ZuordnungZeigen, on which the embedded form sets itself up.
 * DateiZeigen remembers the file and starts a short timer; its timeout searches the text, falls
 * back to picture recognition, and reports a hit through KennzeichenGefunden. Events are handled
 * while such work runs, so m_fileName may change in between, and the search compares it before
 * using a result.
 */
#include "pdf/formpdfimport.h"

#include "assignment/formzuordnung.h"
#include "common/warten.h"
#include "pdf/bildpdftext.h"
#include "pdf/formcheckfoxit.h"
#include "pdf/pdfbetrachter.h"
#include "pdf/pdftext.h"
#include "pdf/volltextanalyse.h"
#include "platform/meldungen.h"
#include "platform/registry.h"
#include "settings/dm.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// Name of the stored reader choice; FormShow reads what einstellungSpeichern writes under it.
const QString RegFoxitReader = QStringLiteral("FoxitReader");
}

TformPDFImport::TformPDFImport(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("PDF-Import"));
    setObjectName(QStringLiteral("formPDFImport"));
    auto* fensterLayout = new QVBoxLayout(this);
    fensterLayout->setContentsMargins(0, 0, 0, 0);
    m_panelMain = new QWidget(this);
    m_panelMain->setObjectName(QStringLiteral("panelMain"));
    fensterLayout->addWidget(m_panelMain);

    // The form on the left, the document beside it; the divider can be moved, the document takes any extra width.
    auto* teiler = new QSplitter(Qt::Horizontal, m_panelMain);
    teiler->setChildrenCollapsible(false);
    auto* hauptLayout = new QHBoxLayout(m_panelMain);
    hauptLayout->setContentsMargins(0, 0, 0, 0);
    hauptLayout->addWidget(teiler);
    m_panelZuordnung = new QWidget(teiler);
    m_panelZuordnung->setObjectName(QStringLiteral("panelZuordnung"));
    auto* zuordnungLayout = new QVBoxLayout(m_panelZuordnung);
    zuordnungLayout->setContentsMargins(0, 0, 0, 0);
    teiler->addWidget(m_panelZuordnung);

    auto* dokument = new QWidget(teiler);
    auto* layout = new QHBoxLayout(dokument);
    layout->setContentsMargins(0, 0, 0, 0);
    teiler->addWidget(dokument);
    teiler->setStretchFactor(1, 1);

    m_werkzeuge = new PdfWerkzeuge(dokument);
    m_werkzeuge->setObjectName(QStringLiteral("panelSeite"));
    layout->addWidget(m_werkzeuge);

    m_panelFoxit = new QWidget(dokument);
    m_panelFoxit->setObjectName(QStringLiteral("panelFoxit"));
    auto* foxitLayout = new QVBoxLayout(m_panelFoxit);
    foxitLayout->setContentsMargins(0, 0, 0, 0);
    m_panelFoxit->setMinimumWidth(320);
    layout->addWidget(m_panelFoxit, 1);

    // Shares the layout with the viewer panel at equal stretch. integriertZeigen keeps exactly one
    // of the two visible, so the visible one gets the whole area.
    m_panelBrowser = new QWidget(dokument);
    m_panelBrowser->setObjectName(QStringLiteral("panelBrowser"));
    auto* browserLayout = new QVBoxLayout(m_panelBrowser);
    m_lblBrowser = new QLabel(m_panelBrowser);
    m_lblBrowser->setAlignment(Qt::AlignCenter);
    m_lblBrowser->setWordWrap(true);
    browserLayout->addWidget(m_lblBrowser);
    layout->addWidget(m_panelBrowser, 1);
    m_panelBrowser->hide();

    m_menuReader = new QMenu(QStringLiteral("Reader auswählen"), this);
    // The group is exclusive, so checking one entry unchecks the other. Handlers hang on
    // triggered, which setChecked does not emit; integriertZeigen can therefore set the mark
    // without calling readerUmschalten again.
    auto* gruppe = new QActionGroup(this);
    m_actIntegriert = m_menuReader->addAction(QStringLiteral("Integrierten Foxit-Reader benutzen"));
    m_actStandard = m_menuReader->addAction(QStringLiteral("Standard-PDF-Reader des PC benutzen"));
    for (QAction* a : {m_actIntegriert, m_actStandard}) {
        a->setCheckable(true);
        gruppe->addAction(a);
        connect(a, &QAction::triggered, this, &TformPDFImport::readerUmschalten);
    }
    m_actIntegriert->setChecked(true);
    m_menuReader->addSeparator();
    m_actSpeichern = m_menuReader->addAction(QStringLiteral("Einstellung speichern"));
    connect(m_actSpeichern, &QAction::triggered, this, &TformPDFImport::einstellungSpeichern);

    // Delays the plate search while the user moves through the list. Each start begins the
    // interval anew: documents shown at 0, 100 and 200 ms lead to one search, at about 500 ms, for
    // the last of them.
    m_timer1 = new QTimer(this);
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(300);
    connect(m_timer1, &QTimer::timeout, this, &TformPDFImport::KennzeichenSuchen);

    m_werkzeuge->btnAenderungSpeichern->setEnabled(false);
}

TformPDFImport::~TformPDFImport()
{
    // The form goes first: its panel sits among this window's widgets.
    delete m_zuOrd;
    if (m_betrachter)
        m_betrachter->CloseFile();
}

// Takes only the panel out of the form and hides the form's own window. The form object stays
// alive behind it, and this window deletes it in its destructor. Call this before FormShow,
// otherwise nobody answers ZuordnungZeigen.
void TformPDFImport::ZuordnungEinbetten(TformZuordnung* zuOrd)
{
    m_zuOrd = zuOrd;
    zuOrd->hide();
    QWidget* panel = zuOrd->panelZuordnung();
    panel->setParent(m_panelZuordnung);
    m_panelZuordnung->layout()->addWidget(panel);
    panel->show();
    connect(this, &TformPDFImport::KennzeichenGefunden, zuOrd, &TformZuordnung::KennzeichenEintragen);
    connect(this, &TformPDFImport::ZuordnungZeigen, zuOrd, [this, zuOrd] {
        zuOrd->KfzGruppeZeigen(true);
        zuOrd->FormShow();
        fokusfolgeOrdnen();
        Dateiliste* liste = zuOrd->Dateiliste();
        // Two or more entries give ztPDF; one entry or an empty list gives ztEinzelPDF. Entry 0 is
        // selected only if there is one, and before DateilisteChange is called.
        zuOrd->SetZuordnungsTyp(liste->Anzahl() > 1 ? ztPDF : ztEinzelPDF);
        if (liste->Anzahl() > 0)
            liste->SetItemIndex(0);
        zuOrd->DateilisteChange();
    });
}

// Panels moved between windows join the focus chain in no useful order; Tab should go as the eye does: the form,
// then the page tools beside it, then the document.
void TformPDFImport::fokusfolgeOrdnen()
{
    QWidget* panel = m_zuOrd->panelZuordnung();
    QWidget* vorgaenger = nullptr;
    // Finds the last widget of the panel that accepts focus. The chain is a ring, but the panel is
    // not its own ancestor, so the walk ends at the latest when it comes round to the panel.
    for (QWidget* w = panel->nextInFocusChain(); panel->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus)
            vorgaenger = w;
    for (QPushButton* knopf : m_werkzeuge->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        setTabOrder(vorgaenger, knopf);
        vorgaenger = knopf;
    }
    if (m_betrachter)
        setTabOrder(vorgaenger, m_betrachter);
}

// Called by FormShow while there is no viewer yet, so the tools are connected to a single viewer.
void TformPDFImport::viewerErzeugen()
{
    m_betrachter = new PdfBetrachter(m_panelFoxit);
    m_panelFoxit->layout()->addWidget(m_betrachter);
    m_werkzeuge->Verbinden(m_betrachter);
    m_actIntegriert->setChecked(true);
    m_integriert = true;
}

// Keeps the flag, the two panels and the menu mark in step. It does not reload the document;
// readerUmschalten does that afterwards.
void TformPDFImport::integriertZeigen(bool integriert)
{
    m_integriert = integriert;
    m_panelFoxit->setVisible(integriert);
    m_panelBrowser->setVisible(!integriert);
    (integriert ? m_actIntegriert : m_actStandard)->setChecked(true);
}

// Both parts are needed: m_integriert starts as true, before any viewer exists.
bool TformPDFImport::IntegrierterReaderAktiv() const
{
    return m_betrachter && m_integriert;
}

void TformPDFImport::FormShow()
{
    if (formCheckFoxit().CheckFoxit()) {
        if (!m_betrachter)
            viewerErzeugen();
        // With nothing stored the integrated viewer is the choice. A reader switched by menu but
        // not saved is replaced by the stored one at the next FormShow.
        const bool foxit = registry::LeseBool(RegFoxitReader, true);
        if (DM)
            DM->FoxitBenutzen = foxit;
        m_actIntegriert->setEnabled(true);
        integriertZeigen(foxit);
    } else {
        // Without the PDF component the standard reader is forced and the other entry disabled;
        // the stored choice is left as it is.
        integriertZeigen(false);
        m_actIntegriert->setEnabled(false);
    }
    // Must stay last: the form's handler orders the focus chain up to the viewer and selects an
    // entry, so viewer and reader choice have to be settled.
    emit ZuordnungZeigen();
}

void TformPDFImport::DateiZeigen(const QString& FileName)
{
    // Set before anything else, since a search still running for the previous document detects the
    // change by this name.
    m_fileName = FileName;
    if (IntegrierterReaderAktiv()) {
        m_betrachter->OpenFile(FileName);
        m_panelBrowser->hide();
        m_werkzeuge->btnAenderungSpeichern->setEnabled(false);
    } else {
        m_lblBrowser->setText(QStringLiteral("%1\n\nwird im Standard-PDF-Reader des PC angezeigt.")
                                  .arg(QDir::toNativeSeparators(FileName)));
        QDesktopServices::openUrl(QUrl::fromLocalFile(FileName));
    }
    // The form's option decides about the automatic search; without an embedded form the search
    // always runs.
    if (!m_zuOrd || m_zuOrd->AutomatischKfzSuchen())
        m_timer1->start();
    QCoreApplication::processEvents();
}

// The returned function holds a copy of the file name and no pointer to this window, so it does
// not depend on the window's lifetime. It uses an analysis object of its own instead of the shared
// volltextanalyse().
std::function<Dokumenttext()> TformPDFImport::DokumenttextLeser(const QString& fileName)
{
    return [fileName] {
        Dokumenttext t;
        const QStringList seiten = PDFSeitentexteLesen(fileName, 0);
        // The reader reports these conditions as a list whose single entry is the marker text.
        // Such a marker is no page content, so the result stays empty.
        for (const char* keinText : {KeinTextPDF, KeinePDFDatei, PDFMitKennwort})
            if (seiten == QStringList{QLatin1String(keinText)})
                return t;
        // Page by page, so that a proposal names the page its number stands on.
        t.seiten = seiten;
        const QString text = seiten.join(QLatin1String("\r\n"));
        // The plates as the import's search reads them; the correction table stays with the window thread.
        Volltextanalyse analyse(static_cast<TDM*>(nullptr));
        analyse.TextSetzen(text);
        analyse.KennzeichenSuchen(false);
        t.kennzeichen = analyse.lbKennzeichen;
        return t;
    };
}

void TformPDFImport::DateiVerbergen()
{
    if (m_betrachter) {
        m_betrachter->CloseFile();
        m_werkzeuge->btnAenderungSpeichern->setEnabled(false);
        m_werkzeuge->btnPDFAnhaengen->setEnabled(false);
    }
    m_lblBrowser->clear();
    QCoreApplication::processEvents();
}

bool TformPDFImport::VorBelegzuordnung(QString&)
{
    return VorZuordnung();
}

bool TformPDFImport::VorZuordnung()
{
    DateiVerbergen();
    return true;
}

// Serves the timer and the form's own request alike. Stopping the timer keeps a search asked for
// by hand from being repeated by a pending timeout.
void TformPDFImport::KennzeichenSuchen()
{
    m_timer1->stop();
    if (!m_fileName.isEmpty())
        KfzKennzeichenInTextPDFSuchen(m_fileName);
}

QString TformPDFImport::KfzKennzeichenInTextPDFSuchen(const QString& Dateiname)
{
    // Compared with the document shown, not with Dateiname, so the caller may also search a file
    // that is not on display.
    const QString angezeigt = m_fileName;
    const QString text = PDFtoString(Dateiname, 0);
    // While the text was read another document may have been shown; its plate field is not this one's.
    if (m_fileName != angezeigt)
        return {};
    // Only the marker for a PDF without text leads to recognition, and availability is asked only
    // then. Other results go to the normal plate search below.
    if (text == QLatin1String(KeinTextPDF) && ImHintergrund([] { return BildPdfErkennungVerfuegbar(); })) {
        const std::optional<QString> erkannt = BilderkennungMitFortschritt(Dateiname);
        if (!erkannt || m_fileName != angezeigt)
            return {};
        const QString kennzeichen = KfzKennzeichenInErkanntemText(*erkannt, volltextanalyse());
        if (!kennzeichen.isEmpty())
            emit KennzeichenGefunden(kennzeichen);
        return kennzeichen;
    }
    const QString kennzeichen = KfzKennzeichenInPDFText(text, volltextanalyse());
    if (!kennzeichen.isEmpty())
        emit KennzeichenGefunden(kennzeichen);
    return kennzeichen;
}

// Returns a text already known at once, without a dialog. Otherwise the recognition and the dialog
// share fortschritt: the work reports pages in it, and the polling timer sets abbrechen in it.
std::optional<QString> TformPDFImport::BilderkennungMitFortschritt(const QString& Dateiname)
{
    if (std::optional<QString> bekannt = bildPdfTexte().Bekannt(Dateiname))
        return bekannt;
    const QString angezeigt = m_fileName;
    pdferkennung::Fortschritt fortschritt;
    // Minimum and maximum 0 show a busy bar until the page count is known. Work that ends within
    // the minimum duration set below shows no dialog.
    QProgressDialog anzeige(QStringLiteral("Texterkennung ..."), QStringLiteral("Abbrechen"), 0, 0, this);
    anzeige.setWindowTitle(QStringLiteral("Texterkennung"));
    anzeige.setMinimumDuration(300);
    QTimer nachsehen;
    connect(&nachsehen, &QTimer::timeout, &anzeige, [&] {
        // Work for a document that is no longer shown is dropped.
        if (anzeige.wasCanceled() || m_fileName != angezeigt)
            fortschritt.abbrechen = true;
        const int seiten = fortschritt.seiten;
        anzeige.setMaximum(seiten);
        anzeige.setValue(std::min(fortschritt.fertig.load(), seiten));
        // Names the page in progress: with 2 of 5 pages done it says page 3, and with 5 done the
        // limit keeps it at 5 instead of 6.
        anzeige.setLabelText(QStringLiteral("Texterkennung: Seite %1 von %2")
                                 .arg(std::min(fortschritt.fertig.load() + 1, std::max(1, seiten)))
                                 .arg(seiten));
    });
    // The timer can only fire if events are handled while ImHintergrund waits. A cancel is passed
    // on at the next tick, so up to about 100 ms later.
    nachsehen.start(100);
    std::optional<QString> text = ImHintergrund([&] { return bildPdfTexte().Text(Dateiname, &fortschritt); });
    nachsehen.stop();
    return text;
}

void TformPDFImport::readerUmschalten()
{
    // Both entries share this handler: a click always switches to the other reader.
    const bool warIntegriert = m_integriert && m_betrachter;
    if (!m_betrachter) {
        integriertZeigen(false);
        return;
    }
    // The group has already moved the mark to the entry clicked; this sets it to the reader really
    // shown. The current document is then shown again, through the form's list if there is a form.
    integriertZeigen(!warIntegriert);
    if (m_zuOrd)
        m_zuOrd->DateilisteChange();
    else if (!m_fileName.isEmpty())
        DateiZeigen(m_fileName);
}

void TformPDFImport::einstellungSpeichern()
{
    registry::SchreibeBool(RegFoxitReader, m_actIntegriert->isChecked());
}
