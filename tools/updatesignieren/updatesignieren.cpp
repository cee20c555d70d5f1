// Signs a file of an update with the maker's Ed25519 key: writes DATEI.sig, the signature and the statement
// the program checks before it places anything (product, version, file name and target, size, SHA-256).
//   AblavoUpdateSignieren SCHLUESSEL.pem DATEI VERSION ZIELVERZ [DATEINEU]
//   AblavoUpdateSignieren --oeffentlich SCHLUESSEL.pem     prints the public key for ABLAVO_UPDATE_SCHLUESSEL
// SCHLUESSEL.pem is an Ed25519 private key as `openssl genpkey -algorithm ed25519` writes it.
#include "maintenance/updatesignatur.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <sodium.h>

namespace {

// The PKCS#8 frame of an Ed25519 private key; the 32-byte seed follows it.
constexpr unsigned char Ed25519Rahmen[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                           0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};

int fehler(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

bool schluesselLesen(const QString& pem, unsigned char (&oeffentlich)[crypto_sign_PUBLICKEYBYTES],
                     unsigned char (&geheim)[crypto_sign_SECRETKEYBYTES])
{
    QFile f(pem);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = f.readAll();
    const QByteArray anfang = "-----BEGIN PRIVATE KEY-----";
    const QByteArray ende = "-----END PRIVATE KEY-----";
    const qsizetype a = text.indexOf(anfang);
    const qsizetype e = text.indexOf(ende);
    if (a < 0 || e < a)
        return false;
    QByteArray der = QByteArray::fromBase64(text.mid(a + anfang.size(), e - a - anfang.size()).simplified());
    const QByteArray rahmen(reinterpret_cast<const char*>(Ed25519Rahmen), sizeof Ed25519Rahmen);
    if (der.size() != rahmen.size() + 32 || !der.startsWith(rahmen))
        return false;
    const bool gut = crypto_sign_seed_keypair(
                         oeffentlich, geheim,
                         reinterpret_cast<const unsigned char*>(der.constData() + rahmen.size())) == 0;
    sodium_memzero(der.data(), size_t(der.size()));
    sodium_memzero(text.data(), size_t(text.size()));
    return gut;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    const bool nurOeffentlich = a.size() == 3 && a[1] == QLatin1String("--oeffentlich");
    if (!nurOeffentlich && a.size() != 5 && a.size() != 6)
        return fehler(
            QStringLiteral("Aufruf: AblavoUpdateSignieren SCHLUESSEL.pem DATEI VERSION ZIELVERZ [DATEINEU]\n"
                           "       AblavoUpdateSignieren --oeffentlich SCHLUESSEL.pem"));
    if (sodium_init() < 0)
        return fehler(QStringLiteral("libsodium lässt sich nicht starten."));
    unsigned char oeffentlich[crypto_sign_PUBLICKEYBYTES];
    unsigned char geheim[crypto_sign_SECRETKEYBYTES];
    if (!schluesselLesen(a[nurOeffentlich ? 2 : 1], oeffentlich, geheim))
        return fehler(
            QStringLiteral("%1 ist kein lesbarer Ed25519-Schlüssel.").arg(a[nurOeffentlich ? 2 : 1]));
    if (nurOeffentlich) {
        sodium_memzero(geheim, sizeof geheim);
        std::printf(
            "%s\n",
            QByteArray(reinterpret_cast<const char*>(oeffentlich), sizeof oeffentlich).toHex().constData());
        return 0;
    }

    QFile datei(a[2]);
    if (!datei.open(QIODevice::ReadOnly))
        return fehler(QStringLiteral("%1 lässt sich nicht lesen: %2").arg(a[2], datei.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&datei))
        return fehler(QStringLiteral("%1 lässt sich nicht lesen: %2").arg(a[2], datei.errorString()));
    wartung::UpdateErklaerung e;
    e.produkt = QStringLiteral("AblavoTIRVO");
    e.version = a[3];
    e.ziel = a[4];
    e.datei = a.size() == 6 ? a[5] : QFileInfo(a[2]).fileName();
    e.groesse = datei.size();
    e.sha256 = hash.result();
    const QByteArray text = wartung::UpdateErklaerungText(e);
    unsigned char signatur[crypto_sign_BYTES];
    crypto_sign_detached(signatur, nullptr, reinterpret_cast<const unsigned char*>(text.constData()),
                         static_cast<unsigned long long>(text.size()), geheim);
    sodium_memzero(geheim, sizeof geheim);

    QSaveFile sig(a[2] + QStringLiteral(".sig"));
    if (!sig.open(QIODevice::WriteOnly))
        return fehler(
            QStringLiteral("%1 lässt sich nicht schreiben: %2").arg(sig.fileName(), sig.errorString()));
    sig.write(QByteArray(reinterpret_cast<const char*>(signatur), sizeof signatur).toBase64() + '\n' + text);
    if (!sig.commit())
        return fehler(
            QStringLiteral("%1 lässt sich nicht schreiben: %2").arg(sig.fileName(), sig.errorString()));
    return 0;
}
