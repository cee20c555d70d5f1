/*
 * Builds and runs the mail window, which gathers its fields into a MailEntwurf and hands it with
 * the chosen account to the free function SendEMail. A mail the user writes goes out through
 * btnSendenClick; a partner mail goes through FuerVersandVorbereiten, Fuellen and
 * AusStapelscanSenden, in that order, since the first step clears what the second fills in.
 * bMassenMail decides which rows and buttons show. m_temporaereAnlage names an attachment file to
 * delete once the mail is sent or discarded. m_konten and m_kontenliste are filled in the same
 * order, so an index in one is valid in the other.
 */
#include "mail/formemail.h"

#include "mail/formmailkontoeinrichten.h"
#include "mail/formpostausgang.h"
#include "mail/postausgang.h"
#include "mail/komposition.h"
#include "platform/abwurfziel.h"
#include "platform/meldungen.h"
#include "platform/oeffnen.h"
#include "common/warten.h"
#include "settings/dm.h"

#include <QAction>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <atomic>

namespace {

constexpr int Zeilenhoehe = 21;
constexpr int Mindestschrift = 8;
constexpr int MaxPfadlaenge = 255;

// Label and field sit in a widget of their own, so that zeilenAnordnen can hide or show the whole
// row with one call.
QWidget* zeile(const QString& beschriftung, QLineEdit* feld, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(beschriftung, w);
    label->setMinimumWidth(110);
    label->setBuddy(feld);
    l->addWidget(label);
    l->addWidget(feld, 1);
    w->setFixedHeight(Zeilenhoehe + 4);
    return w;
}

} // namespace

TformEMail::TformEMail(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formEMail"));
    setWindowTitle(QStringLiteral("Ablavo Serien-eMail"));
    aufbauen();
    resize(1000, 760);
}

TformEMail::~TformEMail() = default;

// Creates the widgets from top to bottom and connects them. The format and row rules are applied
// last, because they reach into tabs and rows that must exist by then.
void TformEMail::aufbauen()
{
    auto* haupt = new QVBoxLayout(this);
    auto* menue = new QMenuBar(this);
    haupt->setMenuBar(menue);
    QMenu* ansicht = menue->addMenu(QStringLiteral("Ansicht"));
    m_bccZeigen = ansicht->addAction(QStringLiteral("Feld \"Blindkopie\" zeigen"));
    m_bccZeigen->setCheckable(true);
    // triggered fires on the user's click but not on setChecked, so code that changes the tick has
    // to call zeilenAnordnen itself, as massenmodusAnwenden does.
    connect(m_bccZeigen, &QAction::triggered, this, [this] { zeilenAnordnen(); });
    QMenu* einstellungen = menue->addMenu(QStringLiteral("Einstellungen"));
    einstellungen->addAction(QStringLiteral("Fenster auf Standardgröße setzen"), this, [this] { resize(1000, 760); });
    QAction* postausgang = einstellungen->addAction(QStringLiteral("Nicht gesendete Mails im Postausgang erneut senden"));
    postausgang->setCheckable(true);
    // Set before the connect, so that showing the stored choice does not write it back.
    postausgang->setChecked(postausgang::ErneutSenden());
    connect(postausgang, &QAction::toggled, this, [](bool an) { postausgang::SetErneutSenden(an); });
    einstellungen->addAction(QStringLiteral("Postausgang anzeigen"), this, [this] {
        TformPostausgang liste(this);
        liste.exec();
    });
    m_mailkonten = einstellungen->addAction(QStringLiteral("Mailkonten"), this, [this] {
        TformMailkontoEinrichten konto(this);
        konto.exec();
        // The dialog may have added, changed or removed accounts, so the selection list is
        // rebuilt.
        MailkontenLaden();
    });
    menue->addAction(QStringLiteral("Beenden"), this, &QDialog::close);

    auto* leiste = new QHBoxLayout;
    leiste->addWidget(new QLabel(QStringLiteral("Mailformat:"), this));
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("cboxMailformat"));
    m_format->addItems({QStringLiteral("NurText"), QStringLiteral("HTML")});
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] { formatAnwenden(); });
    leiste->addWidget(m_format);
    leiste->addWidget(new QLabel(QStringLiteral("Absenderkonto wählen"), this));
    m_konten = new QComboBox(this);
    m_konten->setObjectName(QStringLiteral("cboxKonto"));
    m_konten->setMinimumWidth(200);
    leiste->addWidget(m_konten);
    leiste->addWidget(new QLabel(QStringLiteral("Priorität"), this));
    m_hoch = new QRadioButton(QStringLiteral("Hoch"), this);
    m_gering = new QRadioButton(QStringLiteral("Gering"), this);
    m_normal = new QRadioButton(QStringLiteral("Normal"), this);
    m_normal->setChecked(true);
    for (QRadioButton* r : {m_hoch, m_gering, m_normal})
        leiste->addWidget(r);
    leiste->addStretch(1);
    m_senden = new QPushButton(QStringLiteral("Mail senden"), this);
    m_senden->setObjectName(QStringLiteral("btnSenden"));
    connect(m_senden, &QPushButton::clicked, this, &TformEMail::btnSendenClick);
    leiste->addWidget(m_senden);
    auto* beenden = new QPushButton(QStringLiteral("Beenden"), this);
    connect(beenden, &QPushButton::clicked, this, &QDialog::close);
    leiste->addWidget(beenden);
    haupt->addLayout(leiste);

    m_empfaenger = new QLineEdit(this);
    m_empfaenger->setObjectName(QStringLiteral("editEmpfaenger"));
    m_bcc = new QLineEdit(this);
    m_bcc->setObjectName(QStringLiteral("editBlindkopie"));
    m_betreff = new QLineEdit(this);
    m_betreff->setObjectName(QStringLiteral("editBetreff"));
    m_empfaengerZeile = zeile(QStringLiteral("Empfänger "), m_empfaenger, this);
    m_bccZeile = zeile(QStringLiteral("Blindkopie an  "), m_bcc, this);
    haupt->addWidget(m_empfaengerZeile);
    haupt->addWidget(m_bccZeile);
    haupt->addWidget(zeile(QStringLiteral("Mailbetreff  "), m_betreff, this));

    auto* schrift = new QHBoxLayout;
    m_kleiner = new QPushButton(QStringLiteral("Schrift kleiner"), this);
    m_groesser = new QPushButton(QStringLiteral("Schrift größer"), this);
    connect(m_kleiner, &QPushButton::clicked, this, [this] { schriftAendern(-2); });
    connect(m_groesser, &QPushButton::clicked, this, [this] { schriftAendern(2); });
    schrift->addStretch(1);
    schrift->addWidget(m_kleiner);
    schrift->addWidget(m_groesser);
    haupt->addLayout(schrift);

    m_reiter = new QTabWidget(this);
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("memoText"));
    m_text->setAcceptRichText(false);
    m_text->setFont(QFont(QStringLiteral("Arial"), 10));
    m_text->setPlainText(QStringLiteral("Testnachricht"));
    m_htmlAnsicht = new QTextBrowser(this);
    // A click on a link in the preview neither navigates inside the view nor opens a browser.
    m_htmlAnsicht->setOpenLinks(false);
    m_htmlAnsicht->setOpenExternalLinks(false);
    m_htmlQuelle = new QPlainTextEdit(this);
    m_htmlQuelle->setObjectName(QStringLiteral("memoHtml"));
    // The source is the text that gets sent; the preview is rendered anew from it on each change
    // and is never read back.
    connect(m_htmlQuelle, &QPlainTextEdit::textChanged, this, [this] { m_htmlAnsicht->setHtml(m_htmlQuelle->toPlainText()); });
    m_seiteText = m_text;
    m_seiteHtml = m_htmlAnsicht;
    m_seiteQuelle = m_htmlQuelle;
    m_reiter->addTab(m_text, QStringLiteral("Nur Text"));
    m_reiter->addTab(m_htmlAnsicht, QStringLiteral("HTML Ansicht"));
    m_reiter->addTab(m_htmlQuelle, QStringLiteral("HTML Quellcode"));
    // The font buttons change only the plain text editor, so they disappear while another page is
    // in front.
    connect(m_reiter, &QTabWidget::currentChanged, this, [this] {
        const bool text = m_reiter->currentWidget() == m_seiteText;
        m_kleiner->setVisible(text);
        m_groesser->setVisible(text);
    });
    haupt->addWidget(m_reiter, 1);

    auto* anlagenKopf = new QHBoxLayout;
    anlagenKopf->addWidget(new QLabel(QStringLiteral("Liste der Anlagen"), this));
    m_groesse = new QLabel(this);
    m_groesse->setObjectName(QStringLiteral("lblAnlagenGroesse"));
    m_groesse->hide();
    anlagenKopf->addWidget(m_groesse);
    anlagenKopf->addStretch(1);
    auto* entfernen = new QPushButton(QStringLiteral("Markierte Anlage entfernen"), this);
    auto* alleEntfernen = new QPushButton(QStringLiteral("Alle Anlagen entfernen"), this);
    auto* hinzufuegen = new QPushButton(QStringLiteral("Anlage hinzufügen"), this);
    anlagenKopf->addWidget(entfernen);
    anlagenKopf->addWidget(alleEntfernen);
    anlagenKopf->addWidget(hinzufuegen);
    haupt->addLayout(anlagenKopf);
    m_anlagen = new QListWidget(this);
    m_anlagen->setObjectName(QStringLiteral("lbAnlagen"));
    m_anlagen->setMaximumHeight(100);
    haupt->addWidget(m_anlagen);
    connect(entfernen, &QPushButton::clicked, this, [this] {
        // Deleting an item also takes it out of the list widget; with nothing selected this
        // deletes a null pointer, which does nothing.
        delete m_anlagen->currentItem();
        GroesseDerAnhaengeBerechnen();
    });
    connect(alleEntfernen, &QPushButton::clicked, this, [this] {
        m_anlagen->clear();
        GroesseDerAnhaengeBerechnen();
    });
    connect(hinzufuegen, &QPushButton::clicked, this, [this] {
        AnlagenHinzufuegen(meldungen().DateienOeffnen({QStringLiteral("Anlage hinzufügen"), QString(),
                                                        QStringLiteral("Alle Dateien (*.*)")},
                                                       true));
    });
    connect(m_anlagen, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* e) { anlageOeffnen(e->text()); });

    m_sendePanel = new QLabel(QStringLiteral("Mail wird gesendet ....."), this);
    m_sendePanel->setAlignment(Qt::AlignCenter);
    m_sendePanel->hide();
    haupt->addWidget(m_sendePanel);
    auto* fuss = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_fortschritt = new QProgressBar(this);
    m_fortschritt->setObjectName(QStringLiteral("pbSenden"));
    m_fortschritt->setRange(0, 100);
    m_status->hide();
    m_fortschritt->hide();
    fuss->addWidget(m_status, 1);
    fuss->addWidget(m_fortschritt);
    haupt->addLayout(fuss);

    m_abwurf = new TShellDropZiel(this);
    // Keeps only existing files with a path of at most 255 characters. Two files and a folder
    // dropped together add two entries; the folder is passed over without a message.
    m_abwurf->OnDrop = [this](const TDropRec& rec, QWidget*) {
        QStringList pfade;
        for (const QString& pfad : rec.Files) {
            if (pfad.size() <= MaxPfadlaenge && QFileInfo(pfad).isFile())
                pfade << pfad;
        }
        AnlagenHinzufuegen(pfade);
    };
    m_abwurf->Registrieren(this);
    m_abwurf->Registrieren(m_anlagen);

    setTabOrder(m_empfaenger, m_bcc);
    setTabOrder(m_bcc, m_betreff);
    setTabOrder(m_betreff, m_text);
    formatAnwenden();
    zeilenAnordnen();
}

// Brings the window in line with bMassenMail, so it has to be called after each change of that
// flag. Turning the mode on empties both address fields; turning it off leaves the recipient
// untouched, which AusStapelscanSenden relies on after a failure.
void TformEMail::massenmodusAnwenden()
{
    if (bMassenMail) {
        // Unticked as well as disabled, because zeilenAnordnen goes by the tick and would
        // otherwise keep the blind copy row on screen.
        m_bccZeigen->setChecked(false);
        m_bccZeigen->setEnabled(false);
        m_empfaenger->clear();
        m_bcc->clear();
    } else {
        m_bccZeigen->setEnabled(true);
    }
    m_senden->setVisible(!bMassenMail);
    zeilenAnordnen();
}

void TformEMail::zeilenAnordnen()
{
    m_empfaengerZeile->setVisible(!bMassenMail);
    m_bccZeile->setVisible(m_bccZeigen->isChecked());
}

// Index 1 of the format box is HTML. Plain text shows tab 0 alone, HTML shows tabs 1 and 2 and
// brings the preview to the front. Hidden editors keep their content, so switching back and forth
// loses nothing.
void TformEMail::formatAnwenden()
{
    const bool html = m_format->currentIndex() == 1;
    m_reiter->setTabVisible(0, !html);
    m_reiter->setTabVisible(1, html);
    m_reiter->setTabVisible(2, html);
    m_reiter->setCurrentIndex(html ? 1 : 0);
}

void TformEMail::schriftAendern(int schritt)
{
    QFont f = m_text->font();
    // Steps are two points with a floor of 8: starting from 10, one step down gives 8 and a
    // further one stays at 8. There is no upper limit.
    f.setPointSize(qMax(Mindestschrift, f.pointSize() + schritt));
    m_text->setFont(f);
}

void TformEMail::anlageOeffnen(const QString& pfad)
{
    // The choice of a program is offered only when none is assigned to the file; other failures do
    // not lead to it.
    if (oeffner().Oeffnen(pfad) == Dateioeffner::Ergebnis::KeinProgramm)
        oeffner().OeffnenMit(pfad);
}

void TformEMail::showEvent(QShowEvent* ereignis)
{
    QDialog::showEvent(ereignis);
    // The showing step may ask a question; it runs once the window is on the screen.
    if (!ereignis->spontaneous())
        QTimer::singleShot(0, this, [this] {
            // A transfer may have begun before the timer fires; FormShow would then rebuild the
            // account list and perhaps open a question in the middle of it.
            if (!m_sendet)
                FormShow();
        });
}

// The preparation for each showing. FuerVersandVorbereiten also calls it directly, so it must not
// assume that the window is visible.
void TformEMail::FormShow()
{
    m_mailkonten->setEnabled(true);
    massenmodusAnwenden();
    if (m_erzeugungsfehler)
        meldungen().Fehler(QStringLiteral("Beim Erzeugen des Formulars ist ein Fehler aufgetreten! Der Mailversand "
                                          "wird nicht fehlerfrei arbeiten!"));
    // Only the first showing resets the front tab; later ones leave the user on the page last
    // used.
    if (m_ersteAnzeige) {
        m_ersteAnzeige = false;
        formatAnwenden();
    }
    MailkontenLaden();
    // Asked on each showing for as long as no account could be loaded. After the dialog the list
    // is read again, so a new account can be used at once.
    if (m_kontenliste.empty()
        && meldungen().Frage(QStringLiteral("Bisher ist kein Mailkonto angelegt. Bevor Sie eMail versenden können,\n"
                                            "müssen Sie ein Mailkonto anlegen.\n\nMöchten Sie jetzt ein Mailkonto anlegen?"),
                             Knopf::Ja | Knopf::Nein | Knopf::Abbrechen)
               == Knopf::Ja) {
        TformMailkontoEinrichten konto(this);
        konto.exec();
        MailkontenLaden();
    }
}

// Rebuilds m_konten and m_kontenliste together, which keeps their indexes equal. Each load selects
// the first account again, so an earlier choice is not kept. Without a DM both stay empty.
void TformEMail::MailkontenLaden()
{
    m_konten->clear();
    m_kontenliste.clear();
    if (!DM)
        return;
    QStringList fehler;
    try {
        // A missing table counts as having no accounts, not as an error.
        if (DM->TabelleExistiert(QStringLiteral("mailkonten")))
            m_kontenliste = mailkonten::Laden(*DM, DM->Siegel(), &fehler);
    } catch (const DatenbankFehler& e) {
        fehler << e.Text();
    }
    for (const Mailkonto& k : m_kontenliste)
        m_konten->addItem(k.MkBezeichnung);
    if (!m_kontenliste.empty())
        m_konten->setCurrentIndex(0);
    // Shown as one message after the box is filled, so that accounts which did load can already be
    // chosen.
    if (!fehler.isEmpty())
        meldungen().Fehler(fehler.join(QLatin1Char('\n')));
}

void TformEMail::AnlagenHinzufuegen(const QStringList& pfade)
{
    for (const QString& pfad : pfade)
        m_anlagen->addItem(pfad);
    GroesseDerAnhaengeBerechnen();
}

// The list widget is the only store of the attachments, with the full path as the item text.
// Whoever adds or removes entries has to call this, or the size shown goes stale.
void TformEMail::GroesseDerAnhaengeBerechnen()
{
    QStringList pfade;
    for (int i = 0; i < m_anlagen->count(); ++i)
        pfade << m_anlagen->item(i)->text();
    // The leading :: is needed because the member of the same name hides the free function.
    const Anlagenanzeige a = ::GroesseDerAnhaengeBerechnen(pfade);
    m_groesse->setVisible(a.sichtbar);
    m_groesse->setText(a.text);
    m_groesse->setStyleSheet(QStringLiteral("color: %1").arg(a.farbe));
}

// Takes the fields as they are, with both the plain text and the HTML. The caller has to empty the
// body that is not to be sent.
MailEntwurf TformEMail::entwurf() const
{
    MailEntwurf e;
    e.empfaenger = m_empfaenger->text();
    // isVisibleTo ignores whether the window itself is on screen; isVisible would be false in a
    // hidden window and drop the address. Text in a hidden blind copy row is not sent.
    e.blindkopie = m_bccZeile->isVisibleTo(this) && !bMassenMail ? m_bcc->text() : QString();
    e.betreff = m_betreff->text();
    e.text = m_text->toPlainText();
    e.html = m_htmlQuelle->toPlainText();
    for (int i = 0; i < m_anlagen->count(); ++i)
        e.anlagen << m_anlagen->item(i)->text();
    // High gives 1, low gives -1, normal gives 0.
    e.prioritaet = m_hoch->isChecked() ? 1 : m_gering->isChecked() ? -1 : 0;
    return e;
}

// Sends one mail and tells the user about a failure. True means that the mail was sent or has been
// placed in the outbox; either way the caller treats it as settled.
bool TformEMail::SendEMail(const MailEntwurf& e, const Mailkonto& konto)
{
    const QString datei = DM ? DM->NeuerTempdateiname(QStringLiteral(".html")) : QString();
    // The worker reports every few bytes; only a new percentage goes to the window.
    std::atomic<int> letzter{-1};
    QPointer<TformEMail> selbst(this);
    // Holds letzter by reference, so the callback must not be used after this method returns. The
    // lambda it queues for the window copies its values instead, because it may run later.
    const mailtransport::Fortschritt fortschritt = [&letzter, selbst](qint64 bisher, qint64 gesamt) {
        const int prozent = Fortschrittsprozent(bisher, gesamt);
        // exchange stores the new value and returns the old one in a single step: after 41,
        // another 41 is dropped and 42 is passed on.
        if (letzter.exchange(prozent) == prozent)
            return;
        QMetaObject::invokeMethod(selbst.data(), [selbst, bisher, gesamt, prozent] {
            // The window may have been destroyed while the call was waiting in the queue.
            if (!selbst)
                return;
            selbst->m_status->setText(Fortschrittstext(bisher, gesamt));
            selbst->m_fortschritt->setValue(prozent);
        }, Qt::QueuedConnection);
    };
    m_fortschritt->setValue(0);
    m_fortschritt->show();
    m_status->show();
    // Goes back to its former value on every way out, including an exception.
    const QScopedValueRollback<bool> sendet(m_sendet, true);
    const Sendeergebnis ergebnis = ::SendEMail(e, konto, datei, fortschritt);
    bool imPostausgang = false;
    if (!ergebnis.gesendet && DM) {
        try {
            // The outbox gets the temporary file's name too, so this must come before the file is
            // removed below.
            imPostausgang = postausgang::EinstellenFallsVoruebergehend(*DM, DM->PCID, konto, ergebnis, datei, e.betreff);
        } catch (const DatenbankFehler& fehler) {
            meldungen().Fehler(fehler.Text());
        }
    }
    QFile::remove(datei);
    m_fortschritt->hide();
    m_status->hide();
    if (imPostausgang) {
        meldungen().Information(ergebnis.meldung + QStringLiteral("\n\nDie Mail liegt im Postausgang und wird erneut gesendet."));
        // Reported as success, so that the window closes; a user who pressed send again would
        // produce a second copy beside the one in the outbox.
        return true;
    }
    if (!ergebnis.gesendet)
        meldungen().Fehler(ergebnis.meldung);
    return ergebnis.gesendet;
}

// Checks the recipient, then the subject, then the account, and stops at the first objection with
// the window unchanged. Only an empty subject can be waved through, by answering yes.
void TformEMail::btnSendenClick()
{
    const QString fehler = EmpfaengerFehler(m_empfaenger->text(), m_bccZeile->isVisibleTo(this));
    if (!fehler.isEmpty()) {
        meldungen().Fehler(fehler);
        m_empfaenger->setFocus();
        return;
    }
    if (m_betreff->text().trimmed().isEmpty()
        && meldungen().Frage(QStringLiteral("Möchten Sie die Mail ohne Betreff versenden?"),
                             Knopf::Ja | Knopf::Nein | Knopf::Abbrechen)
               != Knopf::Ja) {
        m_betreff->setFocus();
        return;
    }
    const int konto = m_konten->currentIndex();
    // currentIndex is -1 when the box is empty; the upper bound guards the access to the list
    // below.
    if (konto < 0 || konto >= static_cast<int>(m_kontenliste.size())) {
        meldungen().Fehler(QStringLiteral("Bitte wählen Sie ein Absenderkonto."));
        return;
    }
    MailEntwurf e = entwurf();
    // Only the body of the chosen format travels; the other editor may still hold text from before
    // a switch.
    if (m_format->currentIndex() == 1)
        e.text.clear();
    else
        e.html.clear();
    m_sendePanel->show();
    // A copy: the list may be loaded again while the transfer runs.
    const Mailkonto absender = m_kontenliste[static_cast<size_t>(konto)];
    const bool ok = SendEMail(e, absender);
    m_sendePanel->hide();
    if (ok) {
        Gesendet = true;
        temporaereAnlageEntfernen();
        // Hiding does not go through closeEvent, so no question about discarding appears after a
        // successful send.
        hide();
    } else {
        // SendEMail has already shown the reason; this only explains why the window stays open.
        meldungen().Information(QStringLiteral("Fenster wird nicht geschlossen, weil ein Fehler beim Senden auftrat!"));
    }
}

// Puts the window into its starting state for a partner mail. FormShow runs with bMassenMail off,
// as for an ordinary mail, and the mode is switched on only after the fields are empty.
// Attachments are left alone here; Fuellen replaces them.
void TformEMail::FuerVersandVorbereiten()
{
    bMassenMail = false;
    m_format->setCurrentIndex(0);
    FormShow();
    m_betreff->clear();
    m_empfaenger->clear();
    m_text->clear();
    m_htmlQuelle->clear();
    setWindowTitle(QStringLiteral("Neue Email"));
    m_reiter->setCurrentIndex(0);
    bMassenMail = true;
    // No blind copy of an earlier interactive mail may travel with a partner mail.
    massenmodusAnwenden();
    MailkontenLaden();
}

// Call after FuerVersandVorbereiten, which would wipe these fields. The attachment replaces the
// whole list, so none from an earlier mail goes along.
void TformEMail::Fuellen(const QString& text, const QString& empfaenger, const QString& anlage, const QString& betreff)
{
    m_text->setPlainText(text);
    m_empfaenger->setText(empfaenger);
    m_anlagen->clear();
    AnlagenHinzufuegen({anlage});
    m_betreff->setText(betreff);
}

// Sends the filled mail without the user and takes over temporaereAnlage, which it deletes on
// success. On failure it opens the window with the mail still filled in and keeps the file, so
// that the user can try again.
bool TformEMail::AusStapelscanSenden(const QString& temporaereAnlage, const std::function<void(int)>& fortschritt)
{
    // A file left from an earlier failed mail goes first, because the next line overwrites its
    // name.
    temporaereAnlageEntfernen();
    m_temporaereAnlage = temporaereAnlage;
    // This path does not choose a body by format as btnSendenClick does, so HTML left in the
    // editor would be sent as well.
    m_htmlQuelle->clear();
    m_normal->setChecked(true);
    // Passes the bar's percentages on to the caller. valueChanged fires only when the value really
    // changes, so repeated values are not reported.
    const QMetaObject::Connection verbindung =
        fortschritt ? connect(m_fortschritt, &QProgressBar::valueChanged, this, [fortschritt](int p) { fortschritt(p); })
                    : QMetaObject::Connection();
    bool ok = false;
    const int konto = m_konten->currentIndex();
    if (konto >= 0 && konto < static_cast<int>(m_kontenliste.size())) {
        const Mailkonto absender = m_kontenliste[static_cast<size_t>(konto)];
        ok = SendEMail(entwurf(), absender);
    }
    else
        meldungen().Fehler(QStringLiteral("Es ist kein Mailkonto angelegt; die Mail an den Vertriebspartner wird nicht gesendet."));
    // Without this, fortschritt would still be called during later sends from this window. An
    // empty connection is simply ignored.
    disconnect(verbindung);
    if (ok) {
        temporaereAnlageEntfernen();
        return true;
    }
    // The user sees the filled mail and may send it again: recipient row and "Mail senden" come back.
    bMassenMail = false;
    massenmodusAnwenden();
    m_sendePanel->hide();
    show();
    meldungen().Information(QStringLiteral("Beim Senden trat ein Fehler auf!"));
    return false;
}

// Tries up to six times with a second between attempts, so it gives up after about five seconds.
// Wait keeps the window handling its events meanwhile. The name is forgotten even if the file
// could not be removed, so closing the window does not ask about it.
void TformEMail::temporaereAnlageEntfernen()
{
    if (m_temporaereAnlage.isEmpty())
        return;
    // A viewer may still hold the copy for a moment.
    for (int versuch = 0; versuch < 6 && QFile::exists(m_temporaereAnlage); ++versuch) {
        if (!QFile::remove(m_temporaereAnlage) && versuch < 5)
            Wait(1000);
    }
    m_temporaereAnlage.clear();
}

void TformEMail::closeEvent(QCloseEvent* ereignis)
{
    // A name still held here means that the partner mail has not gone out, since every successful
    // send clears it. Declining keeps both the window and the file; agreeing deletes the file
    // before the window closes.
    if (!m_temporaereAnlage.isEmpty()) {
        if (!meldungen().Frage(QStringLiteral("Die Mail an den Vertriebspartner wurde nicht gesendet. Möchten Sie "
                                              "sie verwerfen?"))) {
            ereignis->ignore();
            return;
        }
        temporaereAnlageEntfernen();
    }
    QDialog::closeEvent(ereignis);
}
