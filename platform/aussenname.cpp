/*
 * Reduces a foreign name to a plain file name and joins it to a folder, checking the finished path
 * once more.
 */
#include "platform/aussenname.h"

#include <QDir>
#include <QFileInfo>

namespace aussenname {

namespace {
constexpr qsizetype HoechstLaenge = 200;
}

QString Bereinigt(const QString& name, const QString& ersatz)
{
    QString rest = name;
    rest.replace(u'\\', u'/');
    rest = rest.mid(rest.lastIndexOf(u'/') + 1);
    for (QChar& c : rest) {
        if (c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            c = u'_';
    }
    const QString getrimmt = rest.trimmed();
    if (getrimmt.isEmpty() || getrimmt == QLatin1String(".") || getrimmt == QLatin1String(".."))
        return ersatz;
    // The extension counts towards the limit: 250 characters ending in ".pdf" become the first 196
    // plus ".pdf". An ending longer than 16 characters with its dot is cut like the rest.
    if (rest.size() > HoechstLaenge) {
        const qsizetype punkt = rest.lastIndexOf(u'.');
        const QString endung = punkt > 0 && rest.size() - punkt <= 16 ? rest.mid(punkt) : QString();
        rest = rest.left(HoechstLaenge - endung.size()) + endung;
    }
    return rest;
}

QString PfadIn(const QString& ordner, const QString& name, const QString& ersatz)
{
    const QString datei = Bereinigt(name, ersatz);
    const QDir dir(ordner);
    const QString pfad = dir.absoluteFilePath(datei);
    // Bereinigt returns `ersatz` as given, so one with a folder part is caught here.
    if (QFileInfo(pfad).absolutePath() != QFileInfo(dir.absolutePath() + QStringLiteral("/x")).absolutePath())
        return {};
    return pfad;
}

} // namespace aussenname
