/*
 * Turns the bytes of a settings file into lines and picks connection values out of them.
 * IniZeilenLesen reads the file and hands it to IniZeilenAus; MandantenListe and MandantenName
 * then give the database names, and IniVerbindungsdaten uses one name as the prefix of the
 * settings it looks up through IniWert. Damage does not stop the reading: the lines before it are
 * kept and vollstaendig turns false.
 */
#include "tirvo/tirvoini.h"

#include "platform/windows1252.h"

#include <QFile>

#include <algorithm>

namespace tirvo {

namespace {

const QString& backslash()
{
    static const QString b = QStringLiteral("\\");
    return b;
}

bool nurZiffern(QStringView text)
{
    // True for an empty text as well, so the caller checks the length itself.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

IniZeilen IniZeilenAus(const QByteArray& inhalt)
{
    IniZeilen ergebnis;
    const qsizetype ende = std::min(inhalt.size(), MaxDateiGroesse);
    if (inhalt.size() > MaxDateiGroesse)
        ergebnis.vollstaendig = false;
    qsizetype anfang = 0;
    while (anfang < ende) {
        qsizetype pos = anfang;
        while (pos < ende && inhalt.at(pos) != '\n' && inhalt.at(pos) != '\r')
            ++pos;
        const QByteArrayView zeile(inhalt.constData() + anfang, pos - anfang);
        // A text file holds no NUL bytes; a line with one, or one longer than any settings line, is not text.
        if (zeile.size() > MaxZeilenLaenge || zeile.contains('\0') || (pos == ende && ende < inhalt.size())) {
            ergebnis.vollstaendig = false;
            break;
        }
        ergebnis.zeilen.append(windows1252::Dekodieren(zeile.toByteArray()));
        // CR LF counts as one line end. In "a=1\r\nb=2" the first line ends at 3, pos moves to 4
        // and the next line starts at 5.
        if (pos < ende && inhalt.at(pos) == '\r' && pos + 1 < ende && inhalt.at(pos + 1) == '\n')
            ++pos;
        anfang = pos + 1;
    }
    return ergebnis;
}

IniZeilen IniZeilenLesen(const QString& datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) {
        IniZeilen leer;
        leer.vollstaendig = false;
        return leer;
    }
    // One byte more than the limit is requested, so that IniZeilenAus can tell a file that is too
    // long from one that just fits.
    const QByteArray inhalt = f.read(MaxDateiGroesse + 1);
    IniZeilen ergebnis = IniZeilenAus(inhalt);
    if (f.error() != QFileDevice::NoError)
        ergebnis.vollstaendig = false;
    return ergebnis;
}

QStringList MandantenListe(const IniZeilen& ini)
{
    static const QString kennung = QStringLiteral("Mandant.List.");
    QStringList liste;
    // A complete file's last line is not walked; a file that broke off ends with its last readable line.
    const qsizetype bis = ini.vollstaendig ? ini.zeilen.size() - 1 : ini.zeilen.size();
    for (qsizetype i = 0; i < bis; ++i) {
        const QString& zeile = ini.zeilen.at(i);
        if (zeile.contains(kennung))
            liste.append(zeile.mid(13));
    }
    return liste;
}

QString MandantenName(const QString& eintrag)
{
    const qsizetype gleich = eintrag.indexOf(QLatin1Char('='));
    return gleich < 0 ? eintrag : eintrag.left(gleich);
}

QString IniWert(const QStringList& zeilen, const QString& name)
{
    for (const QString& zeile : zeilen) {
        const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
        // The name is compared untrimmed, and the value keeps later "=" signs: "x=a=b" gives
        // "a=b".
        if (gleich >= 0 && QStringView(zeile).left(gleich).compare(name, Qt::CaseInsensitive) == 0)
            return zeile.mid(gleich + 1);
    }
    return {};
}

IniVerbindung IniVerbindungsdaten(const QStringList& zeilen, const QString& name, const QString& tirvoOrdner)
{
    IniVerbindung v;
    v.pfad = IniWert(zeilen, name + QStringLiteral(".Params.Database"));
    v.passwort = IniWert(zeilen, name + QStringLiteral(".Params.Password"));
    QString server = IniWert(zeilen, name + QStringLiteral(".Params.Server"));
    v.vendorLib = IniWert(zeilen, name + QStringLiteral(".VendorLib"));
    const QString basePath = IniWert(zeilen, QStringLiteral("BasePath"));
    // BasePath and name are joined without a separator. The result ends in a backslash, so a path
    // that got this prefix is not prefixed again further down.
    const QString vorBasePath = basePath + name + backslash();

    if (v.vendorLib.toLower().contains(QLatin1String("fbembed."))) {
        QString ordner = tirvoOrdner;
        if (!ordner.isEmpty() && !ordner.endsWith(QLatin1Char('\\')) && !ordner.endsWith(QLatin1Char('/')))
            ordner += tirvoOrdner.contains(QLatin1Char('\\')) ? backslash() : QStringLiteral("/");
        v.vendorLib = ordner + v.vendorLib;
        if (!v.pfad.contains(QLatin1Char('\\')))
            v.pfad = vorBasePath + v.pfad;
    }

    if (server.isEmpty()) {
        server = QStringLiteral("127.0.0.1/3050");
        // "srv/3051:C:\d\x.fdb" is split at the slash into "srv" and "3051:C:\d\x.fdb"; the colon
        // at 4 then moves the port over, which leaves ip "srv", port "3051" and path "C:\d\x.fdb".
        // In "srv/C:\d\x.fdb" the colon stands at 1 behind a letter, so the path stays whole and
        // port stays unset.
        const qsizetype schraeg = v.pfad.indexOf(QLatin1Char('/'));
        if (schraeg >= 0) {
            server = v.pfad.left(schraeg);
            v.pfad.remove(0, schraeg + 1);
            // host/port:path — the port before the drive letter; TIRVO writes four digits, but a server may
            // listen on any port, and a five-digit one must not end up in the path
            const qsizetype doppelpunkt = v.pfad.indexOf(QLatin1Char(':'));
            if (doppelpunkt == 4 || (doppelpunkt > 0 && doppelpunkt <= 5 && nurZiffern(v.pfad.left(doppelpunkt)))) {
                server += QLatin1Char('/') + v.pfad.left(doppelpunkt);
                v.pfad.remove(0, doppelpunkt + 1);
            }
        }
        if (!v.pfad.contains(QLatin1Char('\\')))
            v.pfad = vorBasePath + v.pfad;
        const qsizetype trenner = server.indexOf(QLatin1Char('/'));
        if (trenner < 0) {
            v.ip = server;
        } else {
            v.ip = server.left(trenner);
            v.port = server.mid(trenner + 1);
        }
    }
    return v;
}

} // namespace tirvo
