#pragma once

#include "assignment/zuordnungshost.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include "scan/formbeleganzeige.h"
#include "scan/formscannen.h"

class QLabel;
class TformZuordnung;

// Windows whose behaviour belongs to later parts of the program. Each exists from the start under its own class
// and caption, so the start creates the whole set in its fixed order and the menus have their windows to open;
// until its part is built a window stays empty and does nothing.
class Platzhalterfenster : public QDialog
{
    Q_OBJECT
public:
    Platzhalterfenster(const QString& titel, QWidget* parent);
};

#define ABLAVO_PLATZHALTER(Klasse, Titel)                                                                              \
    class Klasse final : public Platzhalterfenster                                                                     \
    {                                                                                                                  \
    public:                                                                                                            \
        explicit Klasse(QWidget* parent = nullptr) : Platzhalterfenster(QStringLiteral(Titel), parent) {}              \
    };

ABLAVO_PLATZHALTER(TformTIRVOInfo, "TIRVO Dokumentenanzeige")
ABLAVO_PLATZHALTER(TformSQLDirekt, "SQL Direkt")
ABLAVO_PLATZHALTER(TformWordOCR, "")
ABLAVO_PLATZHALTER(TformScanInfo, "Informationen zum Scannen mit Ablavo")
ABLAVO_PLATZHALTER(TformHTTP_Test, "HTTP-Test")
ABLAVO_PLATZHALTER(TformMaklerportalTest, "Maklerportal-Test")
ABLAVO_PLATZHALTER(TformMailkontoEinrichten, "Mailkonto einrichten")
ABLAVO_PLATZHALTER(TformEMail, "Wenkar Serien-eMail")
ABLAVO_PLATZHALTER(TformMailversand, "Einstellungen für Mailversand an Vertriebspartner")

#undef ABLAVO_PLATZHALTER

// An intake window of a later part: its panel panelMain goes onto a tab of the main window. With a mode it holds
// the window's own assignment form, so its work list exists and keeps what the main window appends; without
// one (modus < 0) the form is left to the part that builds the window, as nothing feeds it yet and a form costs
// a noticeable part of the start. Until its part is built the window answers its form as a host with nothing to
// show.
class Aufnahmefenster : public Platzhalterfenster, public OhneZuordnungshost
{
    Q_OBJECT
public:
    Aufnahmefenster(const QString& titel, int modus, QWidget* parent);
    ~Aufnahmefenster() override;

    QWidget* panelMain() const { return m_panelMain; }
    TformZuordnung* const ZuOrd;
    // The show routine: for now only the assignment form's mode.
    void FormShow();
    // Takes the assignment form's panel back before the window goes (the main window may still hold panelMain).
    void PanelZurueck();

private:
    QPointer<QWidget> m_panelMain;
    int m_modus;
};
