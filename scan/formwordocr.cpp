/*
 * Gives callers text recognition and black-pixel counts through one registered dialog object. The
 * first object constructed enters itself in g_fenster, and formWordOCR() hands that one out or
 * makes one. Availability checks and recognition go through ImHintergrund, while the pixel counts
 * run directly in the calling thread. The object also remembers which messages about language data
 * it has already shown.
 */
#include "scan/formwordocr.h"

#include "common/warten.h"
#include "platform/meldungen.h"
#include "scan/seitenansicht.h"
#include "scan/texterkennung.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace {

TformWordOCR* g_fenster = nullptr;

// The hourglass for as long as the object lives.
class Sanduhr final
{
public:
    Sanduhr() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Sanduhr() { QGuiApplication::restoreOverrideCursor(); }
    Sanduhr(const Sanduhr&) = delete;
    Sanduhr& operator=(const Sanduhr&) = delete;
};

} // namespace

TformWordOCR::TformWordOCR(QWidget* parent) : QDialog(parent)
{
    // Only the first object registers; a second one leaves the pointer alone, so its destructor
    // doesn't clear it either.
    if (!g_fenster)
        g_fenster = this;
}

TformWordOCR::~TformWordOCR()
{
    if (g_fenster == this)
        g_fenster = nullptr;
}

TformWordOCR& formWordOCR()
{
    if (!g_fenster)
        new TformWordOCR(); // registers itself; lives for the rest of the run
    return *g_fenster;
}

bool TformWordOCR::IstWordOCRVerfuegbar()
{
    const texterkennung::Sprachdaten daten = ImHintergrund([] { return texterkennung::Verfuegbarkeit(); });
    // Missing deu comes first, so the osd notice can appear only when deu is there. Each flag is
    // set before its message, so a call nested inside the message doesn't report again.
    if (!daten.deu && !m_deuGemeldet) {
        m_deuGemeldet = true;
        meldungen().Warnung(texterkennung::MeldungOhneDeu());
    } else if (daten.deu && !daten.osd && !m_osdGemeldet) {
        m_osdGemeldet = true;
        meldungen().Information(texterkennung::MeldungOhneOsd());
    }
    return daten.deu;
}

QString TformWordOCR::TextErkennen(const QString& sFilename)
{
    QString text;
    bool gut = false;
    {
        // The inner block ends the hourglass before an error message can appear.
        const Sanduhr sanduhr;
        QCoreApplication::processEvents();
        gut = ImHintergrund([&] { return texterkennung::TextErkennen(sFilename, &text, nullptr); });
    }
    if (!gut) {
        text.clear();
        if (bFehlerMelden)
            meldungen().Fehler(QStringLiteral("Fehler bei der Texterkennung!"));
    }
    return text;
}

int TformWordOCR::GetImgPixels(Seitenansicht& ansicht, int x, int y, int w, int h)
{
    const QRect bereich(x, y, w, h);
    ansicht.DrawSelectionRect(bereich);
    return texterkennung::SchwarzePixel(ansicht.Bild(), bereich);
}

int TformWordOCR::GetClipboardPixels()
{
    const QMimeData* daten = QGuiApplication::clipboard()->mimeData();
    if (!daten || !daten->hasImage())
        return -1;
    const QImage bild = qvariant_cast<QImage>(daten->imageData());
    // A picture that can't be converted gives -1 as well, which keeps it apart from 0, a picture
    // without black pixels.
    if (bild.isNull())
        return -1;
    return texterkennung::SchwarzePixel(bild, bild.rect());
}
