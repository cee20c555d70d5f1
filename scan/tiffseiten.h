#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

typedef struct tiff TIFF;

// Multi-page TIFF files on libtiff: reading pages by number without walking the pages before them, decoding
// within a memory bound, copying pages raw (their own compression stays as it is) and writing new pages.
namespace tiffseiten {

// What a page says about itself, read from its directory only.
struct SeitenInfo
{
    quint32 breite = 0;
    quint32 hoehe = 0;
    quint16 bitsProPixel = 1;
    quint16 kanaele = 1;
    quint16 kompression = 1;
    quint16 photometrie = 0;
    quint16 fuellreihenfolge = 1;
    float aufloesungX = 0;
    float aufloesungY = 0;
    quint32 streifen = 0;
    bool gekachelt = false;

    bool IstBitonal() const { return bitsProPixel == 1 && kanaele == 1; }
    // A bilevel page in one G4 strip: a PDF can carry the strip unchanged.
    bool IstEinstreifenG4() const;
    qint64 Pixel() const { return qint64(breite) * hoehe; }
};

// Pages above this many pixels are not decoded at full size; their view is scaled down.
constexpr qint64 MaxVollePixel = 120'000'000;

// An open TIFF file for reading. The positions of all page directories are read once from the file's chain of
// directory links, so a page is reached directly.
class Lesedatei final
{
public:
    ~Lesedatei();
    Lesedatei(const Lesedatei&) = delete;
    Lesedatei& operator=(const Lesedatei&) = delete;

    // nullptr with `fehler` set (German, naming the file) when it cannot be read as TIFF.
    static std::unique_ptr<Lesedatei> Oeffnen(const QString& pfad, QString* fehler);

    const QString& Pfad() const { return m_pfad; }
    int Seitenzahl() const { return int(m_verzeichnisse.size()); }
    // Makes page `seite` (0-based) current; false when its directory is unreadable.
    bool Seite(int seite);
    SeitenInfo Info() const;
    TIFF* Handle() const { return m_tiff; }

    // Decodes the current page. With a `grenze` that is smaller than the page, it is scaled down into that box
    // while decoding (a box average, memory one source row plus the result). Bilevel pages at full size come as
    // Format_Mono (index 1 black), grey as Format_Grayscale8, everything else as Format_RGB32. A null image with
    // `fehler` set on failure or when a full decode would exceed MaxVollePixel.
    QImage Lesen(QString* fehler, QSize grenze = QSize());
    // The current page's annotations as stored (see anmerkungen.h); empty when it has none.
    QByteArray Anmerkungen() const;
    // The raw bytes of the current page's strip (single-strip pages).
    QByteArray RohStreifen(int streifen) const;

private:
    Lesedatei() = default;
    QImage zeilenweise(const SeitenInfo& info, QSize ziel, QString* fehler);
    QImage ueberRgba(const SeitenInfo& info, QSize ziel, QString* fehler);
    QString fehlertext(int seite) const;

    QString m_pfad;
    TIFF* m_tiff = nullptr;
    QList<quint64> m_verzeichnisse;
    int m_seite = -1;
};

// Compression of a page written from pixels.
enum class Kompression { G4, Lzw, Jpeg };

// A page image scaled down into `grenze` (kept as it is when it fits); bilevel images by counting their bits.
QImage Verkleinern(const QImage& bild, QSize grenze);

// The compression a page of this kind gets when it is written anew: bilevel G4, grey LZW, colour JPEG.
Kompression KompressionFuer(const QImage& bild);

// The file descriptor a Schreibdatei writes through, with the error number of its last failed call.
struct Schreibkanal
{
    int fd = -1;
    int fehler = 0;
};

// A new TIFF file written under a temporary name beside its target; `Abschliessen` flushes it to disk and
// renames it over the target. Destroying it before that removes the temporary file.
class Schreibdatei final
{
public:
    Schreibdatei() = default;
    ~Schreibdatei();
    Schreibdatei(const Schreibdatei&) = delete;
    Schreibdatei& operator=(const Schreibdatei&) = delete;

    // false with `Fehler()` set when the folder cannot be written.
    bool Anlegen(const QString& ziel);
    // The annotations of the next page written (empty: none). Without it a raw copy keeps its source's.
    void AnmerkungenSetzen(const QByteArray& text);
    // Appends the current page of `quelle` with its strips or tiles copied byte for byte.
    bool RohKopieren(Lesedatei& quelle);
    // Appends a page written from pixels. Bilevel images are Format_Mono/MonoLSB or grey with only 0 and 255.
    bool BildSchreiben(const QImage& bild, float aufloesungX, float aufloesungY, Kompression kompression);
    // Flushes the pages written so far to disk (a scan keeps what it has).
    bool Zwischenspeichern();
    bool Abschliessen();
    // After a failed write: keeps the pages completed before it (their directories are on disk) under the
    // target name. false when not even that works.
    bool Notabschluss();
    void Verwerfen();

    int Seiten() const { return m_seiten; }
    const QString& Fehler() const { return m_fehler; }
    const QString& TempPfad() const { return m_temp; }

private:
    bool fehler(const QString& text);
    bool seiteBeenden();

    QString m_ziel;
    QString m_temp;
    TIFF* m_tiff = nullptr;
    Schreibkanal m_kanal;
    int m_seiten = 0;
    qint64 m_vollstaendig = 0;
    std::optional<QByteArray> m_anmerkungen;
    QString m_fehler;
};

// German cause of the last write error on a Schreibdatei (file system error number or libtiff's text).
QString Schreibursache(int fehlerNr, const QString& libtiffText);

#ifdef ABLAVO_TEST_HOOKS
// Test seam: the first write that would make a file larger than `abGroesse` bytes fails with `fehlerNr` (0
// switches it off), as a full disk does.
void SchreibfehlerEinspeisen(int fehlerNr, qint64 abGroesse = 0);
#endif

} // namespace tiffseiten
