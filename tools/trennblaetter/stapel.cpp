#include "stapel.h"

#include "trennblaetter.h"

#include "scan/tiffseiten.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>

namespace trennblaetter {

namespace {

constexpr qreal A4Breite = 210;
constexpr qreal A4Hoehe = 297;

QSize a4(int dpi)
{
    return {int(A4Breite / 25.4 * dpi), int(A4Hoehe / 25.4 * dpi)};
}

QImage weiss(int dpi)
{
    QImage bild(a4(dpi), QImage::Format_RGB32);
    bild.fill(Qt::white);
    bild.setDotsPerMeterX(int(dpi / 0.0254));
    bild.setDotsPerMeterY(int(dpi / 0.0254));
    return bild;
}

// A barcode picture from the zint command line, made once per kind and data.
QImage zintBild(int symbologie, const QString& daten)
{
    static QHash<QString, QImage> schon;
    const QString schluessel = QString::number(symbologie) + QLatin1Char(':') + daten;
    if (schon.contains(schluessel))
        return schon.value(schluessel);
    QTemporaryDir ordner;
    const QString datei = ordner.filePath(QStringLiteral("b.png"));
    QProcess::execute(QStringLiteral("zint"), {QStringLiteral("-b"), QString::number(symbologie), QStringLiteral("--scale=4"),
                                               QStringLiteral("-o"), datei, QStringLiteral("-d"), daten});
    QImage bild(datei);
    schon.insert(schluessel, bild);
    return bild;
}

const QStringList Woerter = {
    QStringLiteral("Versicherung"), QStringLiteral("Vertrag"),   QStringLiteral("Schaden"),   QStringLiteral("Kunde"),
    QStringLiteral("Beitrag"),      QStringLiteral("Police"),    QStringLiteral("Fahrzeug"),  QStringLiteral("Hausrat"),
    QStringLiteral("Haftpflicht"),  QStringLiteral("Antrag"),    QStringLiteral("Nachtrag"),  QStringLiteral("und"),
    QStringLiteral("der"),          QStringLiteral("die"),       QStringLiteral("mit"),       QStringLiteral("zum"),
    QStringLiteral("Rechnung"),     QStringLiteral("Zahlung"),   QStringLiteral("Kündigung"), QStringLiteral("Termin"),
};

} // namespace

QImage Blattbild(const QString& pdf, int dpi, Lage lage, qreal grad, bool blass, quint32 saat)
{
    QPdfDocument dok;
    dok.load(pdf);
    const QImage seite = dok.render(0, a4(dpi));
    QImage bild = weiss(dpi);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::SmoothPixmapTransform);
    maler.translate(bild.width() / 2.0, bild.height() / 2.0);
    maler.rotate(lage == Lage::Kopfueber ? 180 + grad : grad);
    maler.translate(-bild.width() / 2.0, -bild.height() / 2.0);
    maler.drawImage(0, 0, seite);
    maler.resetTransform();
    if (lage == Lage::Schief) {
        QRandomGenerator zufall(saat);
        const int punkt = std::max(1, dpi / 100);
        for (int i = 0; i < 400; ++i)
            maler.fillRect(zufall.bounded(bild.width()), zufall.bounded(bild.height()), punkt, punkt, Qt::black);
    }
    maler.end();
    QImage grau = bild.convertToFormat(QImage::Format_Grayscale8);
    if (blass) {
        // Faint toner on grey paper: black comes out mid-grey, white light grey.
        for (int y = 0; y < grau.height(); ++y) {
            uchar* zeile = grau.scanLine(y);
            for (int x = 0; x < grau.width(); ++x)
                zeile[x] = uchar(110 + zeile[x] * 100 / 255);
        }
    }
    return grau;
}

QImage Inhaltsseite(int nummer, int dpi, Ecke ecke, quint32 saat)
{
    QImage bild = weiss(dpi);
    QPainter maler(&bild);
    maler.scale(dpi / 25.4, dpi / 25.4);
    QRandomGenerator zufall(saat + quint32(nummer));
    QFont schrift(QStringLiteral("DejaVu Sans"));
    schrift.setPixelSize(10);
    const auto text = [&](qreal groesse, bool fett, QPointF wo, const QString& s) {
        maler.save();
        maler.translate(wo);
        maler.scale(groesse / 10, groesse / 10);
        QFont f = schrift;
        f.setBold(fett);
        maler.setFont(f);
        maler.drawText(QPointF(0, 0), s);
        maler.restore();
    };
    qreal textOben = 40;
    const auto eckbild = [&](const QImage& b, qreal breiteMm) {
        maler.drawImage(QRectF(12, 12, breiteMm, breiteMm * b.height() / b.width()), b);
    };
    switch (ecke) {
    case Ecke::Briefkopf:
        text(9, true, QPointF(15, 24), QStringLiteral("Musterhaus Versicherungsmakler GmbH · Seite %1 · Hauptstraße 12 · 10115 Berlin").arg(nummer));
        break;
    case Ecke::Code128:
        eckbild(zintBild(20, QStringLiteral("A-%1-4711").arg(nummer)), 50);
        textOben = 80;
        break;
    case Ecke::QrCode:
        eckbild(zintBild(58, QStringLiteral("Dokument %1").arg(nummer)), 30);
        textOben = 80;
        break;
    case Ecke::AndereI25:
        I25Zeichnen(maler, QStringLiteral("2468%1").arg(1000 + nummer), QPointF(10, 10), 25, 0.5);
        textOben = 80;
        break;
    }
    for (qreal y = textOben; y < 270; y += 6) {
        QStringList zeile;
        for (int w = 0; w < 9; ++w)
            zeile.append(Woerter[zufall.bounded(int(Woerter.size()))]);
        text(4, false, QPointF(15, y), zeile.join(QLatin1Char(' ')));
    }
    maler.end();
    return bild.convertToFormat(QImage::Format_Grayscale8);
}

QImage Gescannt(const QImage& grau, bool graustufen)
{
    if (!graustufen)
        return grau.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // A grey scan never reaches pure black; its darkest toner is a deep grey.
    QImage bild = grau.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < bild.height(); ++y) {
        uchar* zeile = bild.scanLine(y);
        for (int x = 0; x < bild.width(); ++x)
            zeile[x] = uchar(24 + zeile[x] * 216 / 255);
    }
    return bild;
}

QList<int> StapelSchreiben(const QString& pdfOrdner, const QString& ziel, const Stapelangaben& angaben, QString* fehler)
{
    // Ten sheets spread over the stack: the first page is one, the others at uneven distances.
    QList<int> blaetter;
    for (int i = 0; i < 10; ++i)
        blaetter.append(i * angaben.seiten / 10 + (i % 3 == 1 ? 2 : 0));
    const QString pdf = QDir(pdfOrdner).filePath(BarcodeBlatt);
    tiffseiten::Schreibdatei datei, grau;
    if (!datei.Anlegen(ziel) || (!angaben.grauZiel.isEmpty() && !grau.Anlegen(angaben.grauZiel))) {
        *fehler = datei.Fehler() + grau.Fehler();
        return {};
    }
    const auto seiteSchreiben = [&](tiffseiten::Schreibdatei& d, const QImage& bild, bool graustufen) {
        if (d.BildSchreiben(Gescannt(bild, graustufen), angaben.dpi, angaben.dpi,
                            graustufen ? tiffseiten::Kompression::Lzw : tiffseiten::Kompression::G4))
            return true;
        *fehler = d.Fehler();
        return false;
    };
    const qreal skew[] = {4, -5, 3};
    for (int s = 0; s < angaben.seiten; ++s) {
        QImage bild;
        const int blatt = int(blaetter.indexOf(s));
        if (blatt >= 0) {
            const Lage lage = blatt % 3 == 1 && blatt < 9 ? Lage::Kopfueber : blatt % 3 == 2 ? Lage::Schief : Lage::Gerade;
            bild = Blattbild(pdf, angaben.dpi, lage, lage == Lage::Schief ? skew[blatt / 3] : 0, blatt == 9,
                             angaben.saat + quint32(s));
        } else {
            const Ecke ecke = s % 7 == 3 ? Ecke::Code128 : s % 11 == 5 ? Ecke::QrCode : s % 13 == 6 ? Ecke::AndereI25
                                                                                                  : Ecke::Briefkopf;
            bild = Inhaltsseite(s + 1, angaben.dpi, ecke, angaben.saat);
        }
        if (!seiteSchreiben(datei, bild, angaben.graustufen)
            || (!angaben.grauZiel.isEmpty() && !seiteSchreiben(grau, bild, true)))
            return {};
    }
    if (!datei.Abschliessen() || (!angaben.grauZiel.isEmpty() && !grau.Abschliessen())) {
        *fehler = datei.Fehler() + grau.Fehler();
        return {};
    }
    return blaetter;
}

} // namespace trennblaetter
