/*
 * Lets the user load or type a text, search it for dates and licence plates, and maintain the list
 * of plate codes. Each search first hands the current text of memoVolltext to the analysis, runs
 * there, and copies the hits into a list. The analysis is the shared volltextanalyse() object, not
 * one owned by this window, so its text and results may be replaced by other users between two
 * clicks. Two menu entries import codes from a text file and open the window for editing them.
 */
#include "pdf/formvolltextanalyse.h"

#include "pdf/formkfzkennzeichen.h"
#include "pdf/volltextanalyse.h"
#include "platform/meldungen.h"
#include "platform/windows1252.h"
#include "settings/dm.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TformVolltextanalyse::TformVolltextanalyse(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Volltextanalyse"));
    resize(900, 600);
    auto* mitte = new QWidget(this);
    setCentralWidget(mitte);
    auto* layout = new QGridLayout(mitte);

    auto* knoepfe = new QVBoxLayout;
    auto knopf = [&](const QString& text, void (TformVolltextanalyse::*aktion)()) {
        auto* b = new QPushButton(text, mitte);
        connect(b, &QPushButton::clicked, this, aktion);
        knoepfe->addWidget(b);
    };
    knopf(QStringLiteral("Datei öffnen"), &TformVolltextanalyse::btnDateiOeffnenClick);
    knopf(QStringLiteral("Datum suchen"), &TformVolltextanalyse::btnDatumSuchenClick);
    knopf(QStringLiteral("Kfz-Kennzeichen suchen"), &TformVolltextanalyse::btnKennzeichenSuchenClick);
    knoepfe->addStretch(1);
    // The buttons and the text field span eight rows, so the lists and fields in column 2 can
    // stack up beside them.
    layout->addLayout(knoepfe, 0, 0, 8, 1);

    memoVolltext = new QPlainTextEdit(mitte);
    memoVolltext->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memoVolltext, 0, 1, 8, 1);
    layout->setColumnStretch(1, 1);

    // Puts the title in the given row and the list in the row below, so each call takes two rows:
    // 0, 2 and 4 fill rows 0 to 5 and leave row 6 for the fields.
    auto liste = [&](const QString& titel, int zeile) {
        layout->addWidget(new QLabel(titel, mitte), zeile, 2);
        auto* l = new QListWidget(mitte);
        layout->addWidget(l, zeile + 1, 2);
        return l;
    };
    lbKennzeichen = liste(QStringLiteral("Gefundene Kennzeichen"), 0);
    lbDatum = liste(QStringLiteral("Gefundene Datum-Werte"), 2);
    lbPartner = liste(QStringLiteral("Gefundene Partner"), 4);
    auto* felder = new QGridLayout;
    felder->addWidget(new QLabel(QStringLiteral("Absender"), mitte), 0, 0);
    editAbsender = new QLineEdit(mitte);
    felder->addWidget(editAbsender, 0, 1);
    felder->addWidget(new QLabel(QStringLiteral("Empfänger"), mitte), 1, 0);
    editEmpfaenger = new QLineEdit(mitte);
    felder->addWidget(editEmpfaenger, 1, 1);
    layout->addLayout(felder, 6, 2);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("Kfz-Kennzeichen"));
    connect(menu->addAction(QStringLiteral("Kfz-Kennzeichen einlesen")), &QAction::triggered, this,
            &TformVolltextanalyse::KfzKennzeichenEinlesenClick);
    connect(menu->addAction(QStringLiteral("Kfz-Kennzeichen bearbeiten")), &QAction::triggered, this,
            &TformVolltextanalyse::KfzKennzeichenBearbeitenClick);
}

Volltextanalyse& TformVolltextanalyse::Analyse() const
{
    return volltextanalyse();
}

// Has to run before each search: the text field can be edited by hand, and the analysis does not
// see that by itself.
void TformVolltextanalyse::textUebernehmen()
{
    Analyse().TextSetzen(memoVolltext->toPlainText());
}

// Empties the analysis, the text and both hit lists before asking for a file, so old hits never
// stand beside a new text. After a cancelled dialog or a read error the window therefore stays
// empty.
void TformVolltextanalyse::btnDateiOeffnenClick()
{
    Analyse().Reset();
    memoVolltext->clear();
    lbKennzeichen->clear();
    lbDatum->clear();
    const QString datei = meldungen().DateiOeffnen(
        {QStringLiteral("Datei öffnen"), QString(), QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)")});
    if (datei.isEmpty())
        return;
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) {
        meldungen().Fehler(QStringLiteral("Die Datei %1 kann nicht gelesen werden:\n%2").arg(datei, f.errorString()));
        return;
    }
    // The bytes are taken as Windows-1252, one byte for each character: 0xFC becomes "ü". The text
    // only goes into the field here; the analysis gets it with the next search.
    memoVolltext->setPlainText(windows1252::Dekodieren(f.readAll()));
}

void TformVolltextanalyse::btnDatumSuchenClick()
{
    textUebernehmen();
    Analyse().DatumSuchen(0);
    // Replaces the hits of the previous search, so a repeated click does not list them twice.
    lbDatum->clear();
    lbDatum->addItems(Analyse().lbDatum);
}

void TformVolltextanalyse::btnKennzeichenSuchenClick()
{
    textUebernehmen();
    Analyse().KennzeichenSuchen(true);
    lbKennzeichen->clear();
    lbKennzeichen->addItems(Analyse().lbKennzeichen);
}

// Explains the expected file format and goes on only if the user agrees. A cancelled file dialog
// or a missing DM ends the import without a message.
void TformVolltextanalyse::KfzKennzeichenEinlesenClick()
{
    const QString text = QStringLiteral(
        "Die Unterscheidungszeichen können auf der Internetseite des Kraftfahrt-Bundesamtes (https://www.kba.de) unter\n"
        "Publikationen als PDF geladen werden. Dann mit Foxit-Reader öffnen\n"
        "und auf jeder Seite einen Rahmen um die Kennzeichen ziehen. Mit\n"
        "copy+paste in eine Textdatei übertragen. Jede Zeile muss mit einem\n"
        "Kennzeichen beginnen. Danach dürfen Leerzeichen und Text kommen.\n"
        "Die Textdatei mit diesem Unterprogramm einlesen.\n\nWeiter?");
    if (!meldungen().Frage(text))
        return;
    const QString datei = meldungen().DateiOeffnen(
        {QStringLiteral("Kfz-Kennzeichen einlesen"), QString(), QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)")});
    if (datei.isEmpty() || !DM)
        return;
    // A database error is thrown out of the import and shown here as its text. The success message
    // reports codes and alternative spellings separately, both as counted by the import.
    try {
        const KennzeichenEingelesen ergebnis = KfzKennzeichenEinlesen(*DM, datei);
        meldungen().Information(QStringLiteral("Es wurden %1 Kennzeichen und %2 alternative Schreibweisen eingelesen.")
                                    .arg(ergebnis.codes)
                                    .arg(ergebnis.varianten));
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
    }
}

void TformVolltextanalyse::KfzKennzeichenBearbeitenClick()
{
    // The window is created once, as a child of this one, and used again. Showing it after it was
    // hidden reads the rows again through its showEvent; if it is already open, show changes
    // nothing and raise brings it to the front.
    if (!formKfzKennzeichen)
        formKfzKennzeichen = new TformKfzKennzeichen(this);
    formKfzKennzeichen->show();
    formKfzKennzeichen->raise();
}
