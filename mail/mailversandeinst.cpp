/*
 * Keeps the mail dispatch settings in the `biproeinst` row with the lowest LfdNr and supplies
 * default texts and example statements. Checktables has to run before Speichern, which names the
 * customer columns that an older table lacks. Laden turns the row into a struct, and the LfdNr in
 * it decides whether Speichern updates that row or inserts a new one.
 */
#include "mail/mailversandeinst.h"

#include "settings/dm.h"

#include <QSqlField>
#include <QSqlRecord>

namespace mailversand {

namespace {

// Finds a column by name whatever its case. A column the table does not have gives an empty
// string, not an error, so Laden also copes with an older table.
QString spalte(const QSqlRecord& r, const char* name)
{
    for (int i = 0; i < r.count(); ++i) {
        if (r.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return r.value(i).toString();
    }
    return {};
}

} // namespace

// Used for both kinds of mail: Checktables writes it to MailVersBetreff and to
// MailVersBetreffKunde.
QString StandardBetreff()
{
    return QStringLiteral("Es wurde ein Dokument an TIRVO übergeben.");
}

// The <@…@> placeholders are stored in the row as they stand.
QString StandardInhaltVertrag()
{
    return QStringLiteral("Sehr geehrter Vertriebspartner,\r\n\r\nals Anlage erhalten Sie in Dokument für folgenden "
                          "Vertrag:\r\nVertragsnummer: <@TIRVOVNR@>\r\nVersichert: <@TIRVOVNAME@>\r\n\r\n"
                          "Mit freundlichen Grüßen");
}

QString StandardInhaltKunde()
{
    return QStringLiteral("Sehr geehrter Vertriebspartner,\r\n\r\nals Anlage erhalten Sie in Dokument für folgenden "
                          "Kunden:\r\n<@TIRVOVNAME@>\r\n\r\nMit freundlichen Grüßen");
}

// Because of the left join, a contract without a matching VERMIT row still gives a row, with
// V_EMAIL null.
QString BeispielVertrag()
{
    return QStringLiteral("select V_EMAIL from VERTRAG left join VERMIT on VERTRAG.VM1=VERMIT.V_CODE where "
                          "VERTRAG.TIRVOIDNR=:tirvoidnr ");
}

// Goes from the claim to its contract by VNR and from there to VERMIT; `first 1` keeps the result
// to one row even if several contracts share the VNR.
QString BeispielSchaden()
{
    return QStringLiteral("select first 1 V_EMAIL from SCHADEN left join (VERTRAG left join VERMIT on "
                          "VERTRAG.VM1=VERMIT.V_CODE) ON SCHADEN.VNR=VERTRAG.VNR where SCHADEN.TIRVOIDNR=:tirvoidnr");
}

QString BeispielKunde()
{
    return QStringLiteral("select V_EMAIL from KUNDE left join VERMIT on KUNDE.VM1=VERMIT.V_CODE where "
                          "KUNDE.TIRVOIDNR=:tirvoidnr ");
}

void Checktables(TDM& dm)
{
    const QString tabelle = QStringLiteral("biproeinst");
    if (!dm.TabelleExistiert(tabelle)) {
        dm.TabelleAnlegen(
            tabelle,
            {QStringLiteral(
                "Create Table biproeinst ( LfdNr AUTOINCREMENT CONSTRAINT pk_bipro PRIMARY KEY, Gesellschaft int, "
                "Originaldateiname int, TIRVOProtokoll int, MailkontoEmpfID int, MailkontoVersID int, MailVersenden int, "
                "MailOrgLoeschen int, MailTest int, MailWkmSpeichern int, MailTestEmpf varchar(255), DBConnID int, "
                "IniInhaltExp memo, IniInhaltExpMsg memo, MailVersInhalt memo, MailVersBetreff varchar(255), "
                "MailVersInhaltKunde memo, MailVersBetreffKunde varchar(255), TirvoIdSQL memo, EmailSQL memo, "
                "TirvoIdSQLKfz memo, EmailSQLKfz memo, TirvoIdSQLSchaden memo, EmailSQLSchaden memo, Vorrang int, "
                "MailEmpfBetreff varchar(255), username varchar(100), usernametest varChar(100), passwort varchar(100), "
                "passworttest varchar(100), token memo, tokentest memo, tokenexpires DateTime, tokenexpirestest "
                "DateTime, letzterabruf DateTime, letzterabruftest DateTime, DateinamenPruefen int, "
                "DoppelteDateienAktion int, ZipPassw varchar(100), ExpVerzGrafikPDF varchar(255), ExpVerz varchar(255))")},
            [&] {
                // The first row starts with the same values as the struct's defaults:
                // MailVersenden 0 and MailTest 1.
                dm.Ausfuehren(QStringLiteral("insert into biproeinst (MailVersenden, MailTest, MailVersBetreff, "
                                             "MailVersInhalt) values (0, 1, ?, ?)"),
                              {StandardBetreff(), StandardInhaltVertrag()});
            });
        return;
    }
    // The subject column marks the upgrade, as it is added after the text column. If a run stops
    // between the two, the next one gets past this check and adds just the missing one.
    if (dm.SpalteExistiert(tabelle, QStringLiteral("MailVersBetreffKunde")))
        return;
    if (!dm.SpalteExistiert(tabelle, QStringLiteral("MailVersInhaltKunde")))
        dm.Ausfuehren(QStringLiteral("alter table biproeinst add MailVersInhaltKunde memo "));
    dm.Ausfuehren(QStringLiteral("alter table biproeinst add MailVersBetreffKunde varchar(255) "));
    QSqlQuery q = dm.Abfrage(QStringLiteral("select min(LfdNr) from biproeinst"));
    // min() on an empty table still returns one row, holding null, so both checks are needed.
    if (q.next() && !q.value(0).isNull())
        dm.Ausfuehren(QStringLiteral("update biproeinst set MailVersBetreffKunde = ?, MailVersInhaltKunde = ? where LfdNr = ?"),
                      {StandardBetreff(), StandardInhaltKunde(), q.value(0)});
}

Mailversandeinstellungen Laden(TDM& dm)
{
    Mailversandeinstellungen e;
    QSqlQuery q = dm.Abfrage(QStringLiteral("select * from biproeinst order by LfdNr"));
    // With no row LfdNr stays 0, which Speichern takes as the sign to insert.
    if (!q.next())
        return e;
    const QSqlRecord r = q.record();
    e.LfdNr = spalte(r, "LfdNr").toInt();
    e.MailVersenden = spalte(r, "MailVersenden").toInt();
    // NULL turns into an empty string and then into 0, so the struct's default of 1 survives only
    // when the table is empty.
    e.MailTest = spalte(r, "MailTest").toInt();
    e.MailTestEmpf = spalte(r, "MailTestEmpf");
    e.EmailSQL = spalte(r, "EmailSQL");
    e.EmailSQLSchaden = spalte(r, "EmailSQLSchaden");
    e.EmailSQLKfz = spalte(r, "EmailSQLKfz");
    e.MailVersBetreff = spalte(r, "MailVersBetreff");
    e.MailVersInhalt = spalte(r, "MailVersInhalt");
    e.MailVersBetreffKunde = spalte(r, "MailVersBetreffKunde");
    e.MailVersInhaltKunde = spalte(r, "MailVersInhaltKunde");
    return e;
}

void Speichern(TDM& dm, Mailversandeinstellungen& e)
{
    // The order must match the column lists of both statements below, as the values are bound by
    // position.
    const QVariantList werte{e.MailVersenden,   e.MailTest,        e.MailTestEmpf,         e.EmailSQL,
                             e.EmailSQLSchaden, e.EmailSQLKfz,     e.MailVersBetreff,      e.MailVersInhalt,
                             e.MailVersBetreffKunde, e.MailVersInhaltKunde};
    if (e.LfdNr == 0) {
        dm.Ausfuehren(QStringLiteral("insert into biproeinst (MailVersenden, MailTest, MailTestEmpf, EmailSQL, "
                                     "EmailSQLSchaden, EmailSQLKfz, MailVersBetreff, MailVersInhalt, "
                                     "MailVersBetreffKunde, MailVersInhaltKunde) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      werte);
        // Reads back the number the database assigned, so that a second save with the same struct
        // updates the row and does not insert another.
        e.LfdNr = Laden(dm).LfdNr;
        return;
    }
    QVariantList mitNummer = werte;
    // The number goes last because `where LfdNr = ?` is the eleventh placeholder, after the ten
    // values.
    mitNummer << e.LfdNr;
    dm.Ausfuehren(QStringLiteral("update biproeinst set MailVersenden = ?, MailTest = ?, MailTestEmpf = ?, EmailSQL = ?, "
                                 "EmailSQLSchaden = ?, EmailSQLKfz = ?, MailVersBetreff = ?, MailVersInhalt = ?, "
                                 "MailVersBetreffKunde = ?, MailVersInhaltKunde = ? where LfdNr = ?"),
                  mitNummer);
}

// MailVersenden must be exactly 1. A statement of 10 characters such as "select V_E" still counts
// as off, one of 11 as on; the claim and customer statements play no part.
bool MailsVersenden(const Mailversandeinstellungen& e)
{
    return e.MailVersenden == 1 && e.EmailSQL.size() > 10;
}

bool MailsVersenden(TDM& dm)
{
    return MailsVersenden(Laden(dm));
}

} // namespace mailversand
