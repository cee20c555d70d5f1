/*
 * Makes German the default locale, then installs the first German Qt catalogue that loads, or
 * warns when none does.
 */
#include "app/sprache.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace sprache {

void DeutschEinrichten(QCoreApplication& anwendung)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList ordner{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    // Installing does not hand over ownership, so the application, as parent, keeps the translator
    // alive.
    auto* uebersetzung = new QTranslator(&anwendung);
    // The folder decides before the name: qt_de beside the program wins over qtbase_de in Qt's own
    // folder.
    for (const QString& o : ordner) {
        // qt_de is the catalogue a Windows deployment ships; it pulls in qtbase_de.
        for (const char* name : {"qtbase_de", "qt_de"}) {
            if (uebersetzung->load(QString::fromLatin1(name), o)) {
                QCoreApplication::installTranslator(uebersetzung);
                return;
            }
        }
    }
    delete uebersetzung;
    qWarning("Qt's German translation (qtbase_de.qm) was not found; standard dialogs stay English.");
}

} // namespace sprache
