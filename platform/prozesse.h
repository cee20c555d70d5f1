#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Running programs of this computer. On Linux the process table is /proc; a Windows program running under Wine
// names its program file as a Windows path, which is resolved into the Wine prefix of that process.
namespace prozesse {

struct Prozess
{
    qint64 pid = 0;
    // The program file as the process names it (under Wine a Windows path such as C:\TIRVO\TIRVOWIN.EXE).
    QString programm;
    // The same file on this system; empty when it cannot be found.
    QString datei;
    bool wine = false;
};

// procOrdner: the process table to read (tests hand in a folder laid out like /proc).
QList<Prozess> Laufende(const QString& procOrdner = QStringLiteral("/proc"));

// The first running process whose program file name is one of `namen` (letter case ignored). A name with a path
// separator must match the whole program file path.
std::optional<Prozess> Finden(const QStringList& namen, const QString& procOrdner = QStringLiteral("/proc"));

// C:\Pfad\Datei.exe inside the Wine prefix `winePrefix` (the drive links in dosdevices, letter case of the
// Windows file system ignored). Empty when the drive is unknown.
QString WinePfadAufloesen(const QString& windowsPfad, const QString& winePrefix);

#ifdef Q_OS_WIN
// Full path of the program file of the process that owns the first top-level window whose class name contains
// `klasse` and whose caption contains one of `titelTeile` (tried in this order; an empty list accepts any caption).
QString ProgrammDateiZuFenster(const QString& klasse, const QStringList& titelTeile);
#endif

} // namespace prozesse
