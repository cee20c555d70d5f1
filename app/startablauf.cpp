/*
 * Runs the start from the first check of the TIRVO connection to the logged-in main window.
 * NachDemAnzeigen sets the order and reaches the windows only through StartUmgebung, while the
 * other functions are single steps or rules it uses. The connection comes first, then the settings
 * tables, then the login, and a step that fails ends the run with its own Ergebnis. Database
 * errors travel as DatenbankFehler.
 */
#include "app/startablauf.h"

#include "platform/meldungen.h"
#include "settings/benutzer.h"
#include "settings/dm.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace startablauf {

bool VerbindungspruefungAus(const QStringList& parameter)
{
    // The whole parameter must match: "NV" or "nv.pdf" leaves the check on.
    return parameter.contains(QStringLiteral("nv"), Qt::CaseSensitive);
}

bool AutozuordnungSicherstellen(const QSqlDatabase& tirvo, const QDateTime& jetzt)
{
    const QString sql =
        QStringLiteral("select * from registry where mainkey='SYSTEM/DMS' order by BEARBDAT DESC, BEARBZEIT DESC ");
    QSqlQuery q(tirvo);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DatenbankFehler(QStringLiteral("Fehler in der TIRVO-Datenbank:\n%1\n\n%2").arg(q.lastError().text(), sql));
    // Only the existence of a row counts, so an entry that is already there is never changed.
    if (q.next())
        return false;

    // Date and time go in as text where TIRVO keeps text, and as values where its columns are typed.
    const QSqlRecord satz = q.record();
    // An empty result still describes its columns, so the type of each target column can be read
    // from the query that found no row. A column the record does not know gets the text form.
    auto wert = [&](const char* spalte, const QVariant& alsWert, const QString& alsText) -> QVariant {
        const int i = satz.indexOf(QString::fromLatin1(spalte));
        if (i < 0)
            return alsText;
        const QMetaType::Type typ = static_cast<QMetaType::Type>(satz.field(i).metaType().id());
        return typ == QMetaType::QDate || typ == QMetaType::QTime || typ == QMetaType::QDateTime ? alsWert
                                                                                                 : QVariant(alsText);
    };
    QSqlQuery einfuegen(tirvo);
    // The ten bound values below go in by position and must keep the order of this column list.
    const QString insert = QStringLiteral(
        "insert into registry (BEARBDAT, BEARBZEIT, BEARBEITER, USER_NAME, CACHABLE, MAINKEY, \"NAME\", READONLY, "
        "VAL_CHAR, VAL_TYP) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    einfuegen.prepare(insert);
    einfuegen.addBindValue(wert("BEARBDAT", jetzt.date(), jetzt.toString(QStringLiteral("dd.MM.yyyy"))));
    einfuegen.addBindValue(wert("BEARBZEIT", jetzt.time(), jetzt.toString(QStringLiteral("HH:mm:ss"))));
    einfuegen.addBindValue(QStringLiteral("SYSTEM"));
    einfuegen.addBindValue(QString());
    einfuegen.addBindValue(QStringLiteral("N"));
    einfuegen.addBindValue(QStringLiteral("SYSTEM/DMS"));
    einfuegen.addBindValue(QStringLiteral("AUTOZUORDNUNG"));
    einfuegen.addBindValue(QStringLiteral("N"));
    einfuegen.addBindValue(QStringLiteral("JA"));
    einfuegen.addBindValue(0);
    if (!einfuegen.exec())
        throw DatenbankFehler(
            QStringLiteral("Fehler in der TIRVO-Datenbank:\n%1\n\n%2").arg(einfuegen.lastError().text(), insert));
    // QIBASE leaves a transaction open for every statement outside an explicit one; make the row visible to TIRVO.
    QSqlDatabase(tirvo).commit();
    return true;
}

void EinstellungstabellenAnlegen(TDM& dm, const QString& tirvoExpPfad)
{
    const QString dokumententypen = QStringLiteral("dokumententypen");
    if (!dm.TabelleExistiert(dokumententypen)) {
        // The callback with the first types runs only on the way that creates the table; an
        // existing table gets missing columns but no rows, so types removed since then do not come
        // back.
        dm.TabelleAnlegen(dokumententypen,
                          {QStringLiteral("Create Table dokumententypen (id AUTOINCREMENT CONSTRAINT PK_DokTyp PRIMARY "
                                          "KEY, doktyp varchar(100)) ")},
                          [&] {
                              for (const char* typ : ErsteDokumententypen)
                                  dm.Ausfuehren(QStringLiteral("insert into dokumententypen (doktyp) values (?)"),
                                                {QString::fromUtf8(typ)});
                          });
    } else {
        dm.SpaltenErgaenzen(dokumententypen,
                            {{"id", "AUTOINCREMENT CONSTRAINT PK_DokTyp PRIMARY KEY"}, {"doktyp", "varchar(100)"}});
    }
    if (!dm.TabelleExistiert(QStringLiteral("benutzer")))
        benutzer::TabelleMitErsterZeileAnlegen(dm, tirvoExpPfad);
    else
        benutzer::SpaltenSicherstellen(dm);
}

QString AngemeldetTitel(const QString& titel, const QString& loginName)
{
    // Works on the caption it is given: "Programm" and "TEST" give "Programm Angemeldet als TEST",
    // and a second call on that result would append the name again.
    return titel + QStringLiteral(" Angemeldet als ") + loginName;
}

// A DatenbankFehler from the registry step leaves this function, while one from the settings
// tables becomes a message and a result.
Ergebnis NachDemAnzeigen(StartUmgebung& umgebung, TDM& dm, Anmeldestand& anmeldung, const QStringList& parameter)
{
    umgebung.VersionshistorieLaden();
    umgebung.WartepanelZeigen();
    if (!VerbindungspruefungAus(parameter)) {
        // The check holds up this function until it has its answer, so the wait panel has to be
        // painted before it.
        umgebung.OberflaecheZeichnen();
        if (umgebung.CheckTIRVOConn()) {
            AutozuordnungSicherstellen(umgebung.TIRVOConn(), QDateTime::currentDateTime());
        } else {
            umgebung.WartepanelVerbergen();
            umgebung.OberflaecheZeichnen();
            meldungen().Zeigen({MeldungsArt::Information, QString::fromUtf8(MeldungKeineVerbindung),
                                static_cast<unsigned>(Knopf::Ok), HilfeKeineVerbindung});
            // The user gets one chance to correct the connection data; a second failed check ends
            // the start.
            umgebung.VerbindungsfensterModal();
            if (!umgebung.CheckTIRVOConn()) {
                meldungen().Information(QString::fromUtf8(MeldungProgrammEnde));
                return Ergebnis::KeineVerbindung;
            }
        }
    }
    // Also reached after a corrected connection, when the panel is already hidden, so hiding it
    // twice must do no harm.
    umgebung.WartepanelVerbergen();

    if (dm.MitDateinameGestartet)
        umgebung.EigeneDateienUebernehmen();

    // A table that cannot be made whole ends the start here rather than leaving a window that cannot log in.
    try {
        EinstellungstabellenAnlegen(dm, umgebung.TirvoExpPfad());
        // Stands in the same try block, so a database error while logging everyone out ends the
        // start like a broken table.
        if (dm.AlleAusloggen)
            anmeldung.AlleAusloggen();
    } catch (const DatenbankFehler& e) {
        meldungen().Fehler(e.Text());
        return Ergebnis::EinstellungenFehlerhaft;
    }

    if (!umgebung.Anmeldedialog())
        return Ergebnis::NichtAngemeldet;
    // The inbox belongs to the logged-in user, so it can be cleared only after the login.
    umgebung.EingangAufraeumen();
    umgebung.TitelSetzen(AngemeldetTitel(umgebung.Titel(), anmeldung.LoginName()));

    // Without a saved value the buttons stay as they are; "1" shows them and any other value hides
    // them.
    const auto knoepfe = benutzer::Wert(dm.FensterEinstellungen, QStringLiteral("TIRVOMainEinstBtn"));
    if (knoepfe)
        umgebung.EinstellButtonsAnwenden(*knoepfe == QLatin1String("1"));

    umgebung.SuchtabZeigen();
    return Ergebnis::Angemeldet;
}

} // namespace startablauf
