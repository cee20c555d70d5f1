#pragma once

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QMimeData;

// What a drop onto the program carries, turned into files: files of the file manager, virtual files of mail
// programs (written into a private temporary folder first), a dragged mail message, a web address.

enum class TDropSource { dsShell, dsURL };
enum class TDropState { dsNone, dsEnter, dsDrop };
enum class TDragCursor { dgCopy, dgMove, dgLink };

enum TFileTypeFlag : unsigned { ftFile = 1, ftDirectory = 2, ftVolume = 4, ftTemporary = 8 };
using TFileType = unsigned;

struct TOlMailItem
{
    bool IsMail = false;
    QString From, ReplyTo, Subject, Received, Size, Body;
};

struct TDropRec
{
    TDropSource DropSource = TDropSource::dsShell;
    QPoint Pt;
    Qt::MouseButton Button = Qt::LeftButton;
    Qt::KeyboardModifiers Shift;
    QString URL;
    QStringList Files;
    QList<TOlMailItem> MailInfos; // one per entry of Files
    QList<TFileType> FileTypes;   // one per entry of Files
    bool RemoveTemporary = false;
    // Virtual files that could not be written, each with its cause (German, for the user).
    QStringList Fehler;
};

namespace dropdaten {

// Record sizes of the two file group descriptor layouts (8-bit and UTF-16 names of up to 260 characters).
inline constexpr int DeskriptorGroesseA = 332;
inline constexpr int DeskriptorGroesseW = 592;

// The file names of a file group descriptor ("FileGroupDescriptor" or its "W" form): a 32-bit count, then the
// records. Records beyond the data's end are left out.
QStringList DateigruppenNamen(const QByteArray& deskriptor, bool unicode);

// The name of a virtual file in `ordner` (ending with a separator): only "._0-9a-zA-Z", every other character
// "_", runs of "_" one; a name that with the folder exceeds 250 characters, and an empty one, becomes the time
// "YYYYMMDD_HHNNSS" (with the old extension).
QString VirtuellerDateiname(const QString& name, const QString& ordner, const QDateTime& jetzt);

// `name` in `ordner`, or with "_1", "_2", ... before the extension when that file exists: never an existing file,
// nor one of `vergeben` (paths promised to files not written yet).
QString FreierPfad(const QString& ordner, const QString& name, const QSet<QString>& vergeben = {});

// The addresses of a "text/uri-list" (comment lines and blank lines skipped).
QList<QUrl> UriListe(const QByteArray& daten);

// The mail data of a dragged message (RFC 5322 bytes).
TOlMailItem MailkopfLesen(const QByteArray& nachricht);

// The kinds of the entries.
TFileType DateiArt(const QString& pfad, bool temporaer);

// The private folder for virtual files of this run (only the user may enter it), ending with a separator.
QString VirtuellerOrdner();

// Turns a drop's data into a record. In the state dsDrop virtual files are written; in dsEnter only named.
class TShellDropper final
{
public:
    TDragCursor DragCursor = TDragCursor::dgCopy;
    TDropRec ProcessDrop(const QMimeData& daten, TDropState zustand = TDropState::dsDrop) const;

    // Where virtual files go (tests); empty: VirtuellerOrdner().
    QString Ordner;
    // The clock of the time names (tests).
    std::function<QDateTime()> Jetzt;

private:
    void dateigruppe(const QMimeData& daten, TDropState zustand, TDropRec& rec) const;
    void nachricht(const QByteArray& bytes, TDropState zustand, TDropRec& rec) const;
    bool schreiben(const QString& pfad, const QByteArray& inhalt, TDropRec& rec) const;
    QString ordner() const;
    QDateTime jetzt() const;
};

} // namespace dropdaten
