/*
 * Shows messages and file pickers as modal dialogs and hands back plain values. Zeigen takes icon
 * and title from the kind of message, builds the buttons from the bit mask in knoepfe by way of
 * one table, and maps the clicked button back to its Knopf value. The pickers pass their settings
 * straight to the static QFileDialog functions, which answer with an empty result when the user
 * cancels. Each dialog takes the window active at that moment as its parent.
 */
#include "platform/meldungendialoge.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <utility>

namespace {

struct KnopfText
{
    Knopf knopf;
    const char* text;
    QMessageBox::ButtonRole rolle;
};

// The order counts: Zeigen adds the buttons in this order and makes the first one added the
// default, so a mask of Nein and Abbrechen defaults to Nein. Each Knopf value is tested as a bit
// of the mask.
constexpr std::array<KnopfText, 8> knopfTexte{{
    {Knopf::Ja, "&Ja", QMessageBox::YesRole},
    {Knopf::JaAlle, "Ja, &alle", QMessageBox::YesRole},
    {Knopf::Nein, "&Nein", QMessageBox::NoRole},
    {Knopf::NeinAlle, "N&ein, alle", QMessageBox::NoRole},
    {Knopf::Ok, "OK", QMessageBox::AcceptRole},
    {Knopf::Wiederholen, "&Wiederholen", QMessageBox::AcceptRole},
    {Knopf::Ignorieren, "&Ignorieren", QMessageBox::AcceptRole},
    {Knopf::Abbrechen, "Abbrechen", QMessageBox::RejectRole},
}};

QMessageBox::Icon symbol(MeldungsArt art)
{
    switch (art) {
    case MeldungsArt::Information:
        return QMessageBox::Information;
    case MeldungsArt::Warnung:
        return QMessageBox::Warning;
    case MeldungsArt::Fehler:
        return QMessageBox::Critical;
    case MeldungsArt::Frage:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QString titel(MeldungsArt art)
{
    switch (art) {
    case MeldungsArt::Information:
        return QStringLiteral("Information");
    case MeldungsArt::Warnung:
        return QStringLiteral("Warnung");
    case MeldungsArt::Fehler:
        return QStringLiteral("Fehler");
    case MeldungsArt::Frage:
        return QStringLiteral("Bestätigen");
    }
    return {};
}

} // namespace

Knopf MeldungenDialoge::Zeigen(const Meldung& meldung)
{
    QMessageBox box(symbol(meldung.art), titel(meldung.art), meldung.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    std::vector<std::pair<QAbstractButton*, Knopf>> zuordnung;
    for (const KnopfText& k : knopfTexte) {
        if (meldung.knoepfe & static_cast<unsigned>(k.knopf))
            zuordnung.emplace_back(box.addButton(QString::fromUtf8(k.text), k.rolle), k.knopf);
    }
    // A mask that matches no table entry still needs a button to close the box, and front() below
    // needs an element.
    if (zuordnung.empty())
        zuordnung.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), Knopf::Ok);
    box.setDefaultButton(qobject_cast<QPushButton*>(zuordnung.front().first));
    QAbstractButton* hilfe = nullptr;
    if (meldung.hilfeKontext > 0 && m_hilfeZeigen)
        hilfe = box.addButton(QStringLiteral("&Hilfe"), QMessageBox::HelpRole);
    box.exec();
    // Every button closes the box, Hilfe too, so the same box is run again until another answer
    // comes. Without a callback or a positive context number, hilfe stays null and the loop is
    // skipped.
    while (hilfe && box.clickedButton() == hilfe) {
        m_hilfeZeigen(meldung.hilfeKontext);
        box.exec();
    }
    for (const auto& [knopf, wert] : zuordnung) {
        if (box.clickedButton() == knopf)
            return wert;
    }
    // Reached when the box ended without one of the mapped buttons: Abbrechen if the message
    // offered it, otherwise Keiner.
    return (meldung.knoepfe & static_cast<unsigned>(Knopf::Abbrechen)) ? Knopf::Abbrechen : Knopf::Keiner;
}

QStringList MeldungenDialoge::DateienOeffnen(const Dateiwahl& wahl, bool mehrere)
{
    QWidget* eltern = QApplication::activeWindow();
    if (mehrere)
        return QFileDialog::getOpenFileNames(eltern, wahl.titel, wahl.startordner, wahl.filter);
    const QString datei = QFileDialog::getOpenFileName(eltern, wahl.titel, wahl.startordner, wahl.filter);
    // A cancelled dialog must give an empty list, not a list holding one empty name.
    return datei.isEmpty() ? QStringList() : QStringList{datei};
}

QString MeldungenDialoge::DateiSpeichern(const Dateiwahl& wahl)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), wahl.titel, wahl.startordner, wahl.filter);
}

QString MeldungenDialoge::OrdnerWaehlen(const Dateiwahl& wahl)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), wahl.titel, wahl.startordner);
}
