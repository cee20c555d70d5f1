/*
 * Shows the pages of a TIFF file as a strip of thumbnails that are decoded in the background.
 * `Zeigen` fills the list with cached images or placeholders and queues the missing pages; pool
 * workers take them nearest to the visible range first and send each image back to the GUI thread,
 * where `fertig` puts it into the list. A generation number, raised by `ClearThumbs`, makes
 * workers and late results of an earlier display drop out. Clicks and drags are only reported by
 * signal; the list does not reorder its own items.
 */
#include "scan/seitenleiste.h"

#include "scan/tiffseiten.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDropEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>

#include <algorithm>

namespace {

// About 40 KB per thumbnail: at most some 40 MB.
constexpr int CacheThumbs = 1000;

// Time stamp and size are part of the key, so a rewritten file misses the cache and its old images
// age out, while showing an unchanged file again finds them.
QString schluessel(const QString& datei, int seite)
{
    const QFileInfo info(datei);
    return datei + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
           QString::number(info.size()) + QLatin1Char('|') + QString::number(seite);
}

QPixmap platzhalter(QSize groesse)
{
    QPixmap p(groesse);
    p.fill(QColor(235, 235, 235));
    return p;
}

} // namespace

// The pages still to be made, shared with the workers; a worker takes the one nearest to the visible range.
struct Seitenleiste::Auftraege
{
    // Guards the file, size, open pages and visible range, which the GUI thread writes and the
    // workers read. `generation` is atomic because the GUI thread also reads it without the lock.
    // Each worker holds a shared pointer to this structure, so it may outlive the widget.
    QMutex sperre;
    QString datei;
    QSize groesse;
    QSet<int> offen;
    int sichtbarVon = 0;
    int sichtbarBis = 0;
    std::atomic<quint64> generation{0};
    int arbeiter = 0;
};

Seitenleiste::Seitenleiste(QWidget* parent) : QListWidget(parent), m_auftraege(std::make_shared<Auftraege>())
{
    setObjectName(QStringLiteral("ImgThumbnail1"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::MultiSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setUniformItemSizes(true);
    setSpacing(4);
    setStyleSheet(QStringLiteral("QListWidget::item:selected { background: rgb(0, 128, 0); color: white; }"));
    // Images are inserted with the default cost of 1, so the limit is a number of images, not of
    // bytes.
    m_cache.setMaxCost(CacheThumbs);
    SetThumbSize(86, 120);
    // Scrolling changes which page the workers take next, even while they are running.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &Seitenleiste::sichtbarMerken);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &Seitenleiste::sichtbarMerken);
}

void Seitenleiste::sichtbarMerken()
{
    // Looks a few pixels inside two opposite corners. Where no item lies there, as when the list
    // ends before the right edge, the range runs to the first or last page.
    const QModelIndex erster = indexAt(QPoint(8, 8));
    const QModelIndex letzter = indexAt(viewport()->rect().bottomRight() - QPoint(8, 8));
    QMutexLocker lock(&m_auftraege->sperre);
    m_auftraege->sichtbarVon = erster.isValid() ? erster.row() + 1 : 1;
    m_auftraege->sichtbarBis = letzter.isValid() ? letzter.row() + 1 : count();
}

// Running workers find the raised generation and return after their current page.
Seitenleiste::~Seitenleiste()
{
    ClearThumbs();
}

void Seitenleiste::SetThumbSize(int breite, int hoehe)
{
    m_groesse = QSize(breite, hoehe);
    setIconSize(m_groesse);
}

void Seitenleiste::ClearThumbs()
{
    {
        Auftraege& auftraege = *m_auftraege;
        // Emptying and raising happen under the lock that workers hold when they choose a page, so
        // none can take an old page afterwards. The image cache is left alone.
        QMutexLocker lock(&auftraege.sperre);
        auftraege.offen.clear();
        auftraege.generation.fetch_add(1);
    }
    clear();
    m_datei.clear();
    m_fertig = 0;
}

void Seitenleiste::Zeigen(const QString& datei)
{
    // Must be read before `ClearThumbs`, which empties both the selection and `m_datei`. Marks
    // survive only when the same file is shown again, and those beyond a shorter page count are
    // ignored by `Markieren`.
    const QList<int> markiert = datei == m_datei ? Markiert() : QList<int>();
    ClearThumbs();
    m_datei = datei;
    auto tif = tiffseiten::Lesedatei::Oeffnen(datei, nullptr);
    const int seiten = tif ? tif->Seitenzahl() : 0;
    tif.reset();
    const QPixmap leer = platzhalter(m_groesse);
    QSet<int> offen;
    for (int i = 1; i <= seiten; ++i) {
        auto* eintrag = new QListWidgetItem(QIcon(leer), QString::number(i), this);
        eintrag->setSizeHint(m_groesse + QSize(8, 24));
        if (QImage* bild = m_cache.object(schluessel(datei, i))) {
            eintrag->setIcon(QIcon(QPixmap::fromImage(*bild)));
            // Cache hits count as finished, otherwise the counter could never reach the number of
            // items in `fertig`.
            ++m_fertig;
        } else {
            offen.insert(i);
        }
    }
    for (int seite : markiert)
        Markieren(seite);
    {
        QMutexLocker lock(&m_auftraege->sperre);
        m_auftraege->datei = datei;
        m_auftraege->groesse = m_groesse;
        m_auftraege->offen = offen;
        m_auftraege->sichtbarVon = 1;
        // An estimate until the first scrolling: a width of 500 with thumbnails 86 wide gives 500
        // / 98 = 5, plus 1 for a partly visible one, so 6.
        m_auftraege->sichtbarBis = std::max(1, width() / (m_groesse.width() + 12)) + 1;
    }
    // With everything cached no worker will report, so the signal is sent here; a file without
    // pages sends none.
    if (offen.isEmpty()) {
        if (seiten > 0)
            emit AlleFertig();
        return;
    }
    arbeiterStarten();
}

void Seitenleiste::arbeiterStarten()
{
    // Leaves one core to the GUI and stays between 1 and 4: 8 cores give 4 workers, 2 give 1, and
    // an unknown count still gives 1.
    const int anzahl = std::clamp(QThread::idealThreadCount() - 1, 1, 4);
    const quint64 generation = m_auftraege->generation;
    QPointer<Seitenleiste> ich(this);
    for (int i = 0; i < anzahl; ++i) {
        std::shared_ptr<Auftraege> auftraege = m_auftraege;
        QThreadPool::globalInstance()->start([auftraege, generation, ich] {
            std::unique_ptr<tiffseiten::Lesedatei> tif;
            for (;;) {
                int seite = 0;
                QString datei;
                QSize groesse;
                {
                    QMutexLocker lock(&auftraege->sperre);
                    if (auftraege->generation != generation || auftraege->offen.isEmpty())
                        return;
                    // The page nearest to the visible range first.
                    int best = -1;
                    int abstand = 0;
                    for (int s : std::as_const(auftraege->offen)) {
                        // The distance to the visible range, 0 inside it. With pages 5 to 9
                        // visible, page 3 has 2 and page 12 has 3, so 3 comes first; on a tie the
                        // lower number wins, because the set has no order of its own.
                        const int d = s < auftraege->sichtbarVon ? auftraege->sichtbarVon - s
                                                                 : std::max(0, s - auftraege->sichtbarBis);
                        if (best < 0 || d < abstand || (d == abstand && s < best)) {
                            best = s;
                            abstand = d;
                        }
                    }
                    seite = best;
                    auftraege->offen.remove(seite);
                    datei = auftraege->datei;
                    groesse = auftraege->groesse;
                }
                // Each worker has its own reader, opened with its first page and kept. That is
                // valid because the file name cannot change within one generation.
                if (!tif)
                    tif = tiffseiten::Lesedatei::Oeffnen(datei, nullptr);
                QImage bild;
                if (tif && tif->Seite(seite - 1))
                    bild = tif->Lesen(nullptr, groesse);
                // Sent to the application object, not to the widget, which may be destroyed
                // meanwhile; `ich` is tested only once the call runs in the GUI thread. Unreadable
                // pages send a null image so that they are counted too.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [ich, generation, seite, bild] {
                        if (ich)
                            ich->fertig(generation, seite, bild);
                    },
                    Qt::QueuedConnection);
            }
        });
    }
}

// Runs in the GUI thread, as pixmaps and list items require. The generation check comes first,
// since a late result would otherwise put a page of the former file into the list and the cache.
void Seitenleiste::fertig(quint64 generation, int seite, const QImage& bild)
{
    if (generation != m_auftraege->generation || seite > count())
        return;
    if (!bild.isNull()) {
        m_cache.insert(schluessel(m_datei, seite), new QImage(bild));
        QPixmap pixmap(m_groesse);
        pixmap.fill(Qt::white);
        QPainter p(&pixmap);
        // Centres the image on a white area of the full icon size: 86 by 60 in 86 by 120 is drawn
        // 30 pixels down.
        p.drawImage(QPoint((m_groesse.width() - bild.width()) / 2, (m_groesse.height() - bild.height()) / 2), bild);
        p.end();
        item(seite - 1)->setIcon(QIcon(pixmap));
    }
    // Counts null images as well, so one unreadable page does not hold back the signal; it keeps
    // its placeholder.
    if (++m_fertig == count())
        emit AlleFertig();
}

// For a page whose preview already exists. No worker is involved, so it is counted as finished at
// once, in step with the larger `count()`.
void Seitenleiste::Anfuegen(const QImage& vorschau)
{
    auto* eintrag = new QListWidgetItem(QIcon(QPixmap::fromImage(vorschau)), QString::number(count() + 1), this);
    eintrag->setSizeHint(m_groesse + QSize(8, 24));
    ++m_fertig;
}

QList<int> Seitenleiste::Markiert() const
{
    QList<int> seiten;
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            seiten.append(i + 1);
    return seiten;
}

void Seitenleiste::Markieren(int seite, bool an)
{
    if (seite >= 1 && seite <= count())
        item(seite - 1)->setSelected(an);
}

void Seitenleiste::DeselectAllThumbs()
{
    clearSelection();
}

void Seitenleiste::mousePressEvent(QMouseEvent* ereignis)
{
    QListWidgetItem* eintrag = itemAt(ereignis->position().toPoint());
    if (!eintrag) {
        QListWidget::mousePressEvent(ereignis);
        return;
    }
    const int seite = row(eintrag) + 1;
    // Toggles the mark itself and returns without the base class, so a press with Ctrl never
    // begins a drag.
    if (ereignis->button() == Qt::LeftButton && (ereignis->modifiers() & Qt::ControlModifier)) {
        eintrag->setSelected(!eintrag->isSelected());
        emit ThumbClick(seite);
        return;
    }
    // Remembered for `dropEvent`, which learns from the event only where the page was dropped.
    m_gezogen = seite;
    // The selection is the window's to set (marking on or off); the press only starts a click or a drag.
    const bool vorher = eintrag->isSelected();
    QListWidget::mousePressEvent(ereignis);
    // In multi-selection mode the base class toggles the item on a press; this takes that back
    // before the signal goes out.
    eintrag->setSelected(vorher);
    if (ereignis->button() == Qt::LeftButton)
        emit ThumbClick(seite);
}

void Seitenleiste::startDrag(Qt::DropActions aktionen)
{
    if (count() > 1)
        QListWidget::startDrag(aktionen);
}

void Seitenleiste::dropEvent(QDropEvent* ereignis)
{
    // Reporting no action keeps the view from deleting the dragged item, as it would after a move.
    // The base class is not called, so the list changes only when it is filled again.
    ereignis->setDropAction(Qt::IgnoreAction);
    ereignis->accept();
    if (ereignis->source() != this || m_gezogen == 0)
        return;
    QListWidgetItem* ziel = itemAt(ereignis->position().toPoint());
    // A drop on an item means before that page, a drop on free space behind the last one: 7 for
    // six pages. This is the numbering `Seitendokument::Verschieben` expects.
    const int ZielThumb = ziel ? row(ziel) + 1 : count() + 1;
    emit SeiteGezogen(m_gezogen, ZielThumb);
}
