#pragma once

#include "maintenance/ergebnismodell.h"
#include "maintenance/sqldirekt.h"
#include "maintenance/sqlsitzung.h"

#include <QDialog>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

// "SQL Direkt": a maintenance window for support staff. Connects to a database of a connection string, runs
// typed statements, lists tables and fields, searches all tables, saves a compressed blob as a file, and
// copies tables into another database. Connecting and every statement run on a connection of the window's own
// on a worker thread; "Abbruch" cancels what runs.
class TformSQLDirekt final : public QDialog
{
    Q_OBJECT
public:
    explicit TformSQLDirekt(QWidget* parent = nullptr);
    ~TformSQLDirekt() override;

    // Adds the strings the source list lacks (the main window offers the TIRVO and the settings database).
    void QuellenErgaenzen(const QStringList& verbindungen);

    // Rows fetched at most for one result.
    static constexpr qint64 ZeilenGrenze = 2'000'000;

signals:
    // The result's first rows are in the grid (and painted when the window shows).
    void ErsteZeilenDa();
    void ErgebnisFertig();
    // Connecting, a statement, a search or a copy has ended.
    void Bereit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* verbindungsleiste();
    QWidget* befehlsbereich();
    QWidget* tabellenbereich();
    QWidget* suchbereich();
    QWidget* gridSeite();
    QWidget* feldInfoSeite();
    QWidget* infoSeite();
    QWidget* migrationsSeite();
    QPushButton* knopf(const QString& text, const QString& name);

    void listenLesen();
    void verbinden();
    void verbindungEntfernen();
    void neueVerbindung(QComboBox* liste, bool ziel);
    void oeffnen();
    void ausfuehren();
    void schliessen();
    void inHistorie(const QString& befehl);
    void befehlGeaendert();
    void einfuegen(const QString& text);
    void abfragenSpeichern();
    void abfragenLaden();
    void feldnamenHolen();
    void feldlaenge();
    void feldSuchen();
    void wertSuchen();
    void zelleGeklickt(const QModelIndex& index);
    void blobSpeichern();
    void zielGewaehlt(bool waehlen);
    void migrieren(int umfang);
    void beschaeftigt(bool ja);
    void status(const QString& text);
    std::optional<sqldirekt::Quelltyp> quelltyp() const;
    sqldirekt::Quelltyp zieltyp() const;
    QString gewaehlteVerbindung(const QComboBox* liste) const;
    QStringList verbindungenIn(const QComboBox* liste) const;

    sqldirekt::SqlSitzung m_sitzung;
    sqldirekt::Ergebnismodell m_ergebnis;
    QString m_verbunden;     // the source string of the open connection
    QString m_treiber;       // its Qt driver
    QString m_zielVerbunden; // the target string that was checked
    QStringList m_tabellen;
    QStringList m_migrationsTabellen;
    QModelIndex m_blobZelle;

    QComboBox* m_cbConnections = nullptr;
    QButtonGroup* m_quelltyp = nullptr;
    QPushButton* m_btnConnect = nullptr;
    QPlainTextEdit* m_befehl = nullptr;
    QListWidget* m_historie = nullptr;
    QPushButton* m_btnAusfuehren = nullptr;
    QPushButton* m_btnOeffnen = nullptr;
    QListWidget* m_lbTabellen = nullptr;
    QListWidget* m_lbFeldnamen = nullptr;
    QLineEdit* m_edFeld = nullptr;
    QLineEdit* m_edWert = nullptr;
    QRadioButton* m_rbZahl = nullptr;
    QRadioButton* m_rbAlleFelder = nullptr;
    QPushButton* m_btnSuchen = nullptr;
    QPushButton* m_btnAbbruch = nullptr;
    QPushButton* m_btnBlob = nullptr;
    QLabel* m_lblDatenbankTyp = nullptr;
    QLabel* m_lblDauer = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableView* m_grid = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QPlainTextEdit* m_feldInfo = nullptr;
    QCheckBox* m_cbTDTags = nullptr;
    QTableView* m_schemaGrid = nullptr;
    QStandardItemModel* m_schema = nullptr;
    QPlainTextEdit* m_info = nullptr;
    QLineEdit* m_letzteSuche = nullptr;
    QComboBox* m_cbZielDB = nullptr;
    QButtonGroup* m_zieltyp = nullptr;
    QListWidget* m_lbMigration = nullptr;
    QLineEdit* m_edWhere = nullptr;
    QLineEdit* m_edOrderBy = nullptr;
    QCheckBox* m_cbIDAnlegen = nullptr;
    QCheckBox* m_cbTSetzen = nullptr;
    QCheckBox* m_cbIndexAnlegen = nullptr;
    QCheckBox* m_cbFSetzen = nullptr;
    QPlainTextEdit* m_protokoll = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_balken = nullptr;
    bool m_ersteZeilenGemeldet = false;
    bool m_cursorGesetzt = false;
};
