/*
 * Shows the waiting mails of this workstation in a table and lets the user send them now or delete
 * one. The table is only a picture of the database: `JetztSenden` and `Loeschen` change the outbox
 * and then call `Laden`, which builds all rows anew. The link back from a row to its mail is the
 * `LfdNr` stored in the cells.
 */
#include "mail/formpostausgang.h"

#include "mail/postausgang.h"
#include "platform/meldungen.h"
#include "settings/dm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TformPostausgang::TformPostausgang(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formPostausgang"));
    setWindowTitle(QStringLiteral("Postausgang"));
    auto* l = new QVBoxLayout(this);
    m_tabelle = new QTableWidget(0, 5, this);
    m_tabelle->setHorizontalHeaderLabels({QStringLiteral("Empfänger"), QStringLiteral("Betreff"), QStringLiteral("Versuche"),
                                          QStringLiteral("Nächster Versuch"), QStringLiteral("Letzter Fehler")});
    m_tabelle->horizontalHeader()->setStretchLastSection(true);
    // Every heading whole, also before the first row arrives.
    for (int spalte = 0; spalte < 4; ++spalte)
        m_tabelle->horizontalHeader()->setSectionResizeMode(spalte, QHeaderView::ResizeToContents);
    m_tabelle->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Read-only, since nothing carries a changed cell back to the database.
    m_tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->addWidget(m_tabelle);
    auto* knoepfe = new QHBoxLayout;
    auto* senden = new QPushButton(QStringLiteral("Jetzt senden"), this);
    auto* loeschen = new QPushButton(QStringLiteral("Löschen"), this);
    auto* schliessen = new QPushButton(QStringLiteral("Schließen"), this);
    connect(senden, &QPushButton::clicked, this, &TformPostausgang::JetztSenden);
    connect(loeschen, &QPushButton::clicked, this, &TformPostausgang::Loeschen);
    connect(schliessen, &QPushButton::clicked, this, &QDialog::accept);
    knoepfe->addWidget(senden);
    knoepfe->addWidget(loeschen);
    knoepfe->addStretch(1);
    knoepfe->addWidget(schliessen);
    l->addLayout(knoepfe);
    resize(900, 400);
    // Filled once on construction; showing the dialog again does not refresh it.
    Laden();
}

void TformPostausgang::Laden()
{
    // Emptied before the `DM` check, so without a database no old rows stay visible.
    m_tabelle->setRowCount(0);
    if (!DM)
        return;
    try {
        for (const postausgang::Eintrag& e : postausgang::Liste(*DM, DM->PCID)) {
            const int zeile = m_tabelle->rowCount();
            m_tabelle->insertRow(zeile);
            // Recipients are separated by line breaks: "a\nb" becomes "a, b". An invalid next time
            // means no automatic date to show, hence the waiting text. The order must match the
            // five headings.
            const QStringList werte{e.Empfaenger.split(QLatin1Char('\n')).join(QStringLiteral(", ")), e.Betreff,
                                    QString::number(e.Versuche),
                                    e.NaechsterVersuch.isValid() ? e.NaechsterVersuch.toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                                                                 : QStringLiteral("wartet auf Sie"),
                                    e.LetzterFehler.simplified()};
            for (int s = 0; s < werte.size(); ++s) {
                auto* item = new QTableWidgetItem(werte[s]);
                // `Loeschen` reads this number from column 0 to find the mail, so that cell must
                // keep it.
                item->setData(Qt::UserRole, e.LfdNr);
                m_tabelle->setItem(zeile, s, item);
            }
        }
    } catch (const DatenbankFehler& f) {
        meldungen().Fehler(f.Text());
    }
}

void TformPostausgang::JetztSenden()
{
    if (!DM)
        return;
    try {
        QStringList fehler;
        const std::vector<Mailkonto> konten = mailkonten::Laden(*DM, DM->Siegel(), &fehler);
        postausgang::Abarbeiten(*DM, DM->PCID, konten, DM->TempPfad(), QDateTime::currentDateTime(), true);
    } catch (const DatenbankFehler& f) {
        meldungen().Fehler(f.Text());
    }
    // Also after an error: some mails may have been handled before it, and the table has to show
    // the present state.
    Laden();
}

void TformPostausgang::Loeschen()
{
    const int zeile = m_tabelle->currentRow();
    // `currentRow` is -1 when no row is current, and `item` would then return null.
    if (zeile < 0 || !DM)
        return;
    if (!meldungen().Frage(QStringLiteral("Möchten Sie diese Mail aus dem Postausgang löschen? Sie wird dann nicht gesendet.")))
        return;
    try {
        postausgang::Loeschen(*DM, m_tabelle->item(zeile, 0)->data(Qt::UserRole).toInt());
    } catch (const DatenbankFehler& f) {
        meldungen().Fehler(f.Text());
    }
    // Read again even if deleting failed, so the row disappears only when the entry really has.
    Laden();
}
