#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TAboutBox;
class TDM;
class TformBeleganzeige;
class TformBelegarten;
class TformBenutzer;
class TformDateinameEinstellung;
class TformDBConnInfo;
class TformEMail;
class TformHTTP_Test;
class TformKalender2015;
class TformKfzKennzeichen;
class TformMailansehen;
class TformMailImport;
class TformMailkontoEinrichten;
class TformMailversand;
class TformMain;
class TformMaklerportalTest;
class TformPDFImport;
class TformPDFViewerFoxit;
class TformScanInfo;
class TformScannen;
class TformServerIPInfo;
class TformSQLBefehleTIRVO;
class TformSQLDirekt;
class TformTIRVODBWaehlen;
class TformTIRVOInfo;
class TformTIRVOVerbindung;
class TformUpdateInfo;
class TformVerzeichnisseEinstellen;
class TformVolltextanalyse;
class TformWertEingeben;
class TformWordOCR;
class TformZuordnung;
class TuStandardRoutinen;

// Every window of the program, created once at start in the fixed order and living for the whole run. The data
// module (8th) opens the settings database; the windows before it touch no database while they are created.
class Programmfenster final
{
public:
    Programmfenster();
    ~Programmfenster();
    Programmfenster(const Programmfenster&) = delete;
    Programmfenster& operator=(const Programmfenster&) = delete;

    // Creates the windows in order. false with a German text when the settings database cannot be opened; the
    // windows created so far stay until the object goes.
    bool Erzeugen(const QStringList& programmParameter, QString* fehler);

    std::unique_ptr<TformMain> formMain;
    // formCheckFoxit (2) is the process-wide component check, formCheckFoxit().
    std::unique_ptr<TformPDFViewerFoxit> formPDFViewerFoxit;
    std::unique_ptr<TformPDFImport> formPDFImport;
    TformZuordnung* PDFImportZuOrd = nullptr; // owned by formPDFImport
    std::unique_ptr<TformTIRVOInfo> formTIRVOInfo;
    std::unique_ptr<TAboutBox> AboutBox;
    std::unique_ptr<TformTIRVOVerbindung> formTIRVOVerbindung;
    std::unique_ptr<TDM> DM;
    std::unique_ptr<TuStandardRoutinen> uStandardRoutinen;
    std::unique_ptr<TformServerIPInfo> formServerIPInfo;
    std::unique_ptr<TformBelegarten> formBelegarten;
    std::unique_ptr<TformDateinameEinstellung> formDateinameEinstellung;
    std::unique_ptr<TformDBConnInfo> formDBConnInfo;
    std::unique_ptr<TformSQLDirekt> formSQLDirekt;
    std::unique_ptr<TformSQLBefehleTIRVO> formSQLBefehleTIRVO;
    std::unique_ptr<TformWertEingeben> formWertEingeben;
    std::unique_ptr<TformVerzeichnisseEinstellen> formVerzeichnisseEinstellen;
    std::unique_ptr<TformUpdateInfo> formUpdateInfo;
    std::unique_ptr<TformKalender2015> formKalender2015;
    std::unique_ptr<TformScannen> formScannen;
    std::unique_ptr<TformWordOCR> formWordOCR;
    std::unique_ptr<TformScanInfo> formScanInfo;
    std::unique_ptr<TformVolltextanalyse> formVolltextanalyse;
    std::unique_ptr<TformKfzKennzeichen> formKfzKennzeichen;
    std::unique_ptr<TformHTTP_Test> formHTTP_Test;
    std::unique_ptr<TformMailansehen> formMailansehen;
    std::unique_ptr<TformMailansehen> formMailansichtImport;
    std::unique_ptr<TformMaklerportalTest> formMaklerportalTest;
    std::unique_ptr<TformTIRVODBWaehlen> formTIRVODBWaehlen;
    std::unique_ptr<TformBeleganzeige> formBeleganzeige;
    std::unique_ptr<TformMailkontoEinrichten> formMailkontoEinrichten;
    std::unique_ptr<TformEMail> formEMail;
    std::unique_ptr<TformMailversand> formMailversand;
    std::unique_ptr<TformBenutzer> formBenutzer;
    std::unique_ptr<TformMailImport> formMailImport;

private:
    void ruecksetzen();
};

// The program's one set of windows (null outside the program).
extern Programmfenster* Fenster;
