/*
 * Keeps mails that failed for a passing cause in a table and sends them again.
 * EinstellenFallsVoruebergehend decides whether a failed mail is stored, and Einstellen writes the
 * row with the time of its next try. Abarbeiten later turns each due row back into a message file,
 * sends it, and then deletes the row or sets a new time. An empty time means the row waits for the
 * user. The ErneutSenden switch governs only the storing; Abarbeiten does not ask for it.
 */
#include "mail/postausgang.h"

#include "platform/registry.h"
#include "settings/dm.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>

#include <algorithm>

namespace postausgang {

namespace {

// Gives exactly 19 characters, the width of the NaechsterVersuch column. With the day first the
// text does not sort by time, so times are compared as QDateTime after reading.
constexpr auto Zeitformat = "dd.MM.yyyy HH:mm:ss";

QString zeit(const QDateTime& t)
{
    return t.isValid() ? t.toString(QString::fromLatin1(Zeitformat)) : QString();
}

// Empty text, or text in another format, gives an invalid time, and such a row is sent only with
// `alle`.
QDateTime zeitLesen(const QString& text)
{
    return QDateTime::fromString(text, QString::fromLatin1(Zeitformat));
}

} // namespace

bool ErneutSenden()
{
    return registry::LeseBool(QString::fromLatin1(RegistryErneutSenden));
}

void SetErneutSenden(bool an)
{
    registry::SchreibeBool(QString::fromLatin1(RegistryErneutSenden), an);
}

// An existing table is left as it is, so a column added to this statement would not reach it.
void TabelleSicherstellen(TDM& dm)
{
    if (dm.TabelleExistiert(QStringLiteral("postausgang")))
        return;
    dm.TabelleAnlegen(QStringLiteral("postausgang"),
                      {QStringLiteral("create table postausgang (LfdNr AUTOINCREMENT CONSTRAINT pk_postausgang PRIMARY KEY, "
                                      "Arbeitsplatz varchar(255), KontoNr int, Absender varchar(255), Empfaenger memo, "
                                      "Betreff memo, MessageId varchar(255), Nachricht memo, Versuche int, "
                                      "NaechsterVersuch varchar(19), LetzterFehler memo)")},
                      {});
}

// After the third failure: Stufen[2], so 5 minutes. Anything outside 1 to 5, zero included, gives
// 60.
int WartezeitMinuten(int versuche)
{
    static constexpr int Stufen[] = {1, 2, 5, 10, 30};
    return versuche >= 1 && versuche <= 5 ? Stufen[versuche - 1] : 60;
}

// The row starts with Versuche 1, for the send that has already failed. With `jetzt` at 14:00:00
// the next try is due at 14:01:00.
void Einstellen(TDM& dm, const QString& arbeitsplatz, const Mailkonto& konto, const GebauteMail& mail,
                const QString& nachrichtDatei, const QString& betreff, const QString& fehler, const QDateTime& jetzt)
{
    TabelleSicherstellen(dm);
    QFile f(nachrichtDatei);
    if (!f.open(QIODevice::ReadOnly))
        throw DatenbankFehler(QStringLiteral("Die Mail kann nicht in den Postausgang gelegt werden: %1").arg(f.errorString()));
    // Joined with line feeds in the row; Abarbeiten splits them at the same character.
    QStringList empfaenger;
    for (const QByteArray& a : mail.umschlag.empfaenger)
        empfaenger << QString::fromUtf8(a);
    // The built message is 7-bit text (every part is encoded), so it is kept as text as it is.
    dm.Ausfuehren(QStringLiteral("insert into postausgang (Arbeitsplatz, KontoNr, Absender, Empfaenger, Betreff, MessageId, "
                                 "Nachricht, Versuche, NaechsterVersuch, LetzterFehler) values (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                  {arbeitsplatz, konto.LfdNr, QString::fromUtf8(mail.umschlag.absender), empfaenger.join(QLatin1Char('\n')),
                   betreff, QString::fromLatin1(mail.messageId), QString::fromLatin1(f.readAll()),
                   zeit(jetzt.addSecs(60LL * WartezeitMinuten(1))), fehler});
}

std::vector<Eintrag> Liste(TDM& dm, const QString& arbeitsplatz)
{
    std::vector<Eintrag> liste;
    // A missing table counts as an empty outbox, so looking at the list does not create it.
    if (!dm.TabelleExistiert(QStringLiteral("postausgang")))
        return liste;
    // Leaves out Nachricht, so the list stays small; Abarbeiten fetches each message when its turn
    // comes.
    QSqlQuery q = dm.Abfrage(QStringLiteral("select LfdNr, Arbeitsplatz, KontoNr, Betreff, Empfaenger, Versuche, "
                                            "NaechsterVersuch, LetzterFehler from postausgang where Arbeitsplatz = ? "
                                            "order by LfdNr"),
                             {arbeitsplatz});
    while (q.next()) {
        Eintrag e;
        e.LfdNr = q.value(0).toInt();
        e.Arbeitsplatz = q.value(1).toString();
        e.KontoNr = q.value(2).toInt();
        e.Betreff = q.value(3).toString();
        e.Empfaenger = q.value(4).toString();
        e.Versuche = q.value(5).toInt();
        e.NaechsterVersuch = zeitLesen(q.value(6).toString());
        e.LetzterFehler = q.value(7).toString();
        liste.push_back(std::move(e));
    }
    return liste;
}

int Abarbeiten(TDM& dm, const QString& arbeitsplatz, const std::vector<Mailkonto>& konten, const QString& tempPfad,
               const QDateTime& jetzt, bool alle)
{
    int gesendet = 0;
    for (const Eintrag& e : Liste(dm, arbeitsplatz)) {
        const bool faellig = e.NaechsterVersuch.isValid() && e.NaechsterVersuch <= jetzt;
        if (!alle && !faellig)
            continue;
        const auto konto = std::find_if(konten.begin(), konten.end(), [&](const Mailkonto& k) { return k.LfdNr == e.KontoNr; });
        QSqlQuery q = dm.Abfrage(QStringLiteral("select Absender, Empfaenger, MessageId, Nachricht from postausgang where LfdNr = ?"),
                                 {e.LfdNr});
        if (!q.next())
            continue; // another window sent it meanwhile
        // Nothing was sent, so Versuche stays as it is; the emptied time takes the row out of the
        // automatic tries.
        if (konto == konten.end()) {
            dm.Ausfuehren(QStringLiteral("update postausgang set NaechsterVersuch = '', LetzterFehler = ? where LfdNr = ?"),
                          {QStringLiteral("Das Mailkonto dieser Mail gibt es nicht mehr."), e.LfdNr});
            continue;
        }
        GebauteMail mail;
        mail.umschlag.absender = q.value(0).toString().toUtf8();
        for (const QString& an : q.value(1).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            mail.umschlag.empfaenger << an.toUtf8();
        // The message is 7-bit text, so the way through Latin-1 and back returns the same bytes.
        mail.messageId = q.value(2).toString().toLatin1();
        const QString datei = QDir(tempPfad).filePath(QStringLiteral("postausgang-%1.eml").arg(e.LfdNr));
        {
            // The block closes the file before the send reads it; otherwise buffered bytes could
            // still be missing on disk.
            QFile f(datei);
            if (!f.open(QIODevice::WriteOnly) || f.write(q.value(3).toString().toLatin1()) < 0)
                continue;
            mail.groesse = f.size();
        }
        const Sendeergebnis s = GebauteMailSenden(mail, *konto, datei);
        QFile::remove(datei);
        if (s.gesendet) {
            Loeschen(dm, e.LfdNr);
            ++gesendet;
            continue;
        }
        // A row with Versuche 1 that fails again gets 2 and waits 2 minutes, counted from the
        // `jetzt` passed in, not from the end of the send. A lasting failure stores an empty time.
        const int versuche = e.Versuche + 1;
        dm.Ausfuehren(QStringLiteral("update postausgang set Versuche = ?, NaechsterVersuch = ?, LetzterFehler = ? where LfdNr = ?"),
                      {versuche, s.voruebergehend ? zeit(jetzt.addSecs(60LL * WartezeitMinuten(versuche))) : QString(),
                       s.meldung, e.LfdNr});
    }
    return gesendet;
}

void Loeschen(TDM& dm, int lfdNr)
{
    dm.Ausfuehren(QStringLiteral("delete from postausgang where LfdNr = ?"), {lfdNr});
}

QString Status(const std::vector<Eintrag>& eintraege)
{
    if (eintraege.empty())
        return {};
    QString text = eintraege.size() == 1 ? QStringLiteral("Postausgang: 1 Mail wartet")
                                         : QStringLiteral("Postausgang: %1 Mails warten").arg(eintraege.size());
    QDateTime naechster;
    // Finds the earliest valid time; rows waiting for the user are counted in the text but do not
    // affect it. If no row has a time, the part about the next try is left out.
    for (const Eintrag& e : eintraege) {
        if (e.NaechsterVersuch.isValid() && (!naechster.isValid() || e.NaechsterVersuch < naechster))
            naechster = e.NaechsterVersuch;
    }
    if (naechster.isValid())
        text += QStringLiteral(", nächster Versuch %1").arg(naechster.toString(QStringLiteral("HH:mm")));
    return text;
}

} // namespace postausgang

namespace postausgang {
// The message file must still exist at this point, as Einstellen reads it in. A result without a
// messageId is not stored.
bool EinstellenFallsVoruebergehend(TDM& dm, const QString& arbeitsplatz, const Mailkonto& konto,
                                   const Sendeergebnis& ergebnis, const QString& nachrichtDatei, const QString& betreff)
{
    if (ergebnis.gesendet || !ergebnis.voruebergehend || !ErneutSenden() || ergebnis.mail.messageId.isEmpty())
        return false;
    Einstellen(dm, arbeitsplatz, konto, ergebnis.mail, nachrichtDatei, betreff, ergebnis.meldung, QDateTime::currentDateTime());
    return true;
}
} // namespace postausgang
