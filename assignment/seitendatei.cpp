/*
 * Builds the side file's content in two stages, first as text and then as bytes. Text starts with
 * the record lines, which are either fixed lines or a filled template depending on the page, and
 * appends access, document type and folder. Record columns and hand-over values pass through
 * einzeilig on the way in, so only the templates and the code itself can open a new line. Bytes
 * splits the finished text again and encodes it line by line.
 */
#include "assignment/seitendatei.h"

#include "platform/windows1252.h"

#include <QVariant>

namespace seitendatei {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A value written into one line: line breaks and other control characters become blanks, so a value can never
// start a line of its own (a folder name "Archiv" + LF + "TABLENAME=KUNDEN" would reassign the document).
QString einzeilig(QString wert)
{
    for (QChar& c : wert) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return wert;
}

QString feld(const QSqlRecord& r, const char* name) { return einzeilig(r.value(QLatin1String(name)).toString()); }

// Lines at CR LF, CR or LF; a break at the very end opens no further line.
QStringList zeilen(const QString& text)
{
    QStringList liste;
    QString zeile;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            liste.append(zeile);
            zeile.clear();
            // CR LF counts as one break: "A", CR, LF, "B" gives two lines, where without this step
            // an empty one would stand between them.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            zeile.append(c);
        }
    }
    if (!zeile.isEmpty())
        liste.append(zeile);
    return liste;
}

// Fills the first placeholder written in exactly this case and brings the template's line breaks
// to CR LF, including one after the last line. A template without the placeholder keeps its
// wording.
QString vorlage(const QString& inhalt, const QString& id)
{
    QString text = inhalt;
    const QString platzhalter = QStringLiteral("<@TIRVOIDNR@>");
    const qsizetype pos = text.indexOf(platzhalter, 0, Qt::CaseSensitive);
    if (pos >= 0)
        text.replace(pos, platzhalter.size(), id);
    QString ergebnis;
    for (const QString& zeile : zeilen(text))
        ergebnis += zeile + CRLF;
    return ergebnis;
}

bool vertragsseite(tSeite s)
{
    return s == tSeite::spKundeVertrag || s == tSeite::spVertragsnummer
        || s == tSeite::spKfzKennzeichen;
}

} // namespace

QString KundenId(const Uebergabedaten& daten)
{
    if (daten.seite == tSeite::spKundeVertrag)
        return feld(daten.kunde, "TIRVOIDNR");
    return feld(daten.vertrag, "KEY");
}

QString Datensatzzeilen(const Uebergabedaten& daten)
{
    switch (daten.seite) {
    case tSeite::spGesellschaft:
        return QStringLiteral("TABLENAME=GESELL") + CRLF + QStringLiteral("TIRVOIDNR=") + feld(daten.gesellschaft, "TIRVOIDNR");
    case tSeite::spSchaden:
        return QStringLiteral("TABLENAME=SCHADEN") + CRLF + QStringLiteral("TIRVOIDNR=") + feld(daten.schaden, "TIRVOIDNR");
    case tSeite::spVorgang:
        return QStringLiteral("VORGANGSNR=") + feld(daten.vorgang, "NUMMER");
    case tSeite::spKundeVertrag:
    case tSeite::spVertragsnummer:
    case tSeite::spKfzKennzeichen:
        break;
    }
    // The pages with fixed lines have returned by now; the rest choose between the two templates
    // by the assignment.
    Q_ASSERT(vertragsseite(daten.seite));
    if (daten.zuordnung == Zuordnungsart::Vertrag)
        return vorlage(daten.iniInhaltVertrag, feld(daten.vertrag, "TIRVOIDNR"));
    return vorlage(daten.iniInhaltKunde, KundenId(daten));
}

QString Text(const Uebergabedaten& daten)
{
    QString text = Datensatzzeilen(daten);
    QString zugriff = einzeilig(daten.zugriff);
    // "A; B" becomes "A;B;". An empty list shrinks to the lone ";", which is why the next line
    // compares with that and leaves out ZUGRIFF.
    zugriff = zugriff.replace(QLatin1String("; "), QLatin1String(";")).trimmed() + QLatin1Char(';');
    if (zugriff != QLatin1String(";"))
        text += CRLF + QStringLiteral("ZUGRIFF=") + zugriff;
    if (!daten.dokTyp.trimmed().isEmpty())
        text += CRLF + QStringLiteral("DOKTYP=") + einzeilig(daten.dokTyp);
    // Each optional line brings its own break in front. After a template, which already ends in
    // one, the first of them is therefore preceded by an empty line; after the fixed record lines
    // it is not.
    if (daten.ordner != QLatin1String("Standardordner"))
        text += CRLF + QStringLiteral("ORDNER=") + einzeilig(daten.ordner);
    return text;
}

QByteArray Bytes(const QString& text)
{
    QByteArray bytes;
    // The last line gets its CR LF even if the text lacks one, and an empty text gives no bytes at
    // all.
    for (const QString& zeile : zeilen(text)) {
        bytes += windows1252::Kodieren(zeile);
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace seitendatei
