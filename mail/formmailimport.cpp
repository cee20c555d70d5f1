/*
 * Joins the shared mail viewer and an assignment form of its own in one splitter, and acts as that
 * form's host. When the form asks for a mail, DateiZeigen passes the file to the viewer and, if
 * wanted, searches its PDF attachments for a plate, which goes back into the form. Both panels are
 * borrowed from other windows, so the order of handing them back and deleting matters. DM must
 * exist before the window is constructed.
 */
#include "mail/formmailimport.h"

#include "assignment/formzuordnung.h"
#include "common/warten.h"
#include "mail/formmailansehen.h"
#include "pdf/pdftext.h"
#include "pdf/volltextanalyse.h"
#include "settings/dm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

// ZuOrd is declared before m_ansicht and so is initialised first. While its constructor runs, the
// form must not call back into this host, whose viewer pointer is not yet set.
TformMailImport::TformMailImport(TformMailansehen* ansicht, QWidget* parent)
    : QDialog(parent), ZuOrd(new TformZuordnung(*this, *DM, this)), m_ansicht(ansicht)
{
    setWindowTitle(QStringLiteral("Email Import"));
    auto* fensterLayout = new QVBoxLayout(this);
    fensterLayout->setContentsMargins(0, 0, 0, 0);
    m_panelMain = new QWidget(this);
    m_panelMain->setObjectName(QStringLiteral("panelMain"));
    fensterLayout->addWidget(m_panelMain);
    auto* layout = new QHBoxLayout(m_panelMain);
    layout->setContentsMargins(0, 0, 0, 0);
    m_teiler = new QSplitter(Qt::Horizontal, m_panelMain);
    m_teiler->setChildrenCollapsible(false);
    layout->addWidget(m_teiler);

    m_bereichAnsicht = new QWidget(m_teiler);
    m_bereichAnsicht->setObjectName(QStringLiteral("panelMail"));
    auto* ansichtLayout = new QVBoxLayout(m_bereichAnsicht);
    ansichtLayout->setContentsMargins(0, 0, 0, 0);
    m_bereichAnsicht->setMinimumWidth(320);
    auto* bereichZuordnung = new QWidget(m_teiler);
    bereichZuordnung->setObjectName(QStringLiteral("panelZuordnungMail"));
    auto* zuordnungLayout = new QVBoxLayout(bereichZuordnung);
    zuordnungLayout->setContentsMargins(0, 0, 0, 0);
    // The form's own dialog stays hidden; just its panel is used. Changing a widget's parent hides
    // it, hence the show() afterwards.
    ZuOrd->hide();
    ZuOrd->panelZuordnung()->setParent(bereichZuordnung);
    zuordnungLayout->addWidget(ZuOrd->panelZuordnung());
    ZuOrd->panelZuordnung()->show();
    m_teiler->addWidget(m_bereichAnsicht);
    m_teiler->addWidget(bereichZuordnung);
    // Extra width goes to the viewer, as the assignment side keeps stretch factor 0.
    m_teiler->setStretchFactor(0, 1);
    m_teiler->setSizes({900, 560});

    m_ansicht->panelMain()->hide();
    ZuOrd->SetZuordnungsTyp(ztEmail);
    // Mails seldom carry a plate: the search of new mails is the user's choice here.
    if (auto* automatisch = ZuOrd->panelZuordnung()->findChild<QCheckBox*>(QStringLiteral("cbAutoKfzSuche")))
        automatisch->setChecked(false);
}

TformMailImport::~TformMailImport()
{
    // The viewer outlives this window, so its panel has to leave the splitter before the child
    // widgets are deleted.
    m_ansicht->PanelZurueck();
    // The form goes first: its panel sits among this window's widgets.
    delete ZuOrd;
}

void TformMailImport::PanelZurueck()
{
    m_ansicht->PanelZurueck();
    // Read once: the weak pointer is null when the tab holding the panel went first.
    QWidget* panel = m_panelMain;
    if (panel && panel->parentWidget() != this) {
        panel->setParent(this);
        layout()->addWidget(panel);
    }
}

void TformMailImport::DateiZeigen(const QString& fileName)
{
    m_ansicht->sMessageFileName = fileName;
    const bool gezeigt = m_ansicht->ChangeMail();
    // Shown even when reading failed, since DateiVerbergen may have hidden the panel earlier.
    m_ansicht->panelMain()->show();
    if (gezeigt && ZuOrd->AutomatischKfzSuchen())
        KfzKzSuchen();
}

// Goes through the PDFs in order and stops at the first plate found. Text extraction runs on a
// worker thread while events continue, so the displayed file name is noted first and compared
// after each PDF. Without PDFs or a match the form's field is left alone.
void TformMailImport::KfzKzSuchen()
{
    const QString angezeigt = m_ansicht->sMessageFileName;
    const QStringList pdfs = m_ansicht->Logik().PdfAnlagenBereitstellen();
    for (const QString& pdf : pdfs) {
        const QString text = ImHintergrund([pdf] { return PDFtoString(pdf, 0); });
        // Meanwhile another mail may have been shown; its plate field is not this one's.
        if (m_ansicht->sMessageFileName != angezeigt)
            return;
        const QString kennzeichen = KfzKennzeichenInPDFText(text, volltextanalyse());
        if (!kennzeichen.isEmpty()) {
            ZuOrd->KennzeichenEintragen(kennzeichen);
            return;
        }
    }
}

void TformMailImport::DateiVerbergen()
{
    m_ansicht->panelMain()->hide();
}

void TformMailImport::FormShow()
{
    QWidget* ansicht = m_ansicht->panelMain();
    if (ansicht->parentWidget() != m_bereichAnsicht) {
        // isVisibleTo tells whether the panel itself was hidden, even if its parents are not on
        // screen. setParent hides it in any case, so the state is restored: after construction it
        // stays hidden until a mail is shown.
        const bool sichtbar = ansicht->isVisibleTo(ansicht->parentWidget());
        ansicht->setParent(m_bereichAnsicht);
        m_bereichAnsicht->layout()->addWidget(ansicht);
        ansicht->setVisible(sichtbar);
    }
    QCoreApplication::processEvents();
    ZuOrd->KfzGruppeZeigen(true);
    ZuOrd->FormShow();
    ZuOrd->SetZuordnungsTyp(ztEmail);
    // The change handler is called directly in both cases, so an empty list is also processed as
    // "nothing selected".
    if (ZuOrd->Dateiliste()->Anzahl() > 0)
        ZuOrd->Dateiliste()->SetItemIndex(0);
    ZuOrd->DateilisteChange();
}
