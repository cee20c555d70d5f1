/*
 * Passes stored document content, handed over piece by piece, to an output device and inflates it
 * on the way when it is compressed. Grenze works out the cap, Schreiben takes each piece, and both
 * the plain and the inflated path end in ausgeben, the one place that checks the cap and writes.
 * The first fault is kept in m_fehler and blocks later calls. Abschliessen must come last, since
 * only it notices a stream that never ended.
 */
#include "tirvo/dokumentinhalt.h"

#include "platform/registry.h"

#include <QIODevice>
#include <QStorageInfo>

#include <zlib.h>

#include <algorithm>

namespace dokumentinhalt {

namespace {
constexpr qint64 MB = 1024 * 1024;
// Out of the free space: what the rest of the system keeps.
constexpr qint64 Reserve = 16 * MB;
constexpr int Block = 64 * 1024;
} // namespace

qint64 Grenze(qint64 benutzerGrenze, qint64 freierPlatz, QString* grund)
{
    // With 100 MB free, 84 MB remain and undercut a limit of 1024 MB; with 10 MB free the cap is
    // 0. A negative freierPlatz means unknown, and the user's limit holds.
    const qint64 frei = std::max<qint64>(0, freierPlatz - Reserve);
    if (freierPlatz >= 0 && frei < benutzerGrenze) {
        if (grund)
            *grund = QStringLiteral("der freie Platz im temporären Ordner (%1 MB)").arg(frei / MB);
        return frei;
    }
    if (grund)
        *grund = QStringLiteral("%1 MB").arg(benutzerGrenze / MB);
    return benutzerGrenze;
}

qint64 Grenze(const QString& ordner, QString* grund)
{
    int mb = registry::LeseInteger(QString::fromLatin1(GrenzeRegistrierwert), StandardGrenzeMB);
    if (mb <= 0)
        mb = StandardGrenzeMB;
    const QStorageInfo platte(ordner);
    return Grenze(qint64(mb) * MB, platte.isValid() ? platte.bytesAvailable() : -1, grund);
}

struct Inhaltsschreiber::Zlib
{
    z_stream strom{};
    bool offen = false;
    ~Zlib()
    {
        if (offen)
            inflateEnd(&strom);
    }
};

Inhaltsschreiber::Inhaltsschreiber(QIODevice& ziel, bool komprimiert, qint64 grenze, QString grund)
    : m_ziel(ziel), m_komprimiert(komprimiert), m_grenze(grenze), m_grund(std::move(grund))
{
    if (m_komprimiert) {
        m_zlib = std::make_unique<Zlib>();
        // offen records that inflateInit worked, because only then may the destructor call
        // inflateEnd.
        m_zlib->offen = inflateInit(&m_zlib->strom) == Z_OK;
        if (!m_zlib->offen)
            m_fehler = QStringLiteral("Der Entpacker konnte nicht gestartet werden.");
    }
}

// Defined here because unique_ptr needs the complete Zlib to delete it.
Inhaltsschreiber::~Inhaltsschreiber() = default;

bool Inhaltsschreiber::ausgeben(const char* daten, qsizetype laenge)
{
    // The cap itself may be reached: at 90 of 100 bytes, 10 more pass and 11 are refused as a
    // whole.
    if (m_geschrieben + laenge > m_grenze) {
        m_fehler = QStringLiteral("Das Dokument ist größer als %1 und wird nicht angezeigt.").arg(m_grund);
        return false;
    }
    if (m_ziel.write(daten, laenge) != laenge) {
        m_fehler = QStringLiteral("Die Datei für die Anzeige konnte nicht geschrieben werden: %1")
                       .arg(m_ziel.errorString());
        return false;
    }
    m_geschrieben += laenge;
    return true;
}

bool Inhaltsschreiber::entpacken(const char* daten, qsizetype laenge)
{
    z_stream& s = m_zlib->strom;
    // zlib counts in uInt; a piece larger than that goes in parts.
    while (laenge > 0 && !m_ende) {
        const auto teil = static_cast<uInt>(std::min<qsizetype>(laenge, Block));
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(daten));
        s.avail_in = teil;
        char aus[Block];
        // A full output buffer can mean that more is waiting, so inflate is called again even when
        // the input is used up.
        do {
            s.next_out = reinterpret_cast<Bytef*>(aus);
            s.avail_out = sizeof aus;
            const int r = inflate(&s, Z_NO_FLUSH);
            if (r == Z_NEED_DICT || r == Z_DATA_ERROR || r == Z_MEM_ERROR || r == Z_STREAM_ERROR) {
                // A fault in the two header bytes means the content was never a zlib stream.
                const bool kopf = s.total_out == 0 && s.total_in <= 2 && r != Z_MEM_ERROR;
                m_fehler = QString::fromUtf8(kopf ? MeldungKeinZlib : MeldungBeschaedigt);
                return false;
            }
            const qsizetype erzeugt = qsizetype(sizeof aus) - s.avail_out;
            if (erzeugt > 0 && !ausgeben(aus, erzeugt))
                return false;
            if (r == Z_STREAM_END) {
                m_ende = true;
                break;
            }
            // No input left and nothing more to produce: not a fault, the next piece continues the
            // stream.
            if (r == Z_BUF_ERROR && s.avail_in == 0)
                break;
        } while (s.avail_out == 0 || s.avail_in > 0);
        daten += teil;
        laenge -= teil;
    }
    return true;
}

bool Inhaltsschreiber::Schreiben(const char* daten, qsizetype laenge)
{
    if (!m_fehler.isEmpty())
        return false;
    m_gelesen += laenge;
    // Bytes after the end of the stream are not part of the document.
    return m_komprimiert ? entpacken(daten, laenge) : ausgeben(daten, laenge);
}

bool Inhaltsschreiber::Abschliessen()
{
    if (!m_fehler.isEmpty())
        return false;
    if (m_komprimiert && !m_ende) {
        // Fewer than two bytes cannot hold the zlib header, so one byte counts as no stream, not
        // as a cut one.
        m_fehler = QString::fromUtf8(m_gelesen < 2 ? MeldungKeinZlib : MeldungAbgeschnitten);
        return false;
    }
    return true;
}

} // namespace dokumentinhalt
