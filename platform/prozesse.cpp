#include "platform/prozesse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#include <psapi.h>
#endif

namespace prozesse {

namespace {

QByteArray lesen(const QString& datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(1 << 20);
}

QString umgebungsWert(const QByteArray& environ, const QByteArray& name)
{
    const QByteArray praefix = name + '=';
    for (const QByteArray& eintrag : environ.split('\0')) {
        if (eintrag.startsWith(praefix))
            return QFile::decodeName(eintrag.mid(praefix.size()));
    }
    return {};
}

bool istWindowsPfad(const QString& p)
{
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
        const QString genau = QDir(pfad).filePath(teil);
        if (QFileInfo::exists(genau)) {
            pfad = genau;
            continue;
        }
        const QStringList eintraege = QDir(pfad).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        const auto treffer = std::find_if(eintraege.cbegin(), eintraege.cend(), [&](const QString& e) {
            return e.compare(teil, Qt::CaseInsensitive) == 0;
        });
        if (treffer == eintraege.cend())
            return {};
        pfad = QDir(pfad).filePath(*treffer);
    }
    return pfad;
}

QString dateiName(const QString& pfad)
{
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
    const QString laufwerk = QDir(winePrefix).filePath(QStringLiteral("dosdevices/") + p.at(0).toLower() +
                                                       QLatin1Char(':'));
    if (!QFileInfo::exists(laufwerk))
        return {};
    QString rest = p.mid(3);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return ohneGrossKlein(laufwerk, rest.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}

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
        p.wine = exeName.startsWith(QLatin1String("wine")) || istWindowsPfad(argv0);
        if (p.wine) {
            p.programm = argv0;
            if (istWindowsPfad(argv0)) {
                const QByteArray environ = lesen(ordner + QStringLiteral("/environ"));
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
        if (!p.programm.isEmpty())
            liste.append(p);
    }
    return liste;
}

std::optional<Prozess> Finden(const QStringList& namen, const QString& procOrdner)
{
    const QList<Prozess> laufende = Laufende(procOrdner);
    // The names are tried in their order, so that the first name wins over a later one.
    for (const QString& name : namen) {
        const QString n = name.trimmed();
        if (n.isEmpty())
            continue;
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
namespace {
struct FensterSuche
{
    std::wstring klasse;
    std::wstring titel;
    bool jederTitel = false;
    HWND gefunden = nullptr;
};

BOOL CALLBACK fensterPruefen(HWND fenster, LPARAM daten)
{
    auto* suche = reinterpret_cast<FensterSuche*>(daten);
    wchar_t klasse[256] = {};
    wchar_t titel[512] = {};
    GetClassNameW(fenster, klasse, 256);
    GetWindowTextW(fenster, titel, 512);
    if (std::wstring(klasse).find(suche->klasse) == std::wstring::npos)
        return TRUE;
    if (!suche->jederTitel && std::wstring(titel).find(suche->titel) == std::wstring::npos)
        return TRUE;
    suche->gefunden = fenster;
    return FALSE;
}
} // namespace

QString ProgrammDateiZuFenster(const QString& klasse, const QStringList& titelTeile)
{
    QList<FensterSuche> suchen;
    if (titelTeile.isEmpty())
        suchen.append(FensterSuche{klasse.toStdWString(), {}, true, nullptr});
    for (const QString& t : titelTeile)
        suchen.append(FensterSuche{klasse.toStdWString(), t.toStdWString(), false, nullptr});
    for (FensterSuche& s : suchen) {
        EnumWindows(fensterPruefen, reinterpret_cast<LPARAM>(&s));
        if (!s.gefunden)
            continue;
        DWORD pid = 0;
        GetWindowThreadProcessId(s.gefunden, &pid);
        HANDLE prozess = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
        if (!prozess)
            return {};
        wchar_t pfad[MAX_PATH * 4] = {};
        const DWORD laenge = GetModuleFileNameExW(prozess, nullptr, pfad, MAX_PATH * 4);
        CloseHandle(prozess);
        return QString::fromWCharArray(pfad, static_cast<int>(laenge));
    }
    return {};
}
#endif

} // namespace prozesse
