#pragma once

#include <QCache>
#include <QImage>
#include <QListWidget>
#include <QMutex>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

// The thumbnail strip: one thumbnail per page, made on worker threads (the visible ones first) and kept in a
// bounded cache. A click shows a page; Ctrl+click toggles a page's mark; dragging a thumbnail onto another asks
// for the page to move before it (behind the last one: to the end). Marked thumbnails are green.
class Seitenleiste final : public QListWidget
{
    Q_OBJECT
public:
    explicit Seitenleiste(QWidget* parent = nullptr);
    ~Seitenleiste() override;

    void SetThumbSize(int breite, int hoehe);
    // Shows the thumbnails of `datei` (again: after a change of the file, thumbnails are made anew).
    void Zeigen(const QString& datei);
    void ClearThumbs();
    int ThumbCount() const { return count(); }
    // 1-based, as the pages.
    QList<int> Markiert() const;
    void Markieren(int seite, bool an = true);
    void DeselectAllThumbs();
    int Fertige() const { return m_fertig; }
    // Thumbnails of scanned pages as they arrive, before the file holds them.
    void Anfuegen(const QImage& vorschau);

signals:
    void ThumbClick(int seite);
    void SeiteGezogen(int ThumbNr, int ZielThumb);
    void AlleFertig();

protected:
    void mousePressEvent(QMouseEvent* ereignis) override;
    void dropEvent(QDropEvent* ereignis) override;
    void startDrag(Qt::DropActions aktionen) override;

private:
    struct Auftraege;
    void arbeiterStarten();
    void fertig(quint64 generation, int seite, const QImage& bild);
    void sichtbarMerken();

    QString m_datei;
    QSize m_groesse{86, 120};
    std::shared_ptr<Auftraege> m_auftraege;
    QCache<QString, QImage> m_cache;
    int m_fertig = 0;
    int m_gezogen = 0;
};
