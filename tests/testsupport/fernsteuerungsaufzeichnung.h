#pragma once

#include "platform/fernsteuerung.h"

#include <QStringList>

// The remote control over scripted windows: records every step as a line instead of sending or sleeping.
// Windows are named in the lines by their title in brackets; keys as two hex digits with the modifiers by name.
//   SendKey [TIRVO.5 - Kunde] 59 Alt    PostKeyEx32 09 erweitert    PostKeyExHWND [TIRVO] 4B Alt
//   SendText "Müller"    TextSetzen [plz] "12345"    Klicken [Selektion]    NachVorn [TIRVO]
//   Pause 100    Warten 1500    Ereignisse
class Fernsteuerungsaufzeichnung final : public fernsteuerung::Fernsteuerung
{
public:
    using Fenster = fernsteuerung::Fenster;

    // A top-level window below the ones made before (the first one made is the top-most).
    Fenster Hauptfenster(const QString& klasse, const QString& titel);
    // A child control below `eltern`, after the ones made before.
    Fenster Kind(Fenster eltern, const QString& klasse, const QString& titel, int breite = 100);
    // After so many recorded steps the window closes, or another program takes the focus.
    void SchliessenNach(Fenster fenster, int schritte) { m_schliessen = {fenster, schritte}; }
    void FokusVerlierenNach(int schritte) { m_fokusVerlieren = schritte; }
    // The error text every posting into a window gives.
    QString postFehler;

    QStringList Schritte;

    QList<fernsteuerung::Fensterangaben> Hauptfenster() override;
    QList<fernsteuerung::Fensterangaben> Nachfahren(Fenster fenster) override;
    bool Existiert(Fenster fenster) override;
    bool HatFokus(Fenster fenster) override;
    bool SendKey(Fenster fenster, int taste, bool strg, bool alt, bool umschalt) override;
    bool PostKeyEx32(Fenster fokus, int taste, fernsteuerung::Tasten tasten, bool erweitert) override;
    QString PostKeyExHWND(Fenster fenster, int taste, fernsteuerung::Tasten tasten, bool erweitert) override;
    bool SendText(Fenster fokus, const QString& text) override;
    void TextSetzen(Fenster fenster, const QString& text) override;
    void Klicken(Fenster fenster) override;
    void NachVorn(Fenster fenster) override;
    void Pause(int ms) override;
    void Warten(int ms) override;
    void EreignisseVerarbeiten() override;

private:
    struct Skriptfenster
    {
        fernsteuerung::Fensterangaben angaben;
        Fenster eltern = 0;
        bool offen = true;
    };
    const Skriptfenster* suchen(Fenster fenster) const;
    QString name(Fenster fenster) const;
    void schritt(const QString& zeile);

    QList<Skriptfenster> m_fenster;
    Fenster m_vorn = 0;
    std::pair<Fenster, int> m_schliessen{0, -1};
    int m_fokusVerlieren = -1;
};

// "59 Alt Umschalt": a key and its modifiers as the recording writes them.
QString TasteMitModifikatoren(int taste, fernsteuerung::Tasten tasten);
