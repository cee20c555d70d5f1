/*
 * Lists the running processes with their program files and finds one of them by name. On Windows
 * the list comes from the win32 helper; elsewhere it is read from a folder laid out like /proc. A
 * program under Wine shows a Windows path in its command line, which is translated to a host path
 * through the drive links of its Wine prefix. Finden takes a new list on each call and compares
 * the wanted names with it.
 */
#include "platform/prozesse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "platform/win32/prozesse.h"
#endif

namespace prozesse {

namespace {

QByteArray lesen(const QString& datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 1 MiB (1 << 20 bytes). An unreadable file and an empty one look the same to
    // the caller.
    return f.read(1 << 20);
}

QString umgebungsWert(const QByteArray& environ, const QByteArray& name)
{
    // The equals sign belongs to the prefix, so that a search for HOME does not stop at an entry
    // such as HOMEDIR=/x.
    const QByteArray praefix = name + '=';
    for (const QByteArray& eintrag : environ.split('\0')) {
        if (eintrag.startsWith(praefix))
            return QFile::decodeName(eintrag.mid(praefix.size()));
    }
    return {};
}

bool istWindowsPfad(const QString& p)
{
    // Needs letter, colon and separator: "C:\a" and "c:/a" pass, "C:a" and "/usr/bin" do not.
    return p.size() >= 3 && p.at(0).isLetter() && p.at(1) == QLatin1Char(':') &&
           (p.at(2) == QLatin1Char('\\') || p.at(2) == QLatin1Char('/'));
}

// Windows file names ignore letter case; the folders of a Wine prefix may be spelled differently.
QString ohneGrossKlein(const QString& basis, const QStringList& teile)
{
    QString pfad = basis;
    for (const QString& teil : teile) {
        if (teil.isEmpty())
            continue;
        // The exact spelling goes first: it saves listing the folder and picks the right entry
        // where two names differ only in case.
        const QString genau = QDir(pfad).filePath(teil);
        if (QFileInfo::exists(genau)) {
            pfad = genau;
            continue;
        }
        const QStringList eintraege = QDir(pfad).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        const auto treffer = std::find_if(eintraege.cbegin(), eintraege.cend(), [&](const QString& e) {
            return e.compare(teil, Qt::CaseInsensitive) == 0;
        });
        // One part without a match makes the whole path unresolvable, so the result is empty
        // rather than a partial path.
        if (treffer == eintraege.cend())
            return {};
        pfad = QDir(pfad).filePath(*treffer);
    }
    return pfad;
}

QString dateiName(const QString& pfad)
{
    // Both separators count, as host and Windows paths arrive here. With neither, the position is
    // -1 and mid(0) returns the whole text.
    const qsizetype pos = std::max(pfad.lastIndexOf(QLatin1Char('/')), pfad.lastIndexOf(QLatin1Char('\\')));
    return pfad.mid(pos + 1);
}

} // namespace

QString WinePfadAufloesen(const QString& windowsPfad, const QString& winePrefix)
{
    QString p = windowsPfad;
    if (p.startsWith(QLatin1String("\\??\\")) || p.startsWith(QLatin1String("\\\\?\\")))
        p.remove(0, 4);
    if (!istWindowsPfad(p) || winePrefix.isEmpty())
        return {};
    // Wine keeps a link for each drive in dosdevices, named in lower case: drive C is "c:".
    const QString laufwerk = QDir(winePrefix).filePath(QStringLiteral("dosdevices/") + p.at(0).toLower() +
                                                       QLatin1Char(':'));
    if (!QFileInfo::exists(laufwerk))
        return {};
    // Skips the drive, colon and separator. From "C:\Prog\a.exe" the parts "Prog" and "a.exe"
    // remain, to be looked up one after the other below the drive link.
    QString rest = p.mid(3);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return ohneGrossKlein(laufwerk, rest.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}

#ifdef Q_OS_WIN

QList<Prozess> Laufende(const QString&)
{
    QList<Prozess> liste;
    for (const win32::Prozess& w : win32::LaufendeProzesse()) {
        if (w.programmDatei.empty())
            continue; // processes of other users and of the system
        const QString datei = QDir::fromNativeSeparators(QString::fromStdWString(w.programmDatei));
        liste.append(Prozess{static_cast<qint64>(w.pid), datei, datei, false});
    }
    return liste;
}

#else

QList<Prozess> Laufende(const QString& procOrdner)
{
    QList<Prozess> liste;
    const QDir proc(procOrdner);
    for (const QString& eintrag : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool zahl = false;
        const qint64 pid = eintrag.toLongLong(&zahl);
        if (!zahl)
            continue;
        const QString ordner = proc.filePath(eintrag);
        const QString exe = QFileInfo(ordner + QStringLiteral("/exe")).symLinkTarget();
        const QByteArray cmdline = lesen(ordner + QStringLiteral("/cmdline"));
        const QString argv0 = QString::fromUtf8(cmdline.left(cmdline.indexOf('\0')));
        Prozess p;
        p.pid = pid;
        const QString exeName = dateiName(exe).toLower();
        // The exe link of a Wine process can point to Wine's loader instead of the Windows
        // program, so either sign is enough: a file name starting with "wine" or a Windows path as
        // first argument.
        p.wine = exeName.startsWith(QLatin1String("wine")) || istWindowsPfad(argv0);
        if (p.wine) {
            p.programm = argv0;
            if (istWindowsPfad(argv0)) {
                const QByteArray environ = lesen(ordner + QStringLiteral("/environ"));
                // Taken from the environment of the process itself, since it may run with another
                // prefix or home than this program. Without WINEPREFIX, Wine uses .wine in the
                // home folder.
                QString prefix = umgebungsWert(environ, "WINEPREFIX");
                if (prefix.isEmpty()) {
                    const QString home = umgebungsWert(environ, "HOME");
                    if (!home.isEmpty())
                        prefix = QDir(home).filePath(QStringLiteral(".wine"));
                }
                p.datei = WinePfadAufloesen(argv0, prefix);
            } else if (QDir::isAbsolutePath(argv0)) {
                p.datei = argv0;
            } else if (!argv0.isEmpty()) {
                // A relative first argument is resolved against the working folder of that
                // process, not of this one. If that cannot be read, datei stays empty and only
                // programm is known.
                const QString cwd = QFileInfo(ordner + QStringLiteral("/cwd")).symLinkTarget();
                if (!cwd.isEmpty())
                    p.datei = QDir(cwd).absoluteFilePath(argv0);
            }
        } else {
            if (exe.isEmpty())
                continue; // kernel threads and processes of other users
            p.programm = exe;
            p.datei = exe;
        }
        // Drops Wine processes whose command line was empty or unreadable, as there is no name to
        // compare.
        if (!p.programm.isEmpty())
            liste.append(p);
    }
    return liste;
}

#endif

std::optional<Prozess> Finden(const QStringList& namen, const QString& procOrdner)
{
    const QList<Prozess> laufende = Laufende(procOrdner);
    // The names are tried in their order, so that the first name wins over a later one.
    for (const QString& name : namen) {
        const QString n = name.trimmed();
        if (n.isEmpty())
            continue;
        // A name with a separator must equal the full programm or datei; a bare one is compared
        // with the last part of programm only. So "editor.exe" finds "C:\Tools\Editor.exe", while
        // "Tools\editor.exe" does not.
        const bool mitPfad = n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\'));
        for (const Prozess& p : laufende) {
            const bool passt = mitPfad ? (p.programm.compare(n, Qt::CaseInsensitive) == 0 ||
                                          p.datei.compare(n, Qt::CaseInsensitive) == 0)
                                       : dateiName(p.programm).compare(n, Qt::CaseInsensitive) == 0;
            if (passt)
                return p;
        }
    }
    return std::nullopt;
}

#ifdef Q_OS_WIN
QString ProgrammDateiZuFenster(const QString& klasse, const QStringList& titelTeile)
{
    std::vector<std::wstring> teile;
    for (const QString& t : titelTeile)
        teile.push_back(t.toStdWString());
    return QString::fromStdWString(win32::ProgrammDateiZuFenster(klasse.toStdWString(), teile));
}
#endif

} // namespace prozesse
