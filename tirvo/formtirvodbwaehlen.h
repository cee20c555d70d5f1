#pragma once

#include <QDialog>

#include <optional>

class QListWidget;

// "TIRVO Datenbank auswählen": the databases of the TIRVO program's settings file, the first one selected.
class TformTIRVODBWaehlen final : public QDialog
{
    Q_OBJECT
public:
    explicit TformTIRVODBWaehlen(QWidget* parent = nullptr);

    // Index of the chosen entry, or nothing for "Abbrechen".
    std::optional<int> Waehlen(const QStringList& datenbanken);

    QListWidget* lbDBListe = nullptr;
};
