/*
 * Reads and writes multi-page TIFF files through libtiff, with pages as QImage and annotations in
 * a private tag. For reading, Oeffnen collects the directory offsets, Seite selects one of them,
 * and Info, Lesen and Anmerkungen work on the page selected last. For writing, Anlegen opens a
 * temporary file, RohKopieren and BildSchreiben each add a page, and Abschliessen renames the file
 * over its target; after a failure Notabschluss keeps the complete pages, while Verwerfen drops
 * the file. Error texts from libtiff come through a thread-local string, system errors through the
 * number stored in the write channel.
 */
#include "scan/tiffseiten.h"

#include "assignment/sicheresschreiben.h"
#include "common/programmmodul.h"
#include "scan/tiffbibliothek.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <array>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tiffseiten {

namespace {

using tiffbibliothek::tiff;

// Readers and writers clear this before they start on a page, so that a message does not carry the
// text of an earlier failure.
thread_local QString t_libtiffFehler;

// Called by libtiff on an error. Text beyond 511 characters is cut off, and a later error replaces
// an earlier one.
void fehlerMerken(const char* modul, const char* format, va_list argumente)
{
    char puffer[512];
    std::vsnprintf(puffer, sizeof puffer, format, argumente);
    t_libtiffFehler = QString::fromLocal8Bit(puffer);
    Q_UNUSED(modul);
}

// Warnings are dropped, so they cannot overwrite the error text either.
void warnungUebergehen(const char*, const char*, va_list) {}

// A private tag (from the range TIFF leaves to applications) holds a page's annotations.
constexpr ttag_t TagAnmerkungen = 65300;
// The extender that was installed before ours; tagsErweitern calls it as well, so its tags stay
// known.
TIFFExtendProc t_vorigeErweiterung = nullptr;

// libtiff calls this for a newly opened file before its first directory is read. Without the
// registration the tag could not be set through SetField. The 0 after the 1 means that no count is
// passed: the value travels as a zero-terminated string.
void tagsErweitern(TIFF* datei)
{
    static const TIFFFieldInfo felder[] = {{TagAnmerkungen, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0,
                                            const_cast<char*>("AblavoAnmerkungen")}};
    tiff().MergeFieldInfo(datei, felder, 1);
    if (t_vorigeErweiterung)
        t_vorigeErweiterung(datei);
}

// libtiff reports through process-wide handlers; the text of the last error is kept per thread. False with
// *fehler set when libtiff is missing (an incomplete installation).
bool handlerEinrichten(QString* fehler)
{
    try {
        // The static is initialised once, even with several threads. If loading throws, it stays
        // uninitialised and the next call tries again.
        static const bool eingerichtet = [] {
            tiff().SetErrorHandler(fehlerMerken);
            tiff().SetWarningHandler(warnungUebergehen);
            t_vorigeErweiterung = tiff().SetTagExtender(tagsErweitern);
            return true;
        }();
        return eingerichtet;
    } catch (const programmmodul::ModulFehler& e) {
        if (fehler)
            *fehler = QString::fromUtf8(e.what());
        return false;
    }
}

QString nativ(const QString& pfad) { return QDir::toNativeSeparators(pfad); }

// The chain of directory offsets, read from the header and each directory's entry count and link. Stops at a
// loop or a link outside the file.
QList<quint64> verzeichnisseLesen(QFile& datei)
{
    QList<quint64> liste;
    const QByteArray kopf = datei.read(16);
    if (kopf.size() < 8)
        return liste;
    const bool klein = kopf.startsWith("II");
    if (!klein && !kopf.startsWith("MM"))
        return liste;
    // Reads an unsigned number in the file's byte order: the bytes 01 02 are 513 in an "II" file
    // and 258 in an "MM" file.
    auto zahl = [klein](const char* p, int bytes) {
        quint64 wert = 0;
        for (int i = 0; i < bytes; ++i) {
            const quint64 b = static_cast<unsigned char>(p[klein ? i : bytes - 1 - i]);
            wert |= b << (8 * i);
        }
        return wert;
    };
    const quint64 version = zahl(kopf.constData() + 2, 2);
    // 42 marks classic TIFF, 43 BigTIFF. The latter has its first offset at byte 8 instead of 4
    // and uses wider counts, entries and links.
    const bool gross = version == 43;
    if (version != 42 && !gross)
        return liste;
    if (gross && kopf.size() < 16)
        return liste;
    quint64 offset = gross ? zahl(kopf.constData() + 8, 8) : zahl(kopf.constData() + 4, 4);
    const int zaehlerBytes = gross ? 8 : 2;
    const int eintragBytes = gross ? 20 : 12;
    const int linkBytes = gross ? 8 : 4;
    const quint64 groesse = quint64(datei.size());
    std::set<quint64> gesehen;
    // Offset 0 is the regular end of the chain. An offset that is already in the set means a loop,
    // which would otherwise never end.
    while (offset != 0 && offset < groesse && gesehen.insert(offset).second) {
        if (!datei.seek(qint64(offset)))
            break;
        const QByteArray zaehler = datei.read(zaehlerBytes);
        if (zaehler.size() < zaehlerBytes)
            break;
        const quint64 eintraege = zahl(zaehler.constData(), zaehlerBytes);
        // The link follows the entries: a classic directory at offset 8 with 12 entries has it at
        // 8 + 2 + 144 = 154.
        const quint64 linkPos = offset + quint64(zaehlerBytes) + eintraege * quint64(eintragBytes);
        // A directory that does not fit into the file together with its link is not listed, so a
        // page cut off at the end drops out while the earlier ones stay readable.
        if (linkPos + quint64(linkBytes) > groesse || !datei.seek(qint64(linkPos)))
            break;
        liste.append(offset);
        const QByteArray link = datei.read(linkBytes);
        if (link.size() < linkBytes)
            break;
        offset = zahl(link.constData(), linkBytes);
    }
    return liste;
}

// Size to deliver a page in. An invalid limit means full size, and nothing is enlarged: 2000 ×
// 3000 within 600 × 600 becomes 400 × 600, while 300 × 200 stays as it is.
QSize zielgroesse(const SeitenInfo& info, QSize grenze)
{
    const QSize voll(int(info.breite), int(info.hoehe));
    if (!grenze.isValid() || (voll.width() <= grenze.width() && voll.height() <= grenze.height()))
        return voll;
    QSize ziel = voll.scaled(grenze, Qt::KeepAspectRatio);
    // Very flat pages would round to nothing: 10000 × 3 within 100 × 100 gives a height of 0,
    // raised to 1.
    return ziel.expandedTo(QSize(1, 1));
}

quint32 bitzahl(quint8 b)
{
    static const auto tabelle = [] {
        std::array<quint8, 256> t{};
        // The count is the lowest bit plus the count of the remaining bits, which is already in
        // the table: 6 has 0 + 2, taken from entry 3.
        for (int i = 0; i < 256; ++i)
            t[std::size_t(i)] = quint8((i & 1) + t[std::size_t(i / 2)]);
        return t;
    }();
    return tabelle[b];
}

// Accumulates decoded rows into a smaller image by averaging boxes of source pixels.
class Verkleinerer
{
public:
    // Rows must be passed in ascending order, because only the sums of one target row are held at
    // a time. Source and target must not be empty.
    Verkleinerer(int quellBreite, int quellHoehe, QSize ziel, int kanaele)
        : m_qh(quellHoehe), m_ziel(ziel), m_kanaele(kanaele), m_spalte(std::size_t(quellBreite)),
          m_summe(std::size_t(ziel.width()) * std::size_t(kanaele), 0), m_anzahl(std::size_t(ziel.width()), 0),
          m_breite(std::size_t(ziel.width()), 0),
          m_bild(ziel, kanaele == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32)
    {
        // Assigns each source column its target column. From 10 to 4 pixels the columns are 0 0 0
        // 1 1 2 2 2 3 3, and m_breite becomes 3, 2, 3, 2.
        for (int x = 0; x < quellBreite; ++x) {
            m_spalte[std::size_t(x)] = int(qint64(x) * ziel.width() / quellBreite);
            ++m_breite[std::size_t(m_spalte[std::size_t(x)])];
        }
        // 3000 rows reduced to 250 give a step of 3, so about four of the twelve source rows
        // behind each target row are counted.
        m_zeilenschritt = std::max(1, quellHoehe / std::max(1, ziel.height() * 4));
    }
    // One bilevel source row, packed most significant bit first. Eight pixels falling into one target column
    // are counted at once; white bytes cost nothing.
    void BitZeile(int y, const quint8* bits, bool einsIstSchwarz)
    {
        // When the target row changes, the sums of the previous one are complete and are written
        // out before new ones are added.
        const int zielZeile = int(qint64(y) * m_ziel.height() / m_qh);
        if (zielZeile != m_aktuell)
            ausgeben();
        m_aktuell = zielZeile;
        // A few rows per target row are enough for a view this much smaller.
        if (y % m_zeilenschritt != 0)
            return;
        const std::size_t breite = m_spalte.size();
        const std::size_t bytes = (breite + 7) / 8;
        // The row is first counted as all white, then each black pixel takes 255 away. A column of
        // three pixels with one black has 765 - 255 = 510 and averages 170.
        for (std::size_t z = 0; z < m_breite.size(); ++z) {
            m_summe[z] += 255u * m_breite[z];
            m_anzahl[z] += m_breite[z];
        }
        for (std::size_t i = 0; i < bytes; ++i) {
            quint8 schwarz = einsIstSchwarz ? bits[i] : quint8(~bits[i]);
            const std::size_t x0 = i * 8;
            // Clears the padding bits of the last byte. At a width of 1700 it begins at pixel 1696
            // and the mask 0xF0 keeps four pixels; a padding bit left set would index m_spalte
            // behind its end.
            if (x0 + 8 > breite)
                schwarz &= quint8(0xFF << (x0 + 8 - breite));
            if (schwarz == 0)
                continue;
            // m_spalte never decreases, so equal columns at both ends mean that all pixels between
            // them belong there too.
            if (m_spalte[x0] == m_spalte[std::min(x0 + 7, breite - 1)]) {
                m_summe[std::size_t(m_spalte[x0])] -= 255u * bitzahl(schwarz);
                continue;
            }
            for (int b = 0; b < 8; ++b)
                if (schwarz & (0x80 >> b))
                    m_summe[std::size_t(m_spalte[x0 + std::size_t(b)])] -= 255u;
        }
    }
    // One source row of `kanaele` bytes per pixel.
    void Zeile(int y, const quint8* werte)
    {
        // Same change of target row as in BitZeile, but here each source row is counted.
        const int zielZeile = int(qint64(y) * m_ziel.height() / m_qh);
        if (zielZeile != m_aktuell)
            ausgeben();
        m_aktuell = zielZeile;
        const std::size_t breite = m_spalte.size();
        for (std::size_t x = 0; x < breite; ++x) {
            const std::size_t z = std::size_t(m_spalte[x]);
            for (int k = 0; k < m_kanaele; ++k)
                m_summe[z * std::size_t(m_kanaele) + std::size_t(k)] += werte[x * std::size_t(m_kanaele) + std::size_t(k)];
            ++m_anzahl[z];
        }
    }
    // Writes out the last target row, which no following row has triggered. To be called after the
    // last source row.
    QImage Ergebnis()
    {
        ausgeben();
        return m_bild;
    }

private:
    // Divides the sums by the number of pixels counted and stores the averages as the current
    // target row, then clears the sums for the next one. Does nothing while no row has been
    // started.
    void ausgeben()
    {
        if (m_aktuell < 0)
            return;
        uchar* zeile = m_bild.scanLine(m_aktuell);
        for (int x = 0; x < m_ziel.width(); ++x) {
            // At least 1, so a target column that received no pixels comes out as 0 instead of
            // dividing by zero.
            const quint32 n = std::max<quint32>(1, m_anzahl[std::size_t(x)]);
            const quint32* s = &m_summe[std::size_t(x) * std::size_t(m_kanaele)];
            if (m_kanaele == 1)
                zeile[x] = uchar(s[0] / n);
            else
                reinterpret_cast<QRgb*>(zeile)[x] = qRgb(int(s[0] / n), int(s[1] / n), int(s[2] / n));
        }
        std::fill(m_summe.begin(), m_summe.end(), 0);
        std::fill(m_anzahl.begin(), m_anzahl.end(), 0);
        m_aktuell = -1;
    }

    int m_qh;
    QSize m_ziel;
    int m_kanaele;
    std::vector<int> m_spalte;
    // One sum per target column and channel. 32 bits hold 16,843,009 pixels of value 255, the
    // limit for the source pixels behind one target pixel.
    std::vector<quint32> m_summe;
    std::vector<quint32> m_anzahl;
    std::vector<quint32> m_breite; // source pixels per target column
    int m_zeilenschritt = 1;       // bilevel rows: every n-th is counted
    QImage m_bild;
    // Target row being summed up, -1 when there is none.
    int m_aktuell = -1;
};

#ifdef ABLAVO_TEST_HOOKS
// Test seam: the error a write reports once it would pass the position in g_einspeisNach; 0 is
// off.
int g_einspeisFehler = 0;
qint64 g_einspeisNach = 0;
#endif

using Kanal = Schreibkanal;

// The channel functions note errno in the channel, because libtiff itself passes on only that a
// call failed.
tmsize_t kanalLesen(thandle_t h, void* puffer, tmsize_t n)
{
    auto* k = static_cast<Kanal*>(h);
    const ssize_t r = ::read(k->fd, puffer, std::size_t(n));
    if (r < 0)
        k->fehler = errno;
    return r;
}

tmsize_t kanalSchreiben(thandle_t h, void* puffer, tmsize_t n)
{
    auto* k = static_cast<Kanal*>(h);
#ifdef ABLAVO_TEST_HOOKS
    if (g_einspeisFehler != 0) {
        const off_t position = ::lseek(k->fd, 0, SEEK_CUR);
        // The write that would end behind the threshold fails as a whole. The error disarms
        // itself, so later writes, such as those of an orderly end, succeed again.
        if (position + n > g_einspeisNach) {
            k->fehler = g_einspeisFehler;
            g_einspeisFehler = 0;
            return -1;
        }
    }
#endif
    const char* p = static_cast<const char*>(puffer);
    tmsize_t rest = n;
    // write may take only part of the data or be interrupted by a signal; the loop continues until
    // everything is written or a real error occurs.
    while (rest > 0) {
        const ssize_t w = ::write(k->fd, p, std::size_t(rest));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            k->fehler = errno;
            return -1;
        }
        p += w;
        rest -= w;
    }
    return n;
}

toff_t kanalSuchen(thandle_t h, toff_t offset, int woher)
{
    auto* k = static_cast<Kanal*>(h);
    const off_t r = ::lseek(k->fd, off_t(offset), woher);
    if (r < 0) {
        k->fehler = errno;
        return toff_t(-1);
    }
    return toff_t(r);
}

// Leaves the descriptor open on purpose: Schreibdatei still needs it for fsync after libtiff has
// closed, and closes it itself.
int kanalSchliessen(thandle_t) { return 0; }

toff_t kanalGroesse(thandle_t h)
{
    struct stat st {};
    return ::fstat(static_cast<Kanal*>(h)->fd, &st) == 0 ? toff_t(st.st_size) : 0;
}

// 0 means that mapping is not available, so libtiff uses kanalLesen instead.
int kanalAbbilden(thandle_t, void**, toff_t*) { return 0; }
void kanalFreigeben(thandle_t, void*, toff_t) {}

// T must be exactly the type libtiff uses for the tag, because the value goes through variable
// arguments that no compiler checks. A tag the source lacks stays unset in the target.
template <typename T>
void feldKopieren(TIFF* von, TIFF* nach, ttag_t tag)
{
    T wert{};
    if (tiff().GetField(von, tag, &wert))
        tiff().SetField(nach, tag, wert);
}

void stringKopieren(TIFF* von, TIFF* nach, ttag_t tag)
{
    char* text = nullptr;
    if (tiff().GetField(von, tag, &text) && text)
        tiff().SetField(nach, tag, text);
}

// Copies the description of a page so that its raw data can be decoded in the new file. Tags not
// listed here are lost. Strip offsets and byte counts are left out because libtiff creates them
// anew as the data is written.
void tagsKopieren(TIFF* von, TIFF* nach)
{
    for (ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP, TIFFTAG_TILEWIDTH,
                       TIFFTAG_TILELENGTH, TIFFTAG_T4OPTIONS, TIFFTAG_T6OPTIONS, TIFFTAG_SUBFILETYPE})
        feldKopieren<quint32>(von, nach, tag);
    // Compression first: later tags may belong to its codec.
    feldKopieren<quint16>(von, nach, TIFFTAG_COMPRESSION);
    for (ttag_t tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PHOTOMETRIC, TIFFTAG_FILLORDER,
                       TIFFTAG_PLANARCONFIG, TIFFTAG_RESOLUTIONUNIT, TIFFTAG_PREDICTOR, TIFFTAG_ORIENTATION,
                       TIFFTAG_SAMPLEFORMAT, TIFFTAG_THRESHHOLDING})
        feldKopieren<quint16>(von, nach, tag);
    for (ttag_t tag : {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION})
        feldKopieren<float>(von, nach, tag);
    for (ttag_t tag : {TIFFTAG_SOFTWARE, TIFFTAG_DATETIME, TIFFTAG_ARTIST, TIFFTAG_IMAGEDESCRIPTION,
                       TIFFTAG_DOCUMENTNAME, TIFFTAG_PAGENAME, TIFFTAG_MAKE, TIFFTAG_MODEL})
        stringKopieren(von, nach, tag);
    quint16 bps = 1;
    tiff().GetFieldDefaulted(von, TIFFTAG_BITSPERSAMPLE, &bps);
    // The three arrays belong to the source handle. Their length follows from the bits per sample,
    // which is why that tag is copied earlier.
    quint16 *rot = nullptr, *gruen = nullptr, *blau = nullptr;
    if (tiff().GetField(von, TIFFTAG_COLORMAP, &rot, &gruen, &blau))
        tiff().SetField(nach, TIFFTAG_COLORMAP, rot, gruen, blau);
    // Tables shared by all JPEG strips of the page; the raw strips could not be decoded without
    // them.
    quint32 anzahl = 0;
    void* daten = nullptr;
    if (tiff().GetField(von, TIFFTAG_JPEGTABLES, &anzahl, &daten) && anzahl > 0)
        tiff().SetField(nach, TIFFTAG_JPEGTABLES, anzahl, daten);
    if (tiff().GetField(von, TIFFTAG_ICCPROFILE, &anzahl, &daten) && anzahl > 0)
        tiff().SetField(nach, TIFFTAG_ICCPROFILE, anzahl, daten);
    quint16 h = 0, v = 0;
    if (tiff().GetField(von, TIFFTAG_YCBCRSUBSAMPLING, &h, &v))
        tiff().SetField(nach, TIFFTAG_YCBCRSUBSAMPLING, h, v);
    float* referenz = nullptr;
    if (tiff().GetField(von, TIFFTAG_REFERENCEBLACKWHITE, &referenz) && referenz)
        tiff().SetField(nach, TIFFTAG_REFERENCEBLACKWHITE, referenz);
    // Comes after the samples per pixel, against which libtiff checks the number of extra samples.
    quint16 extra = 0;
    quint16* extraArten = nullptr;
    if (tiff().GetField(von, TIFFTAG_EXTRASAMPLES, &extra, &extraArten) && extra > 0)
        tiff().SetField(nach, TIFFTAG_EXTRASAMPLES, extra, extraArten);
}

// A bilevel row from an image: 1 bits black, most significant bit first.
void bitonaleZeile(const QImage& bild, int y, std::vector<quint8>& zeile)
{
    const int breite = bild.width();
    // The grey branch only sets bits, so those of the previous row have to go.
    std::fill(zeile.begin(), zeile.end(), 0);
    if (bild.format() == QImage::Format_Mono) {
        // The colour table decides which bit is black; with fewer than two entries 1 counts as
        // black.
        const bool nullIstSchwarz = bild.colorCount() >= 2 && qGray(bild.color(0)) < qGray(bild.color(1));
        const uchar* quelle = bild.constScanLine(y);
        const int bytes = (breite + 7) / 8;
        for (int i = 0; i < bytes; ++i)
            zeile[std::size_t(i)] = nullIstSchwarz ? quint8(~quelle[i]) : quelle[i];
        // Clears the padding bits: at a width of 13 the mask 0xF8 keeps the five pixels of the
        // second byte.
        if (breite % 8 != 0)
            zeile[std::size_t(bytes - 1)] &= quint8(0xFF << (8 - breite % 8));
        return;
    }
    const uchar* grau = bild.constScanLine(y);
    for (int x = 0; x < breite; ++x)
        if (grau[x] < 128)
            zeile[std::size_t(x / 8)] |= quint8(0x80 >> (x % 8));
}

} // namespace

// Only with a single strip is the page one continuous G4 code that a PDF can carry unchanged.
// Other photometric values would leave open which bit is black.
bool SeitenInfo::IstEinstreifenG4() const
{
    return IstBitonal() && kompression == COMPRESSION_CCITTFAX4 && streifen == 1 && !gekachelt &&
           (photometrie == PHOTOMETRIC_MINISWHITE || photometrie == PHOTOMETRIC_MINISBLACK);
}

Lesedatei::~Lesedatei()
{
    if (m_tiff)
        tiff().Close(m_tiff);
}

// Returns null on failure with the reason in *fehler, which may be null. The file is first read
// directly for its directory chain and then opened by libtiff, with the first page selected.
std::unique_ptr<Lesedatei> Lesedatei::Oeffnen(const QString& pfad, QString* fehler)
{
    if (!handlerEinrichten(fehler))
        return nullptr;
    std::unique_ptr<Lesedatei> datei(new Lesedatei);
    datei->m_pfad = pfad;
    QFile roh(pfad);
    if (!roh.open(QIODevice::ReadOnly)) {
        // QFile does not hand over the system's error number, so it is derived: a file that exists
        // but does not open counts as access denied.
        if (fehler)
            *fehler = sicheresschreiben::QuellUrsache(nativ(pfad), QFileInfo::exists(pfad) ? EACCES : ENOENT);
        return nullptr;
    }
    datei->m_verzeichnisse = verzeichnisseLesen(roh);
    roh.close();
    if (datei->m_verzeichnisse.isEmpty()) {
        if (fehler)
            *fehler = QStringLiteral("Die Datei %1 ist keine lesbare TIFF-Datei (leer, abgeschnitten oder "
                                     "beschädigt).")
                          .arg(nativ(pfad));
        return nullptr;
    }
    t_libtiffFehler.clear();
    // "m": libtiff reads through its own calls rather than a mapping, so a file cut short by another program
    // fails with an error instead of a bus error.
    datei->m_tiff = tiff().Open(QFile::encodeName(pfad).constData(), "rm");
    if (!datei->m_tiff) {
        if (fehler)
            *fehler = QStringLiteral("Die Datei %1 kann nicht als TIFF-Datei gelesen werden: %2")
                          .arg(nativ(pfad), t_libtiffFehler);
        return nullptr;
    }
    // Opening for reading already loads the first directory, so page 0 needs no selection.
    datei->m_seite = 0;
    return datei;
}

// Selects a page, counted from 0, by jumping to its stored offset instead of walking the chain.
// Values from Info or libtiff pointers obtained earlier do not describe the new page.
bool Lesedatei::Seite(int seite)
{
    if (seite < 0 || seite >= m_verzeichnisse.size())
        return false;
    if (seite == m_seite)
        return true;
    // Until the change succeeds no page counts as selected, so a failed attempt is repeated at the
    // next call and not taken for done.
    m_seite = -1;
    if (!tiff().SetSubDirectory(m_tiff, m_verzeichnisse[seite]))
        return false;
    m_seite = seite;
    return true;
}

// Reads the tags of the selected page. GetField leaves the variable alone when a tag is missing,
// so the initial values of SeitenInfo then apply.
SeitenInfo Lesedatei::Info() const
{
    SeitenInfo info;
    tiff().GetField(m_tiff, TIFFTAG_IMAGEWIDTH, &info.breite);
    tiff().GetField(m_tiff, TIFFTAG_IMAGELENGTH, &info.hoehe);
    tiff().GetFieldDefaulted(m_tiff, TIFFTAG_BITSPERSAMPLE, &info.bitsProPixel);
    tiff().GetFieldDefaulted(m_tiff, TIFFTAG_SAMPLESPERPIXEL, &info.kanaele);
    tiff().GetFieldDefaulted(m_tiff, TIFFTAG_COMPRESSION, &info.kompression);
    // Without the tag the meaning is inferred: three or more channels are colour, otherwise 0 is
    // taken as white.
    if (!tiff().GetField(m_tiff, TIFFTAG_PHOTOMETRIC, &info.photometrie))
        info.photometrie = info.kanaele >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    tiff().GetFieldDefaulted(m_tiff, TIFFTAG_FILLORDER, &info.fuellreihenfolge);
    quint16 einheit = RESUNIT_INCH;
    tiff().GetFieldDefaulted(m_tiff, TIFFTAG_RESOLUTIONUNIT, &einheit);
    tiff().GetField(m_tiff, TIFFTAG_XRESOLUTION, &info.aufloesungX);
    tiff().GetField(m_tiff, TIFFTAG_YRESOLUTION, &info.aufloesungY);
    // Resolutions are handed on per inch: 100 pixels per centimetre become 254.
    if (einheit == RESUNIT_CENTIMETER) {
        info.aufloesungX *= 2.54f;
        info.aufloesungY *= 2.54f;
    }
    info.gekachelt = tiff().IsTiled(m_tiff);
    // For a tiled page this is the number of tiles, so it must be read together with gekachelt.
    info.streifen = info.gekachelt ? tiff().NumberOfTiles(m_tiff) : tiff().NumberOfStrips(m_tiff);
    return info;
}

QString Lesedatei::fehlertext(int seite) const
{
    QString text = QStringLiteral("Seite %1 der Datei %2 kann nicht gelesen werden").arg(seite + 1).arg(nativ(m_pfad));
    if (!t_libtiffFehler.isEmpty())
        text += QStringLiteral(": ") + t_libtiffFehler;
    return text + QLatin1Char('.');
}

// Decodes the selected page, reduced to fit grenze if that is valid. Returns a null image on
// failure and sets *fehler if given.
QImage Lesedatei::Lesen(QString* fehler, QSize grenze)
{
    t_libtiffFehler.clear();
    const SeitenInfo info = Info();
    if (info.breite == 0 || info.hoehe == 0) {
        if (fehler)
            *fehler = fehlertext(m_seite);
        return {};
    }
    const QSize ziel = zielgroesse(info, grenze);
    // The limit applies to the result, not to the source: a page too large for full size can still
    // be read with a smaller grenze.
    if (qint64(ziel.width()) * ziel.height() > MaxVollePixel) {
        if (fehler)
            *fehler = QStringLiteral("Seite %1 ist mit %2 × %3 Bildpunkten zu groß, um sie in voller Größe zu "
                                     "öffnen.")
                          .arg(m_seite + 1)
                          .arg(info.breite)
                          .arg(info.hoehe);
        return {};
    }
    // The layouts zeilenweise can interpret itself. Palette images and samples of 4 or 16 bits,
    // for example, go through libtiff's RGBA conversion.
    const bool grauOderBitonal =
        info.kanaele == 1 && (info.bitsProPixel == 1 || info.bitsProPixel == 8) &&
        (info.photometrie == PHOTOMETRIC_MINISWHITE || info.photometrie == PHOTOMETRIC_MINISBLACK);
    // YCbCr is accepted only with JPEG, where the codec can deliver the rows as RGB.
    const bool rgb = info.bitsProPixel == 8 && info.kanaele >= 3 &&
                     (info.photometrie == PHOTOMETRIC_RGB ||
                      (info.photometrie == PHOTOMETRIC_YCBCR && info.kompression == COMPRESSION_JPEG));
    quint16 planar = PLANARCONFIG_CONTIG;
    tiff().GetFieldDefaulted(m_tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (!info.gekachelt && planar == PLANARCONFIG_CONTIG && (grauOderBitonal || rgb))
        return zeilenweise(info, ziel, fehler);
    return ueberRgba(info, ziel, fehler);
}

// Decodes one row at a time, so a reduced view needs memory for a row and the small image, not for
// the whole page. Requires strips with interleaved channels in one of the layouts checked in
// Lesen.
QImage Lesedatei::zeilenweise(const SeitenInfo& info, QSize ziel, QString* fehler)
{
    int kanaele = info.kanaele;
    if (info.photometrie == PHOTOMETRIC_YCBCR) {
        // Must come before the row size is queried below, because the colour mode changes how many
        // bytes a decoded row has.
        tiff().SetField(m_tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        kanaele = 3;
    }
    const bool voll = ziel == QSize(int(info.breite), int(info.hoehe));
    const bool bitonal = info.IstBitonal();
    const bool weissIstNull = info.photometrie == PHOTOMETRIC_MINISWHITE;
    std::vector<quint8> zeile(std::size_t(tiff().ScanlineSize64(m_tiff)) + 16);
    std::vector<quint8> werte(std::size_t(info.breite) * std::size_t(bitonal ? 1 : kanaele));
    // Channels after the third, such as alpha, are skipped: the output has three, while the steps
    // through the source row use kanaele.
    const int ausgabeKanaele = kanaele == 1 ? 1 : 3;
    QByteArray rgbWerte;
    QImage bild;
    std::unique_ptr<Verkleinerer> verkleinerer;
    if (voll) {
        if (bitonal) {
            bild = QImage(ziel, QImage::Format_Mono);
            // Bit 0 is white and 1 black whatever the TIFF uses; the PDF conversion relies on this
            // when it inverts the rows.
            bild.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        } else {
            bild = QImage(ziel, kanaele == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        }
        if (bild.isNull()) {
            if (fehler)
                *fehler = QStringLiteral("Für Seite %1 ist nicht genug Speicher frei.").arg(m_seite + 1);
            return {};
        }
    } else {
        verkleinerer = std::make_unique<Verkleinerer>(int(info.breite), int(info.hoehe), ziel, ausgabeKanaele);
        if (ausgabeKanaele == 3)
            rgbWerte.resize(qsizetype(info.breite) * 3);
    }
    for (quint32 y = 0; y < info.hoehe; ++y) {
        // Rows are read strictly from top to bottom, since compressed strips can only be decoded
        // in sequence.
        if (tiff().ReadScanline(m_tiff, zeile.data(), y, 0) < 0) {
            if (fehler)
                *fehler = fehlertext(m_seite);
            return {};
        }
        if (voll) {
            uchar* aus = bild.scanLine(int(y));
            if (bitonal) {
                const int bytes = int((info.breite + 7) / 8);
                // Brings both photometric variants to 1 for black, matching the colour table set
                // above.
                for (int i = 0; i < bytes; ++i)
                    aus[i] = weissIstNull ? zeile[std::size_t(i)] : quint8(~zeile[std::size_t(i)]);
            } else if (kanaele == 1) {
                // Grey is brought to 0 for black, which Format_Grayscale8 expects.
                for (quint32 x = 0; x < info.breite; ++x)
                    aus[x] = weissIstNull ? quint8(255 - zeile[x]) : zeile[x];
            } else {
                auto* rgbZeile = reinterpret_cast<QRgb*>(aus);
                for (quint32 x = 0; x < info.breite; ++x) {
                    const quint8* p = &zeile[std::size_t(x) * std::size_t(kanaele)];
                    rgbZeile[x] = qRgb(p[0], p[1], p[2]);
                }
            }
            continue;
        }
        if (bitonal) {
            verkleinerer->BitZeile(int(y), zeile.data(), weissIstNull);
        } else if (kanaele == 1) {
            for (quint32 x = 0; x < info.breite; ++x)
                werte[x] = weissIstNull ? quint8(255 - zeile[x]) : zeile[x];
            verkleinerer->Zeile(int(y), werte.data());
        } else {
            // Closes the gaps left by extra channels: with four per pixel, the third pixel moves
            // from byte 8 to byte 6.
            for (quint32 x = 0; x < info.breite; ++x)
                std::memcpy(rgbWerte.data() + qsizetype(x) * 3, &zeile[std::size_t(x) * std::size_t(kanaele)], 3);
            verkleinerer->Zeile(int(y), reinterpret_cast<const quint8*>(rgbWerte.constData()));
        }
    }
    if (!voll)
        bild = verkleinerer->Ergebnis();
    // Scales the resolution with the image so its physical size stays the same: 200 per inch are
    // 7874 per metre, and 3937 at half the width.
    bild.setDotsPerMeterX(int(info.aufloesungX / 0.0254f * ziel.width() / float(info.breite)));
    bild.setDotsPerMeterY(int(info.aufloesungY / 0.0254f * ziel.height() / float(info.hoehe)));
    return bild;
}

// Fallback for tiles, separate planes, palettes and other sample sizes. libtiff decodes the whole
// page at full size before it is scaled, so the limit here applies to the source even when a small
// view is requested.
QImage Lesedatei::ueberRgba(const SeitenInfo& info, QSize ziel, QString* fehler)
{
    if (info.Pixel() > MaxVollePixel / 2) {
        if (fehler)
            *fehler = QStringLiteral("Seite %1 ist mit %2 × %3 Bildpunkten in dieser Speicherart zu groß, um sie "
                                     "anzuzeigen.")
                          .arg(m_seite + 1)
                          .arg(info.breite)
                          .arg(info.hoehe);
        return {};
    }
    QImage bild(int(info.breite), int(info.hoehe), QImage::Format_RGB32);
    // The raster and the image exist side by side, with four bytes per pixel each.
    std::vector<quint32> raster(std::size_t(info.Pixel()));
    if (bild.isNull() ||
        !tiff().ReadRGBAImageOriented(m_tiff, info.breite, info.hoehe, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        if (fehler)
            *fehler = fehlertext(m_seite);
        return {};
    }
    for (quint32 y = 0; y < info.hoehe; ++y) {
        auto* aus = reinterpret_cast<QRgb*>(bild.scanLine(int(y)));
        // libtiff packs red into the lowest byte, QRgb has blue there, so the channels are taken
        // apart and put together again.
        const quint32* ein = &raster[std::size_t(y) * info.breite];
        for (quint32 x = 0; x < info.breite; ++x)
            aus[x] = qRgb(int(TIFFGetR(ein[x])), int(TIFFGetG(ein[x])), int(TIFFGetB(ein[x])));
    }
    if (ziel != bild.size())
        bild = bild.scaled(ziel, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return bild;
}

// Returns a copy, because the pointer belongs to libtiff and loses its validity with a change of
// page. Empty when the page has no annotations.
QByteArray Lesedatei::Anmerkungen() const
{
    char* text = nullptr;
    if (!tiff().GetField(m_tiff, TagAnmerkungen, &text) || !text)
        return {};
    return QByteArray(text);
}

// The strip as stored, without decoding. An empty result means that it has no data or could not be
// read.
QByteArray Lesedatei::RohStreifen(int streifen) const
{
    const tmsize_t groesse = tiff().RawStripSize(m_tiff, quint32(streifen));
    if (groesse <= 0)
        return {};
    QByteArray daten(qsizetype(groesse), Qt::Uninitialized);
    const tmsize_t gelesen = tiff().ReadRawStrip(m_tiff, quint32(streifen), daten.data(), groesse);
    if (gelesen < 0)
        return {};
    daten.truncate(qsizetype(gelesen));
    return daten;
}

// Reduces an image to fit grenze with its proportions kept; one that already fits comes back
// unchanged.
QImage Verkleinern(const QImage& bild, QSize grenze)
{
    if (bild.isNull() || (bild.width() <= grenze.width() && bild.height() <= grenze.height()))
        return bild;
    const QSize ziel = bild.size().scaled(grenze, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // Only Format_Mono has the bit order BitZeile expects; Qt scales everything else. Bilevel
    // pages become grey, so thin strokes fade instead of vanishing.
    if (bild.format() != QImage::Format_Mono)
        return bild.scaled(ziel, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const bool einsIstSchwarz = bild.colorCount() < 2 || qGray(bild.color(1)) < qGray(bild.color(0));
    Verkleinerer verkleinerer(bild.width(), bild.height(), ziel, 1);
    for (int y = 0; y < bild.height(); ++y)
        verkleinerer.BitZeile(y, bild.constScanLine(y), einsIstSchwarz);
    return verkleinerer.Ergebnis();
}

// Depth is tested first, because a black and white image also counts as grey. Bilevel and grey
// pages stay lossless; only colour goes to JPEG.
Kompression KompressionFuer(const QImage& bild)
{
    if (bild.depth() == 1)
        return Kompression::G4;
    if (bild.isGrayscale())
        return Kompression::Lzw;
    return Kompression::Jpeg;
}

// A file that was not completed is removed. After Abschliessen or a successful Notabschluss
// nothing is left to discard.
Schreibdatei::~Schreibdatei()
{
    Verwerfen();
}

// Returns false in every case, so that callers can store the message and fail in one statement.
bool Schreibdatei::fehler(const QString& text)
{
    m_fehler = text;
    return false;
}

// Starts a new file and may be called again on the same object: whatever was unfinished is
// discarded first. The target itself is not touched before the final rename.
bool Schreibdatei::Anlegen(const QString& ziel)
{
    if (QString fehlt; !handlerEinrichten(&fehlt))
        return fehler(fehlt);
    Verwerfen();
    m_anmerkungen.reset();
    m_ziel = ziel;
    // Same folder as the target, since rename replaces a file in one step only within a file
    // system.
    const QFileInfo info(ziel);
    m_temp = info.absolutePath() + QStringLiteral("/~") + info.fileName() + QStringLiteral(".ablavo");
    const QByteArray lokal = QFile::encodeName(m_temp);
    ::unlink(lokal.constData()); // a leftover of an interrupted change of the same file
    // Opened for reading as well, because libtiff reads back earlier directories to link the next
    // one.
    m_kanal.fd = ::open(lokal.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (m_kanal.fd < 0) {
        // Saved at once, as the calls below may change errno.
        const int nr = errno;
        m_temp.clear();
        return fehler(QStringLiteral("Im Ordner %1 kann nicht geschrieben werden: %2")
                          .arg(nativ(info.absolutePath()), sicheresschreiben::Ursache(nr)));
    }
    m_kanal.fehler = 0;
    m_tiff = tiff().ClientOpen(lokal.constData(), "w", &m_kanal, kanalLesen, kanalSchreiben, kanalSuchen,
                            kanalSchliessen, kanalGroesse, kanalAbbilden, kanalFreigeben);
    if (!m_tiff)
        return fehler(Schreibursache(m_kanal.fehler, t_libtiffFehler));
    m_seiten = 0;
    return true;
}

// Applies to the next page written and must be called before it. An empty text is a decision too:
// it keeps RohKopieren from taking over the annotations of the source.
void Schreibdatei::AnmerkungenSetzen(const QByteArray& text)
{
    m_anmerkungen = text;
}

// Common end of both ways of writing a page. The annotations are consumed here, so they do not
// carry over to the following page.
bool Schreibdatei::seiteBeenden()
{
    const QByteArray anmerkungen = m_anmerkungen.value_or(QByteArray());
    m_anmerkungen.reset();
    if (!anmerkungen.isEmpty())
        tiff().SetField(m_tiff, TagAnmerkungen, anmerkungen.constData());
    if (!tiff().WriteDirectory(m_tiff))
        return fehler(Schreibursache(m_kanal.fehler, t_libtiffFehler));
    ++m_seiten;
    // End of the file after a complete page with its directory; Notabschluss cuts back to this
    // point.
    m_vollstaendig = ::lseek(m_kanal.fd, 0, SEEK_END);
    return true;
}

// Copies the page currently selected in quelle without decoding it, so a lossy page does not get
// worse. On false the page is incomplete and the caller has to end with Notabschluss or Verwerfen.
bool Schreibdatei::RohKopieren(Lesedatei& quelle)
{
    t_libtiffFehler.clear();
    TIFF* von = quelle.Handle();
    tagsKopieren(von, m_tiff);
    // Only when AnmerkungenSetzen was not called for this page.
    if (!m_anmerkungen)
        m_anmerkungen = quelle.Anmerkungen();
    const bool kacheln = tiff().IsTiled(von);
    const quint32 teile = kacheln ? tiff().NumberOfTiles(von) : tiff().NumberOfStrips(von);
    // Points to a table owned by libtiff with the stored size of each strip or tile.
    quint64* laengen = nullptr;
    if (!tiff().GetField(von, kacheln ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &laengen) || !laengen)
        return fehler(QStringLiteral("Seite der Datei %1 kann nicht gelesen werden.").arg(nativ(quelle.Pfad())));
    QByteArray puffer;
    for (quint32 i = 0; i < teile; ++i) {
        const tmsize_t groesse = tmsize_t(laengen[i]);
        if (groesse < 0)
            return fehler(QStringLiteral("Seite der Datei %1 kann nicht gelesen werden.").arg(nativ(quelle.Pfad())));
        // The buffer only grows and is reused, so it ends up as large as the largest part.
        if (puffer.size() < groesse)
            puffer.resize(qsizetype(groesse));
        const tmsize_t gelesen = kacheln ? tiff().ReadRawTile(von, i, puffer.data(), groesse)
                                         : tiff().ReadRawStrip(von, i, puffer.data(), groesse);
        if (gelesen < 0)
            return fehler(QStringLiteral("Seite der Datei %1 kann nicht gelesen werden: %2")
                              .arg(nativ(quelle.Pfad()), t_libtiffFehler));
        const tmsize_t geschrieben = kacheln ? tiff().WriteRawTile(m_tiff, i, puffer.data(), gelesen)
                                             : tiff().WriteRawStrip(m_tiff, i, puffer.data(), gelesen);
        if (geschrieben != gelesen)
            return fehler(Schreibursache(m_kanal.fehler, t_libtiffFehler));
    }
    return seiteBeenden();
}

// Encodes an image as a new page. The format is first converted to what the compression needs,
// then the tags are set, then the rows are written from top to bottom.
bool Schreibdatei::BildSchreiben(const QImage& eingabe, float aufloesungX, float aufloesungY, Kompression kompression)
{
    t_libtiffFehler.clear();
    QImage bild = eingabe;
    // The row code below expects the leftmost pixel in the highest bit.
    if (bild.format() == QImage::Format_MonoLSB)
        bild = bild.convertToFormat(QImage::Format_Mono);
    // Anything not yet bilevel becomes grey here and is split into black and white by
    // bitonaleZeile.
    if (kompression == Kompression::G4 && bild.format() != QImage::Format_Mono)
        bild = bild.convertToFormat(QImage::Format_Grayscale8);
    else if (kompression == Kompression::Lzw && bild.format() != QImage::Format_Grayscale8)
        bild = bild.convertToFormat(bild.isGrayscale() ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    else if (kompression == Kompression::Jpeg)
        bild = bild.convertToFormat(QImage::Format_RGB888);
    const quint32 breite = quint32(bild.width());
    const quint32 hoehe = quint32(bild.height());
    tiff().SetField(m_tiff, TIFFTAG_IMAGEWIDTH, breite);
    tiff().SetField(m_tiff, TIFFTAG_IMAGELENGTH, hoehe);
    tiff().SetField(m_tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    tiff().SetField(m_tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    tiff().SetField(m_tiff, TIFFTAG_XRESOLUTION, aufloesungX > 0 ? aufloesungX : 200.0f);
    tiff().SetField(m_tiff, TIFFTAG_YRESOLUTION, aufloesungY > 0 ? aufloesungY : 200.0f);
    switch (kompression) {
    case Kompression::G4:
        tiff().SetField(m_tiff, TIFFTAG_BITSPERSAMPLE, 1);
        tiff().SetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        tiff().SetField(m_tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        tiff().SetField(m_tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        tiff().SetField(m_tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        // One strip: a PDF can then carry the page's data as it is.
        tiff().SetField(m_tiff, TIFFTAG_ROWSPERSTRIP, hoehe);
        break;
    case Kompression::Lzw: {
        const bool grau = bild.format() == QImage::Format_Grayscale8;
        tiff().SetField(m_tiff, TIFFTAG_BITSPERSAMPLE, 8);
        tiff().SetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, grau ? 1 : 3);
        tiff().SetField(m_tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // Stores differences between neighbouring pixels, which LZW packs better. The tag belongs
        // to the codec, so the compression has to be set before it.
        tiff().SetField(m_tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        tiff().SetField(m_tiff, TIFFTAG_PHOTOMETRIC, grau ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        // libtiff computes the number of rows from the size of one row, so width, bits and
        // channels must already be set.
        tiff().SetField(m_tiff, TIFFTAG_ROWSPERSTRIP, tiff().DefaultStripSize(m_tiff, 0));
        break;
    }
    case Kompression::Jpeg:
        tiff().SetField(m_tiff, TIFFTAG_BITSPERSAMPLE, 8);
        tiff().SetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        tiff().SetField(m_tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        tiff().SetField(m_tiff, TIFFTAG_JPEGQUALITY, 90);
        tiff().SetField(m_tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        // The rows are passed as RGB and the codec converts them to the YCbCr declared above. Set
        // before the row size is queried below.
        tiff().SetField(m_tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        // JPEG strips must have a height divisible by the block height, 16 rows with halved colour
        // resolution; 64 is four of these.
        tiff().SetField(m_tiff, TIFFTAG_ROWSPERSTRIP, 64);
        break;
    }
    std::vector<quint8> zeile(std::size_t(tiff().ScanlineSize64(m_tiff)) + 16);
    for (quint32 y = 0; y < hoehe; ++y) {
        // The copy takes the TIFF's row length, since a QImage row may be longer through padding.
        if (kompression == Kompression::G4)
            bitonaleZeile(bild, int(y), zeile);
        else
            std::memcpy(zeile.data(), bild.constScanLine(int(y)), std::size_t(tiff().ScanlineSize64(m_tiff)));
        if (tiff().WriteScanline(m_tiff, zeile.data(), y, 0) < 0)
            return fehler(Schreibursache(m_kanal.fehler, t_libtiffFehler));
    }
    return seiteBeenden();
}

// Hands what libtiff still buffers to the system, without forcing it to disk.
bool Schreibdatei::Zwischenspeichern()
{
    if (!tiff().Flush(m_tiff))
        return fehler(Schreibursache(m_kanal.fehler, t_libtiffFehler));
    return true;
}

// Makes the file durable and puts it in place of the target. The order matters: everything is
// written and synced before the rename, so the name leads either to the old file or to the
// complete new one. On failure the temporary file is removed and the target stays as it was.
bool Schreibdatei::Abschliessen()
{
    if (!m_tiff)
        return fehler(QStringLiteral("Es wurde keine Datei angelegt."));
    // Flushed separately because Close returns no result and an error would go unnoticed there.
    if (!tiff().Flush(m_tiff)) {
        const QString text = Schreibursache(m_kanal.fehler, t_libtiffFehler);
        Verwerfen();
        return fehler(text);
    }
    tiff().Close(m_tiff);
    m_tiff = nullptr;
    if (::fsync(m_kanal.fd) != 0) {
        // Kept before Verwerfen, whose own system calls may change errno.
        const int nr = errno;
        Verwerfen();
        return fehler(Schreibursache(nr, QString()));
    }
    ::close(m_kanal.fd);
    m_kanal.fd = -1;
    if (::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_ziel).constData()) != 0) {
        const int nr = errno;
        Verwerfen();
        return fehler(QStringLiteral("Die Datei %1 kann nicht ersetzt werden: %2")
                          .arg(nativ(m_ziel), sicheresschreiben::Ursache(nr)));
    }
    sicheresschreiben::OrdnerSichern(QFileInfo(m_ziel).absolutePath());
    // Without a name Verwerfen has nothing to delete, so the destructor leaves the finished file
    // alone.
    m_temp.clear();
    return true;
}

// Rescues the pages completed so far after writing has failed, and puts them in place of the
// target. False means that nothing was saved and the temporary file is gone.
bool Schreibdatei::Notabschluss()
{
    if (!m_tiff || m_seiten == 0) {
        Verwerfen();
        return false;
    }
    // libtiff may still write buffered data here, so this has to happen before the file is cut.
    tiff().Cleanup(m_tiff);
    m_tiff = nullptr;
    // What came after the last complete page is cut off; a link from it to a page never finished then points
    // behind the end of the file, where readers stop.
    const bool gut = ::ftruncate(m_kanal.fd, m_vollstaendig) == 0 && ::fsync(m_kanal.fd) == 0;
    ::close(m_kanal.fd);
    m_kanal.fd = -1;
    if (!gut || ::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_ziel).constData()) != 0) {
        Verwerfen();
        return false;
    }
    m_temp.clear();
    return true;
}

// Can be called in any state and repeatedly, since each step checks its resource and marks it as
// released. libtiff goes first because it may still write through the descriptor.
void Schreibdatei::Verwerfen()
{
    if (m_tiff) {
        tiff().Cleanup(m_tiff);
        m_tiff = nullptr;
    }
    if (m_kanal.fd >= 0) {
        ::close(m_kanal.fd);
        m_kanal.fd = -1;
    }
    if (!m_temp.isEmpty())
        ::unlink(QFile::encodeName(m_temp).constData());
    m_temp.clear();
}

// The system's error number takes precedence, as it names the actual cause, such as a full disk,
// where libtiff only says that writing failed.
QString Schreibursache(int fehlerNr, const QString& libtiffText)
{
    if (fehlerNr != 0)
        return sicheresschreiben::Ursache(fehlerNr);
    return QStringLiteral("Die TIFF-Datei kann nicht geschrieben werden: %1").arg(libtiffText);
}

#ifdef ABLAVO_TEST_HOOKS
void SchreibfehlerEinspeisen(int fehlerNr, qint64 abGroesse)
{
    // Stays armed until a write would end behind abGroesse, so a test can let some pages succeed
    // first.
    g_einspeisFehler = fehlerNr;
    g_einspeisNach = abGroesse;
}
#endif

} // namespace tiffseiten
