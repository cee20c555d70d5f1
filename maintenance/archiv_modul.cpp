/*
 * Puts the zip functions and a SHA-256 in three steps into one function table and hands it to
 * ABLAVO_PROGRAMMMODUL.
 */
#include "common/programmmodul.h"
#include "maintenance/archivmodul.h"

#include <openssl/evp.h>

namespace wartung {
namespace {

// Each context begun here must go to sha256Beenden, which frees it.
void* sha256Beginnen()
{
    EVP_MD_CTX* stand = EVP_MD_CTX_new();
    EVP_DigestInit_ex(stand, EVP_sha256(), nullptr);
    return stand;
}

void sha256Hinzufuegen(void* stand, const char* daten, qsizetype laenge)
{
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(stand), daten, size_t(laenge));
}

// Returns the 32 raw bytes, not hex; `stand` is invalid afterwards.
QByteArray sha256Beenden(void* stand)
{
    auto* ctx = static_cast<EVP_MD_CTX*>(stand);
    unsigned char wert[EVP_MAX_MD_SIZE];
    unsigned int laenge = 0;
    EVP_DigestFinal_ex(ctx, wert, &laenge);
    EVP_MD_CTX_free(ctx);
    return QByteArray(reinterpret_cast<const char*>(wert), int(laenge));
}

const ArchivModul tabelle{ZipSchreiben, ZipEntpacken, sha256Beginnen, sha256Hinzufuegen, sha256Beenden};

} // namespace
} // namespace wartung

ABLAVO_PROGRAMMMODUL(wartung::tabelle)
