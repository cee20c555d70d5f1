/*
 * Runs one update check at a time as a chain of callbacks. Pruefen() sends a GET request and
 * returns; the finished handler stores the answer in a file in the program folder, reads it back
 * as text and hands it to auswerten(), which picks a message, silence or the update window. Both
 * ways through the handler end in aufraeumen(), which clears the running flag and emits Fertig.
 */
#include "maintenance/onlineupdate.h"

#include "maintenance/formupdateinfo.h"
#include "maintenance/updateantwort.h"
#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "platform/registry.h"
#include "settings/dm.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>

namespace {

QString keinUpdateText()
{
    return QStringLiteral("Für Ihre Software ist kein Update verfügbar.\nSie arbeiten mit der aktuellsten Version (") +
           QString::fromLatin1(TDM::sVersion).trimmed() + QStringLiteral(")!");
}

} // namespace

OnlineUpdate::OnlineUpdate(std::function<TformUpdateInfo&()> fenster, QObject* parent)
    : QObject(parent), m_fenster(std::move(fenster))
{
}

// Defined here because the header only forward declares QNetworkAccessManager, and the unique_ptr
// needs the complete type to delete it.
OnlineUpdate::~OnlineUpdate() = default;

QString OnlineUpdate::PruefAdresse()
{
    return registry::LeseString(QStringLiteral("UpdateCheckURL"), QString::fromLatin1(TDM::sUpdateCheckURL));
}

QByteArray OnlineUpdate::Schluessel()
{
    return registry::LeseString(QStringLiteral("UpdateSchluessel"), QStringLiteral("Kestrova GmbH")).toUtf8();
}

void OnlineUpdate::Pruefen(bool manuell)
{
    // An installation without an update server (an empty address) is never asked about one.
    if (m_laeuft || PruefAdresse().isEmpty())
        return;
    // Set before the request goes out, so a second call during the check returns at once and emits
    // no Fertig.
    m_laeuft = true;
    // Stays 0 when pcs has no row for this PCID.
    qint64 psum = 0;
    QSqlQuery q = DM->Abfrage(QStringLiteral("select psum from pcs where pcid = ?"), {DM->PCID});
    if (q.next())
        psum = q.value(0).toLongLong();
    const QString url = wartung::UpdateAnfrageUrl(
        PruefAdresse(), {DM->PCID, DM->PCName, DM->PCUserName, QString::fromLatin1(TDM::sVersion), psum}, Schluessel());
    QNetworkRequest anfrage{QUrl(url)};
    // After 30 seconds without progress Qt aborts the request; finished still comes, so the flag
    // is cleared and later checks stay possible.
    anfrage.setTransferTimeout(30000);
    if (!m_netz)
        m_netz = std::make_unique<QNetworkAccessManager>();
    QNetworkReply* antwort = m_netz->get(anfrage);
    // With this as context the handler is dropped if the object dies first.
    connect(antwort, &QNetworkReply::finished, this, [this, antwort, manuell] {
        antwort->deleteLater();
        // 0 when no HTTP answer arrived; the message then shows the network error instead of a
        // status.
        const int status = antwort->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (antwort->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            // At start a failed check stays silent; asked for, the user learns why.
            if (manuell)
                meldungen().Fehler(QStringLiteral("Die Prüfung auf ein Update ist fehlgeschlagen:\n") +
                                   (status != 0 ? QStringLiteral("Der Server antwortet mit dem Status %1.").arg(status)
                                                : antwort->errorString()));
            aufraeumen();
            return;
        }
        const QString datei = programmordner::Datei(
            QStringLiteral("updcheck") + QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss")) +
            QStringLiteral(".avtirvo"));
        QFile antwortDatei(datei);
        // Stays empty if the file cannot be opened; auswerten() runs all the same.
        QString text;
        if (antwortDatei.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            antwortDatei.write(antwort->readAll());
            antwortDatei.close();
            if (antwortDatei.open(QIODevice::ReadOnly))
                text = QString::fromLatin1(antwortDatei.readAll());
        }
        // Evaluated while m_laeuft is still set, so a Pruefen() called from in there does nothing.
        auswerten(manuell, text);
        aufraeumen();
    });
}

void OnlineUpdate::auswerten(bool manuell, const QString& text)
{
    const wartung::UpdateAntwort a = wartung::UpdateAntwortLesen(text, programmordner::Pfad());
    if (a.aktuell) {
        if (manuell)
            meldungen().Information(keinUpdateText());
        return;
    }
    if (!a.hatDateien)
        return;
    if (!a.verweigert.isEmpty()) {
        if (manuell)
            meldungen().Fehler(a.verweigert);
        return;
    }
    if (a.dateien.isEmpty()) {
        meldungen().Information(keinUpdateText());
        return;
    }
    m_fenster().Zeigen(wartung::AlteVersionAnzeigen(QString::fromLatin1(TDM::sVersion)), a.neueVersion, a.dateien);
}

void OnlineUpdate::aufraeumen()
{
    const QDir ordner(programmordner::Pfad());
    // Takes all files with this ending, so leftovers of an interrupted check go too.
    for (const QString& datei : ordner.entryList({QStringLiteral("*.avtirvo")}, QDir::Files))
        QFile::remove(ordner.filePath(datei));
    // Cleared before the signal, so a receiver of Fertig can start the next check.
    m_laeuft = false;
    emit Fertig();
}
