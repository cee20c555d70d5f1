/*
 * Builds a document's file name from a scheme string of placeholders such as <@belegart@> plus one
 * <@TZ...@> tag that holds the separator. DateinameGenerieren reads the date, fills the date
 * pattern inside the document type, collects a value for each placeholder from the rows of the
 * current page, and passes the joined text through GueltigerDateiname. SchemaEintraege and
 * SchemaAusEintraegen turn the same scheme string into an editable list and back. The functions
 * share no changing state; an empty result means that no name could be formed.
 */
#include "assignment/dateiname.h"

#include <QFileInfo>

namespace {

// German names, independent of the system locale; index 0 is January / Sunday as in the document dates.
const char* const MonateLang[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                  "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const char* const MonateKurz[] = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
const char* const TageLang[] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                "Donnerstag", "Freitag", "Samstag"};
const char* const TageKurz[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

QString u8(const char* t)
{
    return QString::fromUtf8(t);
}

QString zweistellig(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Separator and the scheme without its separator placeholder.
QString trennzeichenAbtrennen(QString& aufbau)
{
    const QString tz = QStringLiteral("<@TZ");
    // For "<@TZ-@><@belegart@>" this returns "-" and leaves "<@belegart@>" in the caller's string.
    // A tag with nothing in it gives an empty separator, whereas a missing tag gives "_".
    const int pos = aufbau.indexOf(tz);
    if (pos < 0)
        return QStringLiteral("_");
    const int ende = aufbau.indexOf(QLatin1Char('@'), pos + tz.size());
    // Without a closing @ everything after the tag counts as separator, and the scheme ends before
    // the tag.
    if (ende < 0) {
        const QString trenn = aufbau.mid(pos + tz.size());
        aufbau.truncate(pos);
        return trenn;
    }
    const QString trenn = aufbau.mid(pos + tz.size(), ende - pos - tz.size());
    int schluss = ende + 1;
    if (schluss < aufbau.size() && aufbau.at(schluss) == QLatin1Char('>'))
        ++schluss;
    aufbau.remove(pos, schluss - pos);
    return trenn;
}

QStringList platzhalterLesen(const QString& rest)
{
    QStringList namen;
    int pos = 0;
    // Only the names are collected: "<@typ@>x<@kfz@>" yields typ and kfz, and the x is dropped.
    // Repeated names are kept, and an unclosed placeholder ends the reading.
    while ((pos = rest.indexOf(QStringLiteral("<@"), pos)) >= 0) {
        const int ende = rest.indexOf(QStringLiteral("@>"), pos + 2);
        if (ende < 0)
            break;
        namen << rest.mid(pos + 2, ende - pos - 2);
        pos = ende + 2;
    }
    return namen;
}

QString wert(const QVariantMap& zeile, const char* spalte)
{
    // A missing column reads as an empty string.
    return zeile.value(QString::fromLatin1(spalte)).toString();
}

} // namespace

// The steps build on each other: replacing can create runs of underscores, collapsing them leaves
// at most one at the front, and removing that one can expose a device name. "_CON" becomes "CON"
// and then "CON_", so the device test has to come last.
QString GueltigerDateiname(const QString& text)
{
    if (text.isEmpty())
        return text;
    // The set of the scheme, and what else Windows cannot hold in a name: control characters, and a surrogate
    // that is not part of a pair (no file system encoding can write it).
    static const QString verboten = QString::fromUtf8("<>?\":|\\/*#'°^[]{};,@$&!|%=+");
    QString s = text;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A complete surrogate pair is one character beyond the 16-bit range and is kept; both
        // halves are skipped together so that the second is not taken for a lone one.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.unicode() < 0x20 || c.isSurrogate() || verboten.contains(c))
            s[i] = QLatin1Char('_');
    }
    // One replace pass only halves a run, so it repeats: "____" becomes "__" and then "_".
    while (s.contains(QStringLiteral("__")))
        s.replace(QStringLiteral("__"), QStringLiteral("_"));
    static const QString erlaubt =
        QString::fromUtf8("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜäöü");
    // Removes a single leading character that is no letter or digit, or both halves of a pair,
    // since half a pair would be invalid text.
    if (!s.isEmpty() && !erlaubt.contains(s.at(0)))
        s.remove(0, s.at(0).isHighSurrogate() && s.size() > 1 && s.at(1).isLowSurrogate() ? 2 : 1);
    // Windows reserves the device names, also before an extension ("CON.pdf", "nul.2024.pdf").
    static const QStringList geraete = [] {
        QStringList namen{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int n = 1; n <= 9; ++n)
            namen << QStringLiteral("COM%1").arg(n) << QStringLiteral("LPT%1").arg(n);
        return namen;
    }();
    // The part before the first dot decides, not the last: "nul.2024.pdf" becomes "nul_.2024.pdf".
    const qsizetype punkt = s.indexOf(QLatin1Char('.'));
    const qsizetype stammEnde = punkt < 0 ? s.size() : punkt;
    if (geraete.contains(s.left(stammEnde).trimmed(), Qt::CaseInsensitive))
        s.insert(stammEnde, QLatin1Char('_'));
    return s;
}

DateinameSchema SchemaZerlegen(const QString& aufbau)
{
    QString rest = aufbau;
    DateinameSchema schema;
    // The separator tag must go first, as it has the form of a placeholder and would otherwise be
    // read as one named "TZ-".
    schema.trennzeichen = trennzeichenAbtrennen(rest);
    schema.platzhalter = platzhalterLesen(rest);
    return schema;
}

// The names must match the comparisons in DateinameGenerieren, and their order here is the order
// in which unused fields are offered. Both lists are static, so the returned reference stays
// valid.
const QList<SchemaFeld>& SchemaFelder(bool mitBarcode)
{
    static const QList<SchemaFeld> felder = {
        {QStringLiteral("belegart"), QStringLiteral("Belegart")},
        {QStringLiteral("vorname"), QStringLiteral("Vorname Kunde")},
        {QStringLiteral("nachname"), QStringLiteral("Nachname Kunde")},
        {QStringLiteral("vertragsnummer"), QStringLiteral("Vertragsnummer")},
        {QStringLiteral("datum"), QStringLiteral("Belegdatum (tt.mm.jjjj)")},
        {QStringLiteral("datumjjjj"), QStringLiteral("Belegdatum (jjjj-mm-tt)")},
        {QStringLiteral("kfz"), QString::fromUtf8("Kfz-Kennzeichen, falls verfügbar")},
        {QStringLiteral("typ"), QString::fromUtf8("Typ, falls verfügbar")},
        {QStringLiteral("gesellschaft"), QString::fromUtf8("Gesellschaft, falls verfügbar")},
        {QStringLiteral("snr"), QString::fromUtf8("Schaden-Nr, falls verfügbar")},
        {QStringLiteral("snri"), QString::fromUtf8("Eigene Schaden-Nr, falls verfügbar")},
    };
    static const QList<SchemaFeld> mitCode =
        felder + QList<SchemaFeld>{{QStringLiteral("barcode"), QString::fromUtf8("Barcode, falls verfügbar")}};
    return mitBarcode ? mitCode : felder;
}

QList<SchemaEintrag> SchemaEintraege(const QString& aufbau, bool mitBarcode)
{
    QString rest = aufbau;
    trennzeichenAbtrennen(rest);
    QList<SchemaEintrag> liste;
    // Used fields come first, in the order of the scheme, and the unused ones follow in field
    // order. Names not among the fields drop out, which includes barcode when mitBarcode is false.
    for (const QString& name : platzhalterLesen(rest))
        for (const SchemaFeld& f : SchemaFelder(mitBarcode))
            if (f.name == name)
                liste.append({f.name, f.eintrag, true});
    for (const SchemaFeld& f : SchemaFelder(mitBarcode))
        if (!rest.contains(QStringLiteral("<@") + f.name + QStringLiteral("@>")))
            liste.append({f.name, f.eintrag, false});
    return liste;
}

QString SchemaAusEintraegen(const QString& trennzeichen, const QList<SchemaEintrag>& eintraege)
{
    // The tag is written even for an empty separator, because a scheme without it is read as
    // having "_".
    QString s = QStringLiteral("<@TZ") + trennzeichen + QStringLiteral("@>");
    for (const SchemaEintrag& e : eintraege)
        if (e.benutzt)
            s += QStringLiteral("<@") + e.name + QStringLiteral("@>");
    return s;
}

int SchemaEintragVerschieben(QList<SchemaEintrag>& eintraege, int index, int richtung)
{
    // Moving entry 2 by -1 swaps it with entry 1 and returns 1, its new position. A move past
    // either end changes nothing and returns -1.
    const int ziel = index + richtung;
    if (index < 0 || index >= eintraege.size() || ziel < 0 || ziel >= eintraege.size())
        return -1;
    eintraege.swapItemsAt(index, ziel);
    return ziel;
}

// Runs of d, m and y in either case are replaced and other characters copied: for 5 March 2024
// "dd.mm.yyyy" gives "05.03.2024" and "mmmm yy" gives "März 24". The date must be valid, since an
// invalid one has month 0 and so no entry in the month tables.
QString DatumFormatieren(const QDate& datum, const QString& muster)
{
    QString aus;
    int i = 0;
    while (i < muster.size()) {
        const QChar c = muster.at(i).toLower();
        if (c != QLatin1Char('d') && c != QLatin1Char('m') && c != QLatin1Char('y')) {
            aus += muster.at(i++);
            continue;
        }
        int n = 1;
        while (i + n < muster.size() && muster.at(i + n).toLower() == c)
            ++n;
        i += n;
        if (c == QLatin1Char('y')) {
            aus += n <= 2 ? zweistellig(datum.year() % 100) : QString::number(datum.year());
            continue;
        }
        // Runs longer than four letters are read as a four-letter group followed by the rest.
        while (n > 0) {
            // "ddddd" is taken as 4 and 1, so 5 March 2024 gives "Dienstag5".
            const int teil = qMin(n, 4);
            n -= teil;
            if (c == QLatin1Char('d')) {
                // Qt counts Monday as 1 and Sunday as 7; the remainder turns 7 into 0, the index
                // of "Sonntag", and leaves the other days unchanged.
                const int wt = datum.dayOfWeek() % 7; // Sunday first
                switch (teil) {
                case 1: aus += QString::number(datum.day()); break;
                case 2: aus += zweistellig(datum.day()); break;
                case 3: aus += u8(TageKurz[wt]); break;
                default: aus += u8(TageLang[wt]); break;
                }
            } else {
                const int m = datum.month() - 1;
                switch (teil) {
                case 1: aus += QString::number(datum.month()); break;
                case 2: aus += zweistellig(datum.month()); break;
                case 3: aus += u8(MonateKurz[m]); break;
                default: aus += u8(MonateLang[m]); break;
                }
            }
        }
    }
    return aus;
}

// Replaces the first <...> by the date: "Rechnung <MM.JJJJ>" becomes "Rechnung 03.2024" for a day
// in March 2024. Text without a complete pair of brackets comes back unchanged.
QString BelegartMitDatum(const QString& belegart, const QDate& datum)
{
    const int auf = belegart.indexOf(QLatin1Char('<'));
    if (auf < 0)
        return belegart;
    const int zu = belegart.indexOf(QLatin1Char('>'), auf + 1);
    if (zu < 0)
        return belegart;
    QString muster = belegart.mid(auf + 1, zu - auf - 1);
    // Maps the German letters T and J to the d and y that DatumFormatieren knows; D and Y pass
    // through and work as well.
    for (QChar& c : muster) {
        const QChar k = c.toUpper();
        if (k == QLatin1Char('J'))
            c = QLatin1Char('y');
        else if (k == QLatin1Char('T'))
            c = QLatin1Char('d');
        else if (k == QLatin1Char('M'))
            c = QLatin1Char('m');
    }
    QString s = belegart;
    s.replace(auf, zu - auf + 1, DatumFormatieren(datum, muster));
    return s;
}

// Reads day.month.year. Anything but three whole numbers gives an invalid date, and so does a day
// that does not exist, such as 31.2.2024.
QDate BelegdatumLesen(const QString& text)
{
    const QStringList teile = text.split(QLatin1Char('.'));
    if (teile.size() != 3)
        return {};
    int zahlen[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        zahlen[i] = teile.at(i).trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    const int jahrStellen = teile.at(2).trimmed().size();
    int jahr = zahlen[2];
    // The number of characters typed decides, not the value: "24" becomes 2024 and "85" becomes
    // 1985, while a longer year is taken as it stands.
    if (jahrStellen <= 2)
        jahr += jahr < 50 ? 2000 : 1900;
    return QDate(jahr, zahlen[1], zahlen[0]);
}

QString DateinameGenerieren(const DateinameDaten& d)
{
    // A valid date is required even when the original file name is kept.
    const QDate datum = BelegdatumLesen(d.datumText);
    if (!datum.isValid())
        return {};
    const QString langesDatum = datum.toString(QStringLiteral("yyyy-MM-dd"));
    const QString belegart = BelegartMitDatum(d.belegart, datum);
    // The reader trims each part, so "5. 3.2024" is a valid date; the space still keeps both date
    // placeholders out of the name, while the pattern in belegart is filled.
    const bool datumOhneLuecke = !d.datumText.contains(QLatin1Char(' '));

    QString name;
    QString trenn;
    if (d.originalDateiname) {
        // Drops only the last extension, so "a.b.pdf" gives "a.b". The separator stays empty on
        // this path, which turns off the separator steps of the cleaning.
        name = QFileInfo(d.fileName).completeBaseName();
    } else {
        const DateinameSchema schema = SchemaZerlegen(d.aufbau);
        trenn = schema.trennzeichen;
        if (!d.listeOffen)
            return {};
        const QVariantMap& z = d.zeile;

        // On the customer page the contract columns count only with the contract list open and shown.
        const bool kundenseite = d.seite == tSeite::spKundeVertrag;
        // vertragDa means that a contract row is available; vertragWerte also requires
        // zuordnungVertrag. Number, type and company need the stricter one on the customer page,
        // the kfz lookup only the first.
        const bool vertragDa = kundenseite && d.vertraegeZeigen && d.vertragslisteOffen && d.vertragZeile.has_value();
        const bool vertragWerte = vertragDa && d.zuordnungVertrag;
        const QVariantMap leer;
        // All three choices are const objects that outlive the loop, so v refers to one of them
        // without a copy. With the empty map, each column reads as empty.
        const QVariantMap& v = kundenseite ? (vertragDa ? *d.vertragZeile : leer) : z;

        const bool mitPerson = d.seite == tSeite::spKundeVertrag || d.seite == tSeite::spVertragsnummer ||
                               d.seite == tSeite::spKfzKennzeichen || d.seite == tSeite::spSchaden;
        const bool personDa = !(wert(z, "VORNAME") + wert(z, "NACHNAME")).trimmed().isEmpty();
        const bool vertragsSeite = d.seite == tSeite::spVertragsnummer || d.seite == tSeite::spKfzKennzeichen ||
                                   d.seite == tSeite::spSchaden;

        auto kfzVon = [&](const QVariantMap& zeile, const QString& id) -> std::optional<QString> {
            if (wert(zeile, "TYP") != QLatin1String("KFZ") || !d.kfzNachschlagen)
                return std::nullopt;
            return d.kfzNachschlagen(id);
        };

        for (const QString& p : schema.platzhalter) {
            // No value and an empty value differ: without a value the placeholder adds nothing,
            // while an empty one still adds its separator. "Brief", an empty typ and "05.03.2024"
            // give "Brief__05.03.2024_", which the cleaning turns into "Brief_05.03.2024".
            std::optional<QString> w;
            if (p == QLatin1String("belegart")) {
                w = belegart;
            } else if (p == QLatin1String("vorname")) {
                if (mitPerson && personDa)
                    w = wert(z, "VORNAME").trimmed();
            } else if (p == QLatin1String("nachname")) {
                // A row with neither first nor last name falls back to its VNAME column.
                if (mitPerson)
                    w = personDa ? wert(z, "NACHNAME").trimmed() : wert(z, "VNAME").trimmed();
                else if (d.seite == tSeite::spGesellschaft)
                    w = wert(z, "GSNAME").trimmed();
                else if (!d.kundeAktName.isEmpty())
                    w = d.kundeAktName.trimmed();
            } else if (p == QLatin1String("vertragsnummer")) {
                if (vertragWerte || d.seite == tSeite::spVertragsnummer || d.seite == tSeite::spSchaden)
                    w = wert(v, "VNR");
                else if (d.seite == tSeite::spKfzKennzeichen)
                    w = wert(v, "VNR").trimmed();
                else if (d.seite == tSeite::spVorgang && !d.vertragAktNR.isEmpty())
                    w = d.vertragAktNR;
            } else if (p == QLatin1String("datum")) {
                if (datumOhneLuecke)
                    w = d.datumText;
            } else if (p == QLatin1String("datumjjjj")) {
                if (datumOhneLuecke)
                    w = langesDatum;
            } else if (p == QLatin1String("kfz")) {
                // The key for the lookup sits in a different column on each page, and
                // spKfzKennzeichen needs no lookup because its row already holds the value.
                if (vertragDa || d.seite == tSeite::spVertragsnummer)
                    w = kfzVon(v, wert(v, "TIRVOIDNR"));
                else if (d.seite == tSeite::spKfzKennzeichen)
                    w = wert(v, "KFZ102");
                else if (d.seite == tSeite::spSchaden)
                    w = kfzVon(v, wert(v, "KEY"));
            } else if (p == QLatin1String("typ")) {
                if (vertragWerte || vertragsSeite)
                    w = wert(v, "TYP");
            } else if (p == QLatin1String("gesellschaft")) {
                if (vertragWerte || vertragsSeite)
                    w = wert(v, "GES");
                else if (d.seite == tSeite::spGesellschaft && !d.aufbau.contains(QStringLiteral("@nachname@")))
                    w = wert(z, "GSNAME");
            } else if (p == QLatin1String("snr")) {
                if (d.seite == tSeite::spSchaden && !wert(z, "SCHADNR").isEmpty())
                    w = wert(z, "SCHADNR");
            } else if (p == QLatin1String("snri")) {
                if (d.seite == tSeite::spSchaden && !wert(z, "SCHADNR_I").isEmpty())
                    w = wert(z, "SCHADNR_I");
            } else if (p == QLatin1String("barcode")) {
                // The callback runs only when the scheme asks for a barcode and mitBarcode allows
                // it.
                if (d.mitBarcode && d.barcode)
                    w = d.barcode();
            }
            if (w)
                name += *w + trenn;
        }
    }

    // Cleaning, one pass each, in this order.
    name.chop(qMin(trenn.size(), static_cast<int>(name.size())));
    // A leading separator is left when the first value was empty.
    if (!trenn.isEmpty() && name.startsWith(trenn))
        name.remove(0, trenn.size());
    name.replace(QStringLiteral("  "), QStringLiteral(" "));
    if (!trenn.isEmpty())
        name.replace(trenn + trenn, trenn);
    return GueltigerDateiname(name.trimmed());
}
