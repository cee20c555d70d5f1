#pragma once

#include "mail/mailansicht.h"

#include <QDialog>
#include <QTextBrowser>

#include <functional>

class QGridLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The HTML view of a mail: no scripts, nothing from the network; pictures and pages only from the temporary
// folder; web and mail addresses go to the system, everything else stays unopened.
class MailBrowser final : public QTextBrowser
{
    Q_OBJECT
public:
    explicit MailBrowser(QWidget* parent = nullptr);
    QString TempPfad;
    // Shows a prepared HTML file, decoded by its meta charset.
    void DateiZeigen(const QString& pfad);
    // "about:blank".
    void Leeren();
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void linkGeklickt(const QUrl& adresse);
};

// One mail file shown read-only: header area, "Textansicht", "HTML-Ansicht", "Anlagen", "Mail Header". A host
// moves panelMain into its own area, sets sMessageFileName and calls ChangeMail.
class TformMailansehen final : public QDialog
{
    Q_OBJECT
public:
    explicit TformMailansehen(QWidget* parent = nullptr);
    ~TformMailansehen() override;

    QString sMessageFileName;
    // The per-user temporary folder; without it the data module's.
    std::function<QString()> TempPfadLesen;

    // Shows sMessageFileName; the file is read on a worker thread. false (after a German message naming the
    // file) when it cannot be read.
    bool ChangeMail();
    // Takes panelMain back before a host goes.
    void PanelZurueck();

    QWidget* panelMain() const { return m_panelMain; }
    mailansicht::Mailansicht& Logik() { return m_logik; }
    QTabWidget* Reiter() const { return m_reiter; }
    QPlainTextEdit* Textansicht() const { return m_text; }
    MailBrowser* HtmlAnsicht() const { return m_html; }
    QListWidget* Anlagen() const { return m_anlagen; }
    QPlainTextEdit* MailHeader() const { return m_header; }
    QLabel* Betreffzeile() const { return m_betreff; }
    QPushButton* SchriftKleiner() const { return m_kleiner; }
    QPushButton* SchriftGroesser() const { return m_groesser; }
    // The header area's rows as "label|value".
    QStringList Kopfbereich() const;
    // Double-click in the attachment list on the selected entry.
    void AnlageOeffnen();

private:
    void zuruecksetzen();
    void anzeigen(const mailansicht::Anzeige& anzeige);
    void schriftAendern(int punkte);
    void reiterGewechselt();
    void kontextmenue(QPlainTextEdit* ansicht, const QPoint& stelle);

    mailansicht::Mailansicht m_logik;
    QWidget* m_panelMain = nullptr;
    QWidget* m_kopf = nullptr;
    QGridLayout* m_kopfRaster = nullptr;
    QLabel* m_betreff = nullptr;
    QTabWidget* m_reiter = nullptr;
    QWidget* m_seiteText = nullptr;
    QWidget* m_seiteHtml = nullptr;
    QWidget* m_seiteAnlagen = nullptr;
    QWidget* m_seiteHeader = nullptr;
    QPlainTextEdit* m_text = nullptr;
    MailBrowser* m_html = nullptr;
    QListWidget* m_anlagen = nullptr;
    QPlainTextEdit* m_header = nullptr;
    QPushButton* m_kleiner = nullptr;
    QPushButton* m_groesser = nullptr;
    bool m_liest = false;
    bool m_nochmal = false;
};
