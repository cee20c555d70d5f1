#pragma once

#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

// How a batch of pages ended.
enum class ScanStatus {
    Gut,               // every page read (end of the batch or the page limit)
    Abgebrochen,       // the user cancelled: no message
    KeineVorlagen,     // the feeder was empty at the first page
    Papierstau,
    DeckelOffen,
    Belegt,
    ZugriffVerweigert,
    EinAusgabefehler,  // also a scanner gone in the middle of a scan
    KeinSpeicher,
    Ungueltig,
    NichtUnterstuetzt,
    KeinScanner,
};

// The German text of a status for the user; empty for Gut and Abgebrochen.
QString StatusText(ScanStatus status);

enum class Scanmodus { Schwarzweiss, Graustufen, Farbe };

// What the scan window asks of a scan. The scanner's own options go in `weitere` under their names.
struct ScanEinstellungen
{
    QString quelle;          // empty: the device's default
    Scanmodus modus = Scanmodus::Schwarzweiss;
    int aufloesung = 300;
    bool duplex = false;
    bool a4 = true;          // scan area A4 where the device allows it
    int seitenLimit = 0;     // 0: the feeder decides; a flatbed gives one page
    QMap<QString, QVariant> weitere;
};

// One scanner for the scan window. Pages come to `seite` as they are read (on the thread that runs `Scannen`);
// when it returns false the scanner stops. `abbrechen` may be set from any thread.
class Scanner
{
public:
    virtual ~Scanner() = default;
    // The devices that can be chosen; the first call may take long (backends look on the network).
    virtual QStringList Geraete() = 0;
    virtual QString Geraet() const = 0;
    virtual void GeraetWaehlen(const QString& name) = 0;
    // The sources ("Flatbed", "ADF Duplex", …) of the chosen device, for the settings dialog.
    virtual QStringList Quellen() = 0;
    virtual ScanStatus Scannen(const ScanEinstellungen& einstellungen,
                               const std::function<bool(const QImage& seite, float dpi)>& seite,
                               const std::atomic<bool>& abbrechen) = 0;
    // The scanner's compression preference (3: best); the scan window's show routine asks for it.
    virtual int Kompressionsvorzug() const { return 3; }
};

// The scanner the program uses: SANE here, the system's scanner interface on Windows.
std::unique_ptr<Scanner> SystemScanner();

#ifdef ABLAVO_TEST_HOOKS
// Whole-program tests: ABLAVO_TEST_SCANNER set to a page count gives a scripted scanner of that many pages, which
// the program then uses in place of the system's.
std::unique_ptr<Scanner> TestscannerAusUmgebung();
#endif

// A scanner that plays a script: `seiten` pages, then `status` at page `statusBeiSeite` (1-based; 0: after the
// last page). For tests and for trying the window without a device.
class SkriptScanner final : public Scanner
{
public:
    QList<QImage> seiten;
    float dpi = 300;
    ScanStatus status = ScanStatus::Gut;
    int statusBeiSeite = 0;
    int vorzug = 3;
    int gestartet = 0;
    QStringList geraete{QStringLiteral("Skriptscanner")};

    QStringList Geraete() override { return geraete; }
    QString Geraet() const override { return m_geraet; }
    void GeraetWaehlen(const QString& name) override { m_geraet = name; }
    QStringList Quellen() override { return {QStringLiteral("Flatbed"), QStringLiteral("ADF")}; }
    ScanStatus Scannen(const ScanEinstellungen& einstellungen,
                       const std::function<bool(const QImage&, float)>& seite,
                       const std::atomic<bool>& abbrechen) override;
    int Kompressionsvorzug() const override { return vorzug; }

private:
    QString m_geraet;
};

// One scan: pages read on a worker into a batch file (bilevel G4, grey LZW, colour JPEG), each page announced
// with a small preview; at the end the batch goes into the scan file as one undoable step. Pages read before a
// fault are kept.
class Scanlauf final : public QObject
{
    Q_OBJECT
public:
    Scanlauf(Scanner& scanner, QObject* parent = nullptr);
    ~Scanlauf() override;

    // Runs the scan and returns when it has ended (the caller's events keep being handled). `stapeldatei`
    // receives the pages read.
    ScanStatus Ausfuehren(const ScanEinstellungen& einstellungen, const QString& stapeldatei);
    void Abbrechen() { m_abbrechen = true; }
    bool Laeuft() const { return m_laeuft; }
    int Seiten() const { return m_seiten; }
    // The German message for the end of the last run: the scanner's status or the write error; empty when all
    // went well or the user cancelled.
    const QString& Meldung() const { return m_meldung; }
    QSize Vorschaugroesse = QSize(86, 120);

signals:
    void SeiteFertig(int seite, const QImage& vorschau);

private:
    Scanner& m_scanner;
    std::atomic<bool> m_abbrechen{false};
    bool m_laeuft = false;
    std::atomic<int> m_seiten{0};
    QString m_meldung;
};
