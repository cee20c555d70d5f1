/*
 * Lets the user correct a proposed separation by working on page thumbnails. The separation and
 * its undo steps are held in m_pruefung, while the list only mirrors them, with row s standing for
 * 0-based page s. Each edit reads the selection, asks m_pruefung to make the change and, if that
 * reports success, rebuilds captions, colours and button states through anzeigen(). The caller
 * reads the outcome from Pruefung() once the dialog has been accepted.
 */
#include "scan/formtrennungpruefen.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using seitentrennung::Fund;

// Builds the list with one row per page, then the buttons, then the selection handler, and only
// then calls anzeigen(). That order matters because anzeigen() fills in the captions and triggers
// the handler, which uses the button pointers.
TformTrennungPruefen::TformTrennungPruefen(const QString& scandatei, const QList<seitentrennung::Befund>& befunde,
                                           const QList<QImage>& vorschau, QWidget* parent)
    : QDialog(parent), m_pruefung(scandatei, befunde)
{
    setWindowTitle(QStringLiteral("Trennung prüfen"));
    auto* spalte = new QVBoxLayout(this);
    m_zusammenfassung = new QLabel(this);
    m_zusammenfassung->setWordWrap(true);
    spalte->addWidget(m_zusammenfassung);
    m_seiten = new QListWidget(this);
    m_seiten->setObjectName(QStringLiteral("lbSeiten"));
    m_seiten->setViewMode(QListView::IconMode);
    m_seiten->setIconSize(QSize(90, 127));
    m_seiten->setGridSize(QSize(150, 190));
    m_seiten->setResizeMode(QListView::Adjust);
    // Icon mode would otherwise let the user drag thumbnails about; the pages are meant to stay in
    // scan order.
    m_seiten->setMovement(QListView::Static);
    m_seiten->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_seiten->setWordWrap(true);
    for (int s = 0; s < m_pruefung.Seitenzahl(); ++s) {
        auto* eintrag = new QListWidgetItem(m_seiten);
        // Previews may be fewer than the pages or contain null images. Such a page still gets its
        // row, just without an icon, so row numbers keep matching page numbers.
        if (s < vorschau.size() && !vorschau[s].isNull())
            eintrag->setIcon(QPixmap::fromImage(vorschau[s]));
    }
    spalte->addWidget(m_seiten, 1);

    auto* knoepfe = new QHBoxLayout;
    const auto knopf = [&](const char* name, const char* text, void (TformTrennungPruefen::*wirkung)()) {
        // The captions contain umlauts, so they are decoded as UTF-8; the object names are plain
        // ASCII.
        auto* k = new QPushButton(QString::fromUtf8(text), this);
        k->setObjectName(QString::fromLatin1(name));
        connect(k, &QPushButton::clicked, this, wirkung);
        knoepfe->addWidget(k);
        return k;
    };
    m_entfernen = knopf("btnEntfernen", "Trennung entfernen", &TformTrennungPruefen::TrennungEntfernen);
    m_hinzufuegen = knopf("btnHinzufuegen", "Als Trennblatt markieren", &TformTrennungPruefen::TrennungHinzufuegen);
    m_verschieben = knopf("btnVerschieben", "Trennung verschieben", &TformTrennungPruefen::TrennungVerschieben);
    m_rueckgaengig = knopf("btnRueckgaengig", "Rückgängig", &TformTrennungPruefen::Rueckgaengig);
    knoepfe->addStretch(1);
    auto* ende = new QDialogButtonBox(this);
    ende->addButton(QStringLiteral("Übernehmen"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnUebernehmen"));
    ende->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnAbbrechen"));
    connect(ende, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ende, &QDialogButtonBox::rejected, this, &QDialog::reject);
    knoepfe->addWidget(ende);
    spalte->addLayout(knoepfe);
    connect(m_seiten, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<int> wahl = Ausgewaehlt();
        // The size test has to come first, since first() must not be called on an empty list.
        m_entfernen->setEnabled(wahl.size() == 1 && m_pruefung.IstTrennseite(wahl.first()));
        m_hinzufuegen->setEnabled(wahl.size() == 1 && !m_pruefung.IstTrennseite(wahl.first()));
        // A move needs one separator sheet and one ordinary page; two of the same kind leave the
        // button disabled.
        m_verschieben->setEnabled(wahl.size() == 2
                                  && m_pruefung.IstTrennseite(wahl.first()) != m_pruefung.IstTrennseite(wahl.last()));
    });
    anzeigen();
    resize(1100, 700);
}

// A separator sheet is described by how it was found, with anything other than barcode or text
// shown as set by hand. Other pages are looked up in the documents, and a page found in none gives
// an empty string.
QString TformTrennungPruefen::Beschriftung(const seitentrennung::Trennungspruefung& pruefung,
                                           const QList<seitentrennung::Dokument>& dokumente, int seite)
{
    const seitentrennung::Befund& b = pruefung.Befunde().at(seite);
    if (b.IstTrennseite())
        return QStringLiteral("Trennblatt (%1)").arg(b.fund == Fund::Barcode ? QStringLiteral("Barcode")
                                                     : b.fund == Fund::Text  ? QStringLiteral("Text")
                                                                             : QStringLiteral("von Hand"));
    for (int d = 0; d < dokumente.size(); ++d) {
        // The documents list pages from 1, whereas seite counts from 0. For seite 4 the search is
        // for 5; if the second document holds pages 4 and 5, the index is 1 and the caption reads
        // "Dokument 2, Seite 2".
        const qsizetype i = dokumente[d].seiten.indexOf(seite + 1);
        if (i >= 0) {
            QString text = QStringLiteral("Dokument %1, Seite %2").arg(d + 1).arg(i + 1);
            if (b.unsicher)
                text += QStringLiteral("\nunsicher");
            return text;
        }
    }
    return {};
}

// Rewrites every row, not just the edited one, because a single changed split can renumber the
// documents and pages after it.
void TformTrennungPruefen::anzeigen()
{
    const QList<seitentrennung::Dokument> dokumente = m_pruefung.Dokumente();
    for (int s = 0; s < m_seiten->count(); ++s) {
        QListWidgetItem* eintrag = m_seiten->item(s);
        eintrag->setText(QStringLiteral("%1: ").arg(s + 1) + Beschriftung(m_pruefung, dokumente, s));
        const seitentrennung::Befund& b = m_pruefung.Befunde().at(s);
        // Being a separator takes precedence over being uncertain. The empty brush clears a colour
        // left from an earlier state.
        eintrag->setBackground(b.IstTrennseite() ? QBrush(QColor(255, 224, 160))
                               : b.unsicher      ? QBrush(QColor(255, 200, 200))
                                                 : QBrush());
    }
    m_zusammenfassung->setText(QStringLiteral("%1 Seiten werden zu %2 Dokumenten.\nMarkieren Sie eine Seite, um eine "
                                              "Trennung zu entfernen oder hinzuzufügen, oder ein Trennblatt und eine "
                                              "Seite (mit <Strg>), um die Trennung zu verschieben.")
                                   .arg(m_pruefung.Seitenzahl())
                                   .arg(dokumente.size()));
    m_rueckgaengig->setEnabled(m_pruefung.KannRueckgaengig());
    // An edit can turn a selected page into a sheet or back without altering the selection, so the
    // signal is raised by hand to make the handler work out the button states again.
    emit m_seiten->itemSelectionChanged();
}

// Walks the rows from the top, so the result is in page order, not in the order of clicking.
QList<int> TformTrennungPruefen::Ausgewaehlt() const
{
    QList<int> seiten;
    for (int s = 0; s < m_seiten->count(); ++s)
        if (m_seiten->item(s)->isSelected())
            seiten.append(s);
    return seiten;
}

// Replaces the current selection. Each index must be an existing row, because item() returns null
// for others.
void TformTrennungPruefen::Auswaehlen(const QList<int>& seiten)
{
    m_seiten->clearSelection();
    for (int s : seiten)
        m_seiten->item(s)->setSelected(true);
}

void TformTrennungPruefen::TrennungEntfernen()
{
    const QList<int> wahl = Ausgewaehlt();
    // The count is checked here as well as in the button state, since this method is public and
    // can be called directly. A refused change leaves the display as it is.
    if (wahl.size() == 1 && m_pruefung.Entfernen(wahl.first()))
        anzeigen();
}

void TformTrennungPruefen::TrennungHinzufuegen()
{
    const QList<int> wahl = Ausgewaehlt();
    if (wahl.size() == 1 && m_pruefung.Hinzufuegen(wahl.first()))
        anzeigen();
}

void TformTrennungPruefen::TrennungVerschieben()
{
    const QList<int> wahl = Ausgewaehlt();
    if (wahl.size() != 2)
        return;
    // Page order does not tell which of the two is the sheet, so it is determined here;
    // Verschieben takes the sheet first and the target page second. With rows 2 and 5 selected and
    // 5 the sheet, the call is Verschieben(5, 2).
    const bool ersteIstBlatt = m_pruefung.IstTrennseite(wahl.first());
    if (m_pruefung.Verschieben(ersteIstBlatt ? wahl.first() : wahl.last(), ersteIstBlatt ? wahl.last() : wahl.first()))
        anzeigen();
}

void TformTrennungPruefen::Rueckgaengig()
{
    if (m_pruefung.Rueckgaengig())
        anzeigen();
}
