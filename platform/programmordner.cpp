/*
 * Keeps the program folder in one static string, filled by detection on the first call of Pfad or
 * beforehand by Festlegen, and builds the paths of Datei from it.
 */
#include "platform/programmordner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace programmordner {
namespace {

QString& festgelegt()
{
    static QString ordner;
    return ordner;
}

bool beschreibbar(const QString& ordner)
{
    if (ordner.isEmpty() || !QFileInfo(ordner).isDir())
        return false;
    // Only creating a file really shows whether the folder can be written; the probe is deleted
    // when it goes out of scope.
    QTemporaryFile probe(QDir(ordner).filePath(QStringLiteral(".schreibprobe_XXXXXX")));
    return probe.open();
}

QString ermitteln()
{
    const QString vorgabe = qEnvironmentVariable("ABLAVO_PROGRAMMORDNER");
    if (!vorgabe.isEmpty())
        return QDir(vorgabe).absolutePath();
    const QString exeOrdner = QCoreApplication::applicationDirPath();
    if (beschreibbar(exeOrdner))
        return exeOrdner;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

QString Pfad()
{
    // Empty means not yet determined. Once set, later changes to the environment variable have no
    // effect.
    if (festgelegt().isEmpty())
        festgelegt() = ermitteln();
    return festgelegt();
}

void Festlegen(const QString& ordner)
{
    festgelegt() = QDir(ordner).absolutePath();
}

QString Datei(const QString& name)
{
    return QDir(Pfad()).filePath(name);
}

} // namespace programmordner
