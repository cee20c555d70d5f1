#include "pdf/pdfseiten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

std::shared_ptr<QPDF> lesen(const QString& datei)
{
    auto pdf = QPDF::create();
    pdf->setSuppressWarnings(true);
    pdf->processFile(QFile::encodeName(datei).constData());
    return pdf;
}

int seitenzahl(QPDF& pdf)
{
    return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

QString ursache(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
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
    try {
        auto pdf = lesen(datei);
        m_seiten = seitenzahl(*pdf);
    } catch (const std::exception& e) {
        if (fehler)
            *fehler = QStringLiteral("Die PDF-Datei %1 kann nicht bearbeitet werden:\n%2")
                          .arg(QDir::toNativeSeparators(datei), ursache(e));
        m_seiten = 0;
        return false;
    }
    m_datei = datei;
    return true;
}

void PdfSeitenbearbeitung::CloseFile()
{
    if (!m_arbeitskopie.isEmpty())
        QFile::remove(m_arbeitskopie);
    m_arbeitskopie.clear();
    m_datei.clear();
    m_seiten = 0;
}

template <typename Aenderung>
bool PdfSeitenbearbeitung::aendern(Aenderung&& aenderung, QString* fehler)
{
    if (!IstOffen()) {
        if (fehler)
            *fehler = QStringLiteral("Es ist keine PDF-Datei geöffnet.");
        return false;
    }
    if (!m_arbeitsordner || !m_arbeitsordner->isValid())
        m_arbeitsordner = std::make_unique<QTemporaryDir>();
    const QString neu = m_arbeitsordner->filePath(QStringLiteral("seiten_%1.pdf").arg(++m_zaehler));
    int seiten = 0;
    try {
        auto pdf = lesen(Anzeigedatei());
        // Documents whose pages are copied in must live until the writer is done with them.
        std::vector<std::shared_ptr<QPDF>> fremde;
        aenderung(*pdf, fremde);
        seiten = seitenzahl(*pdf);
        QPDFWriter schreiber(*pdf, QFile::encodeName(neu).constData());
        schreiber.write();
    } catch (const std::exception& e) {
        QFile::remove(neu);
        if (fehler)
            *fehler = QStringLiteral("Die Seiten der PDF-Datei %1 können nicht geändert werden:\n%2")
                          .arg(QDir::toNativeSeparators(m_datei), ursache(e));
        return false;
    }
    if (!m_arbeitskopie.isEmpty())
        QFile::remove(m_arbeitskopie);
    m_arbeitskopie = neu;
    m_seiten = seiten;
    return true;
}

bool PdfSeitenbearbeitung::SetPageRotate(int seite, int drehung, QString* fehler)
{
    if (seite < 0 || seite >= m_seiten || drehung < 0 || drehung > 3) {
        if (fehler)
            *fehler = QStringLiteral("Die Seite %1 gibt es nicht.").arg(seite + 1);
        return false;
    }
    return aendern(
        [&](QPDF& pdf, std::vector<std::shared_ptr<QPDF>>&) {
            auto seiten = QPDFPageDocumentHelper(pdf).getAllPages();
            seiten.at(static_cast<size_t>(seite)).rotatePage(drehung * 90, false);
        },
        fehler);
}

bool PdfSeitenbearbeitung::DeletePage(int seite, int anzahl, QString* fehler)
{
    if (seite < 0 || seite >= m_seiten || anzahl < 1) {
        if (fehler)
            *fehler = QStringLiteral("Die Seite %1 gibt es nicht.").arg(seite + 1);
        return false;
    }
    return aendern(
        [&](QPDF& pdf, std::vector<std::shared_ptr<QPDF>>&) {
            QPDFPageDocumentHelper helfer(pdf);
            const auto seiten = helfer.getAllPages();
            const size_t bis = std::min(seiten.size(), static_cast<size_t>(seite) + static_cast<size_t>(anzahl));
            for (size_t i = static_cast<size_t>(seite); i < bis; ++i)
                helfer.removePage(seiten[i]);
        },
        fehler);
}

bool PdfSeitenbearbeitung::InsertPage(int index, const QString& datei, QString* fehler)
{
    if (index < 0 || index > m_seiten) {
        if (fehler)
            *fehler = QStringLiteral("Die Seite %1 gibt es nicht.").arg(index + 1);
        return false;
    }
    return aendern(
        [&](QPDF& pdf, std::vector<std::shared_ptr<QPDF>>& fremde) {
            // Appending the document to itself takes its pages as they are now.
            const QString quelle = QFileInfo(datei).canonicalFilePath() == QFileInfo(m_datei).canonicalFilePath()
                                       ? Anzeigedatei()
                                       : datei;
            auto anderes = lesen(quelle);
            fremde.push_back(anderes);
            QPDFPageDocumentHelper ziel(pdf);
            auto vorhanden = ziel.getAllPages();
            const auto neue = QPDFPageDocumentHelper(*anderes).getAllPages();
            if (neue.empty())
                throw std::runtime_error("Die angehängte Datei hat keine Seiten.");
            for (size_t i = 0; i < neue.size(); ++i) {
                const size_t stelle = static_cast<size_t>(index) + i;
                QPDFPageObjectHelper seite = neue[i];
                if (stelle < vorhanden.size()) {
                    ziel.addPageAt(seite, true, vorhanden[stelle]);
                } else {
                    ziel.addPage(seite, false);
                }
            }
        },
        fehler);
}

bool PdfSeitenbearbeitung::Save(QString* fehler)
{
    if (!Geaendert())
        return true;
    auto scheitern = [&](const QString& grund) {
        if (fehler)
            *fehler = QStringLiteral("Die Änderungen können nicht in %1 gespeichert werden:\n%2")
                          .arg(QDir::toNativeSeparators(m_datei), grund);
        return false;
    };
    // A write-protected document stays as it is, whoever runs the program.
    const QFileInfo info(m_datei);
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
    quelle.close();
    QFile::remove(m_arbeitskopie);
    m_arbeitskopie.clear();
    return true;
}
