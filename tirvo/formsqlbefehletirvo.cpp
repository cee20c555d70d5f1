/*
 * Edits three select statements and two templates of the settings row and tries a statement on the
 * TIRVO database. Oeffnen reads the row into m_gespeichert and the memos; saving moves the memos
 * into the row and into m_gespeichert, and discarding copies m_gespeichert back. m_offen tells
 * whether the memos hold a loaded row, m_geaendert whether they were edited since, and m_laden
 * keeps the program's own filling from counting as an edit. Leaving the dialog goes through done,
 * which settles open edits and marks the row as closed.
 */
#include "tirvo/formsqlbefehletirvo.h"

#include "platform/meldungen.h"
#include "settings/dm.h"
#include "tirvo/formwerteingeben.h"
#include "tirvo/tirvoconn.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

TformSQLBefehleTIRVO* formSQLBefehleTIRVO = nullptr;

namespace {

constexpr int MaxSpaltenBreite = 150;
constexpr int TabIniVertrag = 3;

} // namespace

TformSQLBefehleTIRVO::TformSQLBefehleTIRVO(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formSQLBefehleTIRVO"));
    setWindowTitle(QStringLiteral("SQL Select-Befehle für TIRVO"));
    setModal(true);
    resize(900, 640);

    pcSQL = new QTabWidget(this);
    memoKunde = NeuesMemo(QStringLiteral("memoKunde"));
    memoVertrag = NeuesMemo(QStringLiteral("memoVertrag"));
    memoKFZ = NeuesMemo(QStringLiteral("memoKFZ"));
    memoIniVertrag = NeuesMemo(QStringLiteral("memoIniVertrag"));
    memoIniKunde = NeuesMemo(QStringLiteral("memoIniKunde"));
    pcSQL->addTab(memoKunde, QStringLiteral("Kunde-Select"));
    pcSQL->addTab(memoVertrag, QStringLiteral("Vertrag-Select"));
    pcSQL->addTab(memoKFZ, QStringLiteral("KFZ-Select"));
    pcSQL->addTab(memoIniVertrag, QStringLiteral("IniInhalt Vertrag"));
    pcSQL->addTab(memoIniKunde, QStringLiteral("IniInhalt Kunde"));

    // the navigator: save and cancel of the settings row
    btnSpeichern = new QPushButton(QStringLiteral("Speichern"), this);
    btnSpeichern->setObjectName(QStringLiteral("btnSpeichern"));
    btnVerwerfen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnVerwerfen->setObjectName(QStringLiteral("btnVerwerfen"));
    btnAbfrageTesten = new QPushButton(QStringLiteral("Abfrage testen"), this);
    btnAbfrageTesten->setObjectName(QStringLiteral("btnAbfrageTesten"));
    auto* navigator = new QHBoxLayout;
    navigator->addWidget(btnSpeichern);
    navigator->addWidget(btnVerwerfen);
    navigator->addStretch(1);
    navigator->addWidget(btnAbfrageTesten);

    m_ergebnis = new QSqlQueryModel(this);
    gridErgebnis = new QTableView(this);
    gridErgebnis->setObjectName(QStringLiteral("gridErgebnis"));
    gridErgebnis->setModel(m_ergebnis);
    gridErgebnis->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridErgebnis->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridErgebnis->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    gridErgebnis->hide();
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcSQL, 2);
    layout->addLayout(navigator);
    layout->addWidget(gridErgebnis, 3);
    layout->addWidget(lblStatus);

    connect(btnSpeichern, &QPushButton::clicked, this, &TformSQLBefehleTIRVO::btnSpeichernClick);
    connect(btnVerwerfen, &QPushButton::clicked, this, &TformSQLBefehleTIRVO::btnVerwerfenClick);
    connect(btnAbfrageTesten, &QPushButton::clicked, this, &TformSQLBefehleTIRVO::btnAbfrageTestenClick);
    // Starts with both navigator buttons disabled. It has to come after their creation, because
    // GeaendertSetzen uses them without a check.
    GeaendertSetzen(false);
}

TformSQLBefehleTIRVO::~TformSQLBefehleTIRVO() = default;

QPlainTextEdit* TformSQLBefehleTIRVO::NeuesMemo(const QString& name)
{
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // setPlainText raises textChanged too, so m_laden separates filling by Anzeigen from typing.
    // The handler reaches the navigator buttons, which are created after the memos: no text may be
    // set in a memo before they exist.
    connect(memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_laden)
            GeaendertSetzen(true);
    });
    return memo;
}

void TformSQLBefehleTIRVO::showEvent(QShowEvent* ereignis)
{
    QDialog::showEvent(ereignis);
    FormShow();
}

void TformSQLBefehleTIRVO::FormShow()
{
    // Reads the row only when it is not open yet. If VertragIniInhalt or KundeIniInhalt opened it
    // before, showing the window keeps those memos and does not read again until Schliessen has
    // run.
    if (!m_offen)
        Oeffnen();
    btnAbfrageTesten->setEnabled(tirvo::TIRVOConn().isOpen());
    gridErgebnis->hide();
}

void TformSQLBefehleTIRVO::Oeffnen()
{
    m_gespeichert = tirvo::MitStandardwerten(tirvo::SelectEinstellungenLesen(*DM));
    Anzeigen(m_gespeichert);
    // Set last: when reading throws, the row stays closed and the next call tries again.
    m_offen = true;
}

void TformSQLBefehleTIRVO::Schliessen()
{
    m_offen = false;
    GeaendertSetzen(false);
}

void TformSQLBefehleTIRVO::Anzeigen(const tirvo::SelectEinstellungen& e)
{
    m_laden = true;
    memoKunde->setPlainText(e.SelectKunde);
    memoVertrag->setPlainText(e.SelectVertrag);
    memoKFZ->setPlainText(e.SelectKFZVertrag);
    memoIniVertrag->setPlainText(e.IniInhaltVertrag);
    memoIniKunde->setPlainText(e.IniInhaltKunde);
    m_laden = false;
    // Freshly loaded or restored text equals the stored state, so there is nothing to save or
    // discard.
    GeaendertSetzen(false);
}

// The order must match the members of SelectEinstellungen, as the values are assigned by position.
tirvo::SelectEinstellungen TformSQLBefehleTIRVO::Memos() const
{
    return {memoKunde->toPlainText(), memoVertrag->toPlainText(), memoKFZ->toPlainText(),
            memoIniVertrag->toPlainText(), memoIniKunde->toPlainText()};
}

void TformSQLBefehleTIRVO::GeaendertSetzen(bool geaendert)
{
    m_geaendert = geaendert;
    btnSpeichern->setEnabled(geaendert);
    btnVerwerfen->setEnabled(geaendert);
}

QString TformSQLBefehleTIRVO::VertragIniInhalt()
{
    if (!m_offen)
        FormShow();
    return memoIniVertrag->toPlainText();
}

QString TformSQLBefehleTIRVO::KundeIniInhalt()
{
    if (!m_offen)
        FormShow();
    return memoIniKunde->toPlainText();
}

void TformSQLBefehleTIRVO::btnSpeichernClick()
{
    try {
        const tirvo::SelectEinstellungen e = Memos();
        tirvo::SelectEinstellungenSpeichern(*DM, e);
        // Taken over only after the row was stored. On a DatenbankFehler the old state and the
        // change mark remain, so discarding still returns to what was last stored.
        m_gespeichert = e;
        GeaendertSetzen(false);
    } catch (const DatenbankFehler& f) {
        meldungen().Fehler(f.Text());
    }
}

void TformSQLBefehleTIRVO::btnVerwerfenClick()
{
    Anzeigen(m_gespeichert);
}

void TformSQLBefehleTIRVO::btnAbfrageTestenClick()
{
    QPlainTextEdit* memo = nullptr;
    // The numbers follow the order of the addTab calls in the constructor; moving a tab means
    // changing them here.
    switch (pcSQL->currentIndex()) {
    case 0: memo = memoKunde; break;
    case 1: memo = memoVertrag; break;
    case 2: memo = memoKFZ; break;
    default: return; // the template tabs have nothing to try
    }
    // A window set from outside comes first, then the program's shared one. If neither exists, one
    // is made for this call, and eigenes deletes it when the method ends, after its value was
    // read.
    TformWertEingeben* fenster = WertFenster ? WertFenster : formWertEingeben;
    std::unique_ptr<TformWertEingeben> eigenes;
    if (!fenster) {
        eigenes = std::make_unique<TformWertEingeben>(this);
        fenster = eigenes.get();
    }
    if (fenster->exec() != QDialog::Accepted)
        return;

    // Uses the memo's current text, so a statement can be tried before it is saved.
    const QString sql = tirvo::ProbeBefehl(memo->toPlainText(), fenster->Wert());
    if (!tirvo::ProbeHatTirvoidnr(sql)) {
        meldungen().Fehler(QString::fromUtf8(tirvo::MeldungOhneTirvoidnr));
        return;
    }
    // Unlike the check before it, this one only warns; the statement still runs.
    if (!tirvo::ProbeHatHistorie(sql))
        meldungen().Warnung(QString::fromUtf8(tirvo::MeldungOhneHistorie));

    m_ergebnis->setQuery(sql, tirvo::TIRVOConn());
    if (m_ergebnis->lastError().isValid()) {
        m_ergebnis->clear();
        gridErgebnis->hide();
        meldungen().Fehler(m_ergebnis->lastError().text());
        return;
    }
    // The model can load its rows in batches, and rowCount counts just those loaded so far.
    // Fetching the rest first makes the hit count and the column widths cover the whole result.
    while (m_ergebnis->canFetchMore())
        m_ergebnis->fetchMore();
    gridErgebnis->resizeColumnsToContents();
    // Long values would push the other columns out of sight: a column of 400 pixels is cut to 150,
    // one of 90 stays. The user can still widen it.
    for (int s = 0; s < m_ergebnis->columnCount(); ++s)
        if (gridErgebnis->columnWidth(s) > MaxSpaltenBreite)
            gridErgebnis->setColumnWidth(s, MaxSpaltenBreite);
    const int zeilen = m_ergebnis->rowCount();
    lblStatus->setText(tirvo::TrefferText(zeilen));
    if (zeilen == 0) {
        gridErgebnis->hide();
        meldungen().Information(QStringLiteral("Kein Treffer!"));
    } else {
        gridErgebnis->show();
    }
}

// QDialog leads accept, reject, Escape and the title bar's close button here, so the question
// about open edits is asked on each of these ways out.
void TformSQLBefehleTIRVO::done(int ergebnis)
{
    if (m_geaendert) {
        if (meldungen().Frage(QStringLiteral("Möchten Sie die letzten Änderungen speichern?")))
            btnSpeichernClick();
        else
            Anzeigen(m_gespeichert);
    }
    m_ergebnis->clear();
    // The next use reads the row from the database again.
    Schliessen();
    QDialog::done(ergebnis);
}
