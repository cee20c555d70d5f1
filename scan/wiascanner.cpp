// The scan window's scanners on Windows: WIA through the platform unit, pages read back from its BMP files.
#include "scan/scanner.h"

#include "platform/win32/wiascanner.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <vector>

namespace {

const QString Flachbett = QStringLiteral("Flachbett");
const QString Einzug = QStringLiteral("Einzug");

// Geraete fills the list of names and ids, GeraetWaehlen stores a name, and Scannen turns that
// name back into an id before it starts the scan.
class WiaScanner final : public Scanner
{
public:
    QStringList Geraete() override
    {
        m_geraete = win32::WiaScanner();
        QStringList namen;
        for (const win32::WiaGeraet& g : m_geraete)
            namen << QString::fromStdWString(g.name);
        return namen;
    }
    QString Geraet() const override { return m_geraet; }
    void GeraetWaehlen(const QString& name) override { m_geraet = name; }
    QStringList Quellen() override { return {Flachbett, Einzug}; }

    // Each page arrives as a file in the temporary folder; the callback loads it, deletes it and
    // hands the image with its resolution to `seite`. A false from there goes back to WiaScannen
    // as the callback's result.
    ScanStatus Scannen(const ScanEinstellungen& einstellungen, const std::function<bool(const QImage&, float)>& seite,
                       const std::atomic<bool>& abbrechen) override
    {
        // A scan may be started before the window has asked for the devices, so the list is filled
        // here when it is still empty.
        if (m_geraete.empty())
            Geraete();
        std::wstring id;
        // With no device chosen the first one in the list is used; of several with the same name,
        // the first.
        for (const win32::WiaGeraet& g : m_geraete)
            if (m_geraet.isEmpty() || QString::fromStdWString(g.name) == m_geraet) {
                id = g.id;
                break;
            }
        if (id.empty())
            return ScanStatus::KeinScanner;
        win32::WiaEinstellungen w;
        w.modus = int(einstellungen.modus);
        w.aufloesung = einstellungen.aufloesung;
        // Duplex implies the feeder, even when the flatbed is the chosen source.
        w.einzug = einstellungen.quelle == Einzug || einstellungen.duplex;
        w.duplex = einstellungen.duplex;
        w.seitenLimit = einstellungen.seitenLimit;
        const QString ordner = QDir::temp().filePath(QStringLiteral("ablavo-scan"));
        QDir().mkpath(ordner);
        bool lesefehler = false;
        const win32::WiaStatus status = win32::WiaScannen(
            id, w, QDir::toNativeSeparators(ordner).toStdWString(),
            [&](const std::wstring& datei) {
                const QString pfad = QString::fromStdWString(datei);
                const QImage bild(pfad);
                // QImage has read the whole file by now, so it can go whether or not the page was
                // readable.
                QFile::remove(pfad);
                lesefehler = bild.isNull();
                // BMP stores dots per metre: 11811 * 0.0254 gives about 300 dpi. Without a value
                // in the file the requested resolution stands in.
                const float dpi = bild.dotsPerMeterX() > 0 ? float(bild.dotsPerMeterX() * 0.0254) : float(w.aufloesung);
                return !lesefehler && seite(bild, dpi);
            },
            abbrechen);
        // Tested before the status, because the callback returns false both for an unreadable page
        // and when `seite` declines one; this flag tells the two apart.
        if (lesefehler)
            return ScanStatus::EinAusgabefehler;
        switch (status) {
        case win32::WiaStatus::Gut:
            return ScanStatus::Gut;
        case win32::WiaStatus::Abgebrochen:
            return ScanStatus::Abgebrochen;
        case win32::WiaStatus::KeinGeraet:
            return ScanStatus::KeinScanner;
        case win32::WiaStatus::KeineVorlagen:
            return ScanStatus::KeineVorlagen;
        case win32::WiaStatus::Papierstau:
            return ScanStatus::Papierstau;
        case win32::WiaStatus::Belegt:
            return ScanStatus::Belegt;
        case win32::WiaStatus::NichtBereit:
        case win32::WiaStatus::Fehler:
            break;
        }
        return ScanStatus::EinAusgabefehler;
    }

private:
    std::vector<win32::WiaGeraet> m_geraete;
    QString m_geraet;
};

} // namespace

std::unique_ptr<Scanner> SystemScanner()
{
#ifdef ABLAVO_TEST_HOOKS
    // In builds with test hooks a scanner supplied by the environment takes precedence over WIA.
    if (auto testscanner = TestscannerAusUmgebung())
        return testscanner;
#endif
    return std::make_unique<WiaScanner>();
}
