/*
 * Builds the SQL for the lists of a customer's folders and documents and for those of a contract's
 * claims, runs it and returns the rows or an error text. A Befehl carries a statement with its
 * values in the order of the question marks; Abfragen binds them, and Befehl::Text writes them
 * into the statement only for messages. Sort columns cannot be bound and are checked before they
 * become part of the text. Stored folder names start with ROOT, which is taken off for display and
 * put back for the query. Further functions derive a document's kind and its possible path in the
 * archive.
 */
#include "tirvo/dokumentanzeige.h"

#include "tirvo/suchbefehle.h"
#include "tirvo/tirvoconn.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace dokumentanzeige {

namespace {

// The list statements leave MEMO out: the driver would read every document's content with its row. The content
// is streamed when a document is shown.
constexpr auto DokumentSpalten =
    "select BRIEFE.TIRVOIDNR, BRIEFE.BEARBDAT, BRIEFE.BEARBZEIT, BRIEFE.BFTYP,BRIEFE.DMS_DATUM, BRIEFE.ERSTELLT, "
    "BRIEFE.ERSTELLTZEIT,  BRIEFE.DMS_TYP, BRIEFE.TITEL, BRIEFE.VONAN, BRIEFE.COMPRESSION";

// Sort columns and directions come from the program's own column titles, never from outside; what is not a list
// of field names falls back to the default. The direction goes with every field: " ERSTELLT,ERSTELLTZEIT " with
// " DESC " behind it alone would sort the days upwards and only the times within a day downwards.
QString sortierTeil(const QString& spalte, const QString& richtung)
{
    // Column names cannot be bound as values, so this pattern is what keeps quotes, brackets and
    // semicolons out of the statement.
    static const QRegularExpression felder(QStringLiteral("^[ A-Za-z0-9_.,]*$"));
    const QString s = felder.match(spalte).hasMatch() && !spalte.trimmed().isEmpty() ? spalte
                                                                                      : QString::fromLatin1(StandardSpalte);
    // Only the exact ascending constant is accepted; anything else sorts downwards.
    const QString r = richtung == QLatin1String(Aufsteigend) ? richtung : QString::fromLatin1(Absteigend);
    QStringList teile;
    // " ERSTELLT,ERSTELLTZEIT " with " DESC " becomes " order by ERSTELLT DESC ,ERSTELLTZEIT DESC
    // ". The direction must bring its own leading blank, since each field is trimmed.
    for (const QString& feld : s.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!feld.trimmed().isEmpty())
            teile << feld.trimmed() + r;
    return QStringLiteral(" order by ") + teile.join(QLatin1Char(','));
}

} // namespace

// Replaces the question marks from left to right with the values as literals; any beyond the last
// value stay as they are.
QString Befehl::Text() const
{
    QString text;
    qsizetype n = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?') && n < werte.size())
            text += tirvo::SqlLiteral(werte.at(n++).toString());
        else
            text += c;
    }
    return text;
}

Befehl ArchivBefehl()
{
    return {QStringLiteral("select VAL_CHAR from registry where mainkey = 'DMS/ARCHIV' and \"NAME\"='VERZEICHNIS' "),
            {}};
}

// The left join keeps documents without a link; they give a null folder, which OrdnerListe drops
// because its standard folder stands for them.
Befehl OrdnerBefehl(const QString& id)
{
    return {QStringLiteral("select distinct LINKOBJECT.ORDNER  from BRIEFE left join LINKOBJECT ON "
                           "BRIEFE.TIRVOIDNR=LINKOBJECT.KEY  where BRIEFE.KEY=? order by LINKOBJECT.ORDNER"),
            {id}};
}

// Alle or an empty folder adds no condition. The id's question mark comes first, so a folder value
// must be appended after it.
Befehl DokumenteBefehl(const QString& id, const QString& ordner, const QString& spalte, const QString& richtung)
{
    Befehl b{QString::fromLatin1(DokumentSpalten) +
                 QStringLiteral(", LINKOBJECT.ORDNER  from BRIEFE left join LINKOBJECT ON "
                                "BRIEFE.TIRVOIDNR=LINKOBJECT.KEY  where BRIEFE.KEY=? "),
             {id}};
    // A document without a link has a null folder through the left join, one with a link may have
    // an empty one; both belong here.
    if (ordner == QLatin1String(Standardordner)) {
        b.sql += QStringLiteral(" and (LINKOBJECT.ORDNER='' or LINKOBJECT.ORDNER is null) ");
    } else if (ordner != QLatin1String(Alle) && !ordner.isEmpty()) {
        b.sql += QStringLiteral(" and LINKOBJECT.ORDNER=? ");
        // Choosing "Rechnungen" looks for "ROOTRechnungen", the reverse of OrdnerOhneRoot.
        b.werte << QString(QStringLiteral("ROOT") + ordner);
    }
    b.sql += sortierTeil(spalte, richtung);
    return b;
}

// The documents hang on the claims, not on the contract itself: the id selects the SCHADEN rows,
// and their TIRVOIDNR is the KEY of the documents.
Befehl SchadenDokumenteBefehl(const QString& vertragId, const QString& spalte, const QString& richtung)
{
    return {QString::fromLatin1(DokumentSpalten) +
                QStringLiteral("  from SCHADEN join BRIEFE ON BRIEFE.KEY=SCHADEN.TIRVOIDNR  where SCHADEN.KEY=? ") +
                sortierTeil(spalte, richtung),
            {vertragId}};
}

// Removes only the first ROOT, in capitals and wherever it stands: "ROOTRechnungen" gives
// "Rechnungen", "ROOT" alone gives an empty name.
QString OrdnerOhneRoot(const QString& ordner)
{
    QString o = ordner;
    const qsizetype stelle = o.indexOf(QLatin1String("ROOT"));
    if (stelle >= 0)
        o.remove(stelle, 4);
    return o.trimmed();
}

QStringList OrdnerListe(const QStringList& gespeichert)
{
    QStringList liste{QString::fromLatin1(Alle), QString::fromLatin1(Standardordner)};
    for (const QString& o : gespeichert) {
        const QString ohne = OrdnerOhneRoot(o);
        if (!ohne.isEmpty())
            liste << ohne;
    }
    return liste;
}

void Sortierung::Klick(const QString& feld)
{
    // The default " ERSTELLT,ERSTELLTZEIT " is the sort by "Erstellt am": its title turns the direction.
    const QString erstesFeld = Spalte().section(QLatin1Char(','), 0, 0).trimmed();
    // Another column is taken over with the current direction; only a click on the leading sort
    // field turns it round.
    if (feld.trimmed() != erstesFeld) {
        spalte = feld;
        return;
    }
    richtung = Richtung() == QLatin1String(Absteigend) ? QString::fromLatin1(Aufsteigend)
                                                        : QString::fromLatin1(Absteigend);
}

// Upper and lower case do not matter. After the fixed names, any type with a colon in it counts as
// Rtf.
Art ArtAusBftyp(const QString& bftyp)
{
    const QString t = bftyp.toUpper();
    if (t == QLatin1String("DMS-PDF"))
        return Art::Pdf;
    if (t == QLatin1String("DMS-JPG"))
        return Art::Jpg;
    if (t == QLatin1String("DMS-PNG"))
        return Art::Png;
    if (t == QLatin1String("DMS-EML"))
        return Art::Eml;
    if (t == QLatin1String("DMS-TIF"))
        return Art::Tif;
    if (t == QLatin1String("DMS-RTF") || t.contains(QLatin1Char(':')))
        return Art::Rtf;
    return Art::Keine;
}

QString Endung(Art art)
{
    // Without a default branch, compilers can warn when a new Art is missing here.
    switch (art) {
    case Art::Pdf:
        return QStringLiteral("pdf");
    case Art::Jpg:
        return QStringLiteral("jpg");
    case Art::Png:
        return QStringLiteral("png");
    case Art::Eml:
        return QStringLiteral("eml");
    case Art::Tif:
        return QStringLiteral("tif");
    case Art::Rtf:
        return QStringLiteral("rtf");
    case Art::Keine:
        break;
    }
    return {};
}

// Only builds the path and does not look whether the file exists. An unset archive, which
// ArchivLesen returns as a single blank, gives an empty path.
QString ArchivKandidat(const QString& archiv, const QDate& dmsDatum, const QString& id, Art art)
{
    if (archiv.trimmed().isEmpty() || !dmsDatum.isValid() || art == Art::Keine)
        return {};
    // The id names a file: a separator or ".." in it would lead out of the archive.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.contains(QLatin1Char('\\')) || id.contains(QLatin1String("..")))
        return {};
    // The year follows the archive text directly, so that text must end in a separator:
    // "D:\Archiv\", 2019, "A1" and Pdf give "D:\Archiv\2019\A1.pdf" on Windows.
    return archiv + QString::number(dmsDatum.year()).rightJustified(4, QLatin1Char('0')) + QDir::separator() + id +
           QLatin1Char('.') + Endung(art);
}

// offen tells an empty result from a failed query: it is set only after success, while a failure
// fills fehler with the given text and the complete statement.
Liste Abfragen(const QSqlDatabase& db, const Befehl& befehl, const char* fehlertext)
{
    Liste l;
    QSqlQuery q(db);
    // The rows are read once from front to back, so the driver need not keep them for going back.
    q.setForwardOnly(true);
    bool ok = q.prepare(befehl.sql);
    if (ok) {
        for (const QVariant& w : befehl.werte)
            q.addBindValue(w);
        ok = q.exec();
    }
    if (!ok) {
        l.fehler = QString::fromUtf8(fehlertext) + befehl.Text();
        return l;
    }
    while (q.next())
        l.zeilen << q.record();
    l.offen = true;
    return l;
}

Liste VertraegeAbfragen(const QSqlDatabase& db, const QString& kundeId)
{
    Liste l;
    // This statement arrives complete with the id in it, so it runs without prepare and the error
    // can show it as it is.
    const QString sql = tirvo::KundeVertraegeAlle(kundeId);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        l.fehler = QString::fromUtf8(FehlerKundenvertraege) + sql;
        return l;
    }
    while (q.next())
        l.zeilen << q.record();
    l.offen = true;
    return l;
}

// Keeps the chosen folder when moving to another id if that one has it too, otherwise falls back
// to Alle.
QString Ordnerwahl::Laden(const QSqlDatabase& db, const QString& id)
{
    // The same id is not queried again; the current choice is returned.
    if (m_geladen && m_letzteId == id)
        return m_gewaehlt;
    const QString merk = m_gewaehlt;
    QStringList gespeichert;
    const Befehl b = OrdnerBefehl(id);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // If the query fails, the list simply consists of the two fixed entries.
    if (q.prepare(b.sql)) {
        q.addBindValue(id);
        if (q.exec())
            while (q.next())
                gespeichert << q.value(0).toString();
    }
    m_ordner = OrdnerListe(gespeichert);
    m_letzteId = id;
    m_geladen = true;
    m_gewaehlt = m_ordner.contains(merk) ? merk : QString::fromLatin1(Alle);
    return m_gewaehlt;
}

// A missing row, a failed query and a blank value all give a single blank, which ArchivKandidat
// treats as no archive. Any other value is returned untrimmed.
QString ArchivLesen(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (q.exec(ArchivBefehl().sql) && q.next()) {
        const QString wert = q.value(0).toString();
        return wert.trimmed().isEmpty() ? QStringLiteral(" ") : wert;
    }
    return QStringLiteral(" ");
}

} // namespace dokumentanzeige
