#pragma once

#include <QDate>
#include <QString>

#include <atomic>

// The backup of the program files into a dated ZIP archive in the program's data folder.
namespace wartung {

// "BackupV" + the version without "." and blanks + "-" + YYYYMMDD + ".ZIP".
QString SicherungsName(const QString& version, const QDate& tag);

// Every file of the program folder (no subfolders); the settings database as a consistent copy taken through
// SQLite rather than the file that may be written meanwhile; the in-use marker and the database's journal files are
// left out.
bool ProgrammdateienSichern(const QString& programmOrdner, const QString& einstellungsDatenbank, const QString& archiv,
                            std::atomic<int>* fortschritt, QString* fehler);

} // namespace wartung
