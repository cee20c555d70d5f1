/*
 * Builds the SQL text of the searches and look-ups on the TIRVO database and leaves running it to
 * the caller. Fixed templates get their values in a placeholder pass, while searches with optional
 * fields append one condition per filled field. Both ways use the same quoting step at the point
 * where a value enters its literal, so a value must not be quoted beforehand. Typed text can also
 * be checked for foreign characters and then for its length. The length check needs the rows of
 * the metadata query first and gives no hint until they are handed over.
 */
#include "tirvo/suchbefehle.h"

#include "common/standardproceduren.h"

namespace tirvo {

QString KundeSelectString()
{
    return QString::fromLatin1(KundeSelect);
}

QString VertragSelectString()
{
    return QString::fromLatin1(VertragSelect);
}

QString KfzSelectString()
{
    return QString::fromLatin1(KfzSelect);
}

QString GesellschaftSelectString()
{
    return QString::fromLatin1(GesellschaftSelect);
}

QString SqlLiteralInhalt(const QString& text)
{
    QString inhalt = text;
    // The driver passes the statement as a C string: a NUL would end it inside the literal.
    inhalt.remove(QChar(u'\0'));
    // A doubled quote is one quote character inside the literal: O'Neil becomes O''Neil and does
    // not end it.
    inhalt.replace(QLatin1Char('\''), QLatin1String("''"));
    return inhalt;
}

QString SqlLiteral(const QString& text)
{
    return QLatin1Char('\'') + SqlLiteralInhalt(text) + QLatin1Char('\'');
}

QString SuchmusterInhalt(const QString& getippt)
{
    QString muster = getippt;
    // Only the star is translated here: M*ller becomes M%ller. The closing % is left to the
    // caller, so adding it here would double it.
    muster.replace(QLatin1Char('*'), QLatin1Char('%'));
    return SqlLiteralInhalt(muster);
}

QString PraefixBedingung(const QString& ausdruck, const QString& getippt)
{
    // ausdruck goes in unquoted, so it has to be an expression written in the code, not typed
    // text. With lower(VNAME) and mei*er the result is lower(VNAME) like 'mei%er%'.
    return ausdruck + QLatin1String(" like '") + SuchmusterInhalt(getippt) + QLatin1String("%'");
}

QString PlatzhalterEinsetzen(const QString& vorlage, const QList<Platzhalter>& platzhalter)
{
    // Runs parallel to platzhalter by index and marks the entries that have had their single
    // replacement.
    QList<bool> verbraucht(platzhalter.size(), false);
    QString ergebnis;
    ergebnis.reserve(vorlage.size() + 64);
    qsizetype i = 0;
    while (i < vorlage.size()) {
        qsizetype treffer = -1;
        // The first entry that matches at this position wins. Of two names that begin alike, the
        // longer one therefore has to come first in the list.
        for (qsizetype p = 0; p < platzhalter.size(); ++p) {
            const Platzhalter& ph = platzhalter.at(p);
            // An empty name would match everywhere and move i by nothing, so with alle set the
            // loop would never end.
            if (ph.name.isEmpty() || verbraucht.at(p))
                continue;
            if (QStringView(vorlage).mid(i).startsWith(ph.name)) {
                treffer = p;
                break;
            }
        }
        if (treffer < 0) {
            ergebnis += vorlage.at(i);
            ++i;
            continue;
        }
        const Platzhalter& ph = platzhalter.at(treffer);
        // The value goes to the result while i moves on in the template only. With the value X,
        // "SUCHTEXT or SUCHTEXT" becomes "X or SUCHTEXT", and "X or X" when alle is set.
        ergebnis += ph.wert;
        i += ph.name.size();
        if (!ph.alle)
            verbraucht[treffer] = true;
    }
    return ergebnis;
}

QString StatusBedingung(const QString& status)
{
    if (status.isEmpty() || status == QLatin1String(AlleStati))
        return {};
    // Begins with "and", so the placeholder must follow a condition in its template. The closing
    // blank keeps it apart from whatever comes next.
    return QLatin1String("and VERTRAG.STATUS=") + SqlLiteral(status) + QLatin1Char(' ');
}

QString VertragSuche(const QString& getippt, const QString& status)
{
    // The template holds SUCHTEXT twice, for VNR and for VNR_NORM, hence alle. Without it the
    // second comparison would look for the word SUCHTEXT itself.
    return PlatzhalterEinsetzen(VertragSelectString(),
                                {{QStringLiteral("SUCHTEXT"), SuchmusterInhalt(getippt), true},
                                 {QStringLiteral("@STATUS@"), StatusBedingung(status)}});
}

QString KfzSuche(const QString& getippt)
{
    return PlatzhalterEinsetzen(KfzSelectString(), {{QStringLiteral("SUCHTEXT"), SuchmusterInhalt(MachGross(getippt))}});
}

QString GesellschaftSuche(const QString& getippt)
{
    // The template compares lower(GSNAME), so a capital letter left in the typed text would keep
    // names from matching.
    return PlatzhalterEinsetzen(GesellschaftSelectString(),
                                {{QStringLiteral("SUCHTEXT"), SuchmusterInhalt(MachKlein(getippt))}});
}

QString KundeVertraegeSuche(const QString& kundeId, const QString& status, const QString& vnrFilter, int vnrAbZeichen)
{
    QString vnr;
    // With vnrAbZeichen 3, "12" adds no condition and "123" adds VNR like '123%'. Stars count as
    // characters here. A limit of 0 would let an empty filter through as like '%', which drops
    // contracts whose number is NULL.
    if (vnrFilter.size() >= vnrAbZeichen)
        vnr = QLatin1String("and VERTRAG.VNR like '") + SuchmusterInhalt(vnrFilter) + QLatin1String("%' ");
    // The id is compared with =, so it is only quoted; a star in it is not a wildcard.
    return PlatzhalterEinsetzen(KundeSelectString(), {{QStringLiteral("SUCHTEXT"), SqlLiteralInhalt(kundeId)},
                                                      {QStringLiteral("@STATUS@"), StatusBedingung(status)},
                                                      {QStringLiteral("@VNR@"), vnr}});
}

QString KundeVertraegeAlle(const QString& kundeId)
{
    // One name covers both placeholders and the single blank between them. If the template's
    // spacing changes, nothing matches and both stay in the statement.
    return PlatzhalterEinsetzen(KundeSelectString(), {{QStringLiteral("SUCHTEXT"), SqlLiteralInhalt(kundeId)},
                                                      {QStringLiteral("@STATUS@ @VNR@"), QString()}});
}

QString KundenSuche(const QString& name, const QString& plz, const QString& ort)
{
    // The fixed IS_HISTORIE condition lets each optional one below start with "and", whichever
    // fields are filled.
    QString sql = QStringLiteral("select TIRVOIDNR, VNAME, VORNAME, NACHNAME, VN_PLZ, VN_ORT, VN_STR, KLASSE from KUNDE "
                                 "where IS_HISTORIE=0");
    if (!name.isEmpty())
        sql += QLatin1String(" and ") + PraefixBedingung(QStringLiteral("lower(VNAME)"), MachKlein(name));
    if (!plz.isEmpty())
        sql += QLatin1String(" and ") + PraefixBedingung(QStringLiteral("VN_PLZ"), plz);
    if (!ort.isEmpty())
        sql += QLatin1String(" and ") + PraefixBedingung(QStringLiteral("lower(VN_ORT)"), MachKlein(ort));
    return sql;
}

namespace {

// Can only follow a where clause that already holds a condition.
QString undPraefix(const QString& ausdruck, const QString& getippt)
{
    return QStringLiteral(" and ") + PraefixBedingung(ausdruck, getippt);
}

} // namespace

QString SchadenSuche(const QString& kunde, const QString& snr, const QString& snrEigen)
{
    // The tables are joined by equality in the where clause, so a claim without its contract, or
    // whose contract has no customer, is not listed.
    QString sql = QStringLiteral(
        "select SCHADEN.TIRVOIDNR, KUNDE.VNAME, KUNDE.VORNAME, KUNDE.NACHNAME, VN_PLZ, VN_ORT, VN_STR, "
        "SCHADEN.VORGANG, SCHADEN.SCHADNR, SCHADEN.SCHADNR_I, SCHADEN.TAG, SCHADEN.STATUS, SCHADEN.VNR, VERTRAG.GES, "
        "SCHADEN.KEY, VERTRAG.TYP from KUNDE, VERTRAG, SCHADEN where VERTRAG.TIRVOIDNR=SCHADEN.KEY and "
        "KUNDE.TIRVOIDNR=VERTRAG.KEY");
    if (!kunde.isEmpty())
        sql += undPraefix(QStringLiteral("lower(KUNDE.VNAME)"), MachKlein(kunde));
    if (!snr.isEmpty())
        sql += undPraefix(QStringLiteral("SCHADEN.SCHADNR"), snr);
    if (!snrEigen.isEmpty())
        sql += undPraefix(QStringLiteral("SCHADEN.SCHADNR_I"), snrEigen);
    return sql + QStringLiteral(" order by SCHADEN.TAG desc");
}

QString VorgangSuche(const QString& vonr, const QString& betreff, const QString& vsnr)
{
    // A contract number needs the join to VERTRAG, and ART='Vertrag' limits it to processes whose
    // KEY is a contract. Both branches select TERMIN.* only, so the result columns stay the same.
    QString sql;
    if (!vsnr.isEmpty())
        sql = QStringLiteral("select TERMIN.* from TERMIN left join VERTRAG on TERMIN.KEY=VERTRAG.TIRVOIDNR where "
                             "TERMIN.KATEGORIE='Vorgang' and TERMIN.ART='Vertrag'") +
              undPraefix(QStringLiteral("VERTRAG.VNR"), vsnr);
    else
        sql = QStringLiteral("select TERMIN.* from TERMIN where TERMIN.KATEGORIE='Vorgang'");
    if (!vonr.isEmpty())
        sql += undPraefix(QStringLiteral("TERMIN.NUMMER"), vonr);
    if (!betreff.isEmpty())
        sql += undPraefix(QStringLiteral("lower(TERMIN.GRUND)"), MachKlein(betreff));
    return sql + QStringLiteral(" order by TERMIN.NUMMER");
}

QString VorgaengeZu(const QString& art, const QString& key)
{
    return QStringLiteral("select * from TERMIN where KATEGORIE='Vorgang' and art=") + SqlLiteral(art) +
           QStringLiteral(" and KEY=") + SqlLiteral(key) + QStringLiteral(" order by DATUM desc");
}

QString VorgangKunde(const QString& key)
{
    return QStringLiteral("select TIRVOIDNR,VNAME,VORNAME,NACHNAME,VN_PLZ from KUNDE where IS_HISTORIE=0 and "
                          "tirvoidnr=") +
           SqlLiteral(key);
}

QString VorgangVertrag(const QString& key)
{
    // The left join keeps a contract whose customer is missing; its name and address columns are
    // then NULL.
    return QStringLiteral("select VERTRAG.TIRVOIDNR, VNAME, VORNAME, NACHNAME, VN_PLZ, VN_ORT, VN_STR, VNR, GES, "
                          "VERTRAG.KEY from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where "
                          "VERTRAG.TIRVOIDNR=") +
           SqlLiteral(key) + QStringLiteral(" and VERTRAG.IS_HISTORIE=0");
}

QString VorgangGesellschaft(const QString& key)
{
    return QStringLiteral("select TIRVOIDNR,GSNAME from GESELL where STATUS='AKTIV' and TIRVOIDNR=") + SqlLiteral(key);
}

QString KfzNachschlagen(const QString& vertragsId)
{
    return QStringLiteral("select KFZ102 from VT_KFZ where KEY=") + SqlLiteral(vertragsId);
}

QString RegistryNamen(const QString& mainkey)
{
    return QStringLiteral("select \"NAME\" from registry where mainkey = ") + SqlLiteral(mainkey) +
           QStringLiteral(" order by \"NAME\" ");
}

QString TerminBenutzer()
{
    // USER is a reserved word in Firebird, so the table name has to stand in double quotes.
    return QStringLiteral("select username from \"USER\" order by username ");
}

QString ZugriffRechte()
{
    return QStringLiteral("select \"NAME\" from DOKRIGHTS where ID=2 or ID=6 order by \"NAME\" ");
}

std::optional<QString> SuchtextHinweis(const QString& getippt)
{
    QString fremd;
    for (qsizetype i = 0; i < getippt.size(); ++i) {
        // A character beyond U+FFFF takes two units in a QString: U+1F600 is D83D DE00. Joining
        // them lets the hint show it whole.
        const char32_t z = getippt.at(i).isHighSurrogate() && i + 1 < getippt.size()
                               ? QChar::surrogateToUcs4(getippt.at(i), getippt.at(i + 1))
                               : getippt.at(i).unicode();
        const QString zeichen = QString::fromUcs4(&z, 1);
        // The second unit has been used already; without this step it would be listed as a
        // character of its own.
        if (z > 0xFFFF)
            ++i;
        // ü (U+00FC) passes, € (U+20AC) does not. A character typed several times is listed once.
        if (z > 0xFF && !fremd.contains(zeichen))
            fremd += fremd.isEmpty() ? zeichen : QLatin1Char(' ') + zeichen;
    }
    if (fremd.isEmpty())
        return std::nullopt;
    return QStringLiteral("Der Suchtext enthält Zeichen, die in TIRVO nicht vorkommen können: ") + fremd;
}

QString Spaltenlaengen::Abfrage()
{
    // Uebernehmen reads these three columns by position, so their order is fixed. trim takes off
    // the blanks that pad metadata names, and columns without a character length are left out.
    return QStringLiteral("select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME), f.RDB$CHARACTER_LENGTH from "
                          "RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where "
                          "coalesce(rf.RDB$SYSTEM_FLAG, 0) = 0 and f.RDB$CHARACTER_LENGTH is not null");
}

namespace {

QString spaltenschluessel(const QString& tabelle, const QString& spalte)
{
    // Storing and looking up both go through this key, so "kunde" and "KUNDE " meet in the same
    // entry.
    return tabelle.trimmed().toUpper() + QLatin1Char('.') + spalte.trimmed().toUpper();
}

} // namespace

void Spaltenlaengen::Uebernehmen(const QList<QList<QVariant>>& zeilen)
{
    // The new rows replace the old ones entirely; lengths of another database must not remain.
    m_laengen.clear();
    for (const QList<QVariant>& z : zeilen) {
        // Short rows and lengths that are NULL or 0 are skipped, because Laenge uses 0 for an
        // unknown column.
        if (z.size() >= 3 && z.at(2).toInt() > 0)
            m_laengen.insert(spaltenschluessel(z.at(0).toString(), z.at(1).toString()), z.at(2).toInt());
    }
}

int Spaltenlaengen::Laenge(const QString& tabelle, const QString& spalte) const
{
    return m_laengen.value(spaltenschluessel(tabelle, spalte), 0);
}

std::optional<QString> SuchtextHinweis(const QString& getippt, const QList<Suchspalte>& spalten,
                                       const Spaltenlaengen& laengen)
{
    if (auto zeichen = SuchtextHinweis(getippt))
        return zeichen;
    // For columns of 20 and 30 characters the bound is 30, since a text too long for one may still
    // fit the other. A text of 31 with one star counts 30 and passes; 31 without a star gets the
    // hint.
    int hoechstens = 0;
    for (const Suchspalte& s : spalten) {
        const int laenge = laengen.Laenge(QString::fromLatin1(s.tabelle), QString::fromLatin1(s.spalte));
        // An unknown column might be longer than all the others, so no bound can be given.
        if (laenge == 0)
            return std::nullopt;
        hoechstens = qMax(hoechstens, laenge);
    }
    // Counted in characters, as the columns are: a character beyond U+FFFF already got the hint above.
    if (spalten.isEmpty() || getippt.size() - getippt.count(QLatin1Char('*')) <= hoechstens)
        return std::nullopt;
    // The label comes from the first entry alone, so the columns passed together should belong to
    // one form field. The list cannot be empty here, as the check above has returned by then.
    return QStringLiteral("Der Suchtext für „%1“ ist länger, als TIRVO in diesem Feld speichert (höchstens %2 "
                          "Zeichen).")
        .arg(QString::fromUtf8(spalten.constFirst().feld))
        .arg(hoechstens);
}

} // namespace tirvo
