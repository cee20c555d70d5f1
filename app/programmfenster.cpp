#include "app/programmfenster.h"

#include "app/aboutbox.h"
#include "app/formdbconninfo.h"
#include "app/formmain.h"
#include "app/spaeterefenster.h"
#include "app/ustandardroutinen.h"
#include "assignment/formdateinameeinstellung.h"
#include "assignment/formzuordnung.h"
#include "calendar/formkalender2015.h"
#include "mail/formmailansehen.h"
#include "mail/formmailimport.h"
#include "maintenance/formupdateinfo.h"
#include "pdf/formcheckfoxit.h"
#include "pdf/formkfzkennzeichen.h"
#include "pdf/formpdfimport.h"
#include "pdf/formpdfviewerfoxit.h"
#include "pdf/formvolltextanalyse.h"
#include "settings/dm.h"
#include "settings/formbelegarten.h"
#include "settings/formbenutzer.h"
#include "settings/formverzeichnisseeinstellen.h"
#include "tirvo/formserveripinfo.h"
#include "tirvo/formsqlbefehletirvo.h"
#include "tirvo/formtirvodbwaehlen.h"
#include "tirvo/formtirvoverbindung.h"
#include "tirvo/formwerteingeben.h"

#include <QLayout>
#include <QLineEdit>
#include <QCheckBox>
#include <QGroupBox>

Programmfenster* Fenster = nullptr;

Programmfenster::Programmfenster() = default;

bool Programmfenster::Erzeugen(const QStringList& programmParameter, QString* fehler)
{
    Fenster = this;
    // The data module object exists from the start (the hosted forms keep a reference to it); it opens the
    // settings database only at its place in the order below.
    DM = std::make_unique<TDM>();
    ::DM = DM.get();
    formMain = std::make_unique<TformMain>();
    ::formMain = formMain.get();
    QWidget* haupt = formMain.get();
    formCheckFoxit();
    formPDFViewerFoxit = std::make_unique<TformPDFViewerFoxit>();
    formPDFImport = std::make_unique<TformPDFImport>();
    PDFImportZuOrd = new TformZuordnung(*formPDFImport, *DM, formPDFImport.get());
    formPDFImport->ZuordnungEinbetten(PDFImportZuOrd);
    formTIRVOInfo = std::make_unique<TformTIRVOInfo>(haupt);
    AboutBox = std::make_unique<TAboutBox>(haupt);
    formTIRVOVerbindung = std::make_unique<TformTIRVOVerbindung>(haupt);
    ::formTIRVOVerbindung = formTIRVOVerbindung.get();

    DM->ComputerdatenErmitteln();
    if (!DM->Erzeugen(programmParameter, fehler))
        return false;

    uStandardRoutinen = std::make_unique<TuStandardRoutinen>();
    formServerIPInfo = std::make_unique<TformServerIPInfo>(haupt);
    formBelegarten = std::make_unique<TformBelegarten>(haupt);
    formBelegarten->setWindowFlag(Qt::Window);
    ::formBelegarten = formBelegarten.get();
    formDateinameEinstellung = std::make_unique<TformDateinameEinstellung>(nullptr, haupt);
    formDateinameEinstellung->setWindowFlag(Qt::Window);
    formDBConnInfo = std::make_unique<TformDBConnInfo>();
    formSQLDirekt = std::make_unique<TformSQLDirekt>(haupt);
    formSQLBefehleTIRVO = std::make_unique<TformSQLBefehleTIRVO>(haupt);
    ::formSQLBefehleTIRVO = formSQLBefehleTIRVO.get();
    formWertEingeben = std::make_unique<TformWertEingeben>(haupt);
    ::formWertEingeben = formWertEingeben.get();
    formSQLBefehleTIRVO->WertFenster = formWertEingeben.get();
    formVerzeichnisseEinstellen = std::make_unique<TformVerzeichnisseEinstellen>(haupt);
    formVerzeichnisseEinstellen->setWindowFlag(Qt::Window);
    ::formVerzeichnisseEinstellen = formVerzeichnisseEinstellen.get();
    formUpdateInfo = std::make_unique<TformUpdateInfo>(haupt);
    formKalender2015 = std::make_unique<TformKalender2015>(haupt);
    formScannen = std::make_unique<TformScannen>(haupt);
    formWordOCR = std::make_unique<TformWordOCR>(haupt);
    formScanInfo = std::make_unique<TformScanInfo>(haupt);
    formVolltextanalyse = std::make_unique<TformVolltextanalyse>();
    formKfzKennzeichen = std::make_unique<TformKfzKennzeichen>();
    formVolltextanalyse->formKfzKennzeichen = formKfzKennzeichen.get();
    formHTTP_Test = std::make_unique<TformHTTP_Test>(haupt);
    formMailansehen = std::make_unique<TformMailansehen>(haupt);
    formMailansichtImport = std::make_unique<TformMailansehen>(haupt);
    formMaklerportalTest = std::make_unique<TformMaklerportalTest>(haupt);
    formTIRVODBWaehlen = std::make_unique<TformTIRVODBWaehlen>(haupt);
    formBeleganzeige = std::make_unique<TformBeleganzeige>(haupt);
    formMailkontoEinrichten = std::make_unique<TformMailkontoEinrichten>(haupt);
    formEMail = std::make_unique<TformEMail>(haupt);
    formMailversand = std::make_unique<TformMailversand>(haupt);
    formBenutzer = std::make_unique<TformBenutzer>(haupt);
    ::formBenutzer = formBenutzer.get();
    formPDFImport->SetAnmeldung(&formBenutzer->Stand());
    formMailImport = std::make_unique<TformMailImport>(formMailansichtImport.get(), haupt);
    formMailImport->SetAnmeldung(&formBenutzer->Stand());

    formBenutzer->TirvoExpPfad = [] { return ::formVerzeichnisseEinstellen->TirvoExpPfad(); };
    formVerzeichnisseEinstellen->BenutzerExpPfad = [] { return ::formBenutzer->ExpPfad(); };
    for (QObject* fenster : {static_cast<QObject*>(formBelegarten.get()),
                             static_cast<QObject*>(formVerzeichnisseEinstellen.get()),
                             static_cast<QObject*>(formBenutzer.get())})
        QObject::connect(fenster, SIGNAL(HilfeAngefordert(int)), formMain.get(), SLOT(HilfeKontextAnzeigen(int)));
    QObject::connect(formDateinameEinstellung.get(), &TformDateinameEinstellung::HilfeKontext, formMain.get(),
                     &TformMain::HilfeKontextAnzeigen);
    formMain->CheckTIRVOConn = [] { return ::formTIRVOVerbindung->CheckTIRVOConn(false); };
    formMain->FensterVerbinden(this);
    return true;
}

Programmfenster::~Programmfenster()
{
    // Every hosted panel goes back to its own window first, so each window takes its own controls with it.
    if (formPDFImport && formPDFImport->panelMain()->parentWidget() != formPDFImport.get()) {
        formPDFImport->panelMain()->setParent(formPDFImport.get());
        formPDFImport->layout()->addWidget(formPDFImport->panelMain());
    }
    if (formScannen)
        formScannen->PanelZurueck();
    if (formMailImport)
        formMailImport->PanelZurueck();
    for (TformMailansehen* ansicht : {formMailansehen.get(), formMailansichtImport.get()})
        if (ansicht)
            ansicht->PanelZurueck();
    if (formDBConnInfo)
        formDBConnInfo->PanelZurueck();
    ruecksetzen();
    // The windows go in the reverse order of their creation, the data module after all that follow it.
    formMailImport.reset();
    formBenutzer.reset();
    formMailversand.reset();
    formEMail.reset();
    formMailkontoEinrichten.reset();
    formBeleganzeige.reset();
    formTIRVODBWaehlen.reset();
    formMaklerportalTest.reset();
    formMailansichtImport.reset();
    formMailansehen.reset();
    formHTTP_Test.reset();
    formVolltextanalyse.reset();
    formKfzKennzeichen.reset();
    formScanInfo.reset();
    formWordOCR.reset();
    formScannen.reset();
    formKalender2015.reset();
    formUpdateInfo.reset();
    formVerzeichnisseEinstellen.reset();
    formWertEingeben.reset();
    formSQLBefehleTIRVO.reset();
    formSQLDirekt.reset();
    formDBConnInfo.reset();
    formDateinameEinstellung.reset();
    formBelegarten.reset();
    formServerIPInfo.reset();
    uStandardRoutinen.reset();
    formTIRVOVerbindung.reset();
    AboutBox.reset();
    formTIRVOInfo.reset();
    PDFImportZuOrd = nullptr;
    formPDFImport.reset();
    formPDFViewerFoxit.reset();
    formMain.reset();
    DM.reset();
    if (Fenster == this)
        Fenster = nullptr;
}

void Programmfenster::ruecksetzen()
{
    ::formBenutzer = nullptr;
    ::formVerzeichnisseEinstellen = nullptr;
    ::formWertEingeben = nullptr;
    ::formSQLBefehleTIRVO = nullptr;
    ::formBelegarten = nullptr;
    ::formTIRVOVerbindung = nullptr;
}
