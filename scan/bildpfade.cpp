/*
 * Works out the file names of the scan window inside one folder per user and computer. The public
 * methods that build names go through sBildImportPfad, which also creates the folder, so a
 * returned path can be written to without further preparation. Free names are found by testing for
 * existing files; nothing is reserved, so a name stays free until the caller writes the file.
 */
#include "scan/bildpfade.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString ohneLeerUndPunkt(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('.'));
    return text;
}

// Tries the plain name, then the pattern with 1, 2 and so on. Gaps are reused: if only number 1
// has been deleted, 1 is returned again.
QString ersterFreier(const QString& ordner, const QString& erster, const QString& muster)
{
    QString name = ordner + erster;
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = ordner + muster.arg(n);
    return name;
}

} // namespace

Bildpfade::Bildpfade(const QString& programmordner, const QString& PCUserName, const QString& PCName)
    : m_programmordner(programmordner), m_stamm(ohneLeerUndPunkt(PCUserName) + ohneLeerUndPunkt(PCName))
{
}

QString Bildpfade::sBildImportPfad()
{
    if (FBildImportPfad.isEmpty()) {
        QString ordner = m_programmordner;
        if (!ordner.endsWith(QLatin1Char('/')) && !ordner.endsWith(QDir::separator()))
            ordner += QDir::separator();
        FBildImportPfad = QDir::toNativeSeparators(ordner + m_stamm) + QDir::separator();
    }
    // Runs on every call, not just the first, so a folder deleted in the meantime is created
    // again.
    QDir().mkpath(FBildImportPfad);
    return FBildImportPfad;
}

QString Bildpfade::GetTempFilename()
{
    return sBildImportPfad() + m_stamm + QStringLiteral(".tif");
}

QString Bildpfade::GetTempFilename2(bool VorhandeneLoeschen)
{
    const QString ordner = sBildImportPfad();
    if (VorhandeneLoeschen) {
        const QString praefix = m_stamm + QStringLiteral("Temp");
        for (const QString& name : QDir(ordner).entryList(QDir::Files)) {
            if (name.startsWith(praefix, Qt::CaseInsensitive) && name.endsWith(QStringLiteral(".tif"), Qt::CaseInsensitive))
                QFile::remove(ordner + name);
        }
    }
    // The search runs after the deletion, so the unnumbered name is normally free again; a file
    // that could not be removed leads to the next number.
    return ersterFreier(ordner, m_stamm + QStringLiteral("Temp.tif"), m_stamm + QStringLiteral("Temp%1.tif"));
}

QString Bildpfade::TempTif()
{
    // The same name is returned until a file exists there. Then the search starts over from
    // WNKOCR.TIF, so a name that has become free is used again.
    if (m_ausschnitt.isEmpty() || QFileInfo::exists(m_ausschnitt))
        m_ausschnitt = ersterFreier(sBildImportPfad(), QStringLiteral("WNKOCR.TIF"), QStringLiteral("WNKOCR_%1.TIF"));
    return m_ausschnitt;
}

QStringList Bildpfade::Bilddateien()
{
    const QString ordner = sBildImportPfad();
    QStringList dateien;
    for (const QString& name : QDir(ordner).entryList(QDir::Files, QDir::Name)) {
        // The scan file and the part files both match, as they share stem and ending. QDir::Files
        // leaves out the journal folder.
        if (name.startsWith(m_stamm, Qt::CaseInsensitive) && name.endsWith(QStringLiteral(".tif"), Qt::CaseInsensitive))
            dateien.append(ordner + name);
    }
    return dateien;
}

QString Bildpfade::Journalordner()
{
    const QString ordner = sBildImportPfad() + QStringLiteral("Journal") + QDir::separator();
    QDir().mkpath(ordner);
    return ordner;
}
