/*
 * Applies page changes to an opened PDF while the document itself stays untouched until Save. Each
 * tool checks its page numbers and passes an order to aendern, where the module reads Anzeigedatei
 * and writes a new numbered work copy. Only a success puts that copy in place of the one before,
 * so changes build on each other. An empty m_arbeitskopie means nothing is unsaved, and Geaendert,
 * Anzeigedatei and Save all go by it.
 */
#include "pdf/pdfseiten.h"

#include "common/programmmodul.h"
#include "pdf/pdfseitenmodul.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const pdfseiten::Modul& modul()
{
    return programmmodul::Laden<pdfseiten::Modul>("pdfseiten");
}

} // namespace

PdfSeitenbearbeitung::PdfSeitenbearbeitung() = default;

PdfSeitenbearbeitung::~PdfSeitenbearbeitung()
{
    CloseFile();
}

bool PdfSeitenbearbeitung::OpenFile(const QString& datei, QString* fehler)
{
    CloseFile();
    QString grund;
    const int seiten = modul().Seitenzahl(datei, &grund);
    if (seiten < 0) {
        // The reason has to start on the second line, as the viewer cuts off the first.
        if (fehler)
            *fehler = QStringLiteral("Die PDF-Datei %1 kann nicht bearbeitet werden:\n%2")
                          .arg(QDir::toNativeSeparators(datei), grund);
        return false;
    }
    m_seiten = seiten;
    m_datei = datei;
    return true;
}

void PdfSeitenbearbeitung::CloseFile()
{
    if (!m_arbeitskopie.isEmpty())
        QFile::remove(m_arbeitskopie);
    m_arbeitskopie.clear();
    m_datei.clear();
    // m_zaehler and the temporary folder stay, so a file name is not used twice in it.
    m_seiten = 0;
}

bool PdfSeitenbearbeitung::aendern(const pdfseiten::Auftrag& auftrag, QString* fehler)
{
    if (!IstOffen()) {
        if (fehler)
            *fehler = QStringLiteral("Es ist keine PDF-Datei geöffnet.");
        return false;
    }
    // Made with the first change, and tried again when an earlier attempt gave no usable folder.
    if (!m_arbeitsordner || !m_arbeitsordner->isValid())
        m_arbeitsordner = std::make_unique<QTemporaryDir>();
    // Source and target must differ: the second change reads seiten_1.pdf and writes seiten_2.pdf.
    // A failed change uses up its number too.
    const QString neu = m_arbeitsordner->filePath(QStringLiteral("seiten_%1.pdf").arg(++m_zaehler));
    pdfseiten::Fehler f;
    const int seiten = modul().Aendern(auftrag, Anzeigedatei(), neu, &f);
    if (seiten < 0) {
        if (fehler)
            *fehler = aenderungsfehler(f);
        return false;
    }
    if (!m_arbeitskopie.isEmpty())
        QFile::remove(m_arbeitskopie);
    m_arbeitskopie = neu;
    m_seiten = seiten;
    return true;
}

QString PdfSeitenbearbeitung::aenderungsfehler(const pdfseiten::Fehler& f) const
{
    // Anzeigedatei is still the source here, since m_arbeitskopie changes only after a success.
    // Another name can therefore only be the file to append; all else is reported under the
    // document's name, not the work copy's.
    if (f.lesefehler && f.datei != Anzeigedatei())
        return QStringLiteral("Die Datei %1 kann nicht angehängt werden:\n%2")
            .arg(QDir::toNativeSeparators(f.datei), f.grund);
    return QStringLiteral("Die Seiten der PDF-Datei %1 können nicht geändert werden:\n%2")
        .arg(QDir::toNativeSeparators(m_datei), f.grund);
}

bool PdfSeitenbearbeitung::SetPageRotate(int seite, int drehung, QString* fehler)
{
    if (seite < 0 || seite >= m_seiten || drehung < 0 || drehung > 3) {
        if (fehler)
            *fehler = QStringLiteral("Die Seite %1 gibt es nicht.").arg(seite + 1);
        return false;
    }
    return aendern({pdfseiten::Aenderung::Drehen, seite, drehung, {}}, fehler);
}

bool PdfSeitenbearbeitung::DeletePage(int seite, int anzahl, QString* fehler)
{
    // anzahl may reach past the end, where the module stops. Only a run from index 0 can take
    // everything: of 5 pages, 9 from index 1 on still leave the first.
    if (seite < 0 || seite >= m_seiten || anzahl < 1) {
        if (fehler)
            *fehler = QStringLiteral("Die Seite %1 gibt es nicht.").arg(seite + 1);
        return false;
    }
    // A document without pages is no document; saved, it would replace the one the user opened.
    if (seite == 0 && anzahl >= m_seiten) {
        if (fehler)
            *fehler = QStringLiteral("Es können nicht alle Seiten gelöscht werden: Eine PDF-Datei braucht mindestens "
                                     "eine Seite.\nWird das ganze Dokument nicht gebraucht, löschen Sie es mit "
                                     "„Datei löschen“.");
        return false;
    }
    return aendern({pdfseiten::Aenderung::Loeschen, seite, anzahl, {}}, fehler);
}

bool PdfSeitenbearbeitung::InsertPage(int index, const QString& datei, QString* fehler)
{
    if (index < 0 || index > m_seiten) {
        if (fehler)
            *fehler = QStringLiteral("Die Seite %1 gibt es nicht.").arg(index + 1);
        return false;
    }
    // Appending the document to itself takes its pages as they are now.
    const QString quelle =
        QFileInfo(datei).canonicalFilePath() == QFileInfo(m_datei).canonicalFilePath() ? Anzeigedatei() : datei;
    return aendern({pdfseiten::Aenderung::Einfuegen, index, 0, quelle}, fehler);
}

bool PdfSeitenbearbeitung::Save(QString* fehler)
{
    if (!Geaendert())
        return true;
    // Leaves m_arbeitskopie set, so the changes are kept and Save can be called again.
    auto scheitern = [&](const QString& grund) {
        if (fehler)
            *fehler = QStringLiteral("Die Änderungen können nicht in %1 gespeichert werden:\n%2")
                          .arg(QDir::toNativeSeparators(m_datei), grund);
        return false;
    };
    // A write-protected document stays as it is, whoever runs the program.
    const QFileInfo info(m_datei);
    // A document deleted meanwhile passes this test and is created anew.
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner))
        return scheitern(QStringLiteral("Die Datei ist schreibgeschützt."));

    QFile quelle(m_arbeitskopie);
    if (!quelle.open(QIODevice::ReadOnly))
        return scheitern(quelle.errorString());
    QSaveFile ziel(m_datei);
    if (!ziel.open(QIODevice::WriteOnly))
        return scheitern(ziel.errorString());
    while (!quelle.atEnd()) {
        const QByteArray block = quelle.read(1 << 20);
        // read() returns an empty block at the end and on an error, so the error state has to tell
        // them apart.
        if (block.isEmpty() && quelle.error() != QFileDevice::NoError)
            return scheitern(quelle.errorString());
        if (ziel.write(block) != block.size()) {
            const QString grund = ziel.errorString();
            ziel.cancelWriting();
            return scheitern(grund);
        }
    }
    if (!ziel.commit())
        return scheitern(ziel.errorString());
    // Closed first, because Windows does not delete an open file.
    quelle.close();
    QFile::remove(m_arbeitskopie);
    // From here on Anzeigedatei is the document again; m_seiten stays, as the pages are the same.
    m_arbeitskopie.clear();
    return true;
}
