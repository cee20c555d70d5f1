/*
 * Loads shared libraries on demand and keeps them in two process-wide maps, one for the program's
 * own modules and one for system libraries, each behind its own mutex. Tabelle passes a first
 * request to laden, which tries the folders from ordner() in turn and accepts a library only when
 * its exported function reports the expected table size. Systembibliothek returns a loaded
 * library, from which Funktion then resolves single symbols. Failures surface as ModulFehler and
 * are not remembered, so a later call tries again.
 */
#include "common/programmmodul.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace programmmodul {
namespace {

using Einstieg = const void* (*)(std::size_t*);

// Beside the program first (the installed layout and the build's bin/), then the build's bin/ for the test
// and benchmark programs, which run from other folders of the build.
QStringList ordner()
{
    QStringList liste;
    // applicationDirPath() needs an application object; before one exists the link to the running
    // executable serves instead, and section() cuts off the file name: /opt/x/prog gives /opt/x.
    if (QCoreApplication::instance())
        liste << QCoreApplication::applicationDirPath();
    else
        liste << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
#ifdef ABLAVO_MODULORDNER_BUILD
    liste << QStringLiteral(ABLAVO_MODULORDNER_BUILD);
#endif
    // When both folders are the same, a failing library would otherwise be tried twice and its
    // error listed twice.
    liste.removeDuplicates();
    return liste;
}

const void* laden(const char* name, std::size_t groesse)
{
    const QString datei = QStringLiteral("ablavo_") + QString::fromLatin1(name);
    QString gruende;
    for (const QString& o : ordner()) {
        auto bibliothek = std::make_unique<QLibrary>(QDir(o).filePath(datei));
        if (!bibliothek->load()) {
            gruende += u'\n' + bibliothek->errorString();
            continue;
        }
        const auto einstieg = reinterpret_cast<Einstieg>(bibliothek->resolve("ablavo_modultabelle"));
        std::size_t modulgroesse = 0;
        const void* tabelle = einstieg ? einstieg(&modulgroesse) : nullptr;
        if (tabelle && modulgroesse == groesse) {
            // Kept for the program's life (never unloaded, not even at its end): the table points into it.
            static std::vector<QLibrary*> behalten;
            // No lock is needed here, because the only caller, Tabelle, holds its mutex during the
            // whole load.
            behalten.push_back(bibliothek.release());
            return tabelle;
        }
        gruende +=
            u'\n' + QStringLiteral("%1 gehört zu einer anderen Programmversion.").arg(bibliothek->fileName());
        // Destroying a QLibrary object does not unload the library, so the rejected one is
        // released explicitly before the next folder is tried.
        bibliothek->unload();
    }
    throw ModulFehler(QStringLiteral("Das Programmmodul %1 fehlt oder passt nicht zu diesem Programm; bitte "
                                     "installieren Sie AblavoTIRVO neu.%2")
                          .arg(datei, gruende)
                          .toStdString());
}

} // namespace

const void* Tabelle(const char* name, std::size_t groesse)
{
    static std::mutex sperre;
    static std::map<std::string, const void*> geladen;
    const std::lock_guard<std::mutex> halten(sperre);
    // A reference into the map: a new entry starts as null and stays null when laden throws, which
    // makes the next call load again.
    const void*& tabelle = geladen[name];
    if (!tabelle)
        tabelle = laden(name, groesse);
    return tabelle;
}

QLibrary& Systembibliothek(const Bibliotheksname& name, const QString& zweck)
{
    static std::mutex sperre;
    static std::map<std::string, QLibrary*> geladen;
    const std::lock_guard<std::mutex> halten(sperre);
    // The name alone is the key, so the version given in the first call also holds for later calls
    // with that name.
    QLibrary*& bibliothek = geladen[name.name];
    if (!bibliothek) {
#ifdef Q_OS_WIN
        bibliothek = new QLibrary(QString::fromLatin1(name.windows));
#else
        bibliothek = new QLibrary(QString::fromLatin1(name.name), name.version);
#endif
    }
    // Runs on each call: for a library already loaded it succeeds at once, and after an earlier
    // failure it tries again with the same object.
    if (!bibliothek->load())
        throw ModulFehler(QStringLiteral("Die Bibliothek %1 für %2 fehlt: %3")
                              .arg(QString::fromLatin1(name.name), zweck, bibliothek->errorString())
                              .toStdString());
    return *bibliothek;
}

QFunctionPointer Funktion(QLibrary& bibliothek, const char* name)
{
    const QFunctionPointer funktion = bibliothek.resolve(name);
    if (!funktion)
        throw ModulFehler(
            QStringLiteral("Der Bibliothek %1 fehlt die Funktion %2; bitte installieren Sie sie neu.")
                .arg(bibliothek.fileName(), QLatin1StringView(name))
                .toStdString());
    return funktion;
}

} // namespace programmmodul
