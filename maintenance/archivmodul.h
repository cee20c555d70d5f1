#pragma once

#include "maintenance/zipentpacken.h"
#include "maintenance/zipschreiben.h"

#include <QByteArray>

// The table of the program module "archiv": the ZIP archives of backups and updates (libzip) and the SHA-256
// of update downloads (OpenSSL, which uses the processor's SHA instructions). Loaded with the first backup or
// update.
namespace wartung {

struct ArchivModul
{
    decltype(&ZipSchreiben) zipSchreiben;
    decltype(&ZipEntpacken) zipEntpacken;
    // A running SHA-256: begun, fed in pieces, ended (which gives the value and lets the state go).
    void* (*sha256Beginnen)();
    void (*sha256Hinzufuegen)(void* stand, const char* daten, qsizetype laenge);
    QByteArray (*sha256Beenden)(void* stand);
};

const ArchivModul& Archivmodul();

} // namespace wartung
