#pragma once

#include "maintenance/updateantwort.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;

// The download of an update: every file and its signed statement go into a staging folder on the program
// folder's file system, are checked and unpacked there, and only when every file is right are they moved into
// place by renaming; a failure while placing puts back what had moved. Runs in the calling thread's event loop.
namespace wartung {

struct UpdatelaufErgebnis
{
    bool erfolgreich = false;
    QStringList fehlgeschlagen; // target paths of the files that could not be fetched or checked
    QStringList ursachen;       // the cause for each, in German
};

class Updatelauf final
{
public:
    Updatelauf(QString programmOrdner, QString neueVersion, QString programmVersion, QByteArray pruefschluessel,
               QNetworkAccessManager& netz);

    // dateiFortschritt(i, n) before file i of n; bytes(empfangen, erwartet) while it arrives.
    UpdatelaufErgebnis Ausfuehren(const QList<UpdateDatei>& dateien, const std::function<void(int, int)>& dateiFortschritt,
                                  const std::function<void(qint64, qint64)>& bytes);

    // Transfer stalls longer than this end the download.
    int stillstandMs = 30000;
    // Upper bound of one file and of an archive's inflated content.
    qint64 hoechstGroesse = qint64(2) * 1024 * 1024 * 1024;

private:
    struct Ablage
    {
        QString bereit; // in the staging folder
        QString ziel;   // final path
    };

    bool dateiHolen(const UpdateDatei& datei, const QString& ordner, QList<Ablage>& ablagen, QString* fehler,
                    const std::function<void(qint64, qint64)>& bytes);
    bool herunterladen(const QString& url, const QString& datei, QByteArray* sha256, qint64 grenze, QString* fehler,
                       const std::function<void(qint64, qint64)>& bytes);
    bool platzieren(const QList<Ablage>& ablagen, const QString& altOrdner, QString* fehler);

    QString m_programmOrdner;
    QString m_neueVersion;
    QString m_programmVersion;
    QByteArray m_pruefschluessel;
    QNetworkAccessManager& m_netz;
};

} // namespace wartung
