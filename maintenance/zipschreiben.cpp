/*
 * Writes a list of files into a new archive. Adding an entry only registers its source; the
 * reading and compressing happen when the archive is closed, so the files must stay in place until
 * then, and most of the time and the progress reports fall into that step. Each failure path
 * fetches the error text first and then discards the archive, because the text belongs to it.
 */
#include "maintenance/zipschreiben.h"

#include <QDir>
#include <QFile>

#include <zip.h>

namespace wartung {

namespace {

void fortschrittMelden(zip_t*, double anteil, void* ziel)
{
    // libzip reports a share from 0 to 1; the cast cuts off, so 0.456 is stored as 45.
    static_cast<std::atomic<int>*>(ziel)->store(static_cast<int>(anteil * 100.0));
}

QString zipFehler(zip_t* archiv)
{
    return QString::fromLocal8Bit(zip_strerror(archiv));
}

} // namespace

bool ZipSchreiben(const QString& archiv, const QList<ZipEintrag>& eintraege, std::atomic<int>* fortschritt,
                  QString* fehler)
{
    int code = 0;
    const QByteArray name = QFile::encodeName(archiv);
    zip_t* zip = zip_open(name.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        // Without an archive object there is only the bare code, which needs an error object of
        // its own to become text.
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        if (fehler)
            *fehler = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        return false;
    }
    if (fortschritt)
        zip_register_progress_callback_with_state(zip, 0.01, fortschrittMelden, nullptr, fortschritt);
    for (const ZipEintrag& e : eintraege) {
        const QByteArray datei = QFile::encodeName(e.datei);
        zip_source_t* quelle = zip_source_file(zip, datei.constData(), 0, -1);
        // A successful add hands the source over to the archive; after a failed one it must be
        // freed here. A name that occurs twice keeps the later file.
        if (!quelle || zip_file_add(zip, e.name.toUtf8().constData(), quelle, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (fehler)
                *fehler = QDir::toNativeSeparators(e.datei) + QStringLiteral(": ") + zipFehler(zip);
            if (quelle)
                zip_source_free(quelle);
            zip_discard(zip);
            return false;
        }
    }
    // The files are read here; a failure leaves the old archive as it was.
    if (zip_close(zip) != 0) {
        if (fehler)
            *fehler = zipFehler(zip);
        // A failed close leaves the archive object open, so it still has to be released.
        zip_discard(zip);
        return false;
    }
    return true;
}

} // namespace wartung
