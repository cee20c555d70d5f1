#include "platform/geheimnisse.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace geheimnisse {

namespace {

// The store answers asynchronously; the caller waits in an event loop so the window stays alive, but never longer
// than a store that hangs (a locked keyring waiting for a prompt nobody sees) would keep it.
constexpr int FristMs = 15000;

bool ausfuehren(QKeychain::Job& job, QString* fehler)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop schleife;
    bool fertig = false;
    QObject::connect(&job, &QKeychain::Job::finished, &schleife, [&] {
        fertig = true;
        schleife.quit();
    });
    QTimer frist;
    frist.setSingleShot(true);
    QObject::connect(&frist, &QTimer::timeout, &schleife, &QEventLoop::quit);
    frist.start(FristMs);
    job.start();
    if (!fertig)
        schleife.exec(QEventLoop::ExcludeUserInputEvents);
    if (!fertig) {
        if (fehler)
            *fehler = QStringLiteral("Der Schlüsselbund des Benutzers antwortet nicht.");
        return false;
    }
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
        return true;
    if (fehler)
        *fehler = QStringLiteral("Der Schlüsselbund des Benutzers ist nicht verfügbar: %1").arg(job.errorString());
    return false;
}

} // namespace

bool Speichern(const QString& schluessel, const QString& wert, QString* fehler)
{
    QKeychain::WritePasswordJob job(QString::fromLatin1(Dienst));
    job.setKey(schluessel);
    job.setTextData(wert);
    return ausfuehren(job, fehler);
}

std::optional<QString> Lesen(const QString& schluessel, QString* fehler)
{
    QKeychain::ReadPasswordJob job(QString::fromLatin1(Dienst));
    job.setKey(schluessel);
    if (!ausfuehren(job, fehler) || job.error() == QKeychain::EntryNotFound)
        return std::nullopt;
    return job.textData();
}

bool Loeschen(const QString& schluessel, QString* fehler)
{
    QKeychain::DeletePasswordJob job(QString::fromLatin1(Dienst));
    job.setKey(schluessel);
    return ausfuehren(job, fehler);
}

} // namespace geheimnisse
