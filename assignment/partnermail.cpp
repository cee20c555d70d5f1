/*
 * Mails a sales partner the document that was just handed over. PartnermailVersenden copies the
 * document into the temporary folder, has PartnermailErmitteln work out recipient, subject and
 * text, and passes all of it to the composer. PartnermailErmitteln chooses statement, templates
 * and records by the page and the assignment, then reads the address from the first column of the
 * first row. A missing address ends the dispatch quietly, a failing statement with a message; in
 * both cases the copy is deleted again.
 */
#include "assignment/partnermail.h"

#include "assignment/seitendatei.h"
#include "mail/mailkomponist.h"
#include "platform/meldungen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

enum class Variante { Schaden, Vertrag, Kunde };

// The claim page decides on its own; the assignment counts only on the other pages.
Variante varianteVon(const Uebergabedaten& d)
{
    if (d.seite == tSeite::spSchaden)
        return Variante::Schaden;
    return d.zuordnung == Zuordnungsart::Kunde ? Variante::Kunde : Variante::Vertrag;
}

QString spaltenwert(const QSqlRecord& r, const char* name)
{
    return r.value(QLatin1String(name)).toString();
}

} // namespace

QString MitParameter(const QString& statement, int* anzahl)
{
    // The quotes belong to the match because a "?" left between them would be a text literal and
    // not a parameter: "ID=':TirvoIdNr'" becomes "ID=?" with a count of 1.
    static const QRegularExpression platzhalter(QStringLiteral("'?:tirvoidnr'?"), QRegularExpression::CaseInsensitiveOption);
    *anzahl = 0;
    QString sql = statement;
    // The text shrinks with each replacement, so the search resumes in the new text, one character
    // past the old start and thus right behind the inserted "?".
    for (auto m = platzhalter.match(sql); m.hasMatch(); m = platzhalter.match(sql, m.capturedStart() + 1)) {
        sql.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("?"));
        ++*anzahl;
    }
    return sql;
}

QString PlatzhalterErsetzen(QString text, const QSqlRecord& zeile)
{
    // Columns are replaced in record order, and a value already inserted is searched again for the
    // later columns. A null value makes its marker vanish; a marker without a matching column
    // stays in the text.
    for (int i = 0; i < zeile.count(); ++i) {
        const QString marke = QStringLiteral("<@TIRVO") + zeile.fieldName(i) + QStringLiteral("@>");
        text.replace(marke, zeile.value(i).toString(), Qt::CaseInsensitive);
    }
    return text;
}

std::optional<Partnermail> PartnermailErmitteln(QSqlDatabase tirvo, const Mailversandeinstellungen& e,
                                                const Uebergabedaten& d, QString* fehler)
{
    QString statement, betreff, text, id;
    QList<QSqlRecord> zeilen;
    switch (varianteVon(d)) {
    case Variante::Schaden:
        statement = e.EmailSQLSchaden;
        betreff = e.MailVersBetreff;
        text = e.MailVersInhalt;
        id = spaltenwert(d.schaden, "TIRVOIDNR");
        zeilen << d.schaden;
        break;
    case Variante::Vertrag:
        statement = e.EmailSQL;
        betreff = e.MailVersBetreff;
        text = e.MailVersInhalt;
        id = spaltenwert(d.vertrag, "TIRVOIDNR");
        zeilen << d.vertrag;
        // The contract row comes first in the list, so where both rows have a column of the same
        // name the contract's value fills the marker.
        if (d.seite == tSeite::spKundeVertrag)
            zeilen << d.kunde;
        break;
    case Variante::Kunde:
        statement = e.EmailSQLKfz;
        betreff = e.MailVersBetreffKunde;
        text = e.MailVersInhaltKunde;
        id = seitendatei::KundenId(d);
        // The same row that KundenId takes the id from, so address and text speak of one customer.
        zeilen << (d.seite == tSeite::spKundeVertrag ? d.kunde : d.vertrag);
        break;
    }
    int anzahl = 0;
    const QString sql = MitParameter(statement, &anzahl);
    QSqlQuery q(tirvo);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *fehler = QStringLiteral("Die Mailadresse des Vertriebspartners kann nicht ermittelt werden:\n%1").arg(q.lastError().text());
        return std::nullopt;
    }
    // Parameters are positional: a statement that names the id twice needs it bound twice.
    for (int i = 0; i < anzahl; ++i)
        q.addBindValue(id);
    if (!q.exec()) {
        *fehler = QStringLiteral("Die Mailadresse des Vertriebspartners kann nicht ermittelt werden:\n%1").arg(q.lastError().text());
        return std::nullopt;
    }
    // *fehler stays untouched here and for an empty address; that is how the caller tells "no mail
    // wanted" from a failure.
    if (!q.next())
        return std::nullopt;
    const QString adresse = q.value(0).toString().trimmed();
    if (adresse.isEmpty())
        return std::nullopt;
    Partnermail m;
    // In test mode the mail goes to the test recipient, and the partner's address is shown only at
    // the head of the text.
    if (e.MailTest == 1) {
        text = QStringLiteral("Testmail, eigentlicher Empfänger:") + adresse + QStringLiteral("\r\n") + text;
        m.empfaenger = e.MailTestEmpf;
    } else {
        m.empfaenger = adresse;
    }
    for (const QSqlRecord& zeile : zeilen) {
        text = PlatzhalterErsetzen(text, zeile);
        betreff = PlatzhalterErsetzen(betreff, zeile);
    }
    m.betreff = betreff;
    m.text = text;
    return m;
}

void PartnermailVersenden(QSqlDatabase tirvo, const Mailversandeinstellungen& einst, const Uebergabedaten& d,
                          const QString& neuerName, const QString& tempPfad, Mailkomponist& komponist,
                          const std::function<void(const QString&)>& status, const std::function<void(int)>& fortschritt)
{
    // Blanks go from the file name only, not from the folder: "Police 12.pdf" becomes
    // "Police12.pdf".
    const QString anlage = QDir(tempPfad).filePath(QFileInfo(neuerName).fileName().remove(QLatin1Char(' ')));
    // QFile::copy refuses to overwrite, so a copy left from an earlier dispatch has to go first.
    QFile::remove(anlage);
    if (!QFile::copy(d.fileName, anlage)) {
        meldungen().Fehler(QStringLiteral("Die Mail an den Vertriebspartner wird nicht gesendet: die Datei %1 kann "
                                          "nicht nach %2 kopiert werden.")
                               .arg(QDir::toNativeSeparators(d.fileName), QDir::toNativeSeparators(anlage)));
        return;
    }
    QString fehler;
    const std::optional<Partnermail> mail = PartnermailErmitteln(tirvo, einst, d, &fehler);
    if (!fehler.isEmpty())
        meldungen().Fehler(fehler);
    bool anlageBeimKomponisten = false;
    if (mail) {
        komponist.FuerVersandVorbereiten();
        komponist.Fuellen(mail->text, mail->empfaenger, anlage, mail->betreff);
        if (status)
            status(QStringLiteral("Sende Email an ") + mail->empfaenger);
        // Sent or not, the composer owns the copy now: a failed mail keeps it until sent or discarded.
        komponist.AusStapelscanSenden(anlage, fortschritt);
        anlageBeimKomponisten = true;
    }
    // Without a mail nobody else takes over the copy, so it is removed here.
    if (!anlageBeimKomponisten)
        QFile::remove(anlage);
    if (status)
        status(QString());
}
