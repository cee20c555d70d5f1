/*
 * Leads the user through the backup: two questions, then the packing on a pool thread while a
 * local event loop keeps the window painting and a timer moves the bar. The function returns only
 * after the worker has ended, which is what lets the worker use its local variables by reference.
 */
#include "maintenance/sicherungsablauf.h"

#include "maintenance/programmsicherung.h"
#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "platform/shell.h"
#include "settings/dm.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressBar>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>

void ProgrammdateienSichernAblauf(QProgressBar* ProgressBarBackup)
{
    if (!meldungen().Frage(QStringLiteral("Möchten Sie jetzt die Programmdateien sichern?")))
        return;
    const QString archiv = QDir::toNativeSeparators(
        shell::SpezialOrdner(shell::CSIDL_COMMON_APPDATA) + QStringLiteral("Kestrova GmbH/AblavoTIRVO/") +
        wartung::SicherungsName(QString::fromLatin1(TDM::sVersion), QDate::currentDate()));
    // The old archive stays until the new one is complete; it is replaced, not deleted first.
    if (QFileInfo::exists(archiv) &&
        !meldungen().Frage(QStringLiteral("Die Sicherungsdatei\n") + archiv +
                           QStringLiteral("\nexistiert bereits. Soll die Datei ersetzt werden?")))
        return;

    ProgressBarBackup->setRange(0, 100);
    ProgressBarBackup->setValue(0);
    ProgressBarBackup->show();
    // The one value both threads touch during the run; fehler is written by the worker and read
    // here after it has finished.
    std::atomic<int> fortschritt{0};
    QString fehler;
    const QString programmOrdner = programmordner::Pfad();
    const QString datenbank = QDir(programmOrdner).filePath(QString::fromLatin1(TDM::DatenbankDatei));
    QFutureWatcher<bool> arbeit;
    QEventLoop schleife;
    QTimer anzeige;
    QObject::connect(&anzeige, &QTimer::timeout, ProgressBarBackup,
                     [&] { ProgressBarBackup->setValue(fortschritt.load()); });
    QObject::connect(&arbeit, &QFutureWatcher<bool>::finished, &schleife, &QEventLoop::quit);
    // Connected above before the future is set, so the finished signal cannot be missed.
    arbeit.setFuture(QtConcurrent::run([&] {
        return wartung::ProgrammdateienSichern(programmOrdner, datenbank, archiv, &fortschritt, &fehler);
    }));
    anzeige.start(50);
    // The signal is delivered through the event loop, so a worker ending between this test and
    // exec() still stops the loop.
    if (!arbeit.isFinished())
        schleife.exec();
    anzeige.stop();
    ProgressBarBackup->hide();
    if (!arbeit.result())
        meldungen().Fehler(QStringLiteral("Fehler!!!\nDie Programmdateien konnten nicht gesichert werden!\n\n") + fehler);
    else
        meldungen().Information(QStringLiteral("Die Programmdateien wurden in folgende ZIP-Datei gesichert:\n") + archiv);
}
