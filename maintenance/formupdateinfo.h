#pragma once

#include "maintenance/updateantwort.h"

#include <QDialog>
#include <QList>

class QLabel;
class QProgressBar;
class QPushButton;

// "Informationen zum verfügbaren Update": old and new version; downloads and installs on request.
class TformUpdateInfo final : public QDialog
{
    Q_OBJECT
public:
    explicit TformUpdateInfo(QWidget* parent = nullptr);

    // Shows the window modally with the files of the answer.
    void Zeigen(const QString& alteVersion, const QString& neueVersion, const QList<wartung::UpdateDatei>& dateien);

signals:
    // Everything arrived and the updater runs: the program ends now, so that it can swap the files.
    void UpdaterGestartet();

private:
    void herunterladenClick();

    QLabel* m_lblAlt;
    QLabel* m_lblNeu;
    QLabel* m_lblStatus;
    QProgressBar* m_balken;
    QPushButton* m_btnHerunterladen;
    QString m_neueVersion;
    QList<wartung::UpdateDatei> m_dateien;
};
