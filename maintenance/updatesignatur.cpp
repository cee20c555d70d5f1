/*
 * Checks the signed statement that accompanies an update file and compares version numbers. The
 * statement's raw bytes are verified against the public key first, and only then split into
 * fields. A valid signature says nothing yet about the downloaded file: the caller must still
 * compare the fields with it. The writing function produces the same line format that the reader
 * takes apart.
 */
#include "maintenance/updatesignatur.h"

#include <QList>
#include <QStringList>

#include <sodium.h>

namespace wartung {

namespace {

QList<int> versionsTeile(const QString& version)
{
    QList<int> teile;
    // "03.711" becomes {3, 711}, so leading zeros do not count; a part that is not a number
    // becomes 0.
    for (const QString& t : version.trimmed().split(u'.'))
        teile.append(t.toInt());
    return teile;
}

} // namespace

bool UpdateSignaturLesen(const QByteArray& sigDatei, const QByteArray& oeffentlicherSchluessel, UpdateErklaerung& aus,
                         QString* fehler)
{
    const auto scheitern = [&](const QString& grund) {
        if (fehler)
            *fehler = grund;
        return false;
    };
    const qsizetype zeilenende = sigDatei.indexOf('\n');
    if (zeilenende < 0)
        return scheitern(QStringLiteral("Die Signatur des Updates ist unvollständig."));
    const QByteArray signatur = QByteArray::fromBase64(sigDatei.left(zeilenende).trimmed());
    // The signature covers exactly these bytes, so they must not be trimmed or have their line
    // ends converted before the check.
    const QByteArray erklaerung = sigDatei.mid(zeilenende + 1);
    // The lengths are tested before the verify call, which reads a fixed number of bytes through
    // the bare pointers. sodium_init may be called repeatedly; only a negative result is a
    // failure.
    if (sodium_init() < 0 || signatur.size() != crypto_sign_BYTES ||
        oeffentlicherSchluessel.size() != crypto_sign_PUBLICKEYBYTES ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signatur.constData()),
                                    reinterpret_cast<const unsigned char*>(erklaerung.constData()),
                                    static_cast<unsigned long long>(erklaerung.size()),
                                    reinterpret_cast<const unsigned char*>(oeffentlicherSchluessel.constData())) != 0)
        return scheitern(QStringLiteral("Die Signatur des Updates ist ungültig: es stammt nicht vom Hersteller "
                                        "oder wurde unterwegs verändert."));
    // Reached only after verification, so a refused statement leaves the caller's object
    // untouched. A missing size line keeps the default -1, which matches no real file.
    aus = {};
    for (const QByteArray& zeile : erklaerung.split('\n')) {
        // Splitting at the first "=" lets a value contain further ones. Lines without "=" and
        // unknown names are skipped, and a repeated name overwrites the earlier value.
        const qsizetype gleich = zeile.indexOf('=');
        if (gleich < 0)
            continue;
        const QByteArray name = zeile.left(gleich);
        const QString wert = QString::fromUtf8(zeile.mid(gleich + 1)).trimmed();
        if (name == "Produkt")
            aus.produkt = wert;
        else if (name == "Version")
            aus.version = wert;
        else if (name == "Datei")
            aus.datei = wert;
        else if (name == "Ziel")
            aus.ziel = wert;
        else if (name == "Groesse")
            aus.groesse = wert.toLongLong();
        else if (name == "SHA256")
            aus.sha256 = QByteArray::fromHex(wert.toLatin1());
    }
    return true;
}

QByteArray UpdateErklaerungText(const UpdateErklaerung& e)
{
    // Values must not contain a line break, since the reader would take the rest for a new line.
    return "Produkt=" + e.produkt.toUtf8() + "\nVersion=" + e.version.toUtf8() + "\nDatei=" + e.datei.toUtf8() +
           "\nZiel=" + e.ziel.toUtf8() + "\nGroesse=" + QByteArray::number(e.groesse) + "\nSHA256=" + e.sha256.toHex() +
           "\n";
}

QByteArray UpdatePruefschluessel()
{
    // The decoded key must have the length of an Ed25519 public key, otherwise every signature is
    // refused.
    return QByteArray::fromHex(ABLAVO_UPDATE_SCHLUESSEL);
}

bool VersionNeuer(const QString& neu, const QString& alt)
{
    // The lists are compared from the left: {3, 10} is newer than {3, 9}, and {3, 710, 1} is newer
    // than {3, 710}. Equal versions give false.
    return versionsTeile(neu) > versionsTeile(alt);
}

} // namespace wartung
