/*
 * Turns a picture-only PDF into text. The calling thread opens the document from memory and
 * renders page after page, while a pool of its own recognises the images. Each worker writes to
 * the slots of its page, and after all have finished the texts are joined in page order. One
 * failed page makes the whole call fail, and the caller can follow or stop the work through the
 * atomics in Fortschritt.
 */
#include "scan/pdferkennung.h"

#include "common/programmmodul.h"
#include "scan/pdfmodul.h"
#include "scan/texterkennung.h"

#include <QFile>
#include <QFutureSynchronizer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <utility>
#include <vector>

namespace pdferkennung {

bool TextErkennen(const QString& pdf, QString* text, QString* fehler, Fortschritt* fortschritt)
{
    text->clear();
    // Stands in when the caller passes no progress object, so the code below needs no null checks.
    Fortschritt ohne;
    Fortschritt& f = fortschritt ? *fortschritt : ohne;
    QFile datei(pdf);
    if (!datei.open(QIODevice::ReadOnly)) {
        if (fehler)
            *fehler = QStringLiteral("Die PDF-Datei %1 kann nicht geöffnet werden.").arg(pdf);
        return false;
    }
    std::optional<pdfmodul::Dokument> geladen;
    try {
        geladen.emplace(datei.readAll());
    } catch (const programmmodul::ModulFehler& e) {
        if (fehler)
            *fehler = QString::fromUtf8(e.what());
        return false;
    }
    datei.close();
    const pdfmodul::Dokument& dok = *geladen;
    if (dok.Ergebnis() != pdfmodul::Laden::Gut) {
        if (fehler)
            *fehler = QStringLiteral("Die PDF-Datei %1 kann nicht geöffnet werden.").arg(pdf);
        return false;
    }
    const int anzahl = dok.Seitenzahl();
    f.seiten = anzahl;
    // Sized before any worker starts and never resized, so workers can write to their own elements
    // without a lock.
    std::vector<QString> texte(size_t(std::max(0, anzahl)));
    // char rather than bool: vector<bool> packs its values into shared bytes, and workers writing
    // neighbouring pages would then collide.
    std::vector<char> gut(texte.size(), 0);
    // The renderer is not shared between threads: pages are rendered here, one after another, and recognised on
    // workers while the next is rendered. At most two pages per worker wait, so memory stays bounded.
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    QFutureSynchronizer<void> alle;
    std::atomic_int offen{0};
    for (int s = 0; s < anzahl && !f.abbrechen; ++s) {
        while (offen.load() >= 2 * pool.maxThreadCount())
            QThread::msleep(5);
        const QSizeF punkte = dok.Seitengroesse(s);
        // PDF sizes are in points of 1/72 inch: 595 x 842 points become 2479 x 3508 pixels at 300
        // dpi.
        const QSize pixel((punkte * Aufloesung / 72.0).toSize());
        QImage seite = dok.Rendern(s, pixel);
        // The page keeps gut at 0, so the call fails at the end with this page's number; the
        // remaining pages are still processed.
        if (seite.isNull())
            continue;
        // Image resolution is stored in dots per metre: 300 dpi is 11811.
        seite.setDotsPerMeterX(int(Aufloesung / 0.0254));
        seite.setDotsPerMeterY(int(Aufloesung / 0.0254));
        ++offen;
        // Page number and image belong to the task, while the rest is captured by reference and
        // must outlive it; waitForFinished below sees to that.
        alle.addFuture(QtConcurrent::run(&pool, [&, s, seite = std::move(seite)]() mutable {
            gut[size_t(s)] = texterkennung::SeiteErkennen(std::move(seite), &texte[size_t(s)]);
            --offen;
            ++f.fertig;
        }));
    }
    alle.waitForFinished();
    for (int s = 0; s < anzahl; ++s) {
        // Pages skipped after a cancellation are still 0 and end up here too. If every page had
        // already succeeded, a late cancellation changes nothing; a document without pages gives
        // true and an empty text.
        if (!gut[size_t(s)]) {
            text->clear();
            if (fehler)
                *fehler = f.abbrechen
                              ? QStringLiteral("Die Texterkennung wurde abgebrochen.")
                              : QStringLiteral("Seite %1 der Datei %2 konnte nicht erkannt werden.").arg(s + 1).arg(pdf);
            return false;
        }
        *text += texte[size_t(s)];
    }
    return true;
}

} // namespace pdferkennung
