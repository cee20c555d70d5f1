#pragma once

#include "pdf/pdfseiten.h"
#include "scan/pdfmodul.h"

#include <QWidget>

#include <atomic>

class QLabel;
class QPushButton;
class QStackedLayout;

// The integrated viewer: shows one PDF and carries out the page tools on it. Page changes go to a work copy
// that the view shows at once; only Save writes them into the file.
class PdfBetrachter final : public QWidget
{
    Q_OBJECT
public:
    explicit PdfBetrachter(QWidget* parent = nullptr);
    ~PdfBetrachter() override;

    // false with a German text in the view when the file cannot be shown.
    bool OpenFile(const QString& datei);
    void CloseFile();
    bool IstOffen() const { return m_seiten.IstOffen(); }
    QString FileName() const { return m_seiten.FileName(); }
    int PageCount() const { return m_seiten.PageCount(); }
    int CurPage() const;
    void SeiteZeigen(int seite);

    // The tools; a failure is reported through the message service and leaves the document as it was.
    bool SetPageRotate(int drehung);
    bool DeletePage(int anzahl);
    bool InsertPage(const QString& datei);
    bool Save();

    QWidget* Ansicht() const { return m_ansicht; }
    // The pages of the document the view shows (the work copy while tools changed it).
    int AngezeigteSeiten() const;
    QString Hinweis() const;

signals:
    // After every page change.
    void DokumentGeaendert();

private:
    void anzeigen(const QString& datei, int seite);
    template <typename Werkzeug>
    bool ausfuehren(Werkzeug&& werkzeug);

    // The page tools work on a worker thread; a document opened or closed meanwhile (a second start hands over
    // files while the window waits) waits for them and makes their result void.
    void warteAufWerkzeug();
    template <typename Arbeit>
    bool imHintergrund(Arbeit&& arbeit);
    std::atomic<bool> m_beschaeftigt{false};
    int m_generation = 0;

    PdfSeitenbearbeitung m_seiten;
    // Nothing when the PDF module is missing: the view is then an empty widget and the hint says why.
    const pdfmodul::Modul* m_pdf = nullptr;
    QString m_modulFehlt;
    QWidget* m_ansicht = nullptr;
    QLabel* m_hinweis = nullptr;
    QStackedLayout* m_stapel = nullptr;
};

// The side panel with the page tools, as both viewer windows show it.
class PdfWerkzeuge final : public QWidget
{
    Q_OBJECT
public:
    explicit PdfWerkzeuge(QWidget* parent = nullptr);
    // Wires the buttons to a viewer; bAnhaengen asks for the file through the message service.
    void Verbinden(PdfBetrachter* betrachter);

    QPushButton* btn90 = nullptr;
    QPushButton* btn270 = nullptr;
    QPushButton* btn0 = nullptr;
    QPushButton* btn180 = nullptr;
    QPushButton* btnSeiteLoeschen = nullptr;
    QPushButton* btnAbHierLoeschen = nullptr;
    QPushButton* btnPDFAnhaengen = nullptr;
    QPushButton* btnAenderungSpeichern = nullptr;
};
