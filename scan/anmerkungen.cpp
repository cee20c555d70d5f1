/*
 * Creates, stores, paints, turns and hit-tests the annotations of a page, all on plain lists of
 * points in page pixels. The list order is the stacking order: painting runs from first to last,
 * and the hit test runs backwards so that it finds what lies on top. The JSON form keeps that
 * order, and reading it back drops entries that could not be drawn. Burning in uses the same
 * painting routine as any other painter, so both give the same picture.
 */
#include "scan/anmerkungen.h"

#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace anmerkungen {

namespace {

// These kinds fill their corner rectangle, so the stroke width does not widen their frame.
bool istFlaeche(Werkzeug art)
{
    return art == Werkzeug::Textmarker || art == Werkzeug::RechteckGefuellt || art == Werkzeug::Notiz ||
           art == Werkzeug::FarbigeNotiz;
}

// The smallest rectangle around all points, whichever way they were drawn. QRect counts both
// corners as inside, so x from 10 to 30 gives a width of 21. Without points the result is a null
// rectangle.
QRect eckenRahmen(const Anmerkung& a)
{
    if (a.punkte.isEmpty())
        return {};
    int links = a.punkte.first().x(), rechts = links, oben = a.punkte.first().y(), unten = oben;
    for (const QPoint& p : a.punkte) {
        links = std::min(links, p.x());
        rechts = std::max(rechts, p.x());
        oben = std::min(oben, p.y());
        unten = std::max(unten, p.y());
    }
    return QRect(QPoint(links, oben), QPoint(rechts, unten));
}

// Projects p onto the line through a and b and clamps the position t to the segment, so beyond an
// end the distance to that end counts. For a = (0,0), b = (10,0) and p = (13,4), t is clamped from
// 1.3 to 1 and the distance is 5. When a and b coincide, t stays 0, which avoids a division by
// zero.
double abstandZurStrecke(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double laenge2 = QPointF::dotProduct(ab, ab);
    const double t = laenge2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / laenge2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * ab).length();
}

// Notes are written in a size that reads like 12 point text on the page.
int schriftgroesse(const Anmerkung& a) { return std::max(8, a.breite * 8); }

} // namespace

bool IstWerkzeug(int nummer)
{
    return nummer >= int(Werkzeug::Freihand) && nummer <= int(Werkzeug::FarbigeNotiz);
}

QRect Anmerkung::Rahmen() const
{
    // Half the stroke lies outside the points; an odd width is rounded up, so width 5 adds 3
    // pixels on each side.
    const int rand = istFlaeche(art) ? 0 : (breite + 1) / 2;
    return eckenRahmen(*this).adjusted(-rand, -rand, rand, rand);
}

Anmerkung Neu(Werkzeug art, QPoint von, QPoint bis, float aufloesung)
{
    const float dpi = aufloesung > 0 ? aufloesung : 200.0f;
    Anmerkung a;
    a.art = art;
    a.punkte = {von, bis};
    // The stroke is a fiftieth of an inch: 4 pixels at 200 dpi, 6 at 300, and at least 1. An
    // unknown resolution (0 or less) counts as 200 dpi.
    a.breite = std::max(1, int(std::lround(dpi / 50.0f)));
    switch (art) {
    case Werkzeug::Textmarker:
        a.farbe = QColor(255, 255, 0, 110);
        break;
    case Werkzeug::RechteckGefuellt:
        a.farbe = QColor(0, 0, 255);
        break;
    case Werkzeug::Notiz:
        a.farbe = QColor(255, 255, 255);
        break;
    case Werkzeug::FarbigeNotiz:
        a.farbe = QColor(255, 255, 128);
        break;
    default:
        a.farbe = QColor(255, 0, 0);
        break;
    }
    return a;
}

QByteArray Kodieren(const Liste& liste)
{
    // No annotations give an empty text rather than "[]", and Dekodieren turns that back into an
    // empty list.
    if (liste.isEmpty())
        return {};
    QJsonArray alle;
    for (const Anmerkung& a : liste) {
        QJsonArray punkte;
        for (const QPoint& p : a.punkte) {
            punkte.append(p.x());
            punkte.append(p.y());
        }
        QJsonObject o{{QStringLiteral("w"), int(a.art)},
                      {QStringLiteral("p"), punkte},
                      {QStringLiteral("f"), a.farbe.name(QColor::HexArgb)},
                      {QStringLiteral("b"), a.breite}};
        if (!a.text.isEmpty())
            o.insert(QStringLiteral("t"), a.text);
        alle.append(o);
    }
    return QJsonDocument(alle).toJson(QJsonDocument::Compact);
}

Liste Dekodieren(const QByteArray& text)
{
    Liste liste;
    if (text.isEmpty())
        return liste;
    const QJsonDocument dokument = QJsonDocument::fromJson(text);
    for (const QJsonValue& wert : dokument.array()) {
        const QJsonObject o = wert.toObject();
        const int art = o.value(QStringLiteral("w")).toInt();
        const QJsonArray punkte = o.value(QStringLiteral("p")).toArray();
        // An entry needs a known tool and at least two complete points, because the painting code
        // takes the first and last point without checking. A missing tool number reads as 0 and is
        // dropped here too.
        if (!IstWerkzeug(art) || punkte.size() < 4 || punkte.size() % 2 != 0)
            continue;
        Anmerkung a;
        a.art = Werkzeug(art);
        for (qsizetype i = 0; i + 1 < punkte.size(); i += 2)
            a.punkte.append(QPoint(punkte[i].toInt(), punkte[i + 1].toInt()));
        a.farbe = QColor::fromString(o.value(QStringLiteral("f")).toString());
        if (!a.farbe.isValid())
            a.farbe = Qt::red;
        // A missing width becomes 1, and stored values are held between 1 and 1000, so pen and
        // font sizes stay within bounds.
        a.breite = std::clamp(o.value(QStringLiteral("b")).toInt(1), 1, 1000);
        a.text = o.value(QStringLiteral("t")).toString();
        liste.append(a);
    }
    return liste;
}

void Zeichnen(QPainter& maler, const Liste& liste)
{
    maler.save();
    maler.setRenderHint(QPainter::Antialiasing);
    for (const Anmerkung& a : liste) {
        const QRect rahmen = eckenRahmen(a);
        QPen stift(a.farbe, a.breite, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        switch (a.art) {
        case Werkzeug::Freihand: {
            QPainterPath pfad(a.punkte.first());
            for (qsizetype i = 1; i < a.punkte.size(); ++i)
                pfad.lineTo(a.punkte[i]);
            maler.strokePath(pfad, stift);
            break;
        }
        case Werkzeug::Linie:
            maler.setPen(stift);
            maler.drawLine(a.punkte.first(), a.punkte.last());
            break;
        case Werkzeug::Rechteck:
            maler.setPen(stift);
            // A note painted earlier leaves its brush set on the painter; without this reset the
            // rectangle would be filled.
            maler.setBrush(Qt::NoBrush);
            maler.drawRect(rahmen);
            break;
        case Werkzeug::Textmarker:
        case Werkzeug::RechteckGefuellt:
            // A marker darkens what is under it and leaves the text readable.
            maler.setCompositionMode(a.art == Werkzeug::Textmarker ? QPainter::CompositionMode_Multiply
                                                                   : QPainter::CompositionMode_SourceOver);
            // Multiplying the marker's half-transparent yellow leaves black at black, while white
            // keeps red and green and drops in blue from 255 to about 145.
            maler.fillRect(rahmen, a.farbe);
            // Back to normal painting, or the annotations that follow would be multiplied too.
            maler.setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        case Werkzeug::Notiz:
        case Werkzeug::FarbigeNotiz: {
            maler.setPen(QPen(Qt::black, std::max(1, a.breite / 2)));
            maler.setBrush(a.farbe);
            maler.drawRect(rahmen);
            QFont schrift(QStringLiteral("Sans Serif"));
            // Stroke width 4, the value for 200 dpi, gives 32 pixels, about 11.5 points on the
            // page.
            schrift.setPixelSize(schriftgroesse(a));
            maler.setFont(schrift);
            const int rand = a.breite;
            maler.drawText(rahmen.adjusted(rand, rand, -rand, -rand), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                           a.text);
            break;
        }
        case Werkzeug::Keins:
            break;
        }
    }
    maler.restore();
}

QImage Einbrennen(const QImage& seite, const Liste& liste)
{
    if (liste.isEmpty())
        return seite;
    // The caller's image stays unchanged even if it already has this format, since QImage detaches
    // from shared pixels once it is painted on.
    QImage bild = seite.convertToFormat(QImage::Format_RGB32);
    QPainter maler(&bild);
    Zeichnen(maler, liste);
    maler.end();
    return bild;
}

Liste Drehen(const Liste& liste, int viertel, QSize groesse)
{
    // Brings any number of turns into 0 to 3, negative ones included: -1 becomes 3 and 5 becomes
    // 1.
    const int drehung = ((viertel % 4) + 4) % 4;
    if (drehung == 0)
        return liste;
    // A bare rotation would move the page to negative coordinates; trueMatrix adds the shift that
    // brings it back to the origin. `groesse` is therefore the size before turning: on a page of
    // 100 by 200, one turn takes (10,20) to (180,10).
    const QTransform abbildung =
        QImage::trueMatrix(QTransform().rotate(90.0 * drehung), groesse.width(), groesse.height());
    Liste gedreht = liste;
    for (Anmerkung& a : gedreht)
        for (QPoint& p : a.punkte)
            p = abbildung.map(p);
    return gedreht;
}

int Treffer(const Liste& liste, QPoint punkt, int toleranz)
{
    for (qsizetype i = liste.size() - 1; i >= 0; --i) {
        const Anmerkung& a = liste[i];
        // Half the stroke width is added, so the tolerance counts from the painted edge of a line
        // and not from its middle.
        const double reichweite = toleranz + a.breite / 2.0;
        bool getroffen = false;
        switch (a.art) {
        case Werkzeug::Freihand:
        case Werkzeug::Linie:
            for (qsizetype k = 0; k + 1 < a.punkte.size() && !getroffen; ++k)
                getroffen = abstandZurStrecke(punkt, a.punkte[k], a.punkte[k + 1]) <= reichweite;
            break;
        case Werkzeug::Rechteck: {
            const QRect r = eckenRahmen(a);
            const int d = int(std::ceil(reichweite));
            // Only a band along the outline counts, so a click inside the frame reaches what lies
            // beneath. Tolerance 3 and width 4 give d = 5: up to 5 pixels outside or inside the
            // edge is a hit.
            getroffen = r.adjusted(-d, -d, d, d).contains(punkt) && !r.adjusted(d, d, -d, -d).contains(punkt);
            break;
        }
        default:
            // Filled kinds are hit anywhere on their surface, widened by the tolerance alone.
            getroffen = eckenRahmen(a).adjusted(-toleranz, -toleranz, toleranz, toleranz).contains(punkt);
            break;
        }
        if (getroffen)
            return int(i);
    }
    return -1;
}

} // namespace anmerkungen
