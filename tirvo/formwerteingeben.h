#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// "Bitte Wert eingeben": asks for the search value of a statement trial. The field keeps its text from one use
// to the next.
class TformWertEingeben final : public QDialog
{
    Q_OBJECT

public:
    explicit TformWertEingeben(QWidget* parent = nullptr);

    // Writing sets the value and the field; reading gives the field's text when the window was closed last.
    QString Wert() const { return fWert; }
    void setWert(const QString& wert);

    QLineEdit* editWert = nullptr;
    QPushButton* btnOK = nullptr;

protected:
    void done(int ergebnis) override;

private:
    QString fWert;
};

extern TformWertEingeben* formWertEingeben;
