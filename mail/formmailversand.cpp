/*
 * Builds the dialog for mailing export files to sales partners and moves one settings record,
 * `m_e`, between the database and the widgets. `FormShow` loads the record and `anzeigen` spreads
 * it over the fields; `Speichern` goes the other way, `uebernehmen` first and then the write. What
 * is typed reaches `m_e` only on saving, which is why `Abbrechen` can undo edits by loading again.
 * Database errors end in a message, and the dialog stays open.
 */
#include "mail/formmailversand.h"

#include "platform/meldungen.h"
#include "settings/dm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A statement editor with its notes and the "Bsp" button that fills in the sample statement.
QPlainTextEdit* statementBlock(QVBoxLayout* l, QWidget* parent, const QString& titel, const QString& hinweis,
                               const QString& beispiel, const QString& muster)
{
    auto* kopf = new QLabel(QStringLiteral("<b>%1</b>").arg(titel), parent);
    l->addWidget(kopf);
    // Empty texts get no label, so no blank line appears: the damage block has a note but no
    // sample line, the customer block neither.
    if (!hinweis.isEmpty())
        l->addWidget(new QLabel(hinweis, parent));
    if (!beispiel.isEmpty())
        l->addWidget(new QLabel(beispiel, parent));
    auto* reihe = new QHBoxLayout;
    auto* editor = new QPlainTextEdit(parent);
    editor->setMaximumHeight(70);
    auto* bsp = new QPushButton(QStringLiteral("Bsp"), parent);
    // `muster` is captured by value because the reference is gone when the button is clicked. The
    // sample replaces the whole editor text and resets its undo history; the database is untouched
    // until `Speichern`.
    QObject::connect(bsp, &QPushButton::clicked, editor, [editor, muster] { editor->setPlainText(muster); });
    reihe->addWidget(editor, 1);
    reihe->addWidget(bsp, 0, Qt::AlignTop);
    l->addLayout(reihe);
    return editor;
}

// Hands both new widgets back through the pointer references, so the constructor's members are set
// here. Called once per tab: contract/damage and customer each keep their own subject and body.
void betreffUndText(QVBoxLayout* l, QWidget* parent, QLineEdit*& betreff, QPlainTextEdit*& inhalt)
{
    auto* form = new QFormLayout;
    betreff = new QLineEdit(parent);
    inhalt = new QPlainTextEdit(parent);
    form->addRow(QStringLiteral("Mailbetreff:"), betreff);
    form->addRow(QStringLiteral("Mailtext "), inhalt);
    l->addLayout(form);
}

} // namespace

// Only builds the widgets; the values arrive with `showEvent`, so a dialog that was never shown
// has empty fields unless `FormShow` is called directly.
TformMailversand::TformMailversand(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formMailversand"));
    setWindowTitle(QStringLiteral("Einstellungen für Mailversand an Vertriebspartner"));
    auto* haupt = new QVBoxLayout(this);
    m_versenden = new QCheckBox(QStringLiteral("Dateien beim Export zusätzlich per Email versenden"), this);
    haupt->addWidget(m_versenden);
    auto* reiter = new QTabWidget(this);
    auto* vertrag = new QWidget(reiter);
    auto* vl = new QVBoxLayout(vertrag);
    m_sqlVertrag = statementBlock(vl, vertrag, QStringLiteral("Wenn Vertrag zugeordnet"),
                                  QStringLiteral("Select-String um in TIRVO anhand der VERTRAG.TIRVOIDNR die Email abzufragen"),
                                  QStringLiteral("(Z.B.: select emailadr from vertrag where TIRVOIDNR=:tirvoidnr)"),
                                  mailversand::BeispielVertrag());
    m_sqlSchaden = statementBlock(vl, vertrag, QStringLiteral("Wenn Schaden zugeordnet"),
                                  QStringLiteral("Select-String um in TIRVO anhand der SCHADEN.TIRVOIDNR die Email abzufragen"),
                                  QString(), mailversand::BeispielSchaden());
    betreffUndText(vl, vertrag, m_betreff, m_inhalt);
    reiter->addTab(vertrag, QStringLiteral("Vertrag / Schaden"));
    auto* kunde = new QWidget(reiter);
    auto* kl = new QVBoxLayout(kunde);
    m_sqlKunde = statementBlock(kl, kunde, QStringLiteral("Wenn dem Kunden zugeordnet"), QString(), QString(),
                                mailversand::BeispielKunde());
    betreffUndText(kl, kunde, m_betreffKunde, m_inhaltKunde);
    reiter->addTab(kunde, QStringLiteral("Kunde"));
    haupt->addWidget(reiter, 1);
    auto* test = new QFormLayout;
    m_test = new QCheckBox(QStringLiteral("Mailversand testen"), this);
    m_testEmpf = new QLineEdit(this);
    test->addRow(m_test);
    test->addRow(QStringLiteral("Empfänger Mailadresse für Testmails"), m_testEmpf);
    haupt->addLayout(test);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    auto* speichern = new QPushButton(QStringLiteral("Speichern"), this);
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    auto* schliessen = new QPushButton(QStringLiteral("Schließen"), this);
    // The result is dropped on purpose of the layout: saving leaves the dialog open whether it
    // succeeds or not.
    connect(speichern, &QPushButton::clicked, this, [this] { Speichern(); });
    connect(abbrechen, &QPushButton::clicked, this, &TformMailversand::Abbrechen);
    // Closes without saving or asking; the next show loads the stored settings over what was
    // typed.
    connect(schliessen, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton* k : {speichern, abbrechen, schliessen})
        knoepfe->addWidget(k);
    haupt->addLayout(knoepfe);
    resize(760, 720);
}

void TformMailversand::showEvent(QShowEvent* ereignis)
{
    QDialog::showEvent(ereignis);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Loading then would overwrite unsaved edits.
    if (!ereignis->spontaneous())
        FormShow();
}

void TformMailversand::FormShow()
{
    if (!DM)
        return;
    try {
        mailversand::Checktables(*DM);
        // If the check or the load throws, this assignment does not happen: `m_e` keeps its former
        // values, and `anzeigen` shows those after the message.
        m_e = mailversand::Laden(*DM);
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
    }
    anzeigen();
}

void TformMailversand::anzeigen()
{
    // Only 1 counts as on. Another value, say 2, shows as unchecked and is written back as 0 by
    // the next save.
    m_versenden->setChecked(m_e.MailVersenden == 1);
    m_sqlVertrag->setPlainText(m_e.EmailSQL);
    m_sqlSchaden->setPlainText(m_e.EmailSQLSchaden);
    // The customer statement is kept in `EmailSQLKfz`; `uebernehmen` must use the same pairing.
    m_sqlKunde->setPlainText(m_e.EmailSQLKfz);
    m_betreff->setText(m_e.MailVersBetreff);
    m_inhalt->setPlainText(m_e.MailVersInhalt);
    m_betreffKunde->setText(m_e.MailVersBetreffKunde);
    m_inhaltKunde->setPlainText(m_e.MailVersInhaltKunde);
    m_test->setChecked(m_e.MailTest == 1);
    m_testEmpf->setText(m_e.MailTestEmpf);
}

// Mirror of `anzeigen`: a new setting needs its line in both, or a save writes back the loaded
// value instead of the edited one. Texts are taken as typed, without trimming or checking the
// statements.
void TformMailversand::uebernehmen()
{
    m_e.MailVersenden = m_versenden->isChecked() ? 1 : 0;
    m_e.EmailSQL = m_sqlVertrag->toPlainText();
    m_e.EmailSQLSchaden = m_sqlSchaden->toPlainText();
    m_e.EmailSQLKfz = m_sqlKunde->toPlainText();
    m_e.MailVersBetreff = m_betreff->text();
    m_e.MailVersInhalt = m_inhalt->toPlainText();
    m_e.MailVersBetreffKunde = m_betreffKunde->text();
    m_e.MailVersInhaltKunde = m_inhaltKunde->toPlainText();
    m_e.MailTest = m_test->isChecked() ? 1 : 0;
    m_e.MailTestEmpf = m_testEmpf->text();
}

bool TformMailversand::Speichern()
{
    if (!DM)
        return false;
    // Must run before the write, which sees only `m_e`. After a failed write the edits are still
    // in the fields, so another click tries again with them.
    uebernehmen();
    try {
        mailversand::Speichern(*DM, m_e);
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
        return false;
    }
    return true;
}

// Discards edits by loading the stored settings again; it does not close the dialog.
void TformMailversand::Abbrechen()
{
    FormShow();
}
