#pragma once

#include "platform/meldungen.h"

#include <functional>

// The message service shown to a person: QMessageBox and QFileDialog. A message with a help context number gets
// a "Hilfe" button that opens that help page and leaves the message open.
class MeldungenDialoge final : public Meldungen
{
public:
    explicit MeldungenDialoge(std::function<void(int)> hilfeZeigen = {}) : m_hilfeZeigen(std::move(hilfeZeigen)) {}

    Knopf Zeigen(const Meldung& meldung) override;
    QStringList DateienOeffnen(const Dateiwahl& wahl, bool mehrere) override;
    QString DateiSpeichern(const Dateiwahl& wahl) override;
    QString OrdnerWaehlen(const Dateiwahl& wahl) override;

private:
    std::function<void(int)> m_hilfeZeigen;
};
