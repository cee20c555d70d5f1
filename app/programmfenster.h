#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QObject;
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
class TuStandardRoutinen;

// Every window of the program, in one table in the fixed order of the program's windows. A window is made the
// first time it is asked for and then lives for the whole run; at the end the windows that exist go in the
// reverse order of the table, the data module after them.
class Programmfenster final
{
public:
    // The windows in their order (formCheckFoxit is the process-wide component check, formCheckFoxit(); the
    // data module has its place between formTIRVOVerbindung and uStandardRoutinen).
    enum class Nr {
        Hauptfenster,
        PDFViewerFoxit,
        PDFImport,
        TIRVOInfo,
        AboutBox,
        TIRVOVerbindung,
        StandardRoutinen,
        ServerIPInfo,
        Belegarten,
        DateinameEinstellung,
        DBConnInfo,
        SQLDirekt,
        SQLBefehleTIRVO,
        WertEingeben,
        VerzeichnisseEinstellen,
        UpdateInfo,
        Kalender2015,
        Scannen,
        WordOCR,
        ScanInfo,
        Volltextanalyse,
        KfzKennzeichen,
        HTTP_Test,
        Mailansehen,
        MailansichtImport,
        MaklerportalTest,
        TIRVODBWaehlen,
        Beleganzeige,
        MailkontoEinrichten,
        EMail,
        Mailversand,
        Benutzer,
        MailImport,
        Anzahl
    };

    Programmfenster();
    ~Programmfenster();
    Programmfenster(const Programmfenster&) = delete;
    Programmfenster& operator=(const Programmfenster&) = delete;

    // Makes the main window and opens the settings database through the data module. false with a German text
    // when the database cannot be opened.
    bool Erzeugen(const QStringList& programmParameter, QString* fehler);

    // The name of a window and whether it has been made yet.
    static const char* Name(Nr nr);
    bool Vorhanden(Nr nr) const;

    TDM& Datenmodul() const { return *m_dm; }
    // Each window, made the first time it is asked for.
    TformMain& Hauptfenster();
    TformPDFViewerFoxit& PDFViewerFoxit();
    TformPDFImport& PDFImport();
    TformTIRVOInfo& TIRVOInfo();
    TAboutBox& AboutBox();
    TformTIRVOVerbindung& TIRVOVerbindung();
    TuStandardRoutinen& StandardRoutinen();
    TformServerIPInfo& ServerIPInfo();
    TformBelegarten& Belegarten();
    TformDateinameEinstellung& DateinameEinstellung();
    TformDBConnInfo& DBConnInfo();
    TformSQLDirekt& SQLDirekt();
    TformSQLBefehleTIRVO& SQLBefehleTIRVO();
    TformWertEingeben& WertEingeben();
    TformVerzeichnisseEinstellen& VerzeichnisseEinstellen();
    TformUpdateInfo& UpdateInfo();
    TformKalender2015& Kalender2015();
    TformScannen& Scannen();
    TformWordOCR& WordOCR();
    TformScanInfo& ScanInfo();
    TformVolltextanalyse& Volltextanalyse();
    TformKfzKennzeichen& KfzKennzeichen();
    TformHTTP_Test& HTTP_Test();
    TformMailansehen& Mailansehen();
    TformMailansehen& MailansichtImport();
    TformMaklerportalTest& MaklerportalTest();
    TformTIRVODBWaehlen& TIRVODBWaehlen();
    TformBeleganzeige& Beleganzeige();
    TformMailkontoEinrichten& MailkontoEinrichten();
    TformEMail& EMail();
    TformMailversand& Mailversand();
    TformBenutzer& Benutzer();
    TformMailImport& MailImport();

private:
    // The window of `nr`, made now if it does not exist yet.
    QObject* objekt(Nr nr);

    std::unique_ptr<TDM> m_dm;
    std::array<std::unique_ptr<QObject>, static_cast<std::size_t>(Nr::Anzahl)> m_fenster;
};

// The program's one set of windows (null outside the program).
extern Programmfenster* Fenster;
