#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// Writing ZIP archives with libzip. The archive appears under its name only when complete: libzip writes a
// temporary file beside it and renames it over the old archive at the end.
namespace wartung {

struct ZipEintrag
{
    QString datei;     // file on disk
    QString name;      // name inside the archive
};

// fortschritt: 0…100 while the archive is written (read by the user interface thread).
bool ZipSchreiben(const QString& archiv, const QList<ZipEintrag>& eintraege, std::atomic<int>* fortschritt,
                  QString* fehler);

} // namespace wartung
