#pragma once

#include "scan/pdferkennung.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

// The text of PDFs whose pages are pictures only, recognised once per version of a file (path, size, time of
// the last change) and kept for the rest of the run: showing a document again, a second search, the date search
// all use the same text.
class BildPdfTexte final
{
public:
    // The file's recognised text; recognised now unless this version of the file is known. nullopt when the
    // work failed or was cancelled (`fehler` says which).
    std::optional<QString> Text(const QString& pdf, pdferkennung::Fortschritt* fortschritt = nullptr,
                                QString* fehler = nullptr);
    // The known text of this version of the file, without recognising anything.
    std::optional<QString> Bekannt(const QString& pdf) const;

private:
    struct Eintrag
    {
        qint64 groesse = -1;
        QDateTime geaendert;
        QString text;
    };
    mutable std::mutex m_sperre;
    QHash<QString, Eintrag> m_texte;
};

// The program's store.
BildPdfTexte& bildPdfTexte();

// Whether text recognition can run here (a German engine can be made); asked once per run.
bool BildPdfErkennungVerfuegbar();
