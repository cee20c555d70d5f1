/*
 * Shows one PDF in a widget and applies page changes to it at the press of a button. A tool goes
 * through ausfuehren, which lets m_seiten do the work on a worker thread and then loads the new
 * work copy at the page shown before. m_stapel has either the view or a label with the reason in
 * front. Since events are still handled during that work, calls can nest: m_beschaeftigt makes the
 * later one wait, and m_generation tells the earlier one that its document is gone. PdfWerkzeuge
 * builds the buttons, which do nothing until Verbinden ties them to a viewer.
 */
#include "pdf/pdfbetrachter.h"

#include "common/programmmodul.h"
#include "common/warten.h"
#include "platform/meldungen.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

PdfBetrachter::PdfBetrachter(QWidget* parent) : QWidget(parent)
{
    // When Pdf() throws, m_pdf stays null and an empty widget takes the view's place, so m_ansicht
    // is set in both cases and m_pdf tells whether the module is there.
    try {
        m_pdf = &pdfmodul::Pdf();
        m_ansicht = m_pdf->AnsichtErzeugen(this);
    } catch (const programmmodul::ModulFehler& e) {
        m_modulFehlt = QString::fromUtf8(e.what());
        m_ansicht = new QWidget(this);
    }
    m_ansicht->setObjectName(QStringLiteral("FoxitPDFSDK1"));
    m_hinweis = new QLabel(this);
    m_hinweis->setAlignment(Qt::AlignCenter);
    m_hinweis->setWordWrap(true);
    m_stapel = new QStackedLayout(this);
    m_stapel->setContentsMargins(0, 0, 0, 0);
    m_stapel->addWidget(m_ansicht);
    m_stapel->addWidget(m_hinweis);
}

PdfBetrachter::~PdfBetrachter()
{
    // The members go after this body, and the destructor of m_seiten deletes the work copy, so the
    // view has to let go of it here. m_ansicht still exists, as QWidget deletes its children
    // later.
    if (m_pdf)
        m_pdf->AnsichtLeeren(m_ansicht);
}

int PdfBetrachter::AngezeigteSeiten() const
{
    return m_pdf ? m_pdf->AnsichtSeitenzahl(m_ansicht) : 0;
}

QString PdfBetrachter::Hinweis() const
{
    // The widget in front decides, because the label can still hold an older text while the view
    // is shown.
    return m_stapel->currentWidget() == m_hinweis ? m_hinweis->text() : QString();
}

template <typename Arbeit>
bool PdfBetrachter::imHintergrund(Arbeit&& arbeit)
{
    // Set before the worker starts, so that an event handled during the wait already finds it.
    m_beschaeftigt = true;
    // The worker clears the flag itself, so that a nested wait for it ends as soon as the work is done.
    return ImHintergrund([&] {
        const bool ok = arbeit();
        m_beschaeftigt = false;
        return ok;
    });
}

void PdfBetrachter::warteAufWerkzeug()
{
    while (m_beschaeftigt)
        Wait(20);
}

bool PdfBetrachter::OpenFile(const QString& datei)
{
    CloseFile();
    QString fehler;
    // CloseFile has just raised the number too. From 4 it goes to 5 there and to 6 here; a file
    // closed while this one is read makes it 7, and the late result is dropped, as hint and view
    // belong to the newer call.
    const int generation = ++m_generation;
    // Reading the page tree of a long document takes a moment; the window keeps painting meanwhile.
    const bool ok = imHintergrund([&] { return m_seiten.OpenFile(datei, &fehler); });
    if (generation != m_generation)
        return false;
    if (!ok) {
        // The error's first line names the file again, so only the part after the first line break
        // is taken.
        m_hinweis->setText(QStringLiteral("Die Datei %1 kann nicht angezeigt werden.\n\n%2")
                               .arg(QDir::toNativeSeparators(datei), fehler.section(QLatin1Char('\n'), 1)));
        m_stapel->setCurrentWidget(m_hinweis);
        return false;
    }
    anzeigen(datei, 0);
    return m_stapel->currentWidget() == m_ansicht;
}

void PdfBetrachter::anzeigen(const QString& datei, int seite)
{
    if (!m_pdf) {
        m_hinweis->setText(m_modulFehlt);
        m_stapel->setCurrentWidget(m_hinweis);
        return;
    }
    // A file replaced on disk is only seen after closing and loading again.
    const pdfmodul::Laden ergebnis = m_pdf->AnsichtLaden(m_ansicht, datei);
    if (ergebnis != pdfmodul::Laden::Gut) {
        // Names the opened document, since datei may be a work copy in the temporary folder.
        m_hinweis->setText(ergebnis == pdfmodul::Laden::Kennwort
                               ? QStringLiteral("Die PDF-Datei ist mit einem Kennwort geschützt.")
                               : QStringLiteral("Die Datei %1 kann nicht angezeigt werden.")
                                     .arg(QDir::toNativeSeparators(m_seiten.FileName())));
        m_stapel->setCurrentWidget(m_hinweis);
        return;
    }
    m_stapel->setCurrentWidget(m_ansicht);
    // The old page may be gone: deleting the last 3 of 10 pages from index 7 leaves 7, and min(7,
    // 6) shows index 6.
    if (const int seiten = AngezeigteSeiten(); seiten > 0)
        SeiteZeigen(std::min(seite, seiten - 1));
}

void PdfBetrachter::CloseFile()
{
    // m_seiten must not be cleared while the worker still uses it; the number raised next makes
    // that worker's result void.
    warteAufWerkzeug();
    ++m_generation;
    if (m_pdf)
        m_pdf->AnsichtLeeren(m_ansicht);
    // Deletes the work copy, hence after the view has been emptied.
    m_seiten.CloseFile();
    m_hinweis->clear();
    m_stapel->setCurrentWidget(m_ansicht);
}

int PdfBetrachter::CurPage() const
{
    return m_pdf ? m_pdf->AktuelleSeite(m_ansicht) : 0;
}

void PdfBetrachter::SeiteZeigen(int seite)
{
    if (m_pdf)
        m_pdf->SeiteZeigen(m_ansicht, seite);
}

template <typename Werkzeug>
bool PdfBetrachter::ausfuehren(Werkzeug&& werkzeug)
{
    if (!m_seiten.IstOffen())
        return false;
    warteAufWerkzeug();
    // Read before the work, as the view is loaded anew afterwards.
    const int seite = CurPage();
    QString fehler;
    // Read but not raised: a different number afterwards means that OpenFile or CloseFile ran
    // meanwhile.
    const int generation = m_generation;
    const bool ok = imHintergrund([&] { return werkzeug(&fehler); });
    if (generation != m_generation)
        return false;
    if (!ok) {
        meldungen().Fehler(fehler);
        return false;
    }
    anzeigen(m_seiten.Anzeigedatei(), seite);
    return true;
}

bool PdfBetrachter::SetPageRotate(int drehung)
{
    const int seite = CurPage();
    const bool ok = ausfuehren([&](QString* f) { return m_seiten.SetPageRotate(seite, drehung, f); });
    if (ok)
        emit DokumentGeaendert();
    return ok;
}

bool PdfBetrachter::DeletePage(int anzahl)
{
    const int seite = CurPage();
    const bool ok = ausfuehren([&](QString* f) { return m_seiten.DeletePage(seite, anzahl, f); });
    if (ok)
        emit DokumentGeaendert();
    return ok;
}

bool PdfBetrachter::InsertPage(const QString& datei)
{
    // Counting from 0, the page count is the index behind the last page, so the new pages are
    // appended.
    const int index = m_seiten.PageCount();
    const bool ok = ausfuehren([&](QString* f) { return m_seiten.InsertPage(index, datei, f); });
    if (ok)
        emit DokumentGeaendert();
    return ok;
}

bool PdfBetrachter::Save()
{
    if (!m_seiten.IstOffen())
        return false;
    warteAufWerkzeug();
    const int seite = CurPage();
    // The view lets go of the work copy before it is written into the document.
    if (m_pdf)
        m_pdf->AnsichtLeeren(m_ansicht);
    QString fehler;
    const int generation = m_generation;
    const bool ok = imHintergrund([&] { return m_seiten.Save(&fehler); });
    if (generation != m_generation)
        return false;
    if (!ok)
        meldungen().Fehler(fehler);
    // Needed after a failure as well, because the view was emptied above. Anzeigedatei is then
    // still the work copy, after a success the document itself.
    anzeigen(m_seiten.Anzeigedatei(), seite);
    return ok;
}

PdfWerkzeuge::PdfWerkzeuge(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* ueberschrift = new QLabel(QStringLiteral("Ausrichtung der aktuellen Seite:"), this);
    ueberschrift->setWordWrap(true);
    layout->addWidget(ueberschrift);
    auto knopf = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        layout->addWidget(b);
        return b;
    };
    btn90 = knopf("btn90", QStringLiteral("90° drehen"));
    btn270 = knopf("btn270", QStringLiteral("270° drehen"));
    btn0 = knopf("btn0", QStringLiteral("0° drehen"));
    btn180 = knopf("btn180", QStringLiteral("180° drehen"));
    layout->addSpacing(12);
    btnSeiteLoeschen = knopf("btnSeiteLoeschen", QStringLiteral("Seite löschen"));
    btnAbHierLoeschen = knopf("btnAbHierLoeschen", QStringLiteral("Ab hier löschen"));
    layout->addSpacing(12);
    btnPDFAnhaengen = knopf("btnPDFAnhaengen", QStringLiteral("PDF anhängen"));
    btnAenderungSpeichern = knopf("btnAenderungSpeichern", QStringLiteral("Änderung speichern"));
    layout->addStretch(1);
}

void PdfWerkzeuge::Verbinden(PdfBetrachter* betrachter)
{
    // The numbers are absolute quarter turns, so pressing 90° twice leaves the page at 90°.
    connect(btn90, &QPushButton::clicked, betrachter, [betrachter] { betrachter->SetPageRotate(1); });
    connect(btn270, &QPushButton::clicked, betrachter, [betrachter] { betrachter->SetPageRotate(3); });
    connect(btn0, &QPushButton::clicked, betrachter, [betrachter] { betrachter->SetPageRotate(0); });
    connect(btn180, &QPushButton::clicked, betrachter, [betrachter] { betrachter->SetPageRotate(2); });
    connect(btnSeiteLoeschen, &QPushButton::clicked, betrachter, [betrachter] { betrachter->DeletePage(1); });
    // The current page and all after it.
    connect(btnAbHierLoeschen, &QPushButton::clicked, betrachter,
            [betrachter] { betrachter->DeletePage(betrachter->PageCount() - betrachter->CurPage()); });
    connect(btnPDFAnhaengen, &QPushButton::clicked, betrachter, [betrachter] {
        const QString datei = meldungen().DateiOeffnen(
            {QStringLiteral("PDF anhängen"), QString(), QStringLiteral("PDF-Dateien (*.pdf);;Alle Dateien (*)")});
        if (!datei.isEmpty() && betrachter->PageCount() >= 1)
            betrachter->InsertPage(datei);
    });
    connect(btnAenderungSpeichern, &QPushButton::clicked, this, [this, betrachter] {
        if (betrachter->Save())
            btnAenderungSpeichern->setEnabled(false);
    });
    connect(betrachter, &PdfBetrachter::DokumentGeaendert, this, [this] { btnAenderungSpeichern->setEnabled(true); });
}
