#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace pdfseiten {
struct Auftrag;
struct Fehler;
} // namespace pdfseiten

// The page tools of the integrated viewer: absolute rotation, deleting a run of pages, appending all pages of
// another PDF, saving in place. Changes go to a work copy; the document the user opened is only touched by Save,
// which replaces it as a whole (temporary file in the same folder, then rename), so a failing tool or a failing
// save leaves it as it was. A document that cannot be read is reported in German by kind (missing, no permission,
// not a PDF, password, damaged), the library's own text after it as technical detail. Page indices count from 0.
// The work on the PDF itself is done by the program module "pdfseiten" (qpdf), loaded with the first document.
class PdfSeitenbearbeitung final
{
public:
    PdfSeitenbearbeitung();
    ~PdfSeitenbearbeitung();
    PdfSeitenbearbeitung(const PdfSeitenbearbeitung&) = delete;
    PdfSeitenbearbeitung& operator=(const PdfSeitenbearbeitung&) = delete;

    bool OpenFile(const QString& datei, QString* fehler);
    // Drops unsaved changes without asking.
    void CloseFile();
    bool IstOffen() const { return !m_datei.isEmpty(); }
    QString FileName() const { return m_datei; }
    // The file a viewer shows: the document itself until the first change, then the work copy.
    QString Anzeigedatei() const { return m_arbeitskopie.isEmpty() ? m_datei : m_arbeitskopie; }
    int PageCount() const { return m_seiten; }
    bool Geaendert() const { return !m_arbeitskopie.isEmpty(); }

    // drehung: 0 = upright, 1 = 90°, 2 = 180°, 3 = 270° (absolute, not a turn from the present one).
    bool SetPageRotate(int seite, int drehung, QString* fehler);
    // Removes anzahl pages from seite on (fewer when the document ends earlier); never all of them.
    bool DeletePage(int seite, int anzahl, QString* fehler);
    // Inserts all pages of another PDF before index (index = PageCount appends).
    bool InsertPage(int index, const QString& datei, QString* fehler);
    // Writes the changes into the document; without changes there is nothing to do.
    bool Save(QString* fehler);

private:
    bool aendern(const pdfseiten::Auftrag& auftrag, QString* fehler);
    QString aenderungsfehler(const pdfseiten::Fehler& f) const;

    QString m_datei;
    QString m_arbeitskopie;
    int m_seiten = 0;
    int m_zaehler = 0;
    std::unique_ptr<QTemporaryDir> m_arbeitsordner;
};
