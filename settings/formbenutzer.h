#pragma once

#include "settings/benutzer.h"

#include <QDialog>

#include <memory>

class QSqlTableModel;
class QTableView;
class QPushButton;

// The login dialog "Benutzerauswahl": lists the users, logs one in and maintains the list. It carries the login
// state of the running program for the whole run.
class TformBenutzer final : public QDialog
{
    Q_OBJECT
public:
    explicit TformBenutzer(QWidget* parent = nullptr);
    ~TformBenutzer() override;

    QString LoginName() const;
    QString ExpPfad() const;
    bool MaskeLeeren() const;
    void SetMaskeLeeren(bool wert);
    void Logout();
    void AlleAusloggen();
    void FenstereinstellungenSpeichern();
    Anmeldestand& Stand() { return *m_stand; }

    // The configured TIRVO inbox for new rows (the directory window's TirvoExpPfad).
    std::function<QString()> TirvoExpPfad;

signals:
    void HilfeAngefordert(int kontext);

protected:
    void showEvent(QShowEvent* ereignis) override;

private:
    void btnAnmeldenClick();
    void btnUebernehmenClick();
    void neueZeile();
    bool speichern();
    void oeffnen();

    std::unique_ptr<Anmeldestand> m_stand;
    QSqlTableModel* m_modell = nullptr;
    QTableView* m_grid = nullptr;
    bool Neu = false;
};

extern TformBenutzer* formBenutzer;
