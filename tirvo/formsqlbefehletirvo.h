#pragma once

#include "tirvo/selectbefehle.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class TformWertEingeben;

// "SQL Select-Befehle für TIRVO": the delivered search statements, the stored statement texts and side-file
// templates of the settings row einstellungen, and a trial of a statement on the TIRVO database.
class TformSQLBefehleTIRVO final : public QDialog
{
    Q_OBJECT

public:
    explicit TformSQLBefehleTIRVO(QWidget* parent = nullptr);
    ~TformSQLBefehleTIRVO() override;

    QString KundeSelectString() const { return tirvo::KundeSelectString(); }
    QString VertragSelectString() const { return tirvo::VertragSelectString(); }
    QString KfzSelectString() const { return tirvo::KfzSelectString(); }
    QString GesellschaftSelectString() const { return tirvo::GesellschaftSelectString(); }
    // The side-file templates as the memos hold them (the delivered ones while the row has none); the settings
    // row is read first when the window has not been shown yet. Throws DatenbankFehler.
    QString VertragIniInhalt();
    QString KundeIniInhalt();

    // The window asking for the trial value; the program's one instance unless a test sets another.
    TformWertEingeben* WertFenster = nullptr;

    QTabWidget* pcSQL = nullptr;
    QPlainTextEdit* memoKunde = nullptr;
    QPlainTextEdit* memoVertrag = nullptr;
    QPlainTextEdit* memoKFZ = nullptr;
    QPlainTextEdit* memoIniVertrag = nullptr;
    QPlainTextEdit* memoIniKunde = nullptr;
    QPushButton* btnSpeichern = nullptr;
    QPushButton* btnVerwerfen = nullptr;
    QPushButton* btnAbfrageTesten = nullptr;
    QTableView* gridErgebnis = nullptr;
    QLabel* lblStatus = nullptr;

    bool Geaendert() const { return m_geaendert; }

public slots:
    void btnAbfrageTestenClick();
    void btnSpeichernClick();
    void btnVerwerfenClick();

protected:
    void showEvent(QShowEvent* ereignis) override;
    void done(int ergebnis) override;

private:
    void FormShow();
    void Oeffnen();
    void Schliessen();
    void Anzeigen(const tirvo::SelectEinstellungen& e);
    void GeaendertSetzen(bool geaendert);
    tirvo::SelectEinstellungen Memos() const;
    QPlainTextEdit* NeuesMemo(const QString& name);

    QSqlQueryModel* m_ergebnis = nullptr;
    tirvo::SelectEinstellungen m_gespeichert;
    bool m_offen = false;
    bool m_geaendert = false;
    bool m_laden = false;
};

extern TformSQLBefehleTIRVO* formSQLBefehleTIRVO;
