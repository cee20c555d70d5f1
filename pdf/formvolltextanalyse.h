#pragma once

#include <QMainWindow>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class TformKfzKennzeichen;
class Volltextanalyse;

// The window "Volltextanalyse" (master menu): the program's full-text analysis on a text file, and the upkeep
// of the district code list.
class TformVolltextanalyse final : public QMainWindow
{
    Q_OBJECT
public:
    explicit TformVolltextanalyse(QWidget* parent = nullptr);

    Volltextanalyse& Analyse() const;

    void btnDateiOeffnenClick();
    void btnDatumSuchenClick();
    void btnKennzeichenSuchenClick();
    void KfzKennzeichenEinlesenClick();
    void KfzKennzeichenBearbeitenClick();

    QPlainTextEdit* memoVolltext = nullptr;
    QListWidget* lbKennzeichen = nullptr;
    QListWidget* lbDatum = nullptr;
    QListWidget* lbPartner = nullptr;
    QLineEdit* editAbsender = nullptr;
    QLineEdit* editEmpfaenger = nullptr;
    TformKfzKennzeichen* formKfzKennzeichen = nullptr;

private:
    void textUebernehmen();
};
