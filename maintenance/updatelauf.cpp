/*
 * Fetches the files of an update and swaps them into the program folder as one step. For each
 * record the file and its signed statement are downloaded into a numbered staging subfolder,
 * compared with each other and, for an archive, unpacked; what is ready is collected as pairs of
 * staged path and final path. Placing starts only when no record failed, and it sets existing
 * files aside under "alt" so that they can be put back. The staging folder is cleared before and
 * after the run, so nothing in it may be needed later.
 */
#include "maintenance/updatelauf.h"

#include "maintenance/archivmodul.h"
#include "maintenance/updatesignatur.h"
#include "maintenance/zipentpacken.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <utility>

namespace wartung {

namespace {

constexpr auto StagingName = ".ablavo-update";
// A statement is a few short lines; the small limit ends the download early if something else is
// served at its address.
constexpr qint64 ErklaerungGrenze = 64 * 1024;

// SHA-256 of the download as it arrives. OpenSSL's (in the archive module) uses the processor's SHA instructions:
// hashing a large update costs next to nothing beside the transfer.
class Sha256 final
{
public:
    Sha256() : m_stand(Archivmodul().sha256Beginnen()) {}
    ~Sha256()
    {
        if (m_stand)
            Archivmodul().sha256Beenden(m_stand);
    }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void addData(const QByteArray& daten) { Archivmodul().sha256Hinzufuegen(m_stand, daten.constData(), daten.size()); }
    // Leaves m_stand null, so the destructor does not end the same state twice. No data may be
    // added after this call.
    QByteArray result() { return Archivmodul().sha256Beenden(std::exchange(m_stand, nullptr)); }

private:
    void* m_stand;
};

bool umbenennen(const QString& von, const QString& nach)
{
    QDir().mkpath(QFileInfo(nach).absolutePath());
    // QFile::rename does not overwrite, so the caller must first move away whatever lies at the
    // new path.
    return QFile::rename(von, nach);
}

} // namespace

Updatelauf::Updatelauf(QString programmOrdner, QString neueVersion, QString programmVersion, QByteArray pruefschluessel,
                       QNetworkAccessManager& netz)
    : m_programmOrdner(std::move(programmOrdner)), m_neueVersion(std::move(neueVersion)),
      m_programmVersion(std::move(programmVersion)), m_pruefschluessel(std::move(pruefschluessel)), m_netz(netz)
{
}

bool Updatelauf::herunterladen(const QString& url, const QString& datei, QByteArray* sha256, qint64 grenze,
                               QString* fehler, const std::function<void(qint64, qint64)>& bytes)
{
    QFile aus(datei);
    if (!aus.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *fehler = aus.errorString();
        return false;
    }
    QNetworkRequest anfrage{QUrl(url)};
    anfrage.setTransferTimeout(stillstandMs);
    anfrage.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* antwort = m_netz.get(anfrage);
    // What has not reached the disk yet stays small, however fast the server sends.
    antwort->setReadBufferSize(1024 * 1024);
    Sha256 hash;
    qint64 empfangen = 0;
    bool gut = true;
    QEventLoop schleife;
    // The event loop is the context object of all three connections. It is declared after the
    // locals the lambdas use and is destroyed before them, so the reply, which lives on until
    // deleteLater takes effect, cannot call into a finished function.
    QObject::connect(antwort, &QNetworkReply::readyRead, &schleife, [&] {
        const QByteArray block = antwort->readAll();
        empfangen += block.size();
        if (empfangen > grenze || aus.write(block) != block.size()) {
            // Cleared before abort(), which makes the reply finish with an error of its own; the
            // checks after the loop then keep the message set here.
            gut = false;
            *fehler = empfangen > grenze ? QStringLiteral("Die Datei ist größer als erwartet.") : aus.errorString();
            antwort->abort();
            return;
        }
        hash.addData(block);
    });
    QObject::connect(antwort, &QNetworkReply::downloadProgress, &schleife, [&](qint64 da, qint64 gesamt) {
        if (bytes)
            bytes(da, gesamt);
    });
    QObject::connect(antwort, &QNetworkReply::finished, &schleife, &QEventLoop::quit);
    // A reply that is already finished would not emit finished() again, and the loop would wait
    // forever.
    if (!antwort->isFinished())
        schleife.exec();
    const int status = antwort->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // -1 stands for a missing length header; the comparison with the received bytes is then left
    // out.
    const qint64 erwartet = antwort->header(QNetworkRequest::ContentLengthHeader).isValid()
                                ? antwort->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                : -1;
    // The status comes before the network error, so a 404 is reported by its number. Status 0
    // means that no HTTP status arrived, and the error below decides.
    if (gut && status != 0 && (status < 200 || status > 299)) {
        gut = false;
        *fehler = QStringLiteral("Der Server antwortet mit dem Status %1.").arg(status);
    } else if (gut && antwort->error() != QNetworkReply::NoError) {
        // The size limit's own abort has already cleared gut, so a cancelled operation at this
        // point comes from the transfer timeout.
        gut = false;
        *fehler = antwort->error() == QNetworkReply::OperationCanceledError
                      ? QStringLiteral("Der Server hat zu lange nicht geantwortet.")
                      : antwort->errorString();
    } else if (gut && erwartet >= 0 && erwartet != empfangen) {
        gut = false;
        *fehler = QStringLiteral("Die Datei kam unvollständig an (%1 von %2 Bytes).").arg(empfangen).arg(erwartet);
    }
    antwort->deleteLater();
    // QFile buffers its writes, so a full disk may show only when the rest is flushed.
    gut = gut && aus.flush();
    aus.close();
    if (sha256)
        *sha256 = hash.result();
    return gut;
}

bool Updatelauf::dateiHolen(const UpdateDatei& datei, const QString& ordner, QList<Ablage>& ablagen, QString* fehler,
                            const std::function<void(qint64, qint64)>& bytes)
{
    QDir().mkpath(ordner);
    // Fixed names inside the numbered folder keep names sent by the server out of the staging
    // paths.
    const QString geladen = QDir(ordner).filePath(QStringLiteral("datei"));
    const QString sig = QDir(ordner).filePath(QStringLiteral("erklaerung"));
    QByteArray sha256;
    if (!herunterladen(datei.url, geladen, &sha256, hoechstGroesse, fehler, bytes))
        return false;
    QString sigFehler;
    if (!herunterladen(datei.url + QStringLiteral(".sig"), sig, nullptr, ErklaerungGrenze, &sigFehler, {})) {
        *fehler = QStringLiteral("Die Signatur des Updates fehlt (%1).").arg(sigFehler);
        return false;
    }
    QFile sigDatei(sig);
    sigDatei.open(QIODevice::ReadOnly);
    UpdateErklaerung e;
    if (!UpdateSignaturLesen(sigDatei.readAll(), m_pruefschluessel, e, fehler))
        return false;
    const qint64 groesse = QFileInfo(geladen).size();
    // The signature proves only the statement, so the statement must also fit this file and this
    // record. Comparing name and target stops a correctly signed file from being placed somewhere
    // else.
    if (e.produkt != QLatin1String("AblavoTIRVO") || e.datei != datei.dateiNeu || e.ziel != datei.zielVerz ||
        e.groesse != groesse || e.sha256 != sha256) {
        *fehler = QStringLiteral("Die Datei entspricht nicht ihrer Signatur.");
        return false;
    }
    // The signed version must equal the announced one and be above the installed one; an older
    // update with a valid signature is therefore refused.
    if (e.version != m_neueVersion || !VersionNeuer(e.version, m_programmVersion)) {
        *fehler = QStringLiteral("Die signierte Version %1 ist nicht neuer als die installierte Version %2.")
                      .arg(e.version, m_programmVersion);
        return false;
    }
    // An archive is not placed itself: its contents go into the folder its target path names.
    if (!datei.ziel.endsWith(QLatin1String(".ZIP"), Qt::CaseInsensitive)) {
        ablagen.append({geladen, datei.ziel});
        return true;
    }
    const QString inhalt = QDir(ordner).filePath(QStringLiteral("inhalt"));
    if (!ZipEntpacken(geladen, inhalt, hoechstGroesse, fehler))
        return false;
    const QDir zielOrdner = QFileInfo(datei.ziel).absoluteDir();
    // Only files are listed, so empty folders of the archive are not created in the program
    // folder. Hidden files must be asked for explicitly.
    QDirIterator it(inhalt, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString bereit = it.next();
        // With the target "C:/Prog/Daten/neu.zip", the entry "a/b.txt" ends up at
        // "C:/Prog/Daten/a/b.txt".
        ablagen.append({bereit, zielOrdner.filePath(QDir(inhalt).relativeFilePath(bereit))});
    }
    return true;
}

bool Updatelauf::platzieren(const QList<Ablage>& ablagen, const QString& altOrdner, QString* fehler)
{
    QList<std::pair<QString, QString>> zurueck; // (old file kept aside, its place)
    QStringList neuPlatziert;
    for (qsizetype i = 0; i < ablagen.size(); ++i) {
        const Ablage& a = ablagen[i];
        // The list index serves as the name, so files of the same name from different folders do
        // not collide.
        const QString beiseite = QDir(altOrdner).filePath(QString::number(i));
        bool gut = true;
        if (QFileInfo::exists(a.ziel)) {
            gut = umbenennen(a.ziel, beiseite);
            // Recorded before the new file is moved in: if that second move fails, the old file is
            // already on the list to be put back.
            if (gut)
                zurueck.append({beiseite, a.ziel});
        }
        gut = gut && umbenennen(a.bereit, a.ziel);
        if (gut) {
            neuPlatziert << a.ziel;
            continue;
        }
        *fehler = QStringLiteral("%1 kann nicht ersetzt werden.").arg(QDir::toNativeSeparators(a.ziel));
        // The new files have to go first, because the old ones cannot be renamed onto occupied
        // paths.
        for (const QString& neu : std::as_const(neuPlatziert))
            QFile::remove(neu);
        for (const auto& [alt, platz] : std::as_const(zurueck))
            umbenennen(alt, platz);
        return false;
    }
    return true;
}

UpdatelaufErgebnis Updatelauf::Ausfuehren(const QList<UpdateDatei>& dateien,
                                          const std::function<void(int, int)>& dateiFortschritt,
                                          const std::function<void(qint64, qint64)>& bytes)
{
    UpdatelaufErgebnis ergebnis;
    QDir staging(QDir(m_programmOrdner).filePath(QLatin1String(StagingName)));
    // Remains of an interrupted run would otherwise be mixed with the new files, for example in an
    // unpacked folder.
    staging.removeRecursively();
    QList<Ablage> ablagen;
    for (qsizetype i = 0; i < dateien.size(); ++i) {
        if (dateiFortschritt)
            dateiFortschritt(int(i + 1), int(dateien.size()));
        QString fehler;
        if (!dateiHolen(dateien[i], staging.filePath(QString::number(i)), ablagen, &fehler, bytes)) {
            // The loop goes on after a failure, so the result names every file that could not be
            // fetched or checked, though nothing will be placed.
            ergebnis.fehlgeschlagen << dateien[i].ziel;
            ergebnis.ursachen << fehler;
        }
    }
    if (ergebnis.fehlgeschlagen.isEmpty()) {
        QString fehler;
        ergebnis.erfolgreich = platzieren(ablagen, staging.filePath(QStringLiteral("alt")), &fehler);
        if (!ergebnis.erfolgreich) {
            ergebnis.fehlgeschlagen << m_programmOrdner;
            ergebnis.ursachen << fehler;
        }
    }
    // After a successful run this also deletes the replaced files kept in "alt".
    staging.removeRecursively();
    return ergebnis;
}

} // namespace wartung
