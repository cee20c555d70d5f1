/*
 * Scans pages through libsane and hands each to the caller as a QImage. starten() has to succeed
 * before any other SANE call; then a device is opened, held by Saneverbindung and set up by
 * einstellen(). For each page Scannen() starts the device, asks for the parameters, reads to the
 * end of the data and lets bildAus() build the image. Once a page has been started, every way out
 * cancels the scan before the connection closes the handle.
 */
#include "scan/sanescanner.h"

#include "common/programmmodul.h"
#include "scan/sanebibliothek.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstring>
#include <vector>

namespace {

using sanebibliothek::sane;

// EOF is the regular end of a page's data and counts as good; a status not listed becomes an
// input/output error.
ScanStatus alsStatus(SANE_Status s)
{
    switch (s) {
    case SANE_STATUS_GOOD:
    case SANE_STATUS_EOF:
        return ScanStatus::Gut;
    case SANE_STATUS_CANCELLED:
        return ScanStatus::Abgebrochen;
    case SANE_STATUS_NO_DOCS:
        return ScanStatus::KeineVorlagen;
    case SANE_STATUS_JAMMED:
        return ScanStatus::Papierstau;
    case SANE_STATUS_COVER_OPEN:
        return ScanStatus::DeckelOffen;
    case SANE_STATUS_DEVICE_BUSY:
        return ScanStatus::Belegt;
    case SANE_STATUS_ACCESS_DENIED:
        return ScanStatus::ZugriffVerweigert;
    case SANE_STATUS_NO_MEM:
        return ScanStatus::KeinSpeicher;
    case SANE_STATUS_INVAL:
        return ScanStatus::Ungueltig;
    case SANE_STATUS_UNSUPPORTED:
        return ScanStatus::NichtUnterstuetzt;
    case SANE_STATUS_IO_ERROR:
    default:
        return ScanStatus::EinAusgabefehler;
    }
}

// An open device, closed on every way out.
class Saneverbindung final
{
public:
    // Takes over a handle that was opened successfully; the class can't be copied, so it is closed
    // just once.
    explicit Saneverbindung(SANE_Handle h) : m_h(h) {}
    ~Saneverbindung() { sane().close(m_h); }
    Saneverbindung(const Saneverbindung&) = delete;
    Saneverbindung& operator=(const Saneverbindung&) = delete;
    SANE_Handle h() const { return m_h; }

    // Searches by name from number 1, because option 0 holds the number of options; a null
    // descriptor ends the list. Inactive and read-only options are passed over. The search is
    // repeated for each access since setting one option can activate or disable others.
    const SANE_Option_Descriptor* option(const char* name, SANE_Int* nummer) const
    {
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane().get_option_descriptor(m_h, i);
            if (!d)
                return nullptr;
            if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap) &&
                SANE_OPTION_IS_SETTABLE(d->cap)) {
                *nummer = i;
                return d;
            }
        }
    }

    // Copies the permitted texts of an option, whose list ends with a null pointer. The result is
    // empty when the option is absent or isn't restricted to a list of texts.
    QStringList auswahl(const char* name) const
    {
        SANE_Int nummer = 0;
        const SANE_Option_Descriptor* d = option(name, &nummer);
        QStringList liste;
        if (d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
                liste.append(QString::fromUtf8(*s));
        return liste;
    }

    // Sets an option by name; values of the wrong kind or inactive options are left alone (not every device
    // knows every option).
    bool setzen(const char* name, const QVariant& wert) const
    {
        SANE_Int nummer = 0;
        const SANE_Option_Descriptor* d = option(name, &nummer);
        if (!d)
            return false;
        SANE_Int info = 0;
        switch (d->type) {
        case SANE_TYPE_STRING: {
            // For texts, SANE's size includes the terminating zero. At most size - 1 bytes are
            // copied into the zeroed buffer, so the text stays terminated and a longer one is cut
            // off.
            std::vector<char> puffer(std::size_t(std::max<SANE_Int>(d->size, 1)), '\0');
            const QByteArray text = wert.toString().toUtf8();
            std::strncpy(puffer.data(), text.constData(), puffer.size() - 1);
            return sane().control_option(m_h, nummer, SANE_ACTION_SET_VALUE, puffer.data(), &info) == SANE_STATUS_GOOD;
        }
        case SANE_TYPE_BOOL:
        case SANE_TYPE_INT: {
            // SANE passes truth values and integers alike as one SANE_Word.
            SANE_Word w = d->type == SANE_TYPE_BOOL ? (wert.toBool() ? SANE_TRUE : SANE_FALSE) : SANE_Word(wert.toInt());
            return sane().control_option(m_h, nummer, SANE_ACTION_SET_VALUE, &w, &info) == SANE_STATUS_GOOD;
        }
        case SANE_TYPE_FIXED: {
            // Fixed-point numbers have 16 fractional bits: 210.0 is passed as 13762560.
            SANE_Word w = SANE_FIX(wert.toDouble());
            return sane().control_option(m_h, nummer, SANE_ACTION_SET_VALUE, &w, &info) == SANE_STATUS_GOOD;
        }
        default:
            return false;
        }
    }

    // The upper end of an option's range as a plain number; 0 means that no range is known, which
    // einstellen() takes as no limit.
    double maximum(const char* name) const
    {
        SANE_Int nummer = 0;
        const SANE_Option_Descriptor* d = option(name, &nummer);
        if (!d || d->constraint_type != SANE_CONSTRAINT_RANGE)
            return 0;
        return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(d->constraint.range->max) : d->constraint.range->max;
    }

private:
    SANE_Handle m_h;
};

// Applies the settings in an order that matters: mode, depth and source come first because the
// options a device offers and their ranges can depend on them. Results of setzen() are mostly
// ignored, so a device that lacks an option keeps its own value.
void einstellen(const Saneverbindung& g, const ScanEinstellungen& e)
{
    const QStringList modi = g.auswahl(SANE_NAME_SCAN_MODE);
    // Tries the names in order of preference, ignoring case, and sends the device's own spelling.
    // The first match decides, even if setting it fails; false also means that no name was
    // offered.
    auto modusWaehlen = [&](std::initializer_list<const char*> namen) {
        for (const char* name : namen)
            for (const QString& m : modi)
                if (m.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return g.setzen(SANE_NAME_SCAN_MODE, m);
        return false;
    };
    switch (e.modus) {
    case Scanmodus::Schwarzweiss:
        // Devices without a line-art mode give one bit per pixel in grey mode.
        if (!modusWaehlen({"Lineart", "Binary", "Black & White"})) {
            modusWaehlen({"Gray", "Grey"});
            g.setzen(SANE_NAME_BIT_DEPTH, 1);
        }
        break;
    case Scanmodus::Graustufen:
        modusWaehlen({"Gray", "Grey"});
        g.setzen(SANE_NAME_BIT_DEPTH, 8);
        break;
    case Scanmodus::Farbe:
        modusWaehlen({"Color", "Colour"});
        g.setzen(SANE_NAME_BIT_DEPTH, 8);
        break;
    }
    if (!e.quelle.isEmpty())
        g.setzen(SANE_NAME_SCAN_SOURCE, e.quelle);
    if (e.duplex) {
        // Replaces the source set above with the first one that has "Duplex" in its name; if there
        // is none, the earlier source stays.
        for (const QString& q : g.auswahl(SANE_NAME_SCAN_SOURCE))
            if (q.contains(QLatin1String("Duplex"), Qt::CaseInsensitive)) {
                g.setzen(SANE_NAME_SCAN_SOURCE, q);
                break;
            }
    }
    g.setzen(SANE_NAME_SCAN_RESOLUTION, e.aufloesung);
    if (e.a4) {
        g.setzen(SANE_NAME_SCAN_TL_X, 0.0);
        g.setzen(SANE_NAME_SCAN_TL_Y, 0.0);
        // The range is read before the corner is set, so the A4 size can be limited to the glass:
        // a maximum of 215.9 mm leaves 210, a maximum of 208 gives 208, and an unknown one gives
        // 210.
        const double maxX = g.maximum(SANE_NAME_SCAN_BR_X);
        const double maxY = g.maximum(SANE_NAME_SCAN_BR_Y);
        g.setzen(SANE_NAME_SCAN_BR_X, maxX > 0 ? std::min(210.0, maxX) : 210.0);
        g.setzen(SANE_NAME_SCAN_BR_Y, maxY > 0 ? std::min(297.0, maxY) : 297.0);
    }
    // Last, so that these options can override anything set above.
    for (auto it = e.weitere.cbegin(); it != e.weitere.cend(); ++it)
        g.setzen(it.key().toUtf8().constData(), it.value());
}

// Builds the image from the raw bytes of one page; a null image means that the parameters describe
// nothing it can represent.
QImage bildAus(const SANE_Parameters& p, const QByteArray& daten)
{
    // A device that doesn't know the length in advance reports no positive line count, so it
    // follows from the data: 8680000 bytes at 2480 per line are 3500 lines, and an incomplete last
    // line is dropped. The max() avoids a division by zero before the check below.
    const int zeilen = p.lines > 0 ? p.lines : int(daten.size() / std::max(1, p.bytes_per_line));
    if (p.bytes_per_line <= 0 || zeilen <= 0 || p.pixels_per_line <= 0)
        return {};
    QImage bild;
    if (p.format == SANE_FRAME_GRAY && p.depth == 1) {
        // SANE's line art: 1 is black, as in the mono image's colour table below.
        bild = QImage(p.pixels_per_line, zeilen, QImage::Format_Mono);
        bild.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    } else if (p.format == SANE_FRAME_GRAY) {
        bild = QImage(p.pixels_per_line, zeilen, QImage::Format_Grayscale8);
    } else if (p.format == SANE_FRAME_RGB) {
        bild = QImage(p.pixels_per_line, zeilen, QImage::Format_RGB888);
    } else {
        return {};
    }
    // Samples per pixel: the 16-bit loop runs over samples, so an RGB line has three times as many
    // steps as pixels.
    const int kanaele = p.format == SANE_FRAME_RGB ? 3 : 1;
    for (int y = 0; y < zeilen; ++y) {
        const char* quelle = daten.constData() + qsizetype(y) * p.bytes_per_line;
        // A line is copied only if all its bytes have arrived; otherwise the copy would read past
        // the end of the data.
        if (qsizetype(y + 1) * p.bytes_per_line > daten.size())
            break;
        uchar* ziel = bild.scanLine(y);
        if (p.depth == 16) {
            // Big or little end does not matter for the high byte on this machine's SANE: it delivers host order.
            const auto* werte = reinterpret_cast<const quint16*>(quelle);
            // Only the upper eight bits are kept, since the target holds one byte per sample:
            // 0xABCD becomes 0xAB.
            for (int x = 0; x < p.pixels_per_line * kanaele; ++x)
                ziel[x] = uchar(werte[x] >> 8);
        } else {
            // The two line lengths can differ because QImage pads to multiples of four bytes: 2479
            // grey pixels take 2480 bytes there. The smaller length stays within both buffers.
            std::memcpy(ziel, quelle, std::size_t(std::min<qsizetype>(p.bytes_per_line, bild.bytesPerLine())));
        }
    }
    return bild;
}

} // namespace

SaneScanner::~SaneScanner()
{
    // sane_exit belongs only to a successful sane_init. Connections have to be closed by then, as
    // the handles end with it.
    if (m_gestartet)
        sane().exit();
}

// Initialises SANE once; after a failure the next call tries again. The catch covers sane()
// itself, which throws when the library can't be loaded.
bool SaneScanner::starten()
{
    if (!m_gestartet) {
        SANE_Int version = 0;
        try {
            m_gestartet = sane().init(&version, nullptr) == SANE_STATUS_GOOD;
        } catch (const programmmodul::ModulFehler&) {
            m_gestartet = false; // no SANE on this system: no scanner
        }
    }
    return m_gestartet;
}

QStringList SaneScanner::Geraete()
{
    QStringList namen;
    const SANE_Device** liste = nullptr;
    // SANE_TRUE limits the search to devices attached to this computer. The list belongs to SANE,
    // so the names are copied out.
    if (!starten() || sane().get_devices(&liste, SANE_TRUE) != SANE_STATUS_GOOD || !liste)
        return namen;
    for (const SANE_Device** d = liste; *d; ++d)
        namen.append(QString::fromUtf8((*d)->name));
    return namen;
}

// The chosen device, or else the first one found; without a choice the devices are searched for on
// every call. Empty when there is none.
QString SaneScanner::geraetOderErstes()
{
    if (!m_geraet.isEmpty())
        return m_geraet;
    const QStringList alle = Geraete();
    return alle.isEmpty() ? QString() : alle.first();
}

QStringList SaneScanner::Quellen()
{
    if (!starten())
        return {};
    const QString name = geraetOderErstes();
    SANE_Handle h = nullptr;
    if (name.isEmpty() || sane().open(name.toUtf8().constData(), &h) != SANE_STATUS_GOOD)
        return {};
    // The device is open only for this query; the texts are already copied when the connection
    // closes it.
    Saneverbindung g(h);
    return g.auswahl(SANE_NAME_SCAN_SOURCE);
}

ScanStatus SaneScanner::Scannen(const ScanEinstellungen& einstellungen,
                                const std::function<bool(const QImage&, float)>& seite,
                                const std::atomic<bool>& abbrechen)
{
    const QString name = starten() ? geraetOderErstes() : QString();
    if (name.isEmpty())
        return ScanStatus::KeinScanner;
    SANE_Handle h = nullptr;
    // On opening, SANE_STATUS_INVAL means that the device name isn't valid, so it is reported as a
    // missing scanner rather than as an invalid setting.
    const SANE_Status geoeffnet = sane().open(name.toUtf8().constData(), &h);
    if (geoeffnet != SANE_STATUS_GOOD)
        return geoeffnet == SANE_STATUS_INVAL ? ScanStatus::KeinScanner : alsStatus(geoeffnet);
    Saneverbindung g(h);
    einstellen(g, einstellungen);
    // The feeder is recognised by the requested source's name, or assumed with duplex.
    const bool einzug = einstellungen.duplex ||
                        einstellungen.quelle.contains(QLatin1String("ADF"), Qt::CaseInsensitive) ||
                        einstellungen.quelle.contains(QLatin1String("Feeder"), Qt::CaseInsensitive) ||
                        einstellungen.quelle.contains(QLatin1String("Einzug"), Qt::CaseInsensitive);
    // 0 stands for no limit. Without a page limit, "ADF" runs until the feeder is empty and
    // "Flatbed" gives one page; a positive limit applies to both.
    const int limit = einstellungen.seitenLimit > 0 ? einstellungen.seitenLimit : (einzug ? 0 : 1);
    std::vector<char> puffer(256 * 1024);
    for (int nummer = 0; limit == 0 || nummer < limit; ++nummer) {
        if (abbrechen) {
            sane().cancel(h);
            return ScanStatus::Abgebrochen;
        }
        const SANE_Status start = sane().start(h);
        // An empty feeder is the normal end once a page has been scanned; before the first page it
        // is reported as KeineVorlagen.
        if (start == SANE_STATUS_NO_DOCS && nummer > 0)
            break;
        if (start != SANE_STATUS_GOOD) {
            sane().cancel(h);
            return alsStatus(start);
        }
        SANE_Parameters p{};
        // A frame that isn't the last means that the colours arrive in separate passes, which
        // bildAus() can't put together.
        if (sane().get_parameters(h, &p) != SANE_STATUS_GOOD || !p.last_frame) {
            sane().cancel(h);
            return ScanStatus::NichtUnterstuetzt;
        }
        QByteArray daten;
        // -1 marks an unknown length; only the end of the data then tells when the page is
        // complete.
        const qsizetype erwartet = p.lines > 0 ? qsizetype(p.lines) * p.bytes_per_line : -1;
        if (erwartet > 0)
            daten.reserve(erwartet);
        // Backends end their reader thread with an asynchronous cancel: one that meets it while it sets up or
        // frees its buffers leaves the allocator locked for the whole program. A page is therefore cancelled only
        // while its data flows; one asked to stop before or at its end is read through and not kept.
        for (;;) {
            // With 3508 lines of 2480 bytes, cancelling is possible from the first byte up to
            // 8699839, but not at 0 or at the full 8699840. With an unknown length it is possible
            // at any time after the first data.
            const bool liestNoch = !daten.isEmpty() && (erwartet < 0 || daten.size() < erwartet);
            if (abbrechen && liestNoch) {
                sane().cancel(h);
                return ScanStatus::Abgebrochen;
            }
            SANE_Int laenge = 0;
            // A read may deliver fewer bytes than the buffer holds, so only laenge bytes are
            // appended.
            const SANE_Status r =
                sane().read(h, reinterpret_cast<SANE_Byte*>(puffer.data()), SANE_Int(puffer.size()), &laenge);
            if (r == SANE_STATUS_EOF)
                break;
            if (r != SANE_STATUS_GOOD) {
                sane().cancel(h);
                return alsStatus(r);
            }
            daten.append(puffer.data(), laenge);
        }
        // Catches a request that came too early or too late for the loop above: the page has been
        // read in full but is not handed on.
        if (abbrechen) {
            sane().cancel(h);
            return ScanStatus::Abgebrochen;
        }
        const QImage bild = bildAus(p, daten);
        if (bild.isNull()) {
            sane().cancel(h);
            return ScanStatus::NichtUnterstuetzt;
        }
        // The caller ends the scan by returning false. That counts as success unless cancellation
        // was requested as well, since the pages delivered so far are valid.
        if (!seite(bild, float(einstellungen.aufloesung))) {
            sane().cancel(h);
            return abbrechen ? ScanStatus::Abgebrochen : ScanStatus::Gut;
        }
    }
    // SANE also expects the cancel after the last page that went well; it ends the whole run of
    // pages and must come before the handle is closed.
    sane().cancel(h);
    return ScanStatus::Gut;
}

#ifndef Q_OS_WIN
std::unique_ptr<Scanner> SystemScanner()
{
#ifdef ABLAVO_TEST_HOOKS
    // In builds with test hooks, a scanner supplied by the environment takes precedence; if there
    // is none, the real one is used.
    if (auto testscanner = TestscannerAusUmgebung())
        return testscanner;
#endif
    return std::make_unique<SaneScanner>();
}
#endif
