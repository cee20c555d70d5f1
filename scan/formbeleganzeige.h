#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QSplitter;
class QWidget;
class Seitenansicht;
class Seitenleiste;

// "Beleganzeige": a multi-page TIFF document with page buttons, zoom, fit modes, panning, view-only rotation and
// a thumbnail strip below or to the right. The TIRVO document view takes panelTIFAnzeige into its own panel.
// The file is only read, never written.
class TformBeleganzeige final : public QDialog
{
    Q_OBJECT
public:
    explicit TformBeleganzeige(QWidget* parent = nullptr);

    QWidget* panelTIFAnzeige() const { return m_panel; }
    QString sAktImage;
    // Shows sAktImage in pan mode; errors are ignored (the view keeps what it could show).
    void FormShow();
    // Shows sAktImage and leaves the view in selection mode.
    void ChangeImage();

    Seitenansicht* ImgEditBA() const { return m_ansicht; }
    Seitenleiste* ImgThumbnailBA() const { return m_leiste; }
    QAction* actZurueck() const { return m_zurueck; }
    QAction* actWeiter() const { return m_weiter; }
    bool bThumbsUnten = true;
    static constexpr int iThumbBreite = 86;

protected:
    void resizeEvent(QResizeEvent* ereignis) override;

private:
    void zeigen();
    void seiteZeigen(int seite);
    void seitenknoepfeSetzen();
    void layoutSetzen();
    void panModus();
    void auswahlModus();

    QWidget* m_panel;
    QSplitter* m_teiler;
    Seitenansicht* m_ansicht;
    Seitenleiste* m_leiste;
    QAction* m_zurueck;
    QAction* m_weiter;
    QAction* m_trenner;
};
