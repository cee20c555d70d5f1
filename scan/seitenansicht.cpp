/*
 * Shows one page of a TIFF file in a label inside a scroll area. `Anzeigen` decodes the page in
 * the background and resets what belonged to the old one, `darstellen` turns and scales it into
 * `m_grund`, and `anmerkungenZeichnen` paints annotations on a copy of that. Mouse events on the
 * label are filtered into scrolling, drawing an annotation or a selection. Three pixel systems
 * meet here: the stored page, the decoded image (`m_massstab` page pixels to one of its pixels)
 * and the surface (`m_faktor` surface pixels to one decoded pixel).
 */
#include "scan/seitenansicht.h"

#include "common/warten.h"
#include "scan/tiffseiten.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QTransform>

#include <cmath>

namespace {

// Bounding box passed to the decoder for a page above `MaxVollePixel`. The real reduction is taken
// from the width that comes back.
constexpr int GrenzeVerkleinert = 6000;
// The displayed page is one image of at most this many pixels, whatever the zoom (a zoom into a small selection
// of a big page would otherwise ask for gigabytes).
constexpr double MaxAnzeigePixel = 12e6;

} // namespace

// The label is created without a parent and belongs to the scroll area from `setWidget` on. The
// rubber band is its child, so its geometry is in surface pixels and it scrolls with the page.
Seitenansicht::Seitenansicht(QWidget* parent)
    : QScrollArea(parent), m_flaeche(new QLabel), m_band(new QRubberBand(QRubberBand::Rectangle, m_flaeche))
{
    setObjectName(QStringLiteral("ImgEdit1"));
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    m_flaeche->setAlignment(Qt::AlignCenter);
    m_flaeche->installEventFilter(this);
    // Moves must arrive only while a button is held: the band stays visible after a selection, and
    // a plain hover would otherwise stretch it.
    m_flaeche->setMouseTracking(false);
    setWidget(m_flaeche);
    // The label is not fitted to the view; `darstellen` gives it the size of the scaled page.
    setWidgetResizable(false);
    setFocusPolicy(Qt::StrongFocus);
    SetPanModus(true);
}

bool Seitenansicht::Anzeigen(const QString& datei, int seite)
{
    m_fehler.clear();
    m_hinweis.clear();
    // The worker fills this instead of the members, which are set on the calling thread once it
    // has finished. File name and page number are captured by value, so changes made while waiting
    // do not reach it.
    struct Ergebnis
    {
        QImage bild;
        QString fehler;
        QString hinweis;
        int seiten = 0;
        double massstab = 1.0;
        float aufloesung = 200;
        anmerkungen::Liste anmerkungen;
    };
    const Ergebnis e = ImHintergrund([datei, seite] {
        Ergebnis r;
        auto tif = tiffseiten::Lesedatei::Oeffnen(datei, &r.fehler);
        if (!tif)
            return r;
        r.seiten = tif->Seitenzahl();
        // Pages count from 1 in the view and from 0 in the reader. The page count is taken before,
        // so it is known even when this page fails.
        if (!tif->Seite(seite - 1)) {
            r.fehler = QStringLiteral("Seite %1 der Datei %2 kann nicht gelesen werden.").arg(seite).arg(datei);
            return r;
        }
        const tiffseiten::SeitenInfo info = tif->Info();
        // A page without a resolution keeps the preset 200.
        if (info.aufloesungX > 0)
            r.aufloesung = info.aufloesungX;
        r.anmerkungen = anmerkungen::Dekodieren(tif->Anmerkungen());
        if (info.Pixel() > tiffseiten::MaxVollePixel) {
            r.bild = tif->Lesen(&r.fehler, QSize(GrenzeVerkleinert, GrenzeVerkleinert));
            // A page 18000 pixels wide that comes back 6000 wide gives 3. The null check avoids
            // dividing by a width of 0.
            r.massstab = r.bild.isNull() ? 1.0 : double(info.breite) / r.bild.width();
            r.hinweis = QStringLiteral("Die Seite ist mit %1 × %2 Bildpunkten sehr groß und wird verkleinert "
                                       "angezeigt.")
                            .arg(info.breite)
                            .arg(info.hoehe);
        } else {
            r.bild = tif->Lesen(&r.fehler);
        }
        return r;
    });
    m_datei = datei;
    m_seitenzahl = e.seiten;
    m_fehler = e.fehler;
    m_hinweis = e.hinweis;
    m_massstab = e.massstab;
    m_aufloesung = e.aufloesung;
    m_anmerkungen = e.anmerkungen;
    // These are indices into the old page's annotation list and would point at the wrong entries
    // of the new one.
    m_ausgewaehlt.clear();
    m_entwurf.reset();
    m_viertel = 0;
    m_auswahl = QRect();
    m_band->hide();
    // On failure the file name and page count are those of the new file, but the page number is 0
    // and the error text stands in the view.
    if (e.bild.isNull()) {
        m_bild = QImage();
        m_seite = 0;
        m_flaeche->clear();
        m_flaeche->setText(m_fehler);
        m_flaeche->adjustSize();
        return false;
    }
    m_bild = e.bild;
    m_seite = seite;
    darstellen();
    return true;
}

// Fit mode, zoom factor and tool are left alone and apply to the next page shown.
void Seitenansicht::Leeren()
{
    m_bild = QImage();
    m_datei.clear();
    m_seite = 0;
    m_seitenzahl = 0;
    m_auswahl = QRect();
    m_anmerkungen.clear();
    m_ausgewaehlt.clear();
    m_entwurf.reset();
    m_grund = QPixmap();
    m_band->hide();
    m_flaeche->clear();
    m_flaeche->resize(0, 0);
}

QImage Seitenansicht::Bild() const
{
    // In decoded pixels and without annotations or zoom; an oversized page therefore comes out
    // reduced.
    return m_viertel == 0 ? m_bild : m_bild.transformed(QTransform().rotate(90.0 * m_viertel));
}

void Seitenansicht::darstellen()
{
    if (m_bild.isNull())
        return;
    const QImage gedreht = Bild();
    if (m_eingepasst) {
        const QSize platz = viewport()->size() - QSize(2, 2);
        const double breite = double(platz.width()) / gedreht.width();
        const double hoehe = double(platz.height()) / gedreht.height();
        switch (m_einpassen) {
        case Einpassen::Ganz:
            // The smaller ratio lets both sides fit: 1600 × 2400 in a room of 800 × 600 gives 0.5
            // and 0.25, so 0.25 is used.
            m_faktor = std::min(breite, hoehe);
            break;
        case Einpassen::Breite: {
            // Measured against the room without the scroll bars, so that a bar coming or going cannot change the
            // answer (otherwise a page just taller than the view flips the vertical bar on and off for ever).
            const int leiste = verticalScrollBar()->sizeHint().width();
            const int voll = platz.width() + (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
            const int hoch = platz.height() + (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0);
            m_faktor = double(voll) / gedreht.width();
            // If the page is too high at full width, the vertical bar will appear and its width is
            // taken off. For 1000 × 1500 in 800 × 900 with a bar of 16, 0.8 gives a height of
            // 1200, so the factor becomes 0.784.
            if (gedreht.height() * m_faktor > hoch)
                m_faktor = double(voll - leiste) / gedreht.width();
            break;
        }
        case Einpassen::Hoehe:
            m_faktor = hoehe;
            break;
        }
        // A very small view can leave no room or a negative one after the margin is taken off; the
        // factor must stay positive because other methods divide by it.
        m_faktor = std::max(m_faktor, 0.01);
    }
    // The limit goes into `m_faktor` itself, so that the coordinate conversions match the picture
    // shown. An image of 2000 × 1500 can reach at most factor 2. The minimum of one pixel below
    // keeps very narrow pages from scaling to nothing.
    m_faktor = std::min(m_faktor, std::sqrt(MaxAnzeigePixel / (double(gedreht.width()) * gedreht.height())));
    const QSize groesse = (QSizeF(gedreht.size()) * m_faktor).toSize().expandedTo(QSize(1, 1));
    m_grund = QPixmap::fromImage(gedreht.scaled(groesse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_flaeche->resize(groesse);
    anmerkungenZeichnen();
}

QTransform Seitenansicht::seiteZurFlaeche() const
{
    // A bare rotation turns about the origin and would move the page to negative coordinates;
    // `trueMatrix` adds the shift that brings it back.
    const QTransform drehung = QImage::trueMatrix(QTransform().rotate(90.0 * m_viertel), m_bild.width(), m_bild.height());
    // Qt applies the product from left to right: page to decoded image, turn, zoom. Unturned with
    // `m_massstab` 2 and `m_faktor` 0.5, page point (400, 200) becomes (200, 100) and then (100,
    // 50).
    return QTransform::fromScale(1.0 / m_massstab, 1.0 / m_massstab) * drehung * QTransform::fromScale(m_faktor, m_faktor);
}

QPoint Seitenansicht::Seitenpunkt(QPoint flaechenpunkt) const
{
    // The result is rounded but not limited to the page, so a drag past the edge gives points
    // outside it.
    return seiteZurFlaeche().inverted().map(QPointF(flaechenpunkt)).toPoint();
}

QWidget* Seitenansicht::Flaeche() const
{
    return m_flaeche;
}

void Seitenansicht::anmerkungenZeichnen()
{
    if (m_grund.isNull())
        return;
    if (m_anmerkungen.isEmpty() && !m_entwurf) {
        m_flaeche->setPixmap(m_grund);
        return;
    }
    // Painting on a copy keeps `m_grund` free of annotations, so a drag can redraw at each move
    // without scaling the page again.
    QPixmap bild = m_grund;
    QPainter maler(&bild);
    maler.setTransform(seiteZurFlaeche());
    anmerkungen::Zeichnen(maler, m_anmerkungen);
    if (m_entwurf)
        anmerkungen::Zeichnen(maler, {*m_entwurf});
    // The frames are drawn in surface pixels, so their line stays 2 pixels wide at any zoom.
    maler.resetTransform();
    maler.setPen(QPen(Qt::magenta, 2, Qt::DashLine));
    maler.setBrush(Qt::NoBrush);
    for (int i : std::as_const(m_ausgewaehlt))
        if (i >= 0 && i < m_anmerkungen.size())
            maler.drawRect(seiteZurFlaeche().mapRect(QRectF(m_anmerkungen[i].Rahmen())).adjusted(-2, -2, 2, 2));
    maler.end();
    m_flaeche->setPixmap(bild);
}

void Seitenansicht::WerkzeugWaehlen(anmerkungen::Werkzeug werkzeug)
{
    m_werkzeug = werkzeug;
    m_entwurf.reset();
    if (werkzeug != anmerkungen::Werkzeug::Keins) {
        SetPanModus(false);
        // Set a second time because `SetPanModus` has just reset the tool to Keins. Choosing Keins
        // skips this block and leaves pan mode and cursor as they are.
        m_werkzeug = werkzeug;
        m_flaeche->setCursor(Qt::ArrowCursor);
    }
}

void Seitenansicht::anmerkungWaehlen(QPoint flaechenpunkt, bool hinzufuegen)
{
    // A few screen pixels of slack, whatever the zoom.
    const int toleranz = std::max(1, int(4.0 * m_massstab / std::max(m_faktor, 0.01)));
    const int treffer = anmerkungen::Treffer(m_anmerkungen, Seitenpunkt(flaechenpunkt), toleranz);
    if (!hinzufuegen)
        m_ausgewaehlt.clear();
    // With Ctrl, a click on a selected annotation deselects it. Without Ctrl the list is already
    // empty here, so the hit becomes the sole selection and a click beside all annotations clears
    // it.
    if (treffer >= 0 && !m_ausgewaehlt.removeOne(treffer))
        m_ausgewaehlt.append(treffer);
    anmerkungenZeichnen();
}

void Seitenansicht::keyPressEvent(QKeyEvent* ereignis)
{
    // The view removes nothing itself; the receiver of the signal finds the indices in
    // `AusgewaehlteAnmerkungen`. With nothing selected the key goes to the scroll area.
    if (ereignis->key() == Qt::Key_Delete && !m_ausgewaehlt.isEmpty()) {
        emit AnmerkungenLoeschen();
        return;
    }
    QScrollArea::keyPressEvent(ereignis);
}

void Seitenansicht::FitTo(Einpassen art)
{
    m_einpassen = art;
    // Stays on, so later resizes fit the page again until `SetZoom` or `ZoomToSelection` turns it
    // off.
    m_eingepasst = true;
    darstellen();
}

void Seitenansicht::SetZoom(int prozent)
{
    m_eingepasst = false;
    m_faktor = prozent / 100.0 / m_massstab;
    darstellen();
}

void Seitenansicht::Drehen(int viertel)
{
    // The remainder of a negative number is negative in C++, hence the second step: from 0, a turn
    // by -1 gives -1, then 3.
    m_viertel = ((m_viertel + viertel) % 4 + 4) % 4;
    // The selection refers to the page as it was turned when drawn, so it does not outlast a turn.
    m_auswahl = QRect();
    m_band->hide();
    darstellen();
}

void Seitenansicht::SetPanModus(bool an)
{
    m_pan = an;
    m_werkzeug = anmerkungen::Werkzeug::Keins;
    m_entwurf.reset();
    m_band->hide();
    m_flaeche->setCursor(an ? Qt::OpenHandCursor : Qt::CrossCursor);
    // One pixel wide is below the minimum of `ZoomToSelection`, which therefore does nothing with
    // it.
    if (an)
        m_auswahl = QRect(1, 1, 1, 1);
}

void Seitenansicht::DrawSelectionRect(const QRect& bereich)
{
    m_auswahl = bereich;
    // From page pixels to surface pixels: with `m_faktor` 0.5 and `m_massstab` 2, a left edge at
    // 400 is drawn at 100.
    const qreal f = m_faktor / m_massstab;
    m_band->setGeometry(QRectF(bereich.x() * f, bereich.y() * f, bereich.width() * f, bereich.height() * f).toRect());
    m_band->show();
}

void Seitenansicht::ZoomToSelection()
{
    if (m_auswahl.width() <= 2 || m_auswahl.height() <= 0 || m_bild.isNull())
        return;
    const QSize platz = viewport()->size();
    m_eingepasst = false;
    const QRectF gewaehlt(QPointF(m_auswahl.topLeft()) / m_massstab, QSizeF(m_auswahl.size()) / m_massstab);
    // A selection of 400 × 200 decoded pixels in a view of 800 × 600 gives min(2, 3) = 2, so all
    // of it fits.
    m_faktor = std::min(platz.width() / gewaehlt.width(), platz.height() / gewaehlt.height());
    m_band->hide();
    darstellen();
    // Scrolling comes after `darstellen`, which sets the new surface size and with it the bars'
    // range, and may have lowered `m_faktor`.
    horizontalScrollBar()->setValue(int(gewaehlt.left() * m_faktor));
    verticalScrollBar()->setValue(int(gewaehlt.top() * m_faktor));
}

bool Seitenansicht::eventFilter(QObject* objekt, QEvent* ereignis)
{
    // The base class must still get these events: `QScrollArea` watches its widget's size through
    // this same filter.
    if (objekt != m_flaeche || m_bild.isNull())
        return QScrollArea::eventFilter(objekt, ereignis);
    auto* maus = dynamic_cast<QMouseEvent*>(ereignis);
    if (!maus)
        return QScrollArea::eventFilter(objekt, ereignis);
    const QPoint p = maus->position().toPoint();
    switch (ereignis->type()) {
    case QEvent::MouseButtonPress:
        if (maus->button() == Qt::RightButton) {
            emit Kontextmenue(maus->globalPosition().toPoint());
            return true;
        }
        // The keyboard focus is needed for the Delete key to reach `keyPressEvent`.
        setFocus(Qt::MouseFocusReason);
        if (m_pan) {
            // Global coordinates, because the label moves under the pointer while scrolling and
            // local ones would move with it.
            m_start = maus->globalPosition().toPoint();
            m_flaeche->setCursor(Qt::ClosedHandCursor);
        } else if (m_werkzeug != anmerkungen::Werkzeug::Keins) {
            m_entwurf = anmerkungen::Neu(m_werkzeug, Seitenpunkt(p), Seitenpunkt(p), m_aufloesung);
        } else {
            m_bandStart = p;
            m_band->setGeometry(QRect(p, QSize()));
            m_band->show();
        }
        return true;
    case QEvent::MouseMove:
        if (m_pan && !m_start.isNull()) {
            const QPoint jetzt = maus->globalPosition().toPoint();
            const QPoint weg = jetzt - m_start;
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - weg.x());
            verticalScrollBar()->setValue(verticalScrollBar()->value() - weg.y());
            m_start = jetzt;
        } else if (m_entwurf) {
            // Freehand collects each point of the drag; the other shapes just move their last
            // point.
            if (m_entwurf->art == anmerkungen::Werkzeug::Freihand)
                m_entwurf->punkte.append(Seitenpunkt(p));
            else
                m_entwurf->punkte.last() = Seitenpunkt(p);
            anmerkungenZeichnen();
        } else if (!m_pan && m_band->isVisible()) {
            // Normalised so that a drag up or to the left also gives a valid rectangle.
            m_band->setGeometry(QRect(m_bandStart, p).normalized());
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (m_pan) {
            m_start = QPoint();
            m_flaeche->setCursor(Qt::OpenHandCursor);
        } else if (m_entwurf) {
            const anmerkungen::Anmerkung neu = *m_entwurf;
            // The draft is copied and cleared before the signal, so a receiver that changes the
            // view no longer meets it.
            m_entwurf.reset();
            anmerkungenZeichnen();
            const QRect rahmen = neu.Rahmen();
            // Too small a drawing is dropped: with a line width of 3, its frame must be wider or
            // higher than 5 page pixels.
            if (rahmen.width() > neu.breite + 2 || rahmen.height() > neu.breite + 2)
                emit AnmerkungGezeichnet(neu);
        } else if (m_band->isVisible()) {
            const QRect r = m_band->geometry();
            // A band this small counts as a click on an annotation. On a page without annotations
            // it is reported as a selection like any other.
            if (r.width() <= 2 && r.height() <= 2 && !m_anmerkungen.isEmpty()) {
                m_band->hide();
                anmerkungWaehlen(p, maus->modifiers() & Qt::ControlModifier);
                return true;
            }
            // Back from surface to page pixels, cut to whole numbers: at factor 0.25 and
            // `m_massstab` 1, a left edge at 100 becomes 400. The view's turn is not undone.
            m_auswahl = QRect(QPoint(int(r.left() / m_faktor * m_massstab), int(r.top() / m_faktor * m_massstab)),
                              QSize(int(r.width() / m_faktor * m_massstab), int(r.height() / m_faktor * m_massstab)));
            emit AuswahlGezeichnet(m_auswahl);
        }
        return true;
    default:
        return QScrollArea::eventFilter(objekt, ereignis);
    }
}

void Seitenansicht::resizeEvent(QResizeEvent* ereignis)
{
    QScrollArea::resizeEvent(ereignis);
    // A fitted page follows the new size, read from the viewport after the base class has handled
    // the event; a chosen zoom stays.
    if (m_eingepasst)
        darstellen();
}
