#pragma once

#include "mail/mailkomponist.h"
#include "mail/mailkonten.h"
#include "mail/mailsenden.h"

#include <QDialog>

#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTextBrowser;
class QTextEdit;
class TShellDropZiel;

// The mail composer "Ablavo Serien-eMail": interactively from "Emailtest", without the user for the hand-over's
// partner mails.
class TformEMail final : public QDialog, public Mailkomponist
{
    Q_OBJECT
public:
    explicit TformEMail(QWidget* parent = nullptr);
    ~TformEMail() override;

    bool bMassenMail = false;
    bool Gesendet = false;

    // The showing step: menus, rows, mail format, accounts (with the question when there is none).
    void FormShow();
    // "Mail senden".
    void btnSendenClick();
    // Builds and sends the mail of the window through the account; messages as the sender gives them.
    bool SendEMail(const MailEntwurf& entwurf, const Mailkonto& konto);
    void GroesseDerAnhaengeBerechnen();
    // The accounts again ("select * from mailkonten "), the first one current.
    void MailkontenLaden();
    void AnlagenHinzufuegen(const QStringList& pfade);

    // Mailkomponist
    void FuerVersandVorbereiten() override;
    void Fuellen(const QString& text, const QString& empfaenger, const QString& anlage, const QString& betreff) override;
    bool AusStapelscanSenden(const QString& temporaereAnlage, const std::function<void(int)>& fortschritt) override;

    QLineEdit* Empfaenger() const { return m_empfaenger; }
    QLineEdit* Blindkopie() const { return m_bcc; }
    QLineEdit* Betreff() const { return m_betreff; }
    QTextEdit* Text() const { return m_text; }
    QPlainTextEdit* HtmlQuelle() const { return m_htmlQuelle; }
    QListWidget* Anlagen() const { return m_anlagen; }
    QLabel* AnlagenGroesse() const { return m_groesse; }
    QComboBox* Konten() const { return m_konten; }
    QComboBox* Mailformat() const { return m_format; }
    QAction* BlindkopieZeigen() const { return m_bccZeigen; }
    QPushButton* MailSenden() const { return m_senden; }
    QProgressBar* Fortschritt() const { return m_fortschritt; }
    const std::vector<Mailkonto>& Kontenliste() const { return m_kontenliste; }

protected:
    void showEvent(QShowEvent* ereignis) override;
    void closeEvent(QCloseEvent* ereignis) override;

private:
    void aufbauen();
    void zeilenAnordnen();
    // Rows, menu item and button of the caller-driven mode (`bMassenMail`) or of the interactive one.
    void massenmodusAnwenden();
    void formatAnwenden();
    void schriftAendern(int schritt);
    void anlageOeffnen(const QString& pfad);
    MailEntwurf entwurf() const;
    // The temporary attachment of a failed partner mail, removed once sent or discarded.
    void temporaereAnlageEntfernen();

    QComboBox* m_format = nullptr;
    QComboBox* m_konten = nullptr;
    QRadioButton* m_hoch = nullptr;
    QRadioButton* m_gering = nullptr;
    QRadioButton* m_normal = nullptr;
    QPushButton* m_senden = nullptr;
    QWidget* m_empfaengerZeile = nullptr;
    QWidget* m_bccZeile = nullptr;
    QLineEdit* m_empfaenger = nullptr;
    QLineEdit* m_bcc = nullptr;
    QLineEdit* m_betreff = nullptr;
    QTabWidget* m_reiter = nullptr;
    QWidget* m_seiteText = nullptr;
    QWidget* m_seiteHtml = nullptr;
    QWidget* m_seiteQuelle = nullptr;
    QTextEdit* m_text = nullptr;
    QTextBrowser* m_htmlAnsicht = nullptr;
    QPlainTextEdit* m_htmlQuelle = nullptr;
    QPushButton* m_kleiner = nullptr;
    QPushButton* m_groesser = nullptr;
    QListWidget* m_anlagen = nullptr;
    QLabel* m_groesse = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_fortschritt = nullptr;
    QLabel* m_sendePanel = nullptr;
    QAction* m_bccZeigen = nullptr;
    QAction* m_mailkonten = nullptr;
    TShellDropZiel* m_abwurf = nullptr;
    std::vector<Mailkonto> m_kontenliste;
    bool m_ersteAnzeige = true;
    bool m_erzeugungsfehler = false;
    bool m_sendet = false; // a transfer runs; the showing step waits
    QString m_temporaereAnlage;
};
