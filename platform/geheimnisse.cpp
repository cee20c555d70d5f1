/*
 * Keeps secrets in two ways: values sealed with a key from a key file, and entries in the
 * operating system's keychain. Versiegeln turns text into the prefix plus base64 of nonce,
 * authentication tag and ciphertext; Oeffnen reverses this and passes values without the prefix
 * through. Both read the key file anew on each call, so the object holds nothing but its path.
 * Speichern, Lesen and Loeschen each build a keychain job and hand it to ausfuehren, which turns
 * the asynchronous answer into a blocking call with a deadline.
 */
#include "platform/geheimnisse.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <qt6keychain/keychain.h>
#include <sodium.h>

namespace geheimnisse {

namespace {

constexpr auto SchluesselKopf = "AblavoTIRVO-Installationsschluessel 1";

bool sodiumBereit(QString* fehler)
{
    // Runs once per process, so a failed start is not retried. sodium_init returns 1 when the
    // library was already set up, hence >= 0.
    static const bool bereit = sodium_init() >= 0;
    if (!bereit && fehler)
        *fehler = QStringLiteral("Die Verschlüsselungsbibliothek kann nicht gestartet werden.");
    return bereit;
}

// Key material does not linger in freed memory.
struct Vertraulich
{
    QByteArray bytes;
    ~Vertraulich()
    {
        // data() detaches a shared QByteArray, so the wipe reaches the key only while no other
        // copy shares the buffer. Keys are therefore moved into this struct, not copied.
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

QByteArray base64(const unsigned char* daten, size_t laenge)
{
    // URL-safe without padding: no ";", "=", quotes or braces, so a sealed value can stand unquoted in a
    // connection string.
    QByteArray text(static_cast<qsizetype>(sodium_base64_encoded_len(laenge, sodium_base64_VARIANT_URLSAFE_NO_PADDING)),
                    '\0');
    // The buffer needs room for the terminating zero: a 32-byte key takes 43 characters plus that
    // zero, 44 in all.
    sodium_bin2base64(text.data(), static_cast<size_t>(text.size()), daten, laenge,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    text.chop(1); // the terminating zero
    return text;
}

std::optional<QByteArray> ausBase64(const QByteArray& text)
{
    // Decoding never yields more bytes than there are characters, so the text's own size is
    // enough.
    QByteArray bin(text.size(), '\0');
    size_t laenge = 0;
    // With no ignored characters and no end pointer, the whole text must be valid; a stray
    // character fails the call instead of giving a partial result.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bin.data()), static_cast<size_t>(bin.size()),
                          text.constData(), static_cast<size_t>(text.size()), nullptr, &laenge, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    bin.truncate(static_cast<qsizetype>(laenge));
    return bin;
}

QString dateiName(const QString& datei)
{
    return QDir::toNativeSeparators(datei);
}

// The store answers asynchronously; the caller waits in an event loop so the window stays alive, but never longer
// than a store that hangs (a locked keyring waiting for a prompt nobody sees) would keep it.
constexpr int FristMs = 15000;

bool ausfuehren(QKeychain::Job& job, QString* fehler)
{
    // The job lives on the caller's stack, so it must not delete itself when finished.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop schleife;
    bool fertig = false;
    // With the loop as context object the connection ends when this function returns, so a late
    // answer cannot touch the local variables captured by reference.
    QObject::connect(&job, &QKeychain::Job::finished, &schleife, [&] {
        fertig = true;
        schleife.quit();
    });
    QTimer frist;
    frist.setSingleShot(true);
    QObject::connect(&frist, &QTimer::timeout, &schleife, &QEventLoop::quit);
    frist.start(FristMs);
    job.start();
    // A job may finish inside start(). A quit() sent before exec() has no effect, so entering the
    // loop then would wait out the whole deadline.
    if (!fertig)
        schleife.exec(QEventLoop::ExcludeUserInputEvents);
    if (!fertig) {
        if (fehler)
            *fehler = QStringLiteral("Der Schlüsselbund des Benutzers antwortet nicht.");
        return false;
    }
    // A missing entry counts as an answer from the store: Loeschen succeeds on it, and Lesen tells
    // it apart by checking job.error() again.
    if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
        return true;
    if (fehler)
        *fehler = QStringLiteral("Der Schlüsselbund des Benutzers ist nicht verfügbar: %1").arg(job.errorString());
    return false;
}

} // namespace

bool Siegel::IstVersiegelt(const QString& wert)
{
    return wert.startsWith(QLatin1String(Praefix));
}

bool Siegel::SchluesselVorhanden() const
{
    // Looks only at existence. A damaged key file still counts as present, so Versiegeln reports
    // it instead of creating a new key.
    return QFileInfo::exists(m_datei);
}

std::optional<QByteArray> Siegel::schluesselLesen(QString* fehler) const
{
    QFile f(m_datei);
    if (!f.open(QIODevice::ReadOnly)) {
        if (fehler)
            *fehler = f.exists() ? QStringLiteral("Die Schlüsseldatei %1 kann nicht gelesen werden: %2")
                                       .arg(dateiName(m_datei), f.errorString())
                                 : QStringLiteral("Die Schlüsseldatei %1 fehlt.").arg(dateiName(m_datei));
        return std::nullopt;
    }
    // The first line is the header, the second the key in base64; trimming accepts CR LF line
    // ends, and further lines are ignored.
    const QList<QByteArray> zeilen = f.read(4096).split('\n');
    const std::optional<QByteArray> schluessel =
        zeilen.size() >= 2 && zeilen.at(0).trimmed() == SchluesselKopf ? ausBase64(zeilen.at(1).trimmed())
                                                                        : std::nullopt;
    // crypto_secretbox takes the key as a bare pointer and reads a fixed 32 bytes, so a key of
    // another length must stop here.
    if (!schluessel || schluessel->size() != crypto_secretbox_KEYBYTES) {
        if (fehler)
            *fehler = QStringLiteral("Die Schlüsseldatei %1 ist beschädigt.").arg(dateiName(m_datei));
        return std::nullopt;
    }
    return schluessel;
}

std::optional<QByteArray> Siegel::schluesselAnlegen(QString* fehler)
{
    Vertraulich neu;
    neu.bytes.resize(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(neu.bytes.data()));
    QByteArray inhalt = QByteArray(SchluesselKopf) + '\n' +
                        base64(reinterpret_cast<const unsigned char*>(neu.bytes.constData()),
                               static_cast<size_t>(neu.bytes.size())) +
                        '\n';
    // Written whole under a temporary name and renamed without replacing: when two workstations create the key at
    // the same moment, one key wins and both use it.
    const QString temp = m_datei + QStringLiteral(".neu-") + QUuid::createUuid().toString(QUuid::Id128);
    QFile f(temp);
    // A short write or a failed flush counts as failure, so an incomplete file never gets the
    // final name.
    const bool geschrieben = f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size() && f.flush();
    f.close();
    sodium_memzero(inhalt.data(), static_cast<size_t>(inhalt.size()));
    if (!geschrieben) {
        if (fehler)
            *fehler = QStringLiteral("Die Schlüsseldatei %1 kann nicht angelegt werden: %2")
                          .arg(dateiName(m_datei), f.errorString());
        QFile::remove(temp);
        return std::nullopt;
    }
    // QFile::rename refuses an existing target, so the key that came first stays. The remove
    // clears the temporary file left in that case.
    QFile::rename(temp, m_datei);
    QFile::remove(temp);
    // Read back rather than returning `neu`: after a lost race the file holds another key, and
    // values sealed with `neu` could not be opened with it.
    return schluesselLesen(fehler);
}

std::optional<QString> Siegel::Versiegeln(const QString& klartext, QString* fehler)
{
    // Returns before the key is needed, so an empty text never causes a key file to be created.
    if (klartext.isEmpty())
        return QString();
    if (!sodiumBereit(fehler))
        return std::nullopt;
    Vertraulich schluessel;
    if (auto k = SchluesselVorhanden() ? schluesselLesen(fehler) : schluesselAnlegen(fehler))
        schluessel.bytes = std::move(*k);
    else
        return std::nullopt;

    QByteArray klar = klartext.toUtf8();
    // Layout: 24 bytes nonce, 16 bytes tag, then the ciphertext. "abc" gives 43 bytes, 58 base64
    // characters, and 63 with the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + klar.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // Each value needs its own nonce, as reuse under one key breaks the encryption. Equal texts
    // therefore seal to different values and cannot be compared in sealed form.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(klar.constData()),
                          static_cast<unsigned long long>(klar.size()), nonce,
                          reinterpret_cast<const unsigned char*>(schluessel.bytes.constData()));
    sodium_memzero(klar.data(), static_cast<size_t>(klar.size()));
    return QLatin1String(Praefix) +
           QString::fromLatin1(base64(reinterpret_cast<const unsigned char*>(box.constData()),
                                      static_cast<size_t>(box.size())));
}

std::optional<QString> Siegel::Oeffnen(const QString& gespeichert, QString* fehler) const
{
    if (!IstVersiegelt(gespeichert))
        return gespeichert;
    if (!sodiumBereit(fehler))
        return std::nullopt;
    Vertraulich schluessel;
    if (auto k = schluesselLesen(fehler))
        schluessel.bytes = std::move(*k);
    else
        return std::nullopt;
    const std::optional<QByteArray> box =
        ausBase64(gespeichert.mid(static_cast<qsizetype>(qstrlen(Praefix))).toLatin1());
    constexpr qsizetype kopf = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    Vertraulich klar;
    // At least 40 bytes are needed, or the sizes computed below would be negative. Exactly 40
    // would be a sealed empty text.
    bool offen = box && box->size() >= kopf;
    if (offen) {
        const auto* nonce = reinterpret_cast<const unsigned char*>(box->constData());
        klar.bytes.resize(box->size() - kopf);
        // The length covers tag and ciphertext but not the nonce. The tag is verified first, so a
        // wrong key and an altered value end in the same message.
        offen = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(klar.bytes.data()),
                                           nonce + crypto_secretbox_NONCEBYTES,
                                           static_cast<unsigned long long>(box->size() - crypto_secretbox_NONCEBYTES),
                                           nonce, reinterpret_cast<const unsigned char*>(schluessel.bytes.constData())) == 0;
    }
    if (!offen) {
        if (fehler)
            *fehler = QStringLiteral("Ein versiegelter Wert der Einstellungen passt nicht zur Schlüsseldatei %1.")
                          .arg(dateiName(m_datei));
        return std::nullopt;
    }
    return QString::fromUtf8(klar.bytes);
}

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
    // ausfuehren reports a missing entry as success, so it is caught here and gives no value while
    // *fehler stays untouched.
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
