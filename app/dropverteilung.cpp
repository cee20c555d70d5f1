/*
 * Sorts dropped paths into PDF files, mails, missing paths and duplicates, and words the messages
 * for the last two. Verteilen expands folders, then passes each file through one lambda that
 * checks its ending and its key. It changes nothing outside its result, so the caller appends the
 * lists and shows the messages.
 */
#include "app/dropverteilung.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace dropverteilung {

namespace {

constexpr int HoechstensGenannt = 20;

QString liste(const QStringList& pfade)
{
    // With 25 paths, 20 lines are kept and a last line reads "und 5 weitere"; with exactly 20 no
    // such line is added.
    QStringList zeilen = pfade.mid(0, HoechstensGenannt);
    if (pfade.size() > HoechstensGenannt)
        zeilen << QStringLiteral("und %1 weitere").arg(pfade.size() - HoechstensGenannt);
    return zeilen.join(u'\n');
}

bool endetAuf(const QString& pfad, const char* endung)
{
    return pfad.endsWith(QLatin1String(endung), Qt::CaseInsensitive);
}

// The PDF and EML files below a folder, sorted; links to folders are not followed.
QStringList ordnerDateien(const QString& ordner)
{
    QStringList dateien;
    QDirIterator it(ordner, {QStringLiteral("*.pdf"), QStringLiteral("*.eml")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        dateien << QDir::toNativeSeparators(it.next());
    dateien.sort(Qt::CaseInsensitive);
    return dateien;
}

} // namespace

QString Schluessel(const QString& pfad)
{
    return pfad.toCaseFolded();
}

Ergebnis Verteilen(const QStringList& dateien, const QSet<QString>& pdfListe, const QSet<QString>& mailListe)
{
    Ergebnis e;
    // Keys taken in during this call, so a file dropped both singly and within its folder is
    // listed once.
    QSet<QString> neu;
    auto aufnehmen = [&](const QString& pfad) {
        const bool mail = endetAuf(pfad, ".eml");
        if (!mail && !endetAuf(pfad, ".pdf"))
            return;
        (mail ? e.mailKam : e.pdfKam) = true;
        // The kind has been flagged by now, so a drop of known files still reports which kinds
        // came.
        const QString schluessel = Schluessel(pfad);
        if ((mail ? mailListe : pdfListe).contains(schluessel) || neu.contains(schluessel)) {
            e.doppelt << pfad;
            return;
        }
        neu.insert(schluessel);
        (mail ? e.mails : e.pdfs) << pfad;
    };
    for (const QString& pfad : dateien) {
        const QFileInfo info(pfad);
        // Tested before the ending, so a folder named "x.pdf" is searched and not taken as a file.
        if (info.isDir()) {
            for (const QString& datei : ordnerDateien(pfad))
                aufnehmen(datei);
        } else if (!info.exists()) {
            e.fehlend << pfad;
        } else {
            aufnehmen(pfad);
        }
    }
    return e;
}

QString FehlendMeldung(const QStringList& pfade)
{
    if (pfade.size() == 1)
        return QStringLiteral("Problem mit drag & drop: Datei \n%1\nexistiert nicht!").arg(pfade.first());
    return QStringLiteral("Problem mit drag & drop: Dateien \n%1\nexistieren nicht!").arg(liste(pfade));
}

QString DoppeltMeldung(const QStringList& pfade)
{
    if (pfade.size() == 1)
        return QStringLiteral("Datei befindet sich schon in der Importliste!");
    return QStringLiteral("Dateien befinden sich schon in der Importliste!\n%1").arg(liste(pfade));
}

} // namespace dropverteilung
