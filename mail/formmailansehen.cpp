/*
 * Shows one mail file read-only in a dialog whose entire content sits in a panel that a host can
 * borrow. ChangeMail passes the file name and temporary folder to m_logik, has it read the mail on
 * a worker thread and gives the result to anzeigen, which fills the header rows, text, HTML page
 * and attachment list. MailBrowser displays the HTML file and puts link clicks and resource
 * requests through the checks in mailansicht, based on the same temporary folder. That folder
 * therefore has to be set before a page is loaded, and a borrowed panel has to come back before
 * its host is destroyed.
 */
#include "mail/formmailansehen.h"

#include "common/warten.h"
#include "platform/meldungen.h"
#include "platform/oeffnen.h"
#include "settings/dm.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// --- MailBrowser ----------------------------------------------------------------------------------------------

MailBrowser::MailBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // With its own navigation off, the browser just emits anchorClicked, and linkGeklickt decides
    // what happens. Left on, QTextBrowser would load the target itself before any check.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &MailBrowser::linkGeklickt);
}

// The page goes in through setHtml, so the pictures and style sheets it names are requested
// through loadResource. A file that cannot be opened leaves an empty view instead of the previous
// mail's page.
void MailBrowser::DateiZeigen(const QString& pfad)
{
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly)) {
        Leeren();
        return;
    }
    setHtml(mailansicht::HtmlDateiText(datei.readAll()));
}

void MailBrowser::Leeren()
{
    clear();
}

// Qt calls this for what a page refers to. The base class is deliberately not asked: a name that
// RessourcenDatei maps to no file yields an empty QVariant and is missing from the page, rather
// than being looked up elsewhere. An unreadable file ends the same way.
QVariant MailBrowser::loadResource(int type, const QUrl& name)
{
    const QString datei = mailansicht::RessourcenDatei(name, TempPfad);
    if (datei.isEmpty())
        return {};
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // Pictures go back as raw bytes, which QTextDocument decodes itself; text decoding would ruin
    // them. Other types, such as style sheets, are text and are decoded like the page.
    if (type == QTextDocument::ImageResource)
        return bytes;
    return mailansicht::HtmlDateiText(bytes);
}

void MailBrowser::linkGeklickt(const QUrl& adresse)
{
    switch (mailansicht::LinkPruefen(adresse, TempPfad)) {
    case mailansicht::Linkziel::ImBetrachter:
        // The blank address stands for no file, so it is handled before the file lookup. A link
        // that passes the check but yields no file leaves the current page as it is.
        if (adresse.toString() == QLatin1String("about:blank"))
            Leeren();
        else if (const QString datei = mailansicht::RessourcenDatei(adresse, TempPfad); !datei.isEmpty())
            DateiZeigen(datei);
        break;
    case mailansicht::Linkziel::System:
        oeffner().AdresseOeffnen(adresse);
        break;
    // A blocked link is ignored without a message.
    case mailansicht::Linkziel::Gesperrt:
        break;
    }
}

// --- TformMailansehen -----------------------------------------------------------------------------------------

namespace {

// CustomContextMenu replaces Qt's built-in menu with a signal, which the constructor connects to
// kontextmenue. A field made here without that connection would have no menu at all.
QPlainTextEdit* textfeld(QWidget* parent, bool umbrechen)
{
    auto* feld = new QPlainTextEdit(parent);
    feld->setReadOnly(true);
    feld->setLineWrapMode(umbrechen ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    feld->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    feld->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    feld->setContextMenuPolicy(Qt::CustomContextMenu);
    return feld;
}

// Wraps a view in a page without margins. The views are created without a parent, so this is where
// they get an owner that deletes them; the tabs are later looked up by this page, not by the view
// inside it.
QWidget* seite(QWidget* parent, QWidget* inhalt)
{
    auto* s = new QWidget(parent);
    auto* layout = new QVBoxLayout(s);
    layout->setContentsMargins(0, 0, 0, 0);
    inhalt->setParent(s);
    layout->addWidget(inhalt);
    return s;
}

} // namespace

// Everything is built under m_panelMain rather than directly under the dialog, so a host that
// takes this one widget gets the complete viewer.
TformMailansehen::TformMailansehen(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Mail ansehen"));
    auto* fensterLayout = new QVBoxLayout(this);
    fensterLayout->setContentsMargins(0, 0, 0, 0);
    m_panelMain = new QWidget(this);
    m_panelMain->setObjectName(QStringLiteral("panelMailansicht"));
    fensterLayout->addWidget(m_panelMain);
    auto* layout = new QVBoxLayout(m_panelMain);

    m_kopf = new QWidget(m_panelMain);
    m_kopf->setObjectName(QStringLiteral("panelKopf"));
    m_kopfRaster = new QGridLayout(m_kopf);
    m_kopfRaster->setContentsMargins(0, 0, 0, 0);
    m_kopfRaster->setHorizontalSpacing(8);
    m_kopfRaster->setVerticalSpacing(0);
    m_kopfRaster->setColumnStretch(1, 1);
    layout->addWidget(m_kopf);
    m_betreff = new QLabel(m_panelMain);
    m_betreff->setObjectName(QStringLiteral("lblBetreff"));
    QFont fett = m_betreff->font();
    fett.setBold(true);
    m_betreff->setFont(fett);
    m_betreff->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_betreff);

    m_reiter = new QTabWidget(m_panelMain);
    m_reiter->setObjectName(QStringLiteral("pcMail"));
    m_reiter->setDocumentMode(true);
    m_text = textfeld(nullptr, false);
    m_text->setObjectName(QStringLiteral("memoText"));
    m_html = new MailBrowser;
    m_html->setObjectName(QStringLiteral("WebBrowser1"));
    m_anlagen = new QListWidget;
    m_anlagen->setObjectName(QStringLiteral("lbAnlagen"));
    m_header = textfeld(nullptr, false);
    m_header->setObjectName(QStringLiteral("memoHeader"));
    m_seiteText = seite(m_reiter, m_text);
    m_seiteHtml = seite(m_reiter, m_html);
    m_seiteAnlagen = seite(m_reiter, m_anlagen);
    m_seiteHeader = seite(m_reiter, m_header);
    m_reiter->addTab(m_seiteText, QStringLiteral("Textansicht"));
    m_reiter->addTab(m_seiteHtml, QStringLiteral("HTML-Ansicht"));
    m_reiter->addTab(m_seiteAnlagen, QStringLiteral("Anlagen"));
    m_reiter->addTab(m_seiteHeader, QStringLiteral("Mail Header"));
    layout->addWidget(m_reiter, 1);

    auto* knoepfe = new QHBoxLayout;
    m_kleiner = new QPushButton(QStringLiteral("Schrift kleiner"), m_panelMain);
    m_kleiner->setObjectName(QStringLiteral("btnSchriftKleiner"));
    m_groesser = new QPushButton(QStringLiteral("Schrift größer"), m_panelMain);
    m_groesser->setObjectName(QStringLiteral("btnSchriftGroesser"));
    knoepfe->addWidget(m_kleiner);
    knoepfe->addWidget(m_groesser);
    knoepfe->addStretch();
    layout->addLayout(knoepfe);
    // "Smaller" stays disabled until the text has been enlarged once. Both buttons stay hidden
    // until reiterGewechselt runs for the first time.
    m_kleiner->setEnabled(false);
    m_kleiner->hide();
    m_groesser->hide();

    connect(m_kleiner, &QPushButton::clicked, this, [this] { schriftAendern(-2); });
    connect(m_groesser, &QPushButton::clicked, this, [this] { schriftAendern(2); });
    // Connected only after the tabs are in place: adding the first tab already emits
    // currentChanged, and reiterGewechselt needs both font buttons to exist.
    connect(m_reiter, &QTabWidget::currentChanged, this, &TformMailansehen::reiterGewechselt);
    connect(m_anlagen, &QListWidget::itemDoubleClicked, this, &TformMailansehen::AnlageOeffnen);
    for (QPlainTextEdit* ansicht : {m_text, m_header})
        connect(ansicht, &QWidget::customContextMenuRequested, this,
                [this, ansicht](const QPoint& stelle) { kontextmenue(ansicht, stelle); });
    zuruecksetzen();
}

TformMailansehen::~TformMailansehen() = default;

// A panel left with its host would be deleted along with it, as Qt parents delete their children,
// and m_panelMain would dangle. If the panel is already at home nothing happens, so repeated calls
// do no harm.
void TformMailansehen::PanelZurueck()
{
    if (m_panelMain->parentWidget() != this) {
        m_panelMain->setParent(this);
        layout()->addWidget(m_panelMain);
    }
}

// Run before each read, so that the previous mail's text, page and attachments are gone while the
// next one loads. Tabs are found through their page widget, which keeps this independent of the
// tab order.
void TformMailansehen::zuruecksetzen()
{
    m_anlagen->clear();
    m_text->clear();
    m_reiter->setTabVisible(m_reiter->indexOf(m_seiteAnlagen), false);
    m_reiter->setTabVisible(m_reiter->indexOf(m_seiteHtml), false);
    m_reiter->setCurrentWidget(m_seiteText);
    m_html->Leeren();
}

bool TformMailansehen::ChangeMail()
{
    // While a mail is read the window keeps handling events; a mail asked for meanwhile is shown afterwards.
    if (m_liest) {
        // No queue is needed, because the caller has already put the new name into
        // sMessageFileName and the running loop reads it afresh. If A is being read and B, then C
        // are asked for, one more pass follows and shows C. Here true means accepted, not yet
        // shown.
        m_nochmal = true;
        return true;
    }
    m_liest = true;
    mailansicht::Anzeige anzeige;
    do {
        m_nochmal = false;
        zuruecksetzen();
        m_logik.sMessageFileName = sMessageFileName;
        // The caller's function comes first, then the data module, then the system's folder.
        // QDir::tempPath returns no trailing slash, so one is added. Reader and browser must get
        // the same folder, or the browser would refuse the mail's own files.
        m_logik.TempPfad = TempPfadLesen ? TempPfadLesen() : (DM ? DM->TempPfad() : QDir::tempPath() + u'/');
        m_html->TempPfad = m_logik.TempPfad;
        // The early return above keeps a nested call from changing m_logik while the worker is
        // using it.
        anzeige = ImHintergrund([this] { return m_logik.ChangeMail(); });
    } while (m_nochmal);
    m_liest = false;
    // Only the last pass counts; the result of a superseded one, its error included, is dropped.
    if (!anzeige.fehler.isEmpty()) {
        meldungen().Fehler(anzeige.fehler);
        return false;
    }
    anzeigen(anzeige);
    return true;
}

void TformMailansehen::anzeigen(const mailansicht::Anzeige& a)
{
    // takeAt hands over the layout item but does not delete the label in it, so both are deleted
    // here. Otherwise old labels would stay visible beneath the new rows.
    while (QLayoutItem* eintrag = m_kopfRaster->takeAt(0)) {
        delete eintrag->widget();
        delete eintrag;
    }
    QFont fett = font();
    fett.setBold(true);
    for (int zeile = 0; zeile < a.kopfbereich.size(); ++zeile) {
        const mailansicht::Kopfbereichzeile& k = a.kopfbereich.at(zeile);
        for (int spalte = 0; spalte < 2; ++spalte) {
            auto* l = new QLabel(spalte == 0 ? k.beschriftung : k.wert, m_kopf);
            l->setFont(fett);
            // Header values come from the mail. Without the fixed plain format QLabel would guess,
            // and could render a value containing tags as rich text.
            l->setTextFormat(Qt::PlainText);
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_kopfRaster->addWidget(l, zeile, spalte);
        }
    }
    m_betreff->setText(a.betreffzeile);
    setWindowTitle(a.titel);
    m_header->setPlainText(a.mailHeader.join(u'\n'));
    m_text->setPlainText(a.text);
    for (const QString& name : a.anlagen)
        m_anlagen->addItem(name);
    if (a.htmlSichtbar) {
        m_reiter->setTabVisible(m_reiter->indexOf(m_seiteHtml), true);
        m_html->DateiZeigen(m_logik.sHTMLTempFileName);
    }
    if (!a.anlagen.isEmpty())
        m_reiter->setTabVisible(m_reiter->indexOf(m_seiteAnlagen), true);
    m_reiter->setCurrentWidget(a.aktiv == mailansicht::Reiter::Html ? m_seiteHtml : m_seiteText);
    // Called directly because setCurrentWidget emits currentChanged only on a real change. When
    // the text page was current already, the font buttons would otherwise remain hidden after the
    // first mail.
    reiterGewechselt();
    for (const QString& meldung : a.meldungen)
        meldungen().Information(meldung);
}

// QGridLayout does not shrink its row count when items are taken out. After a mail with five rows
// and then one with three, rowCount is still 5, and the two rows without labels are skipped.
QStringList TformMailansehen::Kopfbereich() const
{
    QStringList zeilen;
    for (int zeile = 0; zeile < m_kopfRaster->rowCount(); ++zeile) {
        QLayoutItem* links = m_kopfRaster->itemAtPosition(zeile, 0);
        QLayoutItem* rechts = m_kopfRaster->itemAtPosition(zeile, 1);
        if (!links || !rechts)
            continue;
        zeilen << qobject_cast<QLabel*>(links->widget())->text() + u'|' +
                      qobject_cast<QLabel*>(rechts->widget())->text();
    }
    return zeilen;
}

void TformMailansehen::AnlageOeffnen()
{
    QListWidgetItem* eintrag = m_anlagen->currentItem();
    if (!eintrag)
        return;
    QString fehler;
    const QStringList pfade = m_logik.AnlageBereitstellen(eintrag->text(), &fehler);
    // An empty result with an error text gives a message; an empty result without one ends
    // silently. One entry may yield several files, which are opened one after another below.
    if (pfade.isEmpty() && !fehler.isEmpty()) {
        meldungen().Fehler(QStringLiteral("Die Anlage %1 kann nicht gespeichert werden:\n%2").arg(eintrag->text(), fehler));
        return;
    }
    for (const QString& pfad : pfade) {
        const Dateioeffner::Ergebnis ergebnis = oeffner().Oeffnen(pfad);
        // Without an associated program the user is first offered a choice of programs, and the
        // message follows only if that returns false. If it succeeds, the second branch does not
        // apply either and nothing is reported.
        if (ergebnis == Dateioeffner::Ergebnis::KeinProgramm && !oeffner().OeffnenMit(pfad))
            meldungen().Information(
                QStringLiteral("Für die Datei %1 ist kein Programm zum Öffnen eingerichtet.").arg(QDir::toNativeSeparators(pfad)));
        else if (ergebnis == Dateioeffner::Ergebnis::Fehler)
            meldungen().Fehler(QStringLiteral("Die Datei %1 kann nicht geöffnet werden.").arg(QDir::toNativeSeparators(pfad)));
    }
}

// The size is checked before and after the step, with 8 points as the threshold. From 8, enlarging
// gives 10 and enables "smaller"; one step back gives 8 and disables it. From 9 the sizes run 11,
// 9, 7, so the result can fall just below 8 before the button goes off.
void TformMailansehen::schriftAendern(int punkte)
{
    QFont f = m_text->font();
    if (punkte < 0 && f.pointSize() <= 8)
        return;
    f.setPointSize(f.pointSize() + punkte);
    m_text->setFont(f);
    if (punkte > 0 && f.pointSize() > 8)
        m_kleiner->setEnabled(true);
    if (punkte < 0 && f.pointSize() <= 8)
        m_kleiner->setEnabled(false);
}

// The font buttons affect m_text alone, so they are shown only with its page.
void TformMailansehen::reiterGewechselt()
{
    const bool text = m_reiter->currentWidget() == m_seiteText;
    m_kleiner->setVisible(text);
    m_groesser->setVisible(text);
}

// The menu lives on the stack, which works because exec returns only once it has closed.
void TformMailansehen::kontextmenue(QPlainTextEdit* ansicht, const QPoint& stelle)
{
    QMenu menue(ansicht);
    QAction* kopieren = menue.addAction(QStringLiteral("Kopieren"), ansicht, &QPlainTextEdit::copy);
    kopieren->setEnabled(ansicht->textCursor().hasSelection());
    menue.addAction(QStringLiteral("Alles markieren"), ansicht, &QPlainTextEdit::selectAll);
    // Copying works on the selection, so everything is selected for a moment and then released. A
    // selection the user had made before is lost.
    menue.addAction(QStringLiteral("Alles kopieren"), ansicht, [ansicht] {
        ansicht->selectAll();
        ansicht->copy();
        QTextCursor c = ansicht->textCursor();
        c.clearSelection();
        ansicht->setTextCursor(c);
    });
    menue.exec(ansicht->mapToGlobal(stelle));
}
