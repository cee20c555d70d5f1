#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The settings file of the TIRVO program (name=value lines beside its program file) as far as the connection set-up
// reads it: the list of client databases and, for one of them, the connection values.
namespace tirvo {

struct IniZeilen
{
    QStringList zeilen;
    // false when a line could not be read (binary data, a line of absurd length, a read error): `zeilen` then holds
    // the lines before it.
    bool vollstaendig = true;
};

// Longest line that still counts as readable, and how much of a file is read at most.
inline constexpr qsizetype MaxZeilenLaenge = 32 * 1024;
inline constexpr qsizetype MaxDateiGroesse = 4 * 1024 * 1024;

// Lines end in CR LF, LF or CR; the file is Windows-1252.
IniZeilen IniZeilenAus(const QByteArray& inhalt);
IniZeilen IniZeilenLesen(const QString& datei);

// Every line holding "Mandant.List." gives one entry (the line without its first 13 characters); the last line of a
// complete file is not looked at.
QStringList MandantenListe(const IniZeilen& ini);
// The database name of an entry: the text before its first "=".
QString MandantenName(const QString& eintrag);
// The value of the first line whose name (before the first "=") equals `name`, letter case ignored.
QString IniWert(const QStringList& zeilen, const QString& name);

struct IniVerbindung
{
    QString pfad;
    QString passwort;
    QString vendorLib;
    // Set only when the file names no server of its own; then they replace the IP and port fields.
    std::optional<QString> ip;
    std::optional<QString> port;
};

// The values for database `name`; `tirvoOrdner` is the TIRVO program's folder (an embedded client library lies there).
IniVerbindung IniVerbindungsdaten(const QStringList& zeilen, const QString& name, const QString& tirvoOrdner);

} // namespace tirvo
