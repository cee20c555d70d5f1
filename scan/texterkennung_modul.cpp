#include "scan/texterkennungmodul.h"

#include "common/programmmodul.h"

#include <QFile>
#include <QFileInfo>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <atomic>
#include <bit>
#include <cstring>

namespace texterkennung {

namespace {

struct PixLoescher
{
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixZeiger = std::unique_ptr<Pix, PixLoescher>;

std::atomic<qint64> g_seiten{0};

// A pixel density Tesseract can work with when the file states none (its scale heuristics need one).
constexpr int Ersatzaufloesung = 300;

class Engine final
{
public:
    explicit Engine(QByteArray datenpfad) : m_datenpfad(std::move(datenpfad))
    {
        // Leptonica reports on stderr what the callers here handle themselves.
        setMsgSeverity(L_SEVERITY_NONE);
    }
    ~Engine()
    {
        for (auto* api : {m_deu.get(), m_osd.get()})
            if (api)
                api->End();
    }

    const QByteArray& Datenpfad() const { return m_datenpfad; }
    tesseract::TessBaseAPI* Deu() { return machen(m_deu, m_deuVersucht, "deu", tesseract::PSM_AUTO); }
    tesseract::TessBaseAPI* Osd() { return machen(m_osd, m_osdVersucht, "osd", tesseract::PSM_OSD_ONLY); }

private:
    tesseract::TessBaseAPI* machen(std::unique_ptr<tesseract::TessBaseAPI>& api, bool& versucht, const char* sprache,
                                   tesseract::PageSegMode modus)
    {
        if (!versucht) {
            versucht = true;
            auto neu = std::make_unique<tesseract::TessBaseAPI>();
            // The library's own search for its data (TESSDATA_PREFIX, then the system's folder).
            if (neu->Init(nullptr, sprache, tesseract::OEM_DEFAULT) == 0) {
                neu->SetPageSegMode(modus);
                // No debug file on disk and nothing printed for pages without text.
                neu->SetVariable("debug_file", "/dev/null");
                api = std::move(neu);
            }
        }
        return api.get();
    }

    QByteArray m_datenpfad;
    std::unique_ptr<tesseract::TessBaseAPI> m_deu;
    std::unique_ptr<tesseract::TessBaseAPI> m_osd;
    bool m_deuVersucht = false;
    bool m_osdVersucht = false;
};

// The engine of this thread, made anew when the language data folder was changed (tests switch it).
Engine& engine()
{
    thread_local std::unique_ptr<Engine> t_engine;
    QByteArray pfad = qgetenv("TESSDATA_PREFIX");
    if (!t_engine || t_engine->Datenpfad() != pfad)
        t_engine = std::make_unique<Engine>(std::move(pfad));
    return *t_engine;
}

// The page turned upright (when the orientation is known) and straightened.
PixZeiger vorbereiten(Pix* seite, bool ausrichten)
{
    PixZeiger arbeit(pixRemoveColormap(seite, REMOVE_CMAP_BASED_ON_SRC));
    if (!arbeit)
        return {};
    if (pixGetXRes(arbeit.get()) <= 0)
        pixSetResolution(arbeit.get(), Ersatzaufloesung, Ersatzaufloesung);
    if (ausrichten) {
        if (tesseract::TessBaseAPI* osd = engine().Osd()) {
            osd->SetImage(arbeit.get());
            int grad = 0;
            float sicherheit = 0;
            const char* schrift = nullptr;
            float schriftSicherheit = 0;
            // The library names the clockwise turn the page has; turning it back is the rest of a full turn.
            if (osd->DetectOrientationScript(&grad, &sicherheit, &schrift, &schriftSicherheit) && grad % 360 != 0) {
                if (PixZeiger gedreht{pixRotateOrth(arbeit.get(), (4 - (grad / 90) % 4) % 4)})
                    arbeit = std::move(gedreht);
            }
            osd->Clear();
        }
    }
    if (PixZeiger gerade{pixDeskew(arbeit.get(), 0)})
        arbeit = std::move(gerade);
    return arbeit;
}

bool erkennen(Pix* seite, bool ausrichten, QString* text)
{
    tesseract::TessBaseAPI* deu = engine().Deu();
    if (!deu)
        return false;
    PixZeiger bereit = vorbereiten(seite, ausrichten);
    if (!bereit)
        return false;
    deu->SetImage(bereit.get());
    if (deu->Recognize(nullptr) != 0) {
        deu->Clear();
        return false;
    }
    std::unique_ptr<char[]> utf8(deu->GetUTF8Text());
    deu->Clear();
    ++g_seiten;
    if (text && utf8)
        *text += QString::fromUtf8(utf8.get());
    return true;
}

// Page n of the file, or the file's only picture when it is no TIFF.
PixZeiger seiteLesen(const QByteArray& datei, bool tiff, size_t* versatz)
{
    if (tiff)
        return PixZeiger(pixReadFromMultipageTiff(datei.constData(), versatz));
    return PixZeiger(pixRead(datei.constData()));
}

bool istTiff(const QString& datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray kopf = f.read(4);
    return kopf == QByteArrayLiteral("II*\0") || kopf == QByteArrayLiteral("MM\0*");
}

// Leptonica's copy of an image (1, 8 or 32 bits deep), for the engine.
PixZeiger AlsPix(const QImage& bild)
{
    const QImage grau = bild.convertToFormat(QImage::Format_Grayscale8);
    PixZeiger pix(pixCreate(grau.width(), grau.height(), 8));
    if (!pix)
        return {};
    l_uint32* daten = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < grau.height(); ++y)
        std::memcpy(daten + qsizetype(y) * wpl, grau.constScanLine(y), size_t(grau.width()));
    // Leptonica keeps the bytes of a word in big-endian order.
    pixEndianByteSwap(pix.get());
    const int dpi = bild.dotsPerMeterX() > 0 ? qRound(bild.dotsPerMeterX() * 0.0254) : Ersatzaufloesung;
    pixSetResolution(pix.get(), dpi, dpi);
    return pix;
}

} // namespace

// What the program calls, through the table below.
namespace umsetzung {

Sprachdaten Verfuegbarkeit()
{
    Engine& e = engine();
    return {e.Deu() != nullptr, e.Osd() != nullptr};
}

bool TextErkennen(const QString& datei, QString* text, QString* fehler)
{
    text->clear();
    const auto scheitern = [&](const QString& grund) {
        text->clear();
        if (fehler)
            *fehler = grund;
        return false;
    };
    if (!engine().Deu())
        return scheitern(MeldungOhneDeu());
    const QFileInfo info(datei);
    if (!info.isFile())
        return scheitern(QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(datei));
    if (info.size() == 0)
        return true;
    const QByteArray name = QFile::encodeName(datei);
    const bool tiff = istTiff(datei);
    size_t versatz = 0;
    int seite = 0;
    do {
        ++seite;
        PixZeiger pix = seiteLesen(name, tiff, &versatz);
        // One more attempt: a file that has just been written may still be settling.
        if (!pix && seite == 1)
            pix = seiteLesen(name, tiff, &versatz);
        if (!pix)
            return scheitern(QStringLiteral("Seite %1 der Datei %2 kann nicht gelesen werden.").arg(seite).arg(datei));
        if (!erkennen(pix.get(), true, text))
            return scheitern(QStringLiteral("Seite %1 der Datei %2 konnte nicht erkannt werden.").arg(seite).arg(datei));
    } while (tiff && versatz != 0);
    return true;
}

QString BildErkennen(const QImage& bild)
{
    if (bild.isNull())
        return {};
    PixZeiger pix = AlsPix(bild);
    QString text;
    if (!pix || !erkennen(pix.get(), false, &text))
        return {};
    return text;
}

bool SeiteErkennen(QImage seite, QString* text)
{
    const PixZeiger pix = AlsPix(seite);
    seite = QImage();
    return pix && erkennen(pix.get(), true, text);
}

qint64 ErkannteSeiten()
{
    return g_seiten.load();
}

} // namespace umsetzung

const Modul tabelle{umsetzung::Verfuegbarkeit, umsetzung::TextErkennen, umsetzung::BildErkennen,
                    umsetzung::SeiteErkennen, umsetzung::ErkannteSeiten};

} // namespace texterkennung

ABLAVO_PROGRAMMMODUL(texterkennung::tabelle)
