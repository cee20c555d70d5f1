/*
 * Builds SQL text and runs nothing: each function returns one finished select for a search page or
 * for the look-up behind a row. The two searches start from a fixed statement and append one
 * prefix condition per filled field, so an empty field does not narrow the result. The look-ups
 * compare their key with a literal made by `tirvo::SqlLiteral`.
 */
#include "assignment/suchbefehle.h"

#include "common/standardproceduren.h"
#include "tirvo/suchtext.h"

namespace suchbefehle {
namespace {

QString praefix(const QString& ausdruck, const QString& getippt)
{
    // Starts with " and ", so the statement it is appended to must already have a where clause;
    // both searches begin with one.
    return QStringLiteral(" and ") + tirvo::PraefixBedingung(ausdruck, getippt);
}

} // namespace

QString Schaeden(const QString& kunde, const QString& snr, const QString& snrEigen)
{
    // The joins are inner joins: a claim without a matching contract or customer is not listed.
    QString sql = QStringLiteral(
        "select SCHADEN.TIRVOIDNR, KUNDE.VNAME, KUNDE.VORNAME, KUNDE.NACHNAME, VN_PLZ, VN_ORT, VN_STR, "
        "SCHADEN.VORGANG, SCHADEN.SCHADNR, SCHADEN.SCHADNR_I, SCHADEN.TAG, SCHADEN.STATUS, SCHADEN.VNR, VERTRAG.GES, "
        "SCHADEN.KEY, VERTRAG.TYP from KUNDE, VERTRAG, SCHADEN where VERTRAG.TIRVOIDNR=SCHADEN.KEY and "
        "KUNDE.TIRVOIDNR=VERTRAG.KEY");
    // The column is lowered by the database and the input by `MachKlein`; the two claim numbers
    // below are passed on as typed.
    if (!kunde.isEmpty())
        sql += praefix(QStringLiteral("lower(KUNDE.VNAME)"), MachKlein(kunde));
    if (!snr.isEmpty())
        sql += praefix(QStringLiteral("SCHADEN.SCHADNR"), snr);
    if (!snrEigen.isEmpty())
        sql += praefix(QStringLiteral("SCHADEN.SCHADNR_I"), snrEigen);
    return sql + QStringLiteral(" order by SCHADEN.TAG desc");
}

QString Vorgaenge(const QString& vonr, const QString& betreff, const QString& vsnr)
{
    QString sql;
    // A contract number limits the search to processes with ART='Vertrag', since TERMIN.KEY is
    // then matched against contract ids. Selecting only TERMIN.* keeps the result columns the same
    // in both branches.
    if (!vsnr.isEmpty())
        sql = QStringLiteral("select TERMIN.* from TERMIN left join VERTRAG on TERMIN.KEY=VERTRAG.TIRVOIDNR where "
                             "TERMIN.KATEGORIE='Vorgang' and TERMIN.ART='Vertrag'") +
              praefix(QStringLiteral("VERTRAG.VNR"), vsnr);
    else
        sql = QStringLiteral("select TERMIN.* from TERMIN where TERMIN.KATEGORIE='Vorgang'");
    if (!vonr.isEmpty())
        sql += praefix(QStringLiteral("TERMIN.NUMMER"), vonr);
    if (!betreff.isEmpty())
        sql += praefix(QStringLiteral("lower(TERMIN.GRUND)"), MachKlein(betreff));
    return sql + QStringLiteral(" order by TERMIN.NUMMER");
}

QString VorgaengeZu(const QString& art, const QString& key)
{
    return QStringLiteral("select * from TERMIN where KATEGORIE='Vorgang' and art=") + tirvo::SqlLiteral(art) +
           QStringLiteral(" and KEY=") + tirvo::SqlLiteral(key) + QStringLiteral(" order by DATUM desc");
}

QString VorgangKunde(const QString& key)
{
    return QStringLiteral("select TIRVOIDNR,VNAME,VORNAME,NACHNAME,VN_PLZ from KUNDE where IS_HISTORIE=0 and "
                          "tirvoidnr=") +
           tirvo::SqlLiteral(key);
}

QString VorgangVertrag(const QString& key)
{
    // VERTRAG.KEY holds the customer's id. The left join still returns a contract without a
    // customer row, with the customer columns null. IS_HISTORIE needs its table name because KUNDE
    // has that column too.
    return QStringLiteral("select VERTRAG.TIRVOIDNR, VNAME, VORNAME, NACHNAME, VN_PLZ, VN_ORT, VN_STR, VNR, GES, "
                          "VERTRAG.KEY from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where "
                          "VERTRAG.TIRVOIDNR=") +
           tirvo::SqlLiteral(key) + QStringLiteral(" and VERTRAG.IS_HISTORIE=0");
}

QString VorgangGesellschaft(const QString& key)
{
    // An insurer whose STATUS is not 'AKTIV' yields no row.
    return QStringLiteral("select TIRVOIDNR,GSNAME from GESELL where STATUS='AKTIV' and TIRVOIDNR=") +
           tirvo::SqlLiteral(key);
}

QString KfzNachschlagen(const QString& vertragsId)
{
    return QStringLiteral("select KFZ102 from VT_KFZ where KEY=") + tirvo::SqlLiteral(vertragsId);
}

} // namespace suchbefehle
