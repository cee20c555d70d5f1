#pragma once

#include "scan/anmerkungen.h"

#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QString>

#include <optional>

class QLabel;
class QRubberBand;

// The page view: one page of a TIFF file with zoom, the three fit modes, a view-only rotation, pan mode (drag
// scrolls the page) and selection mode (a drawn rectangle wider than 2 and higher than 0 pixels is zoomed to).
// Pages are decoded on a worker; a page too large for a full decode is shown scaled down with a notice. The
// page's annotations are drawn over it; with an annotation tool chosen a drag draws a new one, and in selection
// mode a click picks annotations (Ctrl adds), which the Delete key asks to remove.
class Seitenansicht final : public QScrollArea
{
    Q_OBJECT
public:
    enum class Einpassen { Ganz = 0, Breite = 1, Hoehe = 2 };

    explicit Seitenansicht(QWidget* parent = nullptr);

    // Shows page `seite` (1-based) of `datei`; false with `Fehler()` when it cannot be read.
    bool Anzeigen(const QString& datei, int seite);
    void Leeren();
    const QString& Datei() const { return m_datei; }
    int Seite() const { return m_seite; }
    int Seitenzahl() const { return m_seitenzahl; }
    const QString& Fehler() const { return m_fehler; }
    const QString& Hinweis() const { return m_hinweis; }
    bool HatBild() const { return !m_bild.isNull(); }

    void FitTo(Einpassen art);
    void SetZoom(int prozent);
    int Zoom() const { return int(m_faktor * 100.0 + 0.5); }
    // Quarter turns of the view only (the file is not touched); a new page starts unturned.
    void Drehen(int viertel);
    int Drehung() const { return m_viertel; }
    void SetPanModus(bool an);
    bool PanModus() const { return m_pan; }
    // The selection in page pixels (empty when none).
    QRect Auswahl() const { return m_auswahl; }
    // Makes `bereich` (page pixels) the selection and shows its frame.
    void DrawSelectionRect(const QRect& bereich);
    void ZoomToSelection();
    // The page as displayed (turned), for a cut-out.
    QImage Bild() const;

    const anmerkungen::Liste& Anmerkungen() const { return m_anmerkungen; }
    const QList<int>& AusgewaehlteAnmerkungen() const { return m_ausgewaehlt; }
    // An annotation tool (selection mode with the arrow cursor; a drawn rectangle is not zoomed to) or Keins.
    void WerkzeugWaehlen(anmerkungen::Werkzeug werkzeug);
    anmerkungen::Werkzeug Werkzeug() const { return m_werkzeug; }
    // The resolution of the page shown (dots per inch).
    float Aufloesung() const { return m_aufloesung; }
    // Where a point of the view's surface lies on the page (page pixels, the page as stored).
    QPoint Seitenpunkt(QPoint flaechenpunkt) const;
    QWidget* Flaeche() const;

signals:
    void AuswahlGezeichnet(const QRect& auswahl);
    void Kontextmenue(const QPoint& globalePosition);
    void AnmerkungGezeichnet(const anmerkungen::Anmerkung& anmerkung);
    void AnmerkungenLoeschen();

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;
    void resizeEvent(QResizeEvent* ereignis) override;
    void keyPressEvent(QKeyEvent* ereignis) override;

private:
    void darstellen();
    void anmerkungenZeichnen();
    QTransform seiteZurFlaeche() const;
    void anmerkungWaehlen(QPoint flaechenpunkt, bool hinzufuegen);

    QLabel* m_flaeche;
    QRubberBand* m_band;
    QImage m_bild;
    QString m_datei;
    QString m_fehler;
    QString m_hinweis;
    int m_seite = 0;
    int m_seitenzahl = 0;
    int m_viertel = 0;
    double m_faktor = 1.0;
    double m_massstab = 1.0; // page pixels per pixel of the decoded image (a scaled huge page: > 1)
    Einpassen m_einpassen = Einpassen::Breite;
    bool m_eingepasst = true;
    bool m_pan = true;
    QPoint m_start;
    QPoint m_bandStart;
    QRect m_auswahl;
    QPixmap m_grund;
    float m_aufloesung = 200;
    anmerkungen::Liste m_anmerkungen;
    QList<int> m_ausgewaehlt;
    anmerkungen::Werkzeug m_werkzeug = anmerkungen::Werkzeug::Keins;
    std::optional<anmerkungen::Anmerkung> m_entwurf;
};
