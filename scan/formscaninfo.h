#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// "Informationen zum Scannen mit Ablavo": how to scan, and the two separator sheets to print.
class TformScanInfo final : public QDialog
{
    Q_OBJECT
public:
    explicit TformScanInfo(QWidget* parent = nullptr);

    static QString Infotext();
    // Where a delivered sheet is found: the program folder, else beside the executable; empty when in neither.
    static QString Blattdatei(const QString& name);
    // Opens the sheet in the system's PDF program; false (with a message) when it is missing or cannot be opened.
    bool BlattOeffnen(const QString& name);
};
