#pragma once

#include "platform/meldungen.h"

// The message service shown to a person: QMessageBox and QFileDialog.
class MeldungenDialoge final : public Meldungen
{
public:
    Knopf Zeigen(const Meldung& meldung) override;
    QStringList DateienOeffnen(const Dateiwahl& wahl, bool mehrere) override;
    QString DateiSpeichern(const Dateiwahl& wahl) override;
    QString OrdnerWaehlen(const Dateiwahl& wahl) override;
};
