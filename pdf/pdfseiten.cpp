#include "pdf/pdfseiten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

QString technisch(const std::exception& e)
{
    return QStringLiteral("\n\nTechnische Angabe: ") + QString::fromLocal8Bit(e.what());
}

bool hatPdfKopf(const QString& datei)
{
    // The library looks for the header within the first KB as well.
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) && f.read(1024).contains("%PDF-");
}

// Why a file could not be read, in the user's words.
QString lesefehlerGrund(const QString& datei, const std::exception& e)
{
    if (const auto* system = dynamic_cast<const QPDFSystemError*>(&e)) {
        switch (system->getErrno()) {
        case ENOENT:
            return QStringLiteral("Die Datei ist nicht (mehr) vorhanden.") + technisch(e);
        case EACCES:
        case EPERM:
            return QStringLiteral("Die Datei darf nicht gelesen werden (keine Berechtigung).") + technisch(e);
        default:
            return QStringLiteral("Die Datei kann nicht gelesen werden.") + technisch(e);
        }
    }
    if (QFileInfo(datei).size() == 0)
        return QStringLiteral("Die Datei ist leer (0 Byte), also keine PDF-Datei.") + technisch(e);
    if (!hatPdfKopf(datei))
        return QStringLiteral("Die Datei ist keine PDF-Datei.") + technisch(e);
    if (const auto* qpdf = dynamic_cast<const QPDFExc*>(&e)) {
        switch (qpdf->getErrorCode()) {
        case qpdf_e_password:
            return QStringLiteral("Die PDF-Datei ist mit einem Kennwort geschützt.") + technisch(e);
        case qpdf_e_unsupported:
            return QStringLiteral("Die PDF-Datei nutzt ein Verfahren (etwa eine Verschlüsselung), das hier nicht "
                                  "unterstützt wird.") +
                   technisch(e);
        default:
            break;
        }
    }
    return QStringLiteral("Die PDF-Datei ist beschädigt.") + technisch(e);
}

// A document that cannot be read, with the reason in the user's words and the library's text after it.
class Lesefehler final : public std::runtime_error
{
public:
    Lesefehler(const QString& datei, const std::exception& e)
        : std::runtime_error(e.what()), Datei(datei), Grund(lesefehlerGrund(datei, e))
    {
    }
    Lesefehler(const QString& datei, const QString& grund)
        : std::runtime_error(grund.toStdString()), Datei(datei), Grund(grund)
    {
    }
    QString Datei;
    QString Grund;
};

std::shared_ptr<QPDF> lesen(const QString& datei)
{
    // A folder or a pipe under a PDF name: opening a pipe would wait for a writer.
    const QFileInfo info(datei);
    if (info.exists() && !info.isFile())
        throw Lesefehler(datei, QStringLiteral("Das ist keine Datei, sondern ein Ordner oder ein Gerät."));
    try {
        auto pdf = QPDF::create();
        pdf->setSuppressWarnings(true);
        pdf->processFile(QFile::encodeName(datei).constData());
        return pdf;
    } catch (const std::exception& e) {
        throw Lesefehler(datei, e);
    }
}

void schreiben(QPDF& pdf, const QString& datei)
{
    // The writer keeps the name until write() is done.
    const QByteArray name = QFile::encodeName(datei);
    QPDFWriter schreiber(pdf, name.constData());
    schreiber.write();
}

int seitenzahl(QPDF& pdf)
{
    return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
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
        const auto* lesefehler = dynamic_cast<const Lesefehler*>(&e);
        if (fehler)
            *fehler = QStringLiteral("Die PDF-Datei %1 kann nicht bearbeitet werden:\n%2")
                          .arg(QDir::toNativeSeparators(datei), lesefehler ? lesefehler->Grund : lesefehlerGrund(datei, e));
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
        schreiben(*pdf, neu);
    } catch (const std::exception& e) {
        QFile::remove(neu);
        if (fehler)
            *fehler = aenderungsfehler(e);
        return false;
    }
    if (!m_arbeitskopie.isEmpty())
        QFile::remove(m_arbeitskopie);
    m_arbeitskopie = neu;
    m_seiten = seiten;
    return true;
}

QString PdfSeitenbearbeitung::aenderungsfehler(const std::exception& e) const
{
    const auto* lesefehler = dynamic_cast<const Lesefehler*>(&e);
    if (lesefehler && lesefehler->Datei != Anzeigedatei())
        return QStringLiteral("Die Datei %1 kann nicht angehängt werden:\n%2")
            .arg(QDir::toNativeSeparators(lesefehler->Datei), lesefehler->Grund);
    QString grund;
    if (lesefehler)
        grund = lesefehler->Grund;
    else if (dynamic_cast<const QPDFSystemError*>(&e))
        grund = QStringLiteral("Die Arbeitskopie kann nicht geschrieben werden.") + technisch(e);
    else
        grund = QStringLiteral("Die PDF-Datei ist beschädigt.") + technisch(e);
    return QStringLiteral("Die Seiten der PDF-Datei %1 können nicht geändert werden:\n%2")
        .arg(QDir::toNativeSeparators(m_datei), grund);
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
    // A document without pages is no document; saved, it would replace the one the user opened.
    if (seite == 0 && anzahl >= m_seiten) {
        if (fehler)
            *fehler = QStringLiteral("Es können nicht alle Seiten gelöscht werden: Eine PDF-Datei braucht mindestens "
                                     "eine Seite.\nWird das ganze Dokument nicht gebraucht, löschen Sie es mit "
                                     "„Datei löschen“.");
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
                throw Lesefehler(quelle, QStringLiteral("Die PDF-Datei hat keine Seiten."));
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
