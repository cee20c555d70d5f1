/*
 * Lets the user enter, test and save the connection to the TIRVO database, and checks on showing
 * that a Firebird ODBC driver is installed. The edits are only a view: felderZeigen copies the
 * fields held by m_verbindung into them, and felderUebernehmen copies them back, which must happen
 * before a test or a save. The work itself runs in m_verbindung, which reports through signals to
 * the status list. Showing the window starts a short timer for the driver check; if a driver setup
 * is launched, a second timer polls until the driver appears and then runs the start sequence
 * again.
 */
#include "tirvo/formtirvoverbindung.h"

#include "common/hilfe.h"
#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "settings/dm.h"
#include "tirvo/formserveripinfo.h"
#include "tirvo/formtirvodbwaehlen.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

// The constructor does not fill this pointer, so it stays null until the code that creates the
// dialog assigns it.
TformTIRVOVerbindung* formTIRVOVerbindung = nullptr;

TformTIRVOVerbindung::TformTIRVOVerbindung(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Verbindung zur TIRVO Datenbank herstellen"));
    m_dbWaehlen = new TformTIRVODBWaehlen(this);
    m_ipInfo = new TformServerIPInfo(this);
    // The callback captures this and uses m_dbWaehlen, so that dialog has to exist first. It lets
    // m_verbindung have the user pick from a list of databases without knowing any window.
    m_verbindung.DatenbankWaehlen = [this](const QStringList& liste) { return m_dbWaehlen->Waehlen(liste); };

    auto* layout = new QVBoxLayout(this);
    auto* gruppe = new QGroupBox(QStringLiteral(" Informationen zum TIRVO-Server "), this);
    auto* gruppenLayout = new QVBoxLayout(gruppe);
    pcVerbindung = new QTabWidget(gruppe);

    auto* tsStandard = new QWidget(pcVerbindung);
    auto* standard = new QFormLayout(tsStandard);
    btnTIRVOSuchen = new QPushButton(
        QStringLiteral("Versuchen, die Verbindung anhand der gestarteten TIRVO-Anwendung zu ermitteln"), tsStandard);
    standard->addRow(btnTIRVOSuchen);
    editIP = new QLineEdit(QStringLiteral("192.168.1.1"), tsStandard);
    standard->addRow(QStringLiteral("IP-Adresse des Servers:"), editIP);
    editPort = new QLineEdit(QStringLiteral("3050"), tsStandard);
    standard->addRow(QStringLiteral("Port"), editPort);
    editPasswort = new QLineEdit(tsStandard);
    editPasswort->setEchoMode(QLineEdit::Password);
    // The password comes from the fields already held, while the other edits start with fixed
    // texts until FelderGeaendert brings in the stored values.
    editPasswort->setText(m_verbindung.felder.passwort);
    standard->addRow(QStringLiteral("Passw."), editPasswort);
    auto* version = new QHBoxLayout;
    // Both radio buttons share one parent, so Qt makes them exclusive: checking one clears the
    // other, and felderZeigen needs to check just one.
    rbTIRVO4 = new QRadioButton(QStringLiteral("TIRVO4"), tsStandard);
    rbTIRVO5 = new QRadioButton(QStringLiteral("TIRVO5"), tsStandard);
    rbTIRVO4->setChecked(true);
    version->addWidget(rbTIRVO4);
    version->addWidget(rbTIRVO5);
    standard->addRow(version);
    auto* pingZeile = new QHBoxLayout;
    auto* btnPing = new QPushButton(QStringLiteral("Ping Verbindungstest zum Server"), tsStandard);
    auto* btnIPInfo = new QPushButton(QStringLiteral("Wo finde ich die IP-Adresse des Servers?"), tsStandard);
    pingZeile->addWidget(btnPing);
    pingZeile->addWidget(btnIPInfo);
    standard->addRow(pingZeile);
    editDBPfad = new QLineEdit(QStringLiteral("C:\\Tarvisoft\\TIRVO4\\database\\DB0.FDB"), tsStandard);
    standard->addRow(new QLabel(QStringLiteral("Pfad zur Datenbank aus Sicht des Servers (Also nicht die "
                                               "Laufverksverknüpfung auf den Clients):"),
                                tsStandard));
    standard->addRow(editDBPfad);
    pcVerbindung->addTab(tsStandard, QStringLiteral("Standardverbindung"));

    auto* tsEigene = new QWidget(pcVerbindung);
    auto* eigene = new QVBoxLayout(tsEigene);
    auto* btnVerbindungAuswaehlen = new QPushButton(QStringLiteral("Verbindung auswählen"), tsEigene);
    auto* btnODBCAdmin = new QPushButton(QStringLiteral("ODBC Datenquellenverwaltung starten"), tsEigene);
    eigene->addWidget(btnVerbindungAuswaehlen);
    eigene->addWidget(btnODBCAdmin);
    eigene->addWidget(new QLabel(QStringLiteral("Eigener Verbindungsstring"), tsEigene));
    lblEigenerString = new QLabel(tsEigene);
    lblEigenerString->setWordWrap(true);
    eigene->addWidget(lblEigenerString);
    eigene->addStretch();
    // Tab order carries meaning: index 0 is the standard connection, index 1 the own ODBC string.
    // felderZeigen, felderUebernehmen and btnHilfeClick all rely on these numbers.
    pcVerbindung->addTab(tsEigene, QStringLiteral("Eigene ODBC-Verbindung verwenden"));
    gruppenLayout->addWidget(pcVerbindung);

    auto* unten = new QFormLayout;
    editExpPfad = new QLineEdit(QStringLiteral("C:\\TIRVOScan"), gruppe);
    unten->addRow(QStringLiteral("Pfad für TIRVO Dokumenteneingang:"), editExpPfad);
    gruppenLayout->addLayout(unten);
    auto* aktionen = new QHBoxLayout;
    btnZugriffTesten = new QPushButton(QStringLiteral("Zugriff testen"), gruppe);
    btnEinstellungenSpeichern = new QPushButton(QStringLiteral("Einstellungen speichern"), gruppe);
    aktionen->addWidget(btnZugriffTesten);
    aktionen->addWidget(btnEinstellungenSpeichern);
    gruppenLayout->addLayout(aktionen);
    layout->addWidget(gruppe);

    lbStatus = new QListWidget(this);
    layout->addWidget(lbStatus);
    auto* fuss = new QHBoxLayout;
    auto* btnHilfe = new QPushButton(QStringLiteral("&Hilfe"), this);
    auto* btnSchliessen = new QPushButton(QStringLiteral("Fenster schließen"), this);
    fuss->addWidget(btnHilfe);
    fuss->addStretch();
    fuss->addWidget(btnSchliessen);
    layout->addLayout(fuss);

    // Single shot, so the driver check runs once from the event loop after the show event has
    // returned, rather than opening a message box in the middle of it.
    timStart = new QTimer(this);
    timStart->setSingleShot(true);
    timStart->setInterval(100);
    // Repeats every five seconds once started; timStartTimer starts it after launching the driver
    // setup, and timTreiberTimer stops it.
    timTreiber = new QTimer(this);
    timTreiber->setInterval(5000);

    connect(&m_verbindung, &TIRVOVerbindung::StatusZeile, lbStatus, [this](const QString& z) {
        lbStatus->addItem(z);
        lbStatus->scrollToBottom();
    });
    connect(&m_verbindung, &TIRVOVerbindung::StatusGeleert, lbStatus, &QListWidget::clear);
    // Each FelderGeaendert rewrites all edits, so typed text not yet taken over by
    // felderUebernehmen is replaced.
    connect(&m_verbindung, &TIRVOVerbindung::FelderGeaendert, this, &TformTIRVOVerbindung::felderZeigen);
    connect(timStart, &QTimer::timeout, this, &TformTIRVOVerbindung::timStartTimer);
    connect(timTreiber, &QTimer::timeout, this, &TformTIRVOVerbindung::timTreiberTimer);
    connect(btnTIRVOSuchen, &QPushButton::clicked, this, &TformTIRVOVerbindung::btnTIRVOSuchenClick);
    connect(btnPing, &QPushButton::clicked, this, &TformTIRVOVerbindung::btnPingClick);
    connect(btnIPInfo, &QPushButton::clicked, this, &TformTIRVOVerbindung::btnIPInfoClick);
    connect(btnVerbindungAuswaehlen, &QPushButton::clicked, this, &TformTIRVOVerbindung::btnVerbindungAuswaehlenClick);
    connect(btnODBCAdmin, &QPushButton::clicked, this, &TformTIRVOVerbindung::btnODBCAdminClick);
    connect(btnZugriffTesten, &QPushButton::clicked, this, &TformTIRVOVerbindung::btnZugriffTestenClick);
    connect(btnEinstellungenSpeichern, &QPushButton::clicked, this,
            &TformTIRVOVerbindung::btnEinstellungenSpeichernClick);
    connect(btnHilfe, &QPushButton::clicked, this, &TformTIRVOVerbindung::btnHilfeClick);
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::close);
}

void TformTIRVOVerbindung::felderZeigen()
{
    const TIRVOVerbindung::Felder& f = m_verbindung.felder;
    editIP->setText(f.ip);
    editPort->setText(f.port);
    editPasswort->setText(f.passwort);
    editDBPfad->setText(f.pfad);
    (f.tirvo5 ? rbTIRVO5 : rbTIRVO4)->setChecked(true);
    // The label gets the string with its password hidden. The full string stays in the fields, so
    // the label must not be read back.
    lblEigenerString->setText(tirvo::PasswortVerdeckt(f.eigenerString));
    editExpPfad->setText(f.expPfad);
    pcVerbindung->setCurrentIndex(f.eigeneVerbindung ? 1 : 0);
}

// Counterpart of felderZeigen. The own connection string is left out because its label holds only
// the masked form; btnVerbindungAuswaehlenClick writes that field directly.
void TformTIRVOVerbindung::felderUebernehmen()
{
    TIRVOVerbindung::Felder& f = m_verbindung.felder;
    f.ip = editIP->text();
    f.port = editPort->text();
    f.passwort = editPasswort->text();
    f.pfad = editDBPfad->text();
    f.tirvo5 = rbTIRVO5->isChecked();
    f.expPfad = editExpPfad->text();
    // The tab in front at this moment decides which kind of connection is used, so merely
    // switching tabs before a test or a save changes the setting.
    f.eigeneVerbindung = pcVerbindung->currentIndex() == 1;
}

// Works with the fields as m_verbindung holds them; text typed in the edits but not yet taken over
// has no effect here.
bool TformTIRVOVerbindung::CheckTIRVOConn(bool NeuSuchen)
{
    return m_verbindung.CheckTIRVOConn(NeuSuchen);
}

// Runs on every show, not just the first. Qt also sends this event when a minimised window is
// restored, so the driver check is repeated then.
void TformTIRVOVerbindung::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Also called by timTreiberTimer once the driver has appeared, so it must stay repeatable.
// Starting timStart again while it is pending restarts its 100 ms, so two quick calls give one
// check.
void TformTIRVOVerbindung::FormShow()
{
    QString exe;
    // The path itself is not used; only the success of the lookup counts, as the search button
    // needs a TIRVO program that can be found.
    btnTIRVOSuchen->setVisible(tirvo::GetTIRVOExePath(exe, m_verbindung.procOrdner));
    m_verbindung.StatusLeeren();
    timStart->start();
}

// Ends in one of three ways: driver present, setup offered because its file lies in the program
// folder, or a message telling the user to get the driver.
void TformTIRVOVerbindung::timStartTimer()
{
    if (m_verbindung.CheckFirebirdDriver()) {
        lbStatus->addItem(QStringLiteral("Firebird-Treiber ok."));
        return;
    }
    const QString installer = programmordner::Datei(tirvo::TreiberInstallationsdatei());
    if (QFileInfo::exists(installer)) {
        const Knopf k = meldungen().Frage(
            QStringLiteral("Auf Ihrem PC ist zurzeit kein Firebird-ODBC-Treiber installiert. Dieser Treiber wird für den "
                           "Zugriff auf die TIRVO-Datenbank benötigt.\nSoll der Treiber jertzt installiert werden?"),
            Knopf::Ja | Knopf::Nein | Knopf::Abbrechen, 0, MeldungsArt::Fehler);
        // No and Cancel are treated alike: nothing is started and no polling begins, so the
        // question returns at the next show.
        if (k != Knopf::Ja)
            return;
        lbStatus->addItem(QStringLiteral("Firebird ODBC-Treibersetup wird gestartet."));
#ifdef Q_OS_WIN
        QProcess::startDetached(installer, {});
#else
        // Passing the file to the shell means it needs no execute permission of its own.
        QProcess::startDetached(QStringLiteral("/bin/sh"), {installer});
#endif
        lbStatus->addItem(QStringLiteral("Warten, bis Firebird ODBC-Treibersetup durchgeführt ist..."));
        // A detached process does not report its end, so the driver's presence is polled instead
        // of waiting for the setup to exit.
        timTreiber->start();
        return;
    }
    meldungen().Fehler(QStringLiteral(
        "Auf Ihrem PC ist zurzeit kein Firebird-ODBC-Treiber installiert. Dieser Treiber wird für den Zugriff auf die "
        "TIRVO-Datenbank benötigt. Auf diesem PC wurde keine Treiber-Installationsdatei gefunden. Bitte laden Sie den "
        "Treiber aus dem Internet und installieren Sie ihn. Von folgender Internetseite können Sie den Treiber laden: "
        "\nhttps://firebirdsql.org/en/odbc-driver/\nBitte laden Sie in jedem Fall den Treiber \"Windows 32-bit Full "
        "Install\", auch wenn Sie ein 64bit-Betriebssystem benutzen."));
    lbStatus->addItem(QStringLiteral(
        "Software kann erst dann weiter eingerichtet werden, wenn der Firebird ODBC-Treiber installiert ist."));
}

void TformTIRVOVerbindung::timTreiberTimer()
{
    if (!tirvo::FirebirdTreiberVorhanden(nullptr))
        return;
    // Must stop before FormShow, or the start sequence would be repeated every five seconds.
    timTreiber->stop();
    m_verbindung.StatusLeeren();
    FormShow();
}

void TformTIRVOVerbindung::btnTIRVOSuchenClick()
{
    m_verbindung.VerbindungNeuErmitteln();
}

// Tests the address as typed, without taking over the edits, so a ping leaves the held fields
// unchanged.
void TformTIRVOVerbindung::btnPingClick()
{
    m_verbindung.Ping(editIP->text());
}

void TformTIRVOVerbindung::btnIPInfoClick()
{
    m_ipInfo->exec();
}

// Changes the string in memory only; btnEinstellungenSpeichernClick is what saves it.
void TformTIRVOVerbindung::btnVerbindungAuswaehlenClick()
{
    // The string is offered with its password hidden; a hidden password is only kept if it is typed anew.
    bool ok = false;
    const QString alt = m_verbindung.felder.eigenerString;
    const QString neu = QInputDialog::getText(this, QStringLiteral("Verbindung auswählen"),
                                              QStringLiteral("Eigener Verbindungsstring"), QLineEdit::Normal,
                                              tirvo::PasswortVerdeckt(alt), &ok);
    // Blank input counts as cancelling, so the string cannot be emptied here.
    if (!ok || neu.trimmed().isEmpty())
        return;
    // Confirming the offered text unchanged keeps the old string; storing it would replace the
    // real password with the mask.
    if (neu == tirvo::PasswortVerdeckt(alt))
        return;
    // Catches edits that left the mask in place. If "Server=a;PWD=*****" becomes
    // "Server=b;PWD=*****", it differs from the offered text but still contains "=*****", so it is
    // refused and the old string stays.
    if (neu.contains(QLatin1String("=*****"))) {
        meldungen().Fehler(QStringLiteral("Bitte geben Sie das Kennwort im Verbindungsstring neu ein."));
        return;
    }
    m_verbindung.felder.eigenerString = neu;
    lblEigenerString->setText(tirvo::PasswortVerdeckt(neu));
}

void TformTIRVOVerbindung::btnODBCAdminClick()
{
#ifdef Q_OS_WIN
    const QString windows = qEnvironmentVariable("WINDIR");
    // On 64-bit Windows this folder holds the 32-bit administrator, the one that manages data
    // sources for a 32-bit driver. A 32-bit Windows lacks the folder, hence the fallback to
    // System32.
    QString programm = QDir(windows).filePath(QStringLiteral("SysWOW64/odbcad32.exe"));
    if (!QFileInfo::exists(programm))
        programm = QDir(windows).filePath(QStringLiteral("System32/odbcad32.exe"));
#else
    QString programm = QStandardPaths::findExecutable(QStringLiteral("ODBCManageDataSourcesQ5"));
    if (programm.isEmpty())
        programm = QStandardPaths::findExecutable(QStringLiteral("ODBCManageDataSourcesQ4"));
#endif
    // The start is tried only with a non-empty path, and a failed start gives the same message as
    // a program not found.
    if (programm.isEmpty() || !QProcess::startDetached(programm, {}))
        meldungen().Fehler(QStringLiteral("Die ODBC Datenquellenverwaltung ist auf diesem PC nicht installiert."));
}

void TformTIRVOVerbindung::btnZugriffTestenClick()
{
    felderUebernehmen();
    // Only an unreachable server moves the focus, since the address is then the likely entry to
    // correct.
    if (m_verbindung.ZugriffTesten() == TIRVOVerbindung::Zugriff::ServerNichtErreichbar)
        editIP->setFocus();
}

void TformTIRVOVerbindung::btnEinstellungenSpeichernClick()
{
    felderUebernehmen();
    // A database error becomes a message and the window stays open with its entries. It is caught
    // here because exceptions must not pass through Qt's event loop.
    try {
        m_verbindung.EinstellungenSpeichern();
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
    }
}

void TformTIRVOVerbindung::btnHilfeClick()
{
    // The help numbers run against the tab order: index 0 opens 1002, index 1 opens 1001.
    hilfe::KontextZeigen(pcVerbindung->currentIndex() == 0 ? 1002 : 1001);
}
