#include "trennblaetter.h"

#include <QDir>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <functional>

namespace trennblaetter {

namespace {

// Bars of the ten digits, narrow (0) or wide (1).
constexpr const char* Muster[10] = {"00110", "10001", "01001", "11000", "00101",
                                    "10100", "01100", "00011", "10010", "01010"};

constexpr qreal Ruhezone = 10; // narrow elements of white on either side

// All sizes in millimetres on an A4 sheet, 210 mm wide: the corner the program reads is 70 mm × 52.5 mm, the band
// it probes reaches 65.1 mm down the middle third; the instructions start well below it (and end as far above the
// bottom, where an upside-down sheet has its probe band).
constexpr qreal Breite = 210;
constexpr qreal Hoehe = 297;
constexpr qreal HinweisOben = 82;
constexpr qreal Aufloesung = 1200;

// The painter works in millimetres; a font's point size is taken in the writer's own units before that scale.
QFont schrift(const char* familie, qreal punkte, bool fett = false)
{
    QFont f(QString::fromLatin1(familie));
    f.setPointSizeF(punkte * 25.4 / Aufloesung);
    f.setBold(fett);
    return f;
}

using Eckenmaler = std::function<void(QPainter&)>;

void hinweisZeichnen(QPainter& maler, const QString& art)
{
    maler.setFont(schrift("DejaVu Sans", 16, true));
    const QRectF titel(20, HinweisOben, Breite - 40, 14);
    maler.drawText(titel, Qt::AlignCenter, QStringLiteral("Trennblatt (%1)").arg(art));
    maler.setFont(schrift("DejaVu Sans", 11));
    maler.drawText(QRectF(25, HinweisOben + 20, Breite - 50, 100), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("Legen Sie dieses Blatt beim Stapelscan vor jedes neue Dokument.\n\n"
                                  "Ablavo erkennt das Blatt an der oberen linken Ecke, auch wenn es verkehrt herum "
                                  "im Stapel liegt, beginnt eine neue Datei und entfernt das Blatt.\n\n"
                                  "Bitte nicht beschriften, nicht knicken und nur in Originalgröße (100 %) drucken."));
}

bool blattSchreiben(const QString& datei, const QString& art, const Eckenmaler& ecke, QString* fehler)
{
    QPdfWriter pdf(datei);
    pdf.setTitle(QStringLiteral("Ablavo Trennblatt (%1)").arg(art));
    pdf.setCreator(QStringLiteral("Ablavo"));
    pdf.setResolution(int(Aufloesung));
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter maler;
    if (!maler.begin(&pdf)) {
        *fehler = QStringLiteral("%1 kann nicht geschrieben werden.").arg(datei);
        return false;
    }
    // Millimetres from here on.
    maler.scale(Aufloesung / 25.4, Aufloesung / 25.4);
    maler.setPen(Qt::black);
    ecke(maler);
    hinweisZeichnen(maler, art);
    // The same corner turned half round at the bottom right: an upside-down sheet shows it upright top left.
    maler.save();
    maler.translate(Breite, Hoehe);
    maler.rotate(180);
    ecke(maler);
    maler.restore();
    maler.end();
    return true;
}

} // namespace

qreal I25Zeichnen(QPainter& maler, const QString& ziffern, QPointF links, qreal hoehe, qreal modul)
{
    qreal x = links.x() + Ruhezone * modul;
    const auto element = [&](bool balken, bool breit) {
        const qreal b = breit ? 3 * modul : modul;
        if (balken)
            maler.fillRect(QRectF(x, links.y(), b, hoehe), Qt::black);
        x += b;
    };
    for (int i = 0; i < 4; ++i)
        element(i % 2 == 0, false);
    for (int i = 0; i + 1 < ziffern.size(); i += 2) {
        const char* balken = Muster[ziffern[i].digitValue()];
        const char* luecken = Muster[ziffern[i + 1].digitValue()];
        for (int k = 0; k < 5; ++k) {
            element(true, balken[k] == '1');
            element(false, luecken[k] == '1');
        }
    }
    element(true, true);
    element(false, false);
    element(true, false);
    return x + Ruhezone * modul - links.x();
}

bool BlaetterSchreiben(const QString& ordner, QString* fehler)
{
    QDir().mkpath(ordner);
    const Eckenmaler barcode = [](QPainter& maler) {
        const qreal breite = I25Zeichnen(maler, QStringLiteral("99881122"), QPointF(10, 10), 28, 0.5);
        maler.setFont(schrift("DejaVu Sans Mono", 10));
        maler.drawText(QRectF(10, 40, breite, 6), Qt::AlignCenter, QStringLiteral("99881122"));
    };
    const Eckenmaler text = [](QPainter& maler) {
        maler.setFont(schrift("DejaVu Sans", 24, true));
        maler.drawText(QRectF(8, 14, 60, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TrennSeite"));
    };
    return blattSchreiben(QDir(ordner).filePath(BarcodeBlatt), QStringLiteral("Barcode"), barcode, fehler)
           && blattSchreiben(QDir(ordner).filePath(TextBlatt), QStringLiteral("Text"), text, fehler);
}

} // namespace trennblaetter
