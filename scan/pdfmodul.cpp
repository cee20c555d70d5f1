/*
 * Wraps a document handle of the module "pdf" in an object that closes it. The constructors fetch
 * the function table and open the document; without a handle the queries give 0 or an empty value,
 * so they may be called before Ergebnis() is checked.
 */
#include "scan/pdfmodul.h"

#include "common/programmmodul.h"

namespace pdfmodul {

const Modul& Pdf()
{
    return programmmodul::Laden<Modul>("pdf");
}

// If Pdf() throws, no object comes into being and there is nothing to close.
Dokument::Dokument(const QString& datei) : m_modul(Pdf())
{
    m_dokument = m_modul.Oeffnen(datei, &m_ergebnis);
}

Dokument::Dokument(const QByteArray& daten) : m_modul(Pdf())
{
    m_dokument = m_modul.OeffnenAus(daten, &m_ergebnis);
}

Dokument::~Dokument()
{
    if (m_dokument)
        m_modul.Schliessen(m_dokument);
}

int Dokument::Seitenzahl() const
{
    return m_dokument ? m_modul.Seitenzahl(m_dokument) : 0;
}

QString Dokument::Seitentext(int seite) const
{
    return m_dokument ? m_modul.Seitentext(m_dokument, seite) : QString();
}

QSizeF Dokument::Seitengroesse(int seite) const
{
    return m_dokument ? m_modul.Seitengroesse(m_dokument, seite) : QSizeF();
}

QImage Dokument::Rendern(int seite, QSize pixel) const
{
    return m_dokument ? m_modul.Rendern(m_dokument, seite, pixel) : QImage();
}

} // namespace pdfmodul
