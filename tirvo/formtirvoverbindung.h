#pragma once

#include "tirvo/tirvoverbindung.h"

#include <QDialog>

class QLineEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class TformTIRVODBWaehlen;
class TformServerIPInfo;

// "Verbindung zur TIRVO Datenbank herstellen": enter, test and save the connection data. The steps themselves are
// those of TIRVOVerbindung; the window mirrors its fields and status list.
class TformTIRVOVerbindung final : public QDialog
{
    Q_OBJECT
public:
    explicit TformTIRVOVerbindung(QWidget* parent = nullptr);

    // Called at start (NeuSuchen false) and by the search button (true).
    bool CheckTIRVOConn(bool NeuSuchen);
    QString TIRVOConnectionString() const { return m_verbindung.TIRVOConnectionString; }
    TIRVOVerbindung& Verbindung() { return m_verbindung; }

    QTabWidget* pcVerbindung = nullptr;
    QPushButton* btnTIRVOSuchen = nullptr;
    QLineEdit* editIP = nullptr;
    QLineEdit* editPort = nullptr;
    QLineEdit* editPasswort = nullptr;
    QRadioButton* rbTIRVO4 = nullptr;
    QRadioButton* rbTIRVO5 = nullptr;
    QLineEdit* editDBPfad = nullptr;
    QLabel* lblEigenerString = nullptr;
    QLineEdit* editExpPfad = nullptr;
    QPushButton* btnZugriffTesten = nullptr;
    QPushButton* btnEinstellungenSpeichern = nullptr;
    QListWidget* lbStatus = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void timStartTimer();
    void timTreiberTimer();
    void btnTIRVOSuchenClick();
    void btnPingClick();
    void btnIPInfoClick();
    void btnVerbindungAuswaehlenClick();
    void btnODBCAdminClick();
    void btnZugriffTestenClick();
    void btnEinstellungenSpeichernClick();
    void btnHilfeClick();

    void felderZeigen();
    void felderUebernehmen();

    TIRVOVerbindung m_verbindung;
    TformTIRVODBWaehlen* m_dbWaehlen = nullptr;
    TformServerIPInfo* m_ipInfo = nullptr;
    QTimer* timStart = nullptr;
    QTimer* timTreiber = nullptr;
};

// The one instance, created at start.
extern TformTIRVOVerbindung* formTIRVOVerbindung;
