/*
 * Shows the old and new version in a modal window and, on a click, runs the whole update download.
 * Zeigen stores the file list and version before it opens the window, and herunterladenClick later
 * hands both to an Updatelauf, whose callbacks drive the status label and progress bar. Failed
 * files are reported one by one and leave the window open. After success the updater program is
 * started, the dialog is accepted and UpdaterGestartet is emitted, in that order.
 */
#include "maintenance/formupdateinfo.h"

#include "maintenance/updatelauf.h"
#include "maintenance/updatesignatur.h"
#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "settings/dm.h"

#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

// Builds the layout with the version labels still empty, since Zeigen fills them. The child
// widgets get this dialog as parent, so Qt deletes them with it.
TformUpdateInfo::TformUpdateInfo(QWidget* parent)
    : QDialog(parent), m_lblAlt(new QLabel(this)), m_lblNeu(new QLabel(this)), m_lblStatus(new QLabel(this)),
      m_balken(new QProgressBar(this)),
      m_btnHerunterladen(new QPushButton(QStringLiteral("Das Update jetzt herunterladen und installieren"), this))
{
    setWindowTitle(QStringLiteral("Informationen zum verfügbaren Update"));
    setObjectName(QStringLiteral("formUpdateInfo"));
    m_btnHerunterladen->setObjectName(QStringLiteral("btnHerunterladen"));
    auto* layout = new QGridLayout(this);
    auto* titel = new QLabel(QStringLiteral("Es gibt ein Update für Ablavo TIRVO!"), this);
    QFont fett = titel->font();
    fett.setBold(true);
    fett.setPointSizeF(fett.pointSizeF() * 1.2);
    titel->setFont(fett);
    layout->addWidget(titel, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Ihr Programm hat die Version: "), this), 1, 0);
    layout->addWidget(m_lblAlt, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Das Update hat die Version: "), this), 2, 0);
    layout->addWidget(m_lblNeu, 2, 1);
    layout->addWidget(m_lblStatus, 3, 0, 1, 2);
    layout->addWidget(m_balken, 4, 0, 1, 2);
    auto* schliessen = new QPushButton(QStringLiteral("Schließen"), this);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(m_btnHerunterladen);
    knoepfe->addStretch();
    knoepfe->addWidget(schliessen);
    layout->setRowMinimumHeight(3, 8);
    layout->addLayout(knoepfe, 5, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(520);
    // Status text and progress bar stay hidden until a download runs; herunterladenClick shows
    // them and hides them again afterwards.
    m_lblStatus->hide();
    m_balken->hide();
    connect(m_btnHerunterladen, &QPushButton::clicked, this, &TformUpdateInfo::herunterladenClick);
    connect(schliessen, &QPushButton::clicked, this, &QDialog::reject);
}

// Blocks in exec() until the dialog is closed. Version and files must be stored before that,
// because the click handler runs inside exec() and reads them from the members.
void TformUpdateInfo::Zeigen(const QString& alteVersion, const QString& neueVersion,
                             const QList<wartung::UpdateDatei>& dateien)
{
    m_lblAlt->setText(alteVersion);
    m_lblNeu->setText(neueVersion);
    m_neueVersion = neueVersion;
    m_dateien = dateien;
    exec();
}

void TformUpdateInfo::herunterladenClick()
{
    // An empty list ends here with a message, before any widget state or the cursor has changed.
    if (m_dateien.isEmpty()) {
        meldungen().Fehler(QStringLiteral("Die Dateiliste für das Update ist leer!\nBitte wenden Sie sich an den Support!"));
        return;
    }
    m_balken->setValue(0);
    m_balken->show();
    m_lblStatus->show();
    // Disabled for the length of the run, so that a second click can't start another one.
    m_btnHerunterladen->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Declared before the Updatelauf that receives it: locals are destroyed in reverse order, so
    // the network manager outlives the run.
    QNetworkAccessManager netz;
    const QString programmOrdner = programmordner::Pfad();
    wartung::Updatelauf lauf(programmOrdner, m_neueVersion, QString::fromLatin1(TDM::sVersion),
                             wartung::UpdatePruefschluessel(), netz);
    const wartung::UpdatelaufErgebnis ergebnis = lauf.Ausfuehren(
        m_dateien, [this](int i, int n) { m_lblStatus->setText(QStringLiteral("Datei %1 von %2").arg(i).arg(n)); },
        [this](qint64 da, qint64 gesamt) {
            // With an unknown total size (0 or less) the maximum becomes 0, which makes
            // QProgressBar show a busy indicator instead of a percentage. Sizes are capped at
            // INT_MAX because the bar counts in int.
            m_balken->setMaximum(gesamt > 0 ? int(qMin<qint64>(gesamt, INT_MAX)) : 0);
            m_balken->setValue(int(qMin<qint64>(da, INT_MAX)));
        });
    // Override cursors form a stack, so this must match the one set above. It happens before the
    // message boxes below, which would otherwise appear under a wait cursor.
    QGuiApplication::restoreOverrideCursor();
    m_btnHerunterladen->setEnabled(true);
    m_balken->hide();
    m_lblStatus->hide();
    // The failed files and their causes belong together by index.
    for (qsizetype i = 0; i < ergebnis.fehlgeschlagen.size(); ++i)
        meldungen().Fehler(QStringLiteral("Beim Download der Datei \n") +
                           QDir::toNativeSeparators(ergebnis.fehlgeschlagen[i]) +
                           QStringLiteral("\nist ein Fehler aufgetreten!\n\n") + ergebnis.ursachen.value(i));
    // The window stays open with its button enabled again, so the download can be repeated from
    // here.
    if (!ergebnis.erfolgreich)
        return;
    meldungen().Information(
        QStringLiteral("Das Update wurde erfolgreich herunter geladen. Das Programm wird jetzt neu gestartet."));
#ifdef Q_OS_WIN
    const QString updater = QDir(programmOrdner).filePath(QStringLiteral("AblavoUpdMgr.exe"));
#else
    const QString updater = QDir(programmOrdner).filePath(QStringLiteral("AblavoUpdMgr"));
#endif
    // Started detached so that the updater survives the end of this program; the program folder is
    // its working directory.
    QProcess::startDetached(updater, {}, programmOrdner);
    accept();
    emit UpdaterGestartet();
}
