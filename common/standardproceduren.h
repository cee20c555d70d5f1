#pragma once

#include "common/warten.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QString>

// Small routines for files, folders, text and dates that many parts of the program use. They keep no state.

// The file version of a Windows program file (its fixed version information) as "major.minor.release.build";
// empty for files without version information and for anything that is no such program file.
QString GetDateiversion(const QString& FileName);
// The same on the bytes of a program file.
QString DateiversionAusPE(QByteArrayView daten);

// Size of the file in bytes, -1 when it cannot be opened at all.
qint64 GetTextFileSize(const QString& sFilename);

// Sets the last-write time of an existing file to the local date and time given (to the millisecond).
bool SetFileDateTime(const QString& FileName, const QDateTime& NewDateTime);

// Copies a file; asks before overwriting unless bOverwrite, and reports a missing source when bShowMessage.
// An existing target is replaced only by a complete copy.
bool MyCopyFile(const QString& sSourceFile, const QString& sDestFile, bool bShowMessage, bool bOverwrite);

// The user's documents folder and other shell folders (35 common application data, 36 the system's folder,
// 46 common documents), each ending with a separator; empty when the system cannot name it.
QString GetEigeneDateien();
QString GetSpezialPfad(int csidl);

// ISO 8601 week number (weeks begin on Monday; week 1 holds the year's first Thursday), 1 to 53.
int KalenderWoche(const QDate& t);

// A to Z and the umlauts Ä Ö Ü to lower case (MachKlein) or a to z and ä ö ü to upper case (MachGross);
// every other character stays.
QString MachKlein(const QString& sText);
QString MachGross(const QString& sText);

// Left <= X <= Right and Top <= Y <= Bottom: all four edges count as inside. Right and Bottom are QRect's
// right() and bottom(), so build the rectangle from its corners: QRect(QPoint(Left, Top), QPoint(Right, Bottom)).
bool IsPointInRect(const QPoint& Punkt, const QRect& Rechteck);

// The user's send-to folder without a trailing separator; empty when it cannot be named.
QString GetSendToFolder();

// Creates the send-to shortcut LinkFileName for the program AssocFileName. Args is a command-line text split
// like the program's own command line.
bool CreateShellLink(const QString& LinkFileName, const QString& AssocFileName, const QString& Desc, int IconIdx,
                     const QString& IconFileName, const QString& Args, const QString& WorkDir);

// Percent-encodes every UTF-16 code unit except A-Z a-z 0-9 ! $ ' ( ) * - . @ _ ~ (no UTF-8 step: ä is %E4).
QString URLEncode(const QString& ASrc);
