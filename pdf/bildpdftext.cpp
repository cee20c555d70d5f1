/*
 * Keeps recognised PDF text in memory so that the slow recognition need not be repeated. A lookup
 * answers only when path, size and modification time all agree with the stored entry; otherwise
 * the text is recognised and may then be stored. The mutex guards just the table and is not held
 * during recognition, so lookups from other threads do not wait for it.
 */
#include "pdf/bildpdftext.h"

#include "scan/texterkennung.h"

#include <QFileInfo>

std::optional<QString> BildPdfTexte::Bekannt(const QString& pdf) const
{
    const QFileInfo info(pdf);
    const std::lock_guard halten(m_sperre);
    const auto it = m_texte.constFind(info.absoluteFilePath());
    if (it == m_texte.constEnd() || it->groesse != info.size() || it->geaendert != info.lastModified())
        return std::nullopt;
    return it->text;
}

std::optional<QString> BildPdfTexte::Text(const QString& pdf, pdferkennung::Fortschritt* fortschritt, QString* fehler)
{
    if (std::optional<QString> bekannt = Bekannt(pdf))
        return bekannt;
    const QFileInfo vorher(pdf);
    QString text;
    if (!pdferkennung::TextErkennen(pdf, &text, fehler, fortschritt))
        return std::nullopt;
    // Changed while it was read: the text belongs to no version that can be named.
    const QFileInfo nachher(pdf);
    if (nachher.size() == vorher.size() && nachher.lastModified() == vorher.lastModified()) {
        const std::lock_guard halten(m_sperre);
        // The path alone is the key, so the text of a newer version replaces the older one.
        m_texte.insert(nachher.absoluteFilePath(), {nachher.size(), nachher.lastModified(), text});
    }
    return text;
}

BildPdfTexte& bildPdfTexte()
{
    static BildPdfTexte texte;
    return texte;
}

bool BildPdfErkennungVerfuegbar()
{
    static const bool verfuegbar = texterkennung::Verfuegbarkeit().deu;
    return verfuegbar;
}
