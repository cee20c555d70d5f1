/*
 * Passes the zip calls on, arguments and results unchanged, to the function table of the module
 * "archiv", which Archivmodul asks programmmodul::Laden for on each call.
 */
#include "maintenance/archivmodul.h"

#include "common/programmmodul.h"

namespace wartung {

const ArchivModul& Archivmodul()
{
    return programmmodul::Laden<ArchivModul>("archiv");
}

bool ZipSchreiben(const QString& archiv, const QList<ZipEintrag>& eintraege, std::atomic<int>* fortschritt,
                  QString* fehler)
{
    return Archivmodul().zipSchreiben(archiv, eintraege, fortschritt, fehler);
}

bool ZipEntpacken(const QString& archiv, const QString& zielOrdner, qint64 hoechstGroesse, QString* fehler)
{
    return Archivmodul().zipEntpacken(archiv, zielOrdner, hoechstGroesse, fehler);
}

} // namespace wartung
