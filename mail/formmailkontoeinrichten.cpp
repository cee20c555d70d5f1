/*
 * Edits one mail account, the first one stored or a blank one, in a form built largely from a
 * table of text fields. FormShow loads the account into m_konto and anzeigen copies it to the
 * widgets; on saving, uebernehmen copies the widgets back before the record is written. Widgets
 * are found by names that match the account's members, so table, anzeigen and uebernehmen must use
 * the same spelling. m_bearbeitung notes changes made by the user and is cleared by loading and by
 * a successful save.
 */
#include "mail/formmailkontoeinrichten.h"

#include "mail/mailabruf.h"
#include "platform/meldungen.h"
#include "settings/dm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// One row of the form: a label with a line edit. The constructor turns each entry into widgets in
// table order.
struct Textfeld
{
    // Serves as object name and as key in m_felder and m_beschriftungen. The constructor also
    // compares it to find where extra rows belong, so renaming an entry here alone breaks those
    // places.
    const char* name;
    const char* beschriftung;
    // nullptr means no tooltip.
    const char* hinweis;
    // Shows the input as password dots; the value itself is held and copied like any other.
    bool maskiert;
};

// Fields in the order the eye and Tab go: account, incoming server, outgoing server.
constexpr Textfeld Textfelder[] = {
    {"MkBezeichnung", "Bezeichnung für dieses Konto:", nullptr, false},
    {"MkAbsenderAdresse", "Abs. Mailadresse:", nullptr, false},
    {"MkAbsenderName", "Absendername:", "Name, der als Absendername mitgeschickt wird", false},
    {"MkPOP3Server", "POP3 Server:", nullptr, false},
    {"MkPOP3Port", "POP3 Port:", nullptr, false},
    {"MkPOP3Konto", "POP3 Konto:", nullptr, false},
    {"MkPOP3Passwort", "POP3 Passwort:", nullptr, true},
    {"MkSMTPServer", "SMTP Server:", nullptr, false},
    {"MkSMTPPort", "SMTP Port:", nullptr, false},
    {"MkSMTPKonto", "SMTP Konto:", nullptr, false},
    {"MkSMTPPasswort", "SMTP Passwort:", nullptr, true},
};

// Yes/no members of the account are stored as "J" or "N". On reading, anzeigen accepts only an
// exact "J" as yes, so an empty value counts as no.
QString jn(bool an)
{
    return an ? QStringLiteral("J") : QStringLiteral("N");
}

} // namespace

// Walks through the field table with one running row number and inserts the rows that are not
// plain text fields on the way. The first three fields take rows 0 to 2, the default-account box
// row 3, the protocol row 4, and the incoming server follows in row 5.
TformMailkontoEinrichten::TformMailkontoEinrichten(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formMailkontoEinrichten"));
    setWindowTitle(QStringLiteral("Mailkonto einrichten"));
    auto* haupt = new QVBoxLayout(this);
    auto* raster = new QGridLayout;
    haupt->addLayout(raster);
    int zeile = 0;
    // Creates a check box and registers it in m_haken. It listens to clicked, not toggled, because
    // setChecked in anzeigen would also emit toggled and make mere loading look like an edit.
    const auto haken = [this](const char* name, const char* text, const char* hinweis = nullptr) {
        auto* h = new QCheckBox(QString::fromUtf8(text), this);
        h->setObjectName(QString::fromLatin1(name));
        if (hinweis)
            h->setToolTip(QString::fromUtf8(hinweis));
        connect(h, &QCheckBox::clicked, this, [this] { m_bearbeitung = true; });
        m_haken.insert(QString::fromLatin1(name), h);
        return h;
    };
    for (const Textfeld& t : Textfelder) {
        const QString name = QString::fromLatin1(t.name);
        if (name == QLatin1String("MkPOP3Server")) {
            raster->addWidget(haken("MkStandardKonto", "Dieses Konto beim Versand standardmäßig als Absenderkonto verwenden"),
                              zeile++, 1);
            raster->addWidget(new QLabel(QStringLiteral("Protokoll"), this), zeile, 0);
            m_protokoll = new QComboBox(this);
            m_protokoll->setObjectName(QStringLiteral("cboxProtokoll"));
            m_protokoll->addItems({QStringLiteral("POP3"), QStringLiteral("IMAP4")});
            connect(m_protokoll, &QComboBox::activated, this, &TformMailkontoEinrichten::ProtokollWaehlen);
            raster->addWidget(m_protokoll, zeile++, 1);
        }
        // Both boxes belong to the incoming server's block above and share one row, so the row
        // number advances only with the second.
        if (name == QLatin1String("MkSMTPServer")) {
            raster->addWidget(haken("MkPopPWSpeichern", "Passwort speichern"), zeile, 1);
            raster->addWidget(haken("MKPop3SSL", "SSL-Verschl."), zeile++, 2);
        }
        auto* label = new QLabel(QString::fromUtf8(t.beschriftung), this);
        auto* feld = new QLineEdit(this);
        feld->setObjectName(name);
        if (t.hinweis)
            feld->setToolTip(QString::fromUtf8(t.hinweis));
        if (t.maskiert)
            feld->setEchoMode(QLineEdit::Password);
        label->setBuddy(feld);
        // textEdited reports typing but not setText, so filling the form does not set the flag.
        connect(feld, &QLineEdit::textEdited, this, [this] { m_bearbeitung = true; });
        m_felder.insert(name, feld);
        m_beschriftungen.insert(name, label);
        raster->addWidget(label, zeile, 0);
        raster->addWidget(feld, zeile, 1);
        // This hint label is kept in a member because ProtokollWaehlen hides it for IMAP4. The
        // SMTP hint stays visible and needs none.
        if (name == QLatin1String("MkPOP3Port")) {
            m_pop3Port = new QLabel(QStringLiteral("Bei SSL meistens 995"), this);
            raster->addWidget(m_pop3Port, zeile, 2);
        } else if (name == QLatin1String("MkSMTPPort")) {
            raster->addWidget(new QLabel(QStringLiteral("Bei SSL 465 oder 587"), this), zeile, 2);
        }
        ++zeile;
    }
    raster->addWidget(haken("MkSMTPPWSpeichern", "Passwort speichern"), zeile, 1);
    raster->addWidget(haken("MKSmtpSSL", "SSL-Verschl."), zeile++, 2);
    raster->addWidget(haken("MkAbruf", "Mails von diesem Konto abrufen",
                            "Wenn nicht markiert, müssen die Mails gezielt mit dem Mailclient angefordert werden"),
                      zeile++, 1);
    raster->addWidget(haken("MkMailsLoeschen", "Nach dem Abruf die Mails auf dem Server löschen",
                            "Sie können wählen, ob die Mails auf dem Server bleiben oder gelöscht werden"),
                      zeile++, 1);
    m_abrufstand = new QLabel(this);
    m_abrufstand->setObjectName(QStringLiteral("lblAbrufstand"));
    m_abrufstand->setWordWrap(true);
    m_abrufstand->setTextInteractionFlags(Qt::TextSelectableByMouse);
    raster->addWidget(m_abrufstand, zeile++, 1, 1, 2);

    auto* gruppe = new QGroupBox(QStringLiteral(" Art der Anmeldung beim Senden von eMails "), this);
    auto* gl = new QVBoxLayout(gruppe);
    m_anmeldung = new QButtonGroup(this);
    const char* arten[] = {"keine Anmeldung", "Anmeldung mit Name + Passwort (funktioniert fast immer)",
                           "Erst empfangen, dann senden", "Anmeldung + erst empfangen, dann senden"};
    // The button ids 0 to 3 are the values held in MkAnmeldungsTyp. Reordering the texts would
    // give accounts already stored a different login type.
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(arten[i]), gruppe);
        m_anmeldung->addButton(r, i);
        gl->addWidget(r);
    }
    connect(m_anmeldung, &QButtonGroup::idClicked, this, [this] { m_bearbeitung = true; });
    haupt->addWidget(gruppe);

    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    auto* speichern = new QPushButton(QStringLiteral("Speichern"), this);
    speichern->setObjectName(QStringLiteral("btnSpeichern"));
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    abbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    connect(speichern, &QPushButton::clicked, this, [this] { Speichern(); });
    connect(abbrechen, &QPushButton::clicked, this, &TformMailkontoEinrichten::Abbrechen);
    knoepfe->addWidget(speichern);
    knoepfe->addWidget(abbrechen);
    auto* schliessen = new QPushButton(QStringLiteral("Schließen"), this);
    connect(schliessen, &QPushButton::clicked, this, &QDialog::accept);
    knoepfe->addWidget(schliessen);
    haupt->addLayout(knoepfe);
}

// A spontaneous show event comes from the window system, for instance when a minimised window is
// restored. Loading then would overwrite input that has not been saved.
void TformMailkontoEinrichten::showEvent(QShowEvent* ereignis)
{
    QDialog::showEvent(ereignis);
    if (!ereignis->spontaneous())
        FormShow();
}

// Without a data module the form stays as it is. Tables are checked before they are read. A
// database error is reported and the form is still filled, from whatever m_konto holds by then.
void TformMailkontoEinrichten::FormShow()
{
    if (!DM)
        return;
    try {
        mailkonten::CheckTables(*DM);
        QStringList fehler;
        const std::vector<Mailkonto> konten = mailkonten::Laden(*DM, DM->Siegel(), &fehler);
        // With no account stored, a default-constructed one is shown, so the same form also serves
        // to enter the first account.
        m_konto = konten.empty() ? Mailkonto{} : konten.front();
        m_abrufstand->setText(mailabruf::StandText(mailabruf::StandLesen(*DM, m_konto.LfdNr)));
        // These errors do not stop the loading: what could be read is displayed all the same.
        if (!fehler.isEmpty())
            meldungen().Fehler(fehler.join(QLatin1Char('\n')));
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
    }
    m_bearbeitung = false;
    anzeigen();
    m_protokoll->setCurrentIndex(0);
    ProtokollWaehlen(0);
}

void TformMailkontoEinrichten::anzeigen()
{
    const Mailkonto& k = m_konto;
    const QHash<QString, QString> werte{
        {QStringLiteral("MkBezeichnung"), k.MkBezeichnung}, {QStringLiteral("MkAbsenderAdresse"), k.MkAbsenderAdresse},
        {QStringLiteral("MkAbsenderName"), k.MkAbsenderName}, {QStringLiteral("MkPOP3Server"), k.MkPOP3Server},
        {QStringLiteral("MkPOP3Port"), k.MkPOP3Port},         {QStringLiteral("MkPOP3Konto"), k.MkPOP3Konto},
        {QStringLiteral("MkPOP3Passwort"), k.MkPOP3Passwort}, {QStringLiteral("MkSMTPServer"), k.MkSMTPServer},
        {QStringLiteral("MkSMTPPort"), k.MkSMTPPort},         {QStringLiteral("MkSMTPKonto"), k.MkSMTPKonto},
        {QStringLiteral("MkSMTPPasswort"), k.MkSMTPPasswort}};
    // Each key here has to exist in m_felder, since value() returns a null pointer for an unknown
    // name and the call on it would crash.
    for (auto it = werte.begin(); it != werte.end(); ++it)
        m_felder.value(it.key())->setText(it.value());
    const auto j = [](const QString& w) { return w == QLatin1String("J"); };
    m_haken.value(QStringLiteral("MkStandardKonto"))->setChecked(j(k.MkStandardKonto));
    m_haken.value(QStringLiteral("MkPopPWSpeichern"))->setChecked(j(k.MkPopPWSpeichern));
    m_haken.value(QStringLiteral("MkSMTPPWSpeichern"))->setChecked(j(k.MkSMTPPWSpeichern));
    m_haken.value(QStringLiteral("MkAbruf"))->setChecked(j(k.MkAbruf));
    m_haken.value(QStringLiteral("MkMailsLoeschen"))->setChecked(j(k.MkMailsLoeschen));
    m_haken.value(QStringLiteral("MKSmtpSSL"))->setChecked(k.MKSmtpSSL == 1);
    m_haken.value(QStringLiteral("MKPop3SSL"))->setChecked((m_protokoll->currentIndex() == 1 ? k.MKImapSSL : k.MKPop3SSL) == 1);
    // button() returns null for a number outside 0 to 3, and the current choice then stays as it
    // was.
    if (QAbstractButton* b = m_anmeldung->button(k.MkAnmeldungsTyp))
        b->setChecked(true);
}

// Writes into the loaded m_konto instead of a new record, so members without a widget, such as
// LfdNr, keep their values. MkIMAP4 is not set here either, as ProtokollWaehlen has already done
// so.
void TformMailkontoEinrichten::uebernehmen()
{
    Mailkonto& k = m_konto;
    const auto t = [this](const char* name) { return m_felder.value(QString::fromLatin1(name))->text(); };
    const auto h = [this](const char* name) { return m_haken.value(QString::fromLatin1(name))->isChecked(); };
    k.MkBezeichnung = t("MkBezeichnung");
    k.MkAbsenderAdresse = t("MkAbsenderAdresse");
    k.MkAbsenderName = t("MkAbsenderName");
    k.MkPOP3Server = t("MkPOP3Server");
    k.MkPOP3Port = t("MkPOP3Port");
    k.MkPOP3Konto = t("MkPOP3Konto");
    k.MkPOP3Passwort = t("MkPOP3Passwort");
    k.MkSMTPServer = t("MkSMTPServer");
    k.MkSMTPPort = t("MkSMTPPort");
    k.MkSMTPKonto = t("MkSMTPKonto");
    k.MkSMTPPasswort = t("MkSMTPPasswort");
    k.MkStandardKonto = jn(h("MkStandardKonto"));
    k.MkPopPWSpeichern = jn(h("MkPopPWSpeichern"));
    k.MkSMTPPWSpeichern = jn(h("MkSMTPPWSpeichern"));
    k.MkAbruf = jn(h("MkAbruf"));
    k.MkMailsLoeschen = jn(h("MkMailsLoeschen"));
    // The SMTP box has a member of its own, whereas the incoming box serves two: with MkIMAP4 at 1
    // it writes MKImapSSL, otherwise MKPop3SSL, and the other one keeps its value.
    k.MKSmtpSSL = h("MKSmtpSSL") ? 1 : 0;
    (k.MkIMAP4 == 1 ? k.MKImapSSL : k.MKPop3SSL) = h("MKPop3SSL") ? 1 : 0;
    // checkedId is -1 while no button is chosen; qMax turns that into 0, "keine Anmeldung".
    k.MkAnmeldungsTyp = qMax(0, m_anmeldung->checkedId());
}

// Returns true only once the account has been written. After a failure the message is shown, the
// input stays in the window and m_bearbeitung is not cleared, so the user can correct and try
// again. Without a data module it returns false with no message.
bool TformMailkontoEinrichten::Speichern()
{
    if (!DM)
        return false;
    uebernehmen();
    try {
        geheimnisse::Siegel siegel = DM->Siegel();
        QString fehler;
        if (!mailkonten::Speichern(*DM, siegel, m_konto, &fehler)) {
            meldungen().Fehler(fehler);
            return false;
        }
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
        return false;
    }
    m_bearbeitung = false;
    return true;
}

// Cancelling keeps the window open and reloads the stored account, which discards unsaved input.
void TformMailkontoEinrichten::Abbrechen()
{
    FormShow();
}

// The index follows the order of the combo box entries, 0 for POP3 and 1 for IMAP4, and is also
// the value kept in MkIMAP4. Server, account and password use the same fields for both protocols,
// so just their labels change.
void TformMailkontoEinrichten::ProtokollWaehlen(int index)
{
    const bool imap = index == 1;
    const QString art = imap ? QStringLiteral("IMAP4") : QStringLiteral("POP3");
    m_beschriftungen.value(QStringLiteral("MkPOP3Server"))->setText(art + QStringLiteral(" Server:"));
    m_beschriftungen.value(QStringLiteral("MkPOP3Konto"))->setText(art + QStringLiteral(" Konto:"));
    m_beschriftungen.value(QStringLiteral("MkPOP3Passwort"))->setText(art + QStringLiteral(" Passwort:"));
    // The casts give the list one common element type. Hidden fields keep their content, so
    // uebernehmen still stores the POP3 port while IMAP4 is chosen.
    for (QWidget* w : {static_cast<QWidget*>(m_felder.value(QStringLiteral("MkPOP3Port"))),
                       static_cast<QWidget*>(m_beschriftungen.value(QStringLiteral("MkPOP3Port"))), m_pop3Port,
                       static_cast<QWidget*>(m_haken.value(QStringLiteral("MkMailsLoeschen")))})
        w->setVisible(!imap);
    // Takes the state from the chosen protocol's own member. With MKPop3SSL 1 and MKImapSSL 0,
    // switching to IMAP4 clears the box and switching back ticks it again.
    m_haken.value(QStringLiteral("MKPop3SSL"))->setChecked((imap ? m_konto.MKImapSSL : m_konto.MKPop3SSL) == 1);
    // Choosing the protocol that is already set does not count as an edit.
    if (index != m_konto.MkIMAP4) {
        m_bearbeitung = true;
        m_konto.MkIMAP4 = index;
    }
}
