/*
 * Helpers for files, folders, text and dates, largely independent of each other. The longest path
 * reads a program file's version: on Windows GetDateiversion asks the system, elsewhere it hands
 * the file's bytes to DateiversionAusPE. That walks from the headers through the section table
 * into the resource tree, type, then name, then language, and ends in fixeVersion. Header and
 * resource fields are read through PeDaten, where a read beyond the data gives no value, and the
 * callers turn that into an empty version. MyCopyFile decides whether a target may be replaced and
 * leaves the writing to kopieren.
 */
#include "common/standardproceduren.h"

#include "common/parameter.h"
#include "platform/meldungen.h"
#include "platform/shell.h"

#ifdef Q_OS_WIN
#include "platform/win32/dateiversion.h"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace {

// Bounds-checked reads on the bytes of a program file: every offset and size comes from the file itself.
class PeDaten
{
public:
    explicit PeDaten(QByteArrayView daten) : m_daten(daten) {}

    // Compares laenge with the bytes left instead of adding it to offset, since the sum could wrap
    // around. An offset right at the end with length 0 still counts as contained.
    bool Enthaelt(quint64 offset, quint64 laenge) const
    {
        const auto groesse = static_cast<quint64>(m_daten.size());
        return offset <= groesse && laenge <= groesse - offset;
    }
    std::optional<quint16> U16(quint64 offset) const
    {
        if (!Enthaelt(offset, 2))
            return std::nullopt;
        // Put together byte by byte, lowest first, so neither alignment nor the byte order of the
        // machine matters: 0x64 0x86 gives 0x8664.
        return static_cast<quint16>(byte(offset) | (byte(offset + 1) << 8));
    }
    std::optional<quint32> U32(quint64 offset) const
    {
        if (!Enthaelt(offset, 4))
            return std::nullopt;
        return static_cast<quint32>(byte(offset) | (byte(offset + 1) << 8) | (byte(offset + 2) << 16)) |
               (static_cast<quint32>(byte(offset + 3)) << 24);
    }

private:
    // Does no check itself; U16 and U32 call it only after Enthaelt. The cast to quint8 keeps
    // bytes from 0x80 up from being sign-extended.
    quint32 byte(quint64 offset) const { return static_cast<quint8>(m_daten[static_cast<qsizetype>(offset)]); }
    // Only a view: the bytes belong to the caller and must outlive this object.
    QByteArrayView m_daten;
};

// One entry of the section table. DateiversionAusPE cuts rohGroesse down to what the file really
// holds before an entry is used, and rvaZuStelle relies on that.
struct Abschnitt
{
    quint32 adresse = 0;   // virtual address
    quint32 umfang = 0;    // virtual size
    quint32 rohGroesse = 0;
    quint32 rohOffset = 0;
};

// A stretch of the file that an RVA addresses: its file offset and how many bytes of the section follow.
struct Stelle
{
    quint64 offset = 0;
    quint64 verfuegbar = 0;
};

std::optional<Stelle> rvaZuStelle(const QList<Abschnitt>& abschnitte, quint32 rva)
{
    for (const Abschnitt& a : abschnitte) {
        // The sum is 64 bits wide so it cannot wrap. Example: adresse 0x3000, rohGroesse 0x600,
        // rohOffset 0x1200 and rva 0x3100 give offset 0x1300 with 0x500 bytes available.
        const quint64 ende = quint64(a.adresse) + qMax(a.umfang, a.rohGroesse);
        if (rva < a.adresse || rva >= ende)
            continue;
        const quint32 abstand = rva - a.adresse;
        if (abstand >= a.rohGroesse)
            return std::nullopt; // in the zero-filled tail of the section, not in the file
        return Stelle{quint64(a.rohOffset) + abstand, quint64(a.rohGroesse) - abstand};
    }
    return std::nullopt;
}

constexpr quint32 RT_VERSION = 16;
constexpr quint32 VS_VERSION_INFO = 1;
// The top bit of a resource entry. In the offset field it marks a further directory rather than
// data; in the id field it marks a name given as text rather than a number.
constexpr quint32 UNTERVERZEICHNIS = 0x80000000u;
constexpr quint32 FIXEDFILEINFO_SIGNATUR = 0xFEEF04BDu;

// One level of the resource tree: the entry with the wanted id (or the first one when any will do).
// Returns the entry's OffsetToData field.
std::optional<quint32> ressourcenEintrag(const PeDaten& pe, quint64 wurzel, quint64 umfang, quint32 verzeichnis,
                                         std::optional<quint32> gesuchteId)
{
    const quint64 stelle = wurzel + verzeichnis;
    // The first comparison must stand before the subtraction, which would wrap for a directory
    // beyond the resource area. 16 bytes is the size of the directory's header.
    if (verzeichnis > umfang || umfang - verzeichnis < 16)
        return std::nullopt;
    const auto benannt = pe.U16(stelle + 12);
    const auto nummeriert = pe.U16(stelle + 14);
    if (!benannt || !nummeriert)
        return std::nullopt;
    // Entries with text names and entries with numbers follow the header in one run of 8 bytes
    // each, so one loop over the sum covers both.
    const quint32 anzahl = quint32(*benannt) + *nummeriert;
    std::optional<quint32> erster;
    for (quint32 i = 0; i < anzahl; ++i) {
        const quint64 eintrag = stelle + 16 + quint64(i) * 8;
        // A count too large for the area ends the search but does not discard the first entry
        // already found.
        if (eintrag + 8 > wurzel + umfang)
            break;
        const auto name = pe.U32(eintrag);
        const auto ziel = pe.U32(eintrag + 4);
        if (!name || !ziel)
            break;
        if (!erster)
            erster = *ziel;
        if (gesuchteId && (*name & UNTERVERZEICHNIS) == 0 && *name == *gesuchteId)
            return *ziel;
    }
    if (gesuchteId && *gesuchteId == RT_VERSION)
        return std::nullopt; // the type must match; below it any name and language will do
    return erster;
}

QString fixeVersion(const PeDaten& pe, quint64 offset, quint64 verfuegbar)
{
    // VS_VERSIONINFO: wLength, wValueLength, wType, L"VS_VERSION_INFO\0", padding to 32 bits, VS_FIXEDFILEINFO.
    const auto wLength = pe.U16(offset);
    const auto wValueLength = pe.U16(offset + 2);
    // An empty value means the block carries no fixed version information.
    if (!wLength || !wValueLength || *wValueLength == 0)
        return {};
    // The length the block claims counts only as far as bytes are really there.
    const quint64 block = qMin<quint64>(*wLength, verfuegbar);
    static const char16_t schluessel[] = u"VS_VERSION_INFO";
    // 16 rounds for 15 letters, so the terminating NUL is compared as well and a longer key does
    // not match.
    for (int i = 0; i < 16; ++i) {
        const auto c = pe.U16(offset + 6 + quint64(i) * 2);
        if (!c || *c != schluessel[i])
            return {};
    }
    const quint64 wert = 40; // 6 + 32, aligned to 4
    // 52 bytes is the size of VS_FIXEDFILEINFO; both the declared value and the block must hold
    // all of it.
    if (*wValueLength < 52 || block < wert + 52)
        return {};
    const auto signatur = pe.U32(offset + wert);
    const auto ms = pe.U32(offset + wert + 8);
    const auto ls = pe.U32(offset + wert + 12);
    if (!signatur || !ms || !ls || *signatur != FIXEDFILEINFO_SIGNATUR)
        return {};
    // Each 32-bit half carries two numbers of 16 bits: ms 0x00060001 and ls 0x1DB10000 give
    // 6.1.7601.0.
    return QStringLiteral("%1.%2.%3.%4").arg(*ms >> 16).arg(*ms & 0xFFFF).arg(*ls >> 16).arg(*ls & 0xFFFF);
}

} // namespace

QString DateiversionAusPE(QByteArrayView daten)
{
    const PeDaten pe(daten);
    // 64 bytes is the size of the DOS header, whose last field at 0x3C holds the offset of the PE
    // header.
    if (!pe.Enthaelt(0, 64) || daten[0] != 'M' || daten[1] != 'Z')
        return {};
    const auto lfanew = pe.U32(0x3C);
    // 24 bytes are the 4-byte signature and the 20-byte COFF header. The range check must come
    // first, because sliced() requires a range inside the data.
    if (!lfanew || !pe.Enthaelt(*lfanew, 24) || daten.sliced(*lfanew, 4) != QByteArrayView("PE\0\0", 4))
        return {};
    const quint64 coff = quint64(*lfanew) + 4;
    const auto anzahlAbschnitte = pe.U16(coff + 2);
    const auto optionalGroesse = pe.U16(coff + 16);
    const quint64 optional = coff + 20;
    const auto magic = pe.U16(optional);
    if (!anzahlAbschnitte || !optionalGroesse || !magic)
        return {};
    quint64 anzahlFeld = 0;
    quint64 verzeichnisse = 0;
    // 0x10B is the 32-bit format and 0x20B the 64-bit one. Wider fields in the latter move the
    // directory count and the directories 16 bytes further back.
    if (*magic == 0x10B) {
        anzahlFeld = 92;
        verzeichnisse = 96;
    } else if (*magic == 0x20B) {
        anzahlFeld = 108;
        verzeichnisse = 112;
    } else {
        return {};
    }
    const auto anzahlVerzeichnisse = pe.U32(optional + anzahlFeld);
    // Resources are the third data directory (index 2), so at least three must be declared and fit
    // into the optional header.
    if (!anzahlVerzeichnisse || *anzahlVerzeichnisse < 3 || verzeichnisse + 3 * 8 > *optionalGroesse)
        return {};
    const auto ressourcenRva = pe.U32(optional + verzeichnisse + 2 * 8);
    const auto ressourcenGroesse = pe.U32(optional + verzeichnisse + 2 * 8 + 4);
    if (!ressourcenRva || !ressourcenGroesse || *ressourcenRva == 0)
        return {};

    QList<Abschnitt> abschnitte;
    const quint64 tabelle = optional + *optionalGroesse;
    for (quint32 i = 0; i < *anzahlAbschnitte; ++i) {
        const quint64 kopf = tabelle + quint64(i) * 40;
        // With the 40 bytes of the header confirmed, the U32 reads below always have a value and
        // can be dereferenced unchecked.
        if (!pe.Enthaelt(kopf, 40))
            break;
        Abschnitt a;
        a.umfang = *pe.U32(kopf + 8);
        a.adresse = *pe.U32(kopf + 12);
        a.rohGroesse = *pe.U32(kopf + 16);
        a.rohOffset = *pe.U32(kopf + 20);
        // A section that starts beyond the end of the file is left out; otherwise the subtraction
        // in the next step would wrap to a huge size.
        if (!pe.Enthaelt(a.rohOffset, 0))
            continue;
        a.rohGroesse = static_cast<quint32>(qMin<quint64>(a.rohGroesse, quint64(daten.size()) - a.rohOffset));
        abschnitte << a;
    }

    const auto wurzel = rvaZuStelle(abschnitte, *ressourcenRva);
    if (!wurzel)
        return {};
    const quint64 umfang = qMin<quint64>(wurzel->verfuegbar, *ressourcenGroesse);

    // Directory offsets in the tree count from the start of the resource area, so the root is 0.
    // The type and name levels must lead to another directory, the language level to data.
    const auto typ = ressourcenEintrag(pe, wurzel->offset, umfang, 0, RT_VERSION);
    if (!typ || (*typ & UNTERVERZEICHNIS) == 0)
        return {};
    const auto name = ressourcenEintrag(pe, wurzel->offset, umfang, *typ & ~UNTERVERZEICHNIS, VS_VERSION_INFO);
    if (!name || (*name & UNTERVERZEICHNIS) == 0)
        return {};
    const auto sprache = ressourcenEintrag(pe, wurzel->offset, umfang, *name & ~UNTERVERZEICHNIS, std::nullopt);
    // The leaf is a 16-byte data entry. Its size is compared with the rest of the area, again only
    // after the offset itself is known to lie inside.
    if (!sprache || (*sprache & UNTERVERZEICHNIS) != 0 || *sprache > umfang || umfang - *sprache < 16)
        return {};
    const auto datenRva = pe.U32(wurzel->offset + *sprache);
    const auto datenGroesse = pe.U32(wurzel->offset + *sprache + 4);
    if (!datenRva || !datenGroesse)
        return {};
    // Unlike the offsets in the tree, the data entry holds an RVA, so it has to go through the
    // section table again.
    const auto version = rvaZuStelle(abschnitte, *datenRva);
    if (!version)
        return {};
    return fixeVersion(pe, version->offset, qMin<quint64>(version->verfuegbar, *datenGroesse));
}

QString GetDateiversion(const QString& FileName)
{
#ifdef Q_OS_WIN
    // The system call gets the path with backslashes, while Qt paths use forward slashes.
    return QString::fromStdWString(win32::Dateiversion(QDir::toNativeSeparators(FileName).toStdWString()));
#else
    QFile datei(FileName);
    if (!QFileInfo(FileName).isFile() || !datei.open(QIODevice::ReadOnly))
        return {};
    const qint64 groesse = datei.size();
    // Too short for a DOS header, so there is no version to find and no need to map the file.
    if (groesse < 64)
        return {};
    // Mapping avoids reading a large program file in full when only its headers and resources are
    // needed. The result is a string of its own, finished before unmap() takes the bytes away.
    if (uchar* abbild = datei.map(0, groesse)) {
        const QString version =
            DateiversionAusPE(QByteArrayView(reinterpret_cast<const char*>(abbild), static_cast<qsizetype>(groesse)));
        datei.unmap(abbild);
        return version;
    }
    // Where the file cannot be mapped, its whole content is read instead.
    return DateiversionAusPE(datei.readAll());
#endif
}

qint64 GetTextFileSize(const QString& sFilename)
{
    // Reading needs no write access, so a file another program holds open or a read-only file still gives its size.
    if (!QFileInfo(sFilename).isFile())
        return -1;
    QFile datei(sFilename);
    if (!datei.open(QIODevice::ReadOnly))
        return -1;
    return datei.size();
}

bool SetFileDateTime(const QString& FileName, const QDateTime& NewDateTime)
{
    if (!NewDateTime.isValid() || !QFileInfo(FileName).isFile())
        return false;
    QFile datei(FileName);
    // ExistingOnly keeps the open from creating an empty file if the file disappears after the
    // check above.
    if (!datei.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return false;
    const bool gesetzt = datei.setFileTime(NewDateTime.toUTC(), QFileDevice::FileModificationTime);
    datei.close();
    return gesetzt;
}

namespace {

// The copy goes to a temporary file beside the target and replaces it only when it is complete.
bool kopieren(QFile& quelle, const QString& ziel)
{
    // Expects quelle to be open for reading and copies from its current position. Without commit()
    // the target stays as it was.
    QSaveFile kopie(ziel);
    if (!kopie.open(QIODevice::WriteOnly))
        return false;
    char block[4096];
    for (;;) {
        const qint64 gelesen = quelle.read(block, sizeof block);
        if (gelesen < 0) {
            // After cancelWriting() commit() discards the temporary file and returns false, so
            // failures and success share the one exit below.
            kopie.cancelWriting();
            break;
        }
        if (gelesen == 0)
            break;
        if (kopie.write(block, gelesen) != gelesen) {
            kopie.cancelWriting();
            break;
        }
    }
    return kopie.commit();
}

} // namespace

bool MyCopyFile(const QString& sSourceFile, const QString& sDestFile, bool bShowMessage, bool bOverwrite)
{
    QFile quelle(sSourceFile);
    if (!QFileInfo(sSourceFile).isFile() || !quelle.open(QIODevice::ReadOnly)) {
        if (bShowMessage)
            meldungen().Fehler(QStringLiteral("Ursprungsdatei ") + sSourceFile +
                               QStringLiteral("\nExistiert nicht!Kopieren nicht möglich!"));
        return false;
    }
    // A free target or bOverwrite needs no question. If the copying itself fails, the caller
    // learns it only from the return value.
    if (!QFileInfo::exists(sDestFile) || bOverwrite)
        return kopieren(quelle, sDestFile);
    // Without messages nobody can be asked, so an existing target is kept and the call counts as
    // failed.
    if (!bShowMessage)
        return false;
    const Knopf antwort = meldungen().Frage(
        QStringLiteral("Soll die Datei ") + sDestFile + QStringLiteral("\nüberschrieben werden?"),
        Knopf::Ja | Knopf::Nein, 0, MeldungsArt::Information);
    return antwort == Knopf::Ja && kopieren(quelle, sDestFile);
}

QString GetEigeneDateien()
{
    return shell::SpezialOrdner(shell::CSIDL_PERSONAL);
}

QString GetSpezialPfad(int csidl)
{
    return shell::SpezialOrdner(csidl);
}

int KalenderWoche(const QDate& t)
{
    // Qt returns 0 for an invalid date.
    return t.weekNumber();
}

namespace {

// Moves the letters von..bis by abstand and swaps the umlauts of the first list for those of the second.
QString buchstabenUmsetzen(const QString& sText, char16_t von, char16_t bis, int abstand, QStringView umlaute,
                           QStringView ersatz)
{
    // Letters pair up by position, so ersatz must be at least as long as umlaute. Example: with
    // abstand 32, A (65) becomes a (97), and Ä at position 0 takes ä at position 0.
    QString text = sText;
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u >= von && u <= bis)
            c = QChar(u + abstand);
        else if (const qsizetype i = umlaute.indexOf(c); i >= 0)
            c = ersatz[i];
    }
    return text;
}

} // namespace

QString MachKlein(const QString& sText)
{
    return buchstabenUmsetzen(sText, u'A', u'Z', 32, u"ÄÖÜ", u"äöü");
}

QString MachGross(const QString& sText)
{
    return buchstabenUmsetzen(sText, u'a', u'z', -32, u"äöü", u"ÄÖÜ");
}

bool IsPointInRect(const QPoint& Punkt, const QRect& Rechteck)
{
    // Not QRect::contains: it normalises a rectangle whose Right lies left of its Left.
    return Rechteck.left() <= Punkt.x() && Punkt.x() <= Rechteck.right() && Rechteck.top() <= Punkt.y() &&
           Punkt.y() <= Rechteck.bottom();
}

QString GetSendToFolder()
{
    return shell::SendenAnOrdner();
}

bool CreateShellLink(const QString& LinkFileName, const QString& AssocFileName, const QString& Desc, int IconIdx,
                     const QString& IconFileName, const QString& Args, const QString& WorkDir)
{
    shell::Verknuepfung v;
    v.ziel = AssocFileName;
    v.beschreibung = Desc;
    v.iconIndex = IconIdx;
    v.iconDatei = IconFileName;
    // The shortcut takes a list, so the text is split here: -a "b c" becomes the two arguments -a
    // and b c.
    v.argumente = ParameterListe(Args);
    v.arbeitsordner = WorkDir;
    return shell::VerknuepfungErstellen(LinkFileName, v);
}

QString URLEncode(const QString& ASrc)
{
    // The tilde is kept directly rather than encoded and turned back afterwards, which would also turn the
    // encoding of a code unit such as U+07E5 ("%7E5") into "~5".
    QString ergebnis;
    // Room for %XX per character. Code units above 0xFF need more, and the string then grows by
    // itself.
    ergebnis.reserve(ASrc.size() * 3);
    for (const QChar c : ASrc) {
        const char16_t u = c.unicode();
        const bool behalten = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                              QStringView(u"!$'()*-.@_~").contains(c);
        if (behalten)
            ergebnis += c;
        else
            ergebnis += u'%' + QStringLiteral("%1").arg(uint(u), 2, 16, QLatin1Char('0')).toUpper();
    }
    return ergebnis;
}
