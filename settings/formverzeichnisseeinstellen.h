#pragma once

#include "settings/verzeichnisse.h"

#include <QDialog>

#include <functional>

class Tabellennavigator;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSqlTableModel;
class QTableView;
class QWidget;

// "Verzeichnisse einstellen": the TIRVO inbox, the PDF start folders and the named target directories. Reading
// one of the path properties loads the saved values into the fields first.
class TformVerzeichnisseEinstellen final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HoeheEinVerzeichnis = 228;
    static constexpr int HoeheMehrereVerzeichnisse = 450;

    explicit TformVerzeichnisseEinstellen(QWidget* parent = nullptr);
    ~TformVerzeichnisseEinstellen() override;

    QString TirvoExpPfad();
    QString PDFImportPfad();
    QString PDFVerzImportPfad();
    // The check box "Mehrere Zielverzeichnisse benutzen" as it stands.
    bool MehrereVerzeichnisse() const;

    // The logged-in user's own inbox (TformBenutzer::ExpPfad).
    std::function<QString()> BenutzerExpPfad;

signals:
    void HilfeAngefordert(int kontext);

protected:
    void showEvent(QShowEvent* ereignis) override;

private:
    void laden();
    verzeichnisse::Felder felder() const;
    void cbMehrereVerzClick();
    void cboxBenutzerCloseUp();
    void btnUebernehmenClick();
    void btnSpeichernClick();
    void ordnerWaehlen(QLineEdit* feld, const QString& titel);
    void gridKontextmenue(const QPoint& punkt);

    QLineEdit* editTirvoExpPfad = nullptr;
    QLineEdit* editPDFImpPfad = nullptr;
    QLineEdit* editPDFVerzImpPfad = nullptr;
    QCheckBox* cbMehrereVerz = nullptr;
    QComboBox* cboxBenutzer = nullptr;
    QWidget* panelOben = nullptr;
    QWidget* panelListe = nullptr;
    QTableView* gridVerzeichnisse = nullptr;
    QSqlTableModel* m_modell = nullptr;
    Tabellennavigator* m_navigator = nullptr;
};

extern TformVerzeichnisseEinstellen* formVerzeichnisseEinstellen;
