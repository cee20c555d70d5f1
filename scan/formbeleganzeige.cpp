/*
 * Builds the document viewer and keeps its page view, thumbnail strip and page buttons in step.
 * The caller sets sAktImage and then calls FormShow or ChangeImage; both load the first page, and
 * they differ in the mouse mode they leave behind. Later page changes, from buttons or thumbnails,
 * run through one method that updates view, buttons and strip together. The page view holds the
 * current page and the page count, and the dialog reads them from there.
 */
#include "scan/formbeleganzeige.h"

#include "scan/seitenansicht.h"
#include "scan/seitenleiste.h"

#include <QAction>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

TformBeleganzeige::TformBeleganzeige(QWidget* parent)
    : QDialog(parent), m_panel(new QWidget(this)), m_teiler(new QSplitter(m_panel)),
      m_ansicht(new Seitenansicht(m_teiler)), m_leiste(new Seitenleiste(m_teiler))
{
    setWindowTitle(QStringLiteral("Beleganzeige"));
    m_panel->setObjectName(QStringLiteral("panelTIFAnzeige"));
    m_ansicht->setObjectName(QStringLiteral("ImgEditBA"));
    m_leiste->setObjectName(QStringLiteral("ImgThumbnailBA"));
    auto* fenster = new QVBoxLayout(this);
    fenster->setContentsMargins(0, 0, 0, 0);
    fenster->addWidget(m_panel);
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* leiste = new QToolBar(m_panel);
    layout->addWidget(leiste);
    layout->addWidget(m_teiler, 1);
    // The two helpers capture locals by reference and are used only within the constructor. The
    // actions passed to them outlive it and therefore capture nothing but `this`.
    auto werkzeug = [&](const char* hinweis, QStyle::StandardPixmap bild, auto&& wirkung) {
        QAction* a = leiste->addAction(style()->standardIcon(bild), QString::fromUtf8(hinweis));
        a->setToolTip(QString::fromUtf8(hinweis));
        connect(a, &QAction::triggered, this, wirkung);
        return a;
    };
    auto text = [&](const char* beschriftung, const char* hinweis, auto&& wirkung) {
        QAction* a = leiste->addAction(QString::fromUtf8(beschriftung));
        a->setToolTip(QString::fromUtf8(hinweis));
        connect(a, &QAction::triggered, this, wirkung);
        return a;
    };
    m_zurueck = werkzeug("Eine Seite zurück", QStyle::SP_ArrowLeft, [this] { seiteZeigen(m_ansicht->Seite() - 1); });
    m_weiter = werkzeug("Eine Seite weiter", QStyle::SP_ArrowRight, [this] { seiteZeigen(m_ansicht->Seite() + 1); });
    m_trenner = leiste->addSeparator();
    text("Einpassen", "Bild einpassen", [this] { m_ansicht->FitTo(Seitenansicht::Einpassen::Ganz); });
    text("Breite", "Volle Breite", [this] { m_ansicht->FitTo(Seitenansicht::Einpassen::Breite); });
    text("Höhe", "Volle Höhe", [this] { m_ansicht->FitTo(Seitenansicht::Einpassen::Hoehe); });
    text("↺", "Bild um 90° nach links drehen", [this] { m_ansicht->Drehen(-1); });
    text("↻", "Bild um 90° nach rechts drehen", [this] { m_ansicht->Drehen(1); });
    text("Verschieben", "Ansicht verschieben", [this] { panModus(); });
    text("25%", "Zoom 25%", [this] { m_ansicht->SetZoom(25); });
    text("35%", "Zoom 35%", [this] { m_ansicht->SetZoom(35); });
    text("50%", "Zoom50%", [this] { m_ansicht->SetZoom(50); });
    text("100%", "Zoom 100%", [this] { m_ansicht->SetZoom(100); });
    text("Zoom", "Markieren und zoomen", [this] { auswahlModus(); });
    text("Unten", "Seitenansicht unten", [this] {
        bThumbsUnten = true;
        layoutSetzen();
    });
    text("Rechts", "Seitenansicht rechts", [this] {
        bThumbsUnten = false;
        layoutSetzen();
    });
    connect(m_leiste, &Seitenleiste::ThumbClick, this, &TformBeleganzeige::seiteZeigen);
    // A drawn selection zooms only in selection mode; in pan mode it is ignored.
    connect(m_ansicht, &Seitenansicht::AuswahlGezeichnet, this, [this] {
        if (!m_ansicht->PanModus())
            m_ansicht->ZoomToSelection();
    });
    m_leiste->SetThumbSize(iThumbBreite, int(iThumbBreite * 1.4));
    layoutSetzen();
    resize(900, 700);
}

// Gives the strip a fixed thickness and the rest to the page view. With a thumbnail width of 86
// the height is 120, so the strip is 264 pixels high below the page or 129 wide beside it.
void TformBeleganzeige::layoutSetzen()
{
    const int hoehe = int(iThumbBreite * 1.4);
    m_teiler->setOrientation(bThumbsUnten ? Qt::Vertical : Qt::Horizontal);
    m_leiste->setFlow(bThumbsUnten ? QListView::LeftToRight : QListView::TopToBottom);
    const int leiste = bThumbsUnten ? int(hoehe * 2.2) : int(iThumbBreite * 1.5);
    const int gesamt = bThumbsUnten ? m_teiler->height() : m_teiler->width();
    // The page view gets at least 1 pixel, even while the splitter is still smaller than the
    // strip.
    m_teiler->setSizes({std::max(1, gesamt - leiste), leiste});
    if (bThumbsUnten) {
        // Equal minimum and maximum pin the strip's thickness against dragging. The other
        // direction must be released at the same time, since the previous orientation may have
        // pinned it.
        m_leiste->setMinimumSize(0, leiste);
        m_leiste->setMaximumSize(QWIDGETSIZE_MAX, leiste);
    } else {
        m_leiste->setMinimumSize(leiste, 0);
        m_leiste->setMaximumSize(leiste, QWIDGETSIZE_MAX);
    }
}

void TformBeleganzeige::resizeEvent(QResizeEvent* ereignis)
{
    QDialog::resizeEvent(ereignis);
    // The splitter sizes are absolute pixels, so they are worked out again for each new window
    // size.
    layoutSetzen();
}

// Loads the file at page 1, fitted to the width. The view comes first because the page buttons
// take their state from its page count. The strip is then filled, and page 1 becomes its only
// marked thumbnail.
void TformBeleganzeige::zeigen()
{
    m_leiste->SetThumbSize(iThumbBreite, int(iThumbBreite * 1.4));
    m_ansicht->Anzeigen(sAktImage, 1);
    m_ansicht->FitTo(Seitenansicht::Einpassen::Breite);
    seitenknoepfeSetzen();
    m_leiste->Zeigen(sAktImage);
    m_leiste->DeselectAllThumbs();
    m_leiste->Markieren(1);
    auswahlModus();
}

void TformBeleganzeige::FormShow()
{
    zeigen();
    // Has to follow zeigen, which ends by switching to selection mode.
    panModus();
}

void TformBeleganzeige::ChangeImage()
{
    zeigen();
}

void TformBeleganzeige::seitenknoepfeSetzen()
{
    // A single page, or none, hides both buttons and their separator. On page 1 of 3 all are
    // visible, but only the forward button is enabled.
    const bool mehrere = m_ansicht->Seitenzahl() >= 2;
    m_zurueck->setVisible(mehrere);
    m_weiter->setVisible(mehrere);
    m_trenner->setVisible(mehrere);
    m_zurueck->setEnabled(mehrere && m_ansicht->Seite() > 1);
    m_weiter->setEnabled(mehrere && m_ansicht->Seite() < m_ansicht->Seitenzahl());
}

void TformBeleganzeige::seiteZeigen(int seite)
{
    // Pages count from 1; a number outside the document leaves view and strip as they are.
    if (seite < 1 || seite > m_ansicht->Seitenzahl())
        return;
    // The path is read from sAktImage at each page change, so a new value there should be followed
    // by FormShow or ChangeImage; otherwise the next click would load the new file while the strip
    // still shows the old one.
    m_ansicht->Anzeigen(sAktImage, seite);
    seitenknoepfeSetzen();
    m_leiste->DeselectAllThumbs();
    m_leiste->Markieren(seite);
}

void TformBeleganzeige::panModus()
{
    m_ansicht->SetPanModus(true);
}

void TformBeleganzeige::auswahlModus()
{
    m_ansicht->SetPanModus(false);
}
