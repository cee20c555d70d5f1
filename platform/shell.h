#pragma once

#include <QString>
#include <QStringList>

// The shell's special folders and shortcuts. On Windows these are the shell's own; elsewhere the nearest
// freedesktop meaning: the send-to folder is the folder of the user's desktop entries, a shortcut is a desktop
// entry that offers the program for PDF and EML files.
namespace shell {

// Shell folder numbers the program asks for.
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_COMMON_APPDATA = 35;
inline constexpr int CSIDL_WINDOWS = 36;
inline constexpr int CSIDL_COMMON_DOCUMENTS = 46;

// The folder with a trailing native separator; empty when this system has no such folder.
QString SpezialOrdner(int csidl);

// The user's send-to folder without a trailing separator; empty when it cannot be named.
QString SendenAnOrdner();

// File name of the program's send-to shortcut in that folder.
QString VerknuepfungsDateiname();

struct Verknuepfung
{
    QString ziel;          // the program file
    QString beschreibung;
    int iconIndex = -1;
    QString iconDatei;     // the icon is set only when given and iconIndex >= 0
    QStringList argumente; // fixed arguments before the files
    QString arbeitsordner;
};

// Writes the shortcut; true when it was saved completely.
bool VerknuepfungErstellen(const QString& linkDatei, const Verknuepfung& verknuepfung);

// The text of a desktop entry for the shortcut (the file content VerknuepfungErstellen writes elsewhere than Windows).
QString DesktopEintrag(const Verknuepfung& verknuepfung);

} // namespace shell
