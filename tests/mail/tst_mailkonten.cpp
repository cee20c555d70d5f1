// Mail accounts and the dispatch settings in a real settings database: tables made and extended, passwords
// sealed, older clear values, a foreign key, the run-only password, a second workstation.
#include "mail/formmailkontoeinrichten.h"
#include "mail/mailabruf.h"
#include "mail/mailkonten.h"
#include "mail/mailsenden.h"
#include "mail/mailversandeinst.h"
#include "platform/geheimnisse.h"
#include "platform/programmordner.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/mailtest.h"
#include "tests/testsupport/testumgebung.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSettings>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

// Exercises the storing and loading of mail accounts and dispatch settings against a real
// database, and the account window on top of it. Each test starts with a new environment and an
// open data module, which the global DM also points to, since the window is given no module of its
// own. Most tests follow one path: create or extend the tables, save an account through a Siegel,
// then load it again and also look at the stored value directly. Two tests close the first module
// themselves and go on with another one, in a copied environment or on a Firebird server.
class TestMailkonten : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void neueTabelle();
    void passwoerterVersiegelt();
    void klartextWirdVersiegelt();
    void fremderSchluessel();
    void nurFuerDieseSitzung();
    void zweiterArbeitsplatz();
    void fensterProtokoll();
    void fensterAbrufstand();
    void alteFirebirdTabelleWirdBreiter();
    void mailversandNeu();
    void mailversandAlt();
    void mailsVersenden_data();
    void mailsVersenden();

private:
    Mailkonto konto() const;
    QByteArray datenbankBytes() const;

    // Declared before the data module and so destroyed after it: the module uses files in this
    // environment.
    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
};

// Runs before each test function and each data row, so no test sees tables or keys of another.
void TestMailkonten::init()
{
    m_umgebung = std::make_unique<Testumgebung>();
    m_dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    // DM only borrows the module; m_dm owns it. It is set once the module has been opened
    // successfully.
    DM = m_dm.get();
}

void TestMailkonten::cleanup()
{
    // The global pointer goes first so that it never points to a destroyed module, then the module
    // closes its files, then the environment goes.
    DM = nullptr;
    m_dm.reset();
    m_umgebung.reset();
}

// An account with both passwords set. The tests save it after CheckTables has put one row in the
// table and expect its values in the first account loaded.
Mailkonto TestMailkonten::konto() const
{
    Mailkonto k;
    k.LfdNr = 1;
    k.MkBezeichnung = QStringLiteral("Büro");
    k.MkAbsenderAdresse = QStringLiteral("buero@agentur.example");
    k.MkSMTPServer = QStringLiteral("localhost");
    k.MkSMTPPort = QString::number(mailtest::Port("STARTTLS"));
    k.MkSMTPKonto = mailtest::Benutzer();
    // The two passwords are long and differ from each other, so a search through the raw database
    // file cannot hit them by chance or confuse them.
    k.MkSMTPPasswort = QStringLiteral("Smtp-Kennwort-4711");
    k.MkPOP3Passwort = QStringLiteral("Pop-Kennwort-0815");
    k.MKSmtpSSL = 1;
    return k;
}

// Reads the database file itself instead of asking by SQL. A clear password is thus found wherever
// it stands in the file, also outside the row that is in use.
QByteArray TestMailkonten::datenbankBytes() const
{
    QFile f(m_umgebung->Datei(QString::fromLatin1(TDM::DatenbankDatei)));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void TestMailkonten::neueTabelle()
{
    QVERIFY(!m_dm->TabelleExistiert(QStringLiteral("mailkonten")));
    mailkonten::CheckTables(*m_dm);
    mailkonten::CheckTables(*m_dm); // a second time creates nothing
    QStringList fehler;
    const std::vector<Mailkonto> konten = mailkonten::Laden(*m_dm, m_dm->Siegel(), &fehler);
    // One account although CheckTables ran twice: the second call must not add another first row.
    QCOMPARE(konten.size(), size_t(1));
    QVERIFY(fehler.isEmpty());
    const Mailkonto& k = konten.front();
    QCOMPARE(k.MkUserID, 1);
    QCOMPARE(k.MkAnmeldungsTyp, 1);
    QCOMPARE(k.MkBezeichnung, QString());
    QCOMPARE(k.MkMailsLoeschen, QStringLiteral("N"));
    QCOMPARE(k.MkAbruf, QStringLiteral("N"));
    QCOMPARE(k.MkPopPWSpeichern, QStringLiteral("J"));
    QCOMPARE(k.MkSMTPPWSpeichern, QStringLiteral("J"));
    QCOMPARE(k.MkStandardKonto, QStringLiteral("J"));
    // One comparison for four flags: with values of 0 or 1 the sum is 0 only if each of them is 0.
    QCOMPARE(k.MkIMAP4 + k.MKPop3SSL + k.MKImapSSL + k.MKSmtpSSL, 0);
    // The first row needed no key: nothing was sealed yet.
    QVERIFY(!m_dm->Siegel().SchluesselVorhanden());
}

void TestMailkonten::passwoerterVersiegelt()
{
    mailkonten::CheckTables(*m_dm);
    Mailkonto k = konto();
    geheimnisse::Siegel siegel = m_dm->Siegel();
    QString fehler;
    QVERIFY2(mailkonten::Speichern(*m_dm, siegel, k, &fehler), qPrintable(fehler));
    const QByteArray roh = datenbankBytes();
    QVERIFY(!roh.contains("Smtp-Kennwort-4711"));
    QVERIFY(!roh.contains("Pop-Kennwort-0815"));
    // This query goes past mailkonten::Laden, which would hand out the opened passwords, and so
    // shows the form that is stored.
    QSqlQuery q = m_dm->Abfrage(QStringLiteral("select MkSMTPPasswort, MkPOP3Passwort from mailkonten"));
    QVERIFY(q.next());
    QVERIFY(geheimnisse::Siegel::IstVersiegelt(q.value(0).toString()));
    QVERIFY(geheimnisse::Siegel::IstVersiegelt(q.value(1).toString()));
    QStringList meldungen;
    // A Siegel fetched anew from the data module must open what the one above has sealed.
    const std::vector<Mailkonto> konten = mailkonten::Laden(*m_dm, m_dm->Siegel(), &meldungen);
    QCOMPARE(konten.front().MkSMTPPasswort, QStringLiteral("Smtp-Kennwort-4711"));
    QCOMPARE(konten.front().MkPOP3Passwort, QStringLiteral("Pop-Kennwort-0815"));
}

void TestMailkonten::klartextWirdVersiegelt()
{
    mailkonten::CheckTables(*m_dm);
    // Written by SQL, past Speichern, so the password stands in the table unsealed as in older
    // data.
    m_dm->Ausfuehren(QStringLiteral("update mailkonten set MkBezeichnung = 'Alt', MkSMTPPasswort = 'alt-klar'"));
    QStringList meldungen;
    std::vector<Mailkonto> konten = mailkonten::Laden(*m_dm, m_dm->Siegel(), &meldungen);
    QCOMPARE(konten.front().MkSMTPPasswort, QStringLiteral("alt-klar"));
    geheimnisse::Siegel siegel = m_dm->Siegel();
    QString fehler;
    // Loading hands out the clear value as it is; the save that follows turns it into a sealed
    // one. Afterwards the old text must be gone from the whole file, and loading must still give
    // the same password.
    QVERIFY(mailkonten::Speichern(*m_dm, siegel, konten.front(), &fehler));
    QVERIFY(!datenbankBytes().contains("alt-klar"));
    QCOMPARE(mailkonten::Laden(*m_dm, m_dm->Siegel(), &meldungen).front().MkSMTPPasswort, QStringLiteral("alt-klar"));
}

void TestMailkonten::fremderSchluessel()
{
    mailkonten::CheckTables(*m_dm);
    Mailkonto k = konto();
    geheimnisse::Siegel siegel = m_dm->Siegel();
    QString fehler;
    QVERIFY(mailkonten::Speichern(*m_dm, siegel, k, &fehler));
    // Another installation's key file: the value cannot be opened.
    QVERIFY(QFile::remove(siegel.SchluesselDatei()));
    geheimnisse::Siegel anderes(siegel.SchluesselDatei());
    // The old key file is gone, and a key comes into being only when something is sealed. Sealing
    // any text therefore puts a different key at the same path.
    QVERIFY(anderes.Versiegeln(QStringLiteral("x")));
    QStringList meldungen;
    const std::vector<Mailkonto> konten = mailkonten::Laden(*m_dm, anderes, &meldungen);
    // The account is still loaded, with an empty password in place of the sealed text, so one lost
    // key does not cost the other fields.
    QCOMPARE(konten.front().MkSMTPPasswort, QString());
    // One message for each password that cannot be opened, POP3 before SMTP; the checks below rely
    // on this order.
    QCOMPARE(meldungen.size(), 2);
    QVERIFY(meldungen.first().startsWith(QStringLiteral("Das POP3-Passwort des Mailkontos \"Büro\" kann nicht entschlüsselt werden")));
    QVERIFY(meldungen.last().startsWith(QStringLiteral("Das SMTP-Passwort des Mailkontos \"Büro\" kann nicht entschlüsselt werden")));
    QVERIFY(meldungen.last().endsWith(QStringLiteral("Bitte geben Sie es unter \"Mailkonto einrichten\" neu ein.")));
}

void TestMailkonten::nurFuerDieseSitzung()
{
    mailkonten::CheckTables(*m_dm);
    Mailkonto k = konto();
    // Only the SMTP password is excluded from storing; the flag for the POP3 password keeps its
    // default.
    k.MkSMTPPWSpeichern = QStringLiteral("N");
    geheimnisse::Siegel siegel = m_dm->Siegel();
    QString fehler;
    QVERIFY(mailkonten::Speichern(*m_dm, siegel, k, &fehler));
    QSqlQuery q = m_dm->Abfrage(QStringLiteral("select MkSMTPPasswort from mailkonten"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString());
    QStringList meldungen;
    // The row holds an empty value, so the password can come only from what the running program
    // has kept since the save.
    QCOMPARE(mailkonten::Laden(*m_dm, m_dm->Siegel(), &meldungen).front().MkSMTPPasswort, QStringLiteral("Smtp-Kennwort-4711"));
}

// Another program folder with the same settings (database and key travel together) sends with the account.
void TestMailkonten::zweiterArbeitsplatz()
{
    MAILSERVER_ERFORDERLICH();
    mailkonten::CheckTables(*m_dm);
    Mailkonto k = konto();
    // The made-up password of konto() is replaced by the one the test server accepts, because this
    // test really sends.
    k.MkSMTPPasswort = mailtest::Passwort();
    geheimnisse::Siegel siegel = m_dm->Siegel();
    QString fehler;
    QVERIFY(mailkonten::Speichern(*m_dm, siegel, k, &fehler));
    // Both paths are fetched while the first module is still there. It is then closed before its
    // database file is copied.
    const QString db = m_umgebung->Datei(QString::fromLatin1(TDM::DatenbankDatei));
    const QString schluessel = siegel.SchluesselDatei();
    DM = nullptr;
    m_dm.reset();

    Testumgebung zweiter;
    QVERIFY(QFile::copy(db, zweiter.Datei(QString::fromLatin1(TDM::DatenbankDatei))));
    QVERIFY(QFile::copy(schluessel, zweiter.Datei(QString::fromLatin1(TDM::SchluesselDatei))));
    // The transport has to know the test authority's certificate file before the encrypted
    // connection to the test server is made.
    registry::SchreibeString(QString::fromLatin1(mailtransport::RegistryZertifikatsdatei), mailtest::Zertifizierungsstelle());
    // Declared after the second environment and so destroyed before it. It is passed on as an
    // argument; the global DM stays null in this part.
    TDM dort;
    QVERIFY2(dort.Erzeugen({}, &fehler), qPrintable(fehler));
    QStringList meldungen;
    const std::vector<Mailkonto> konten = mailkonten::Laden(dort, dort.Siegel(), &meldungen);
    // No message means that both sealed passwords could be opened with the copied key.
    QVERIFY(meldungen.isEmpty());
    MailEntwurf e;
    e.empfaenger = QStringLiteral("zweiter@kunde.example");
    e.betreff = QStringLiteral("vom zweiten Arbeitsplatz");
    const Sendeergebnis s = SendEMail(e, konten.front(), zweiter.Datei(QStringLiteral("m.eml")));
    QVERIFY2(s.gesendet, qPrintable(s.meldung));
    // Looks for the message on the server by its id: it must have arrived, and only once.
    QCOMPARE(mailtest::Nachrichten(s.mail.messageId).size(), 1);
}

void TestMailkonten::fensterProtokoll()
{
    TformMailkontoEinrichten fenster;
    // No CheckTables call comes before this: showing the form must create the table by itself.
    fenster.FormShow();
    QVERIFY(m_dm->TabelleExistiert(QStringLiteral("mailkonten")));
    QCOMPARE(fenster.Protokoll()->currentText(), QStringLiteral("POP3"));
    fenster.ProtokollWaehlen(1);
    QVERIFY(fenster.InBearbeitung());
    // isHidden tells whether the field itself was hidden. isVisible would be false for every field
    // here, since the window is never shown on screen.
    QVERIFY(fenster.Feld(QStringLiteral("MkPOP3Port"))->isHidden());
    fenster.ProtokollWaehlen(0);
    QVERIFY(!fenster.Feld(QStringLiteral("MkPOP3Port"))->isHidden());
    fenster.Feld(QStringLiteral("MkBezeichnung"))->setText(QStringLiteral("Zentrale"));
    fenster.Feld(QStringLiteral("MkSMTPPasswort"))->setText(QStringLiteral("Fenster-Kennwort"));
    QVERIFY(fenster.Speichern());
    // An aggregate query always returns one row. As the count is 1, each max is simply the value
    // of that row: the save changed the first row instead of adding one, and the protocol is back
    // at POP3.
    QSqlQuery q = m_dm->Abfrage(QStringLiteral("select count(*), max(MkIMAP4), max(MkBezeichnung) from mailkonten"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toInt(), 0);
    QCOMPARE(q.value(2).toString(), QStringLiteral("Zentrale"));
    QVERIFY(!datenbankBytes().contains("Fenster-Kennwort"));
    QCOMPARE(fenster.Feld(QStringLiteral("MkSMTPPasswort"))->echoMode(), QLineEdit::Password);
}

// The account's last fetch, as the fetch notes it, under its fields.
void TestMailkonten::fensterAbrufstand()
{
    TformMailkontoEinrichten fenster;
    // Each call shows the form again, because only that reads the account's state anew from the
    // database; then it returns the label's text.
    const auto stand = [&] {
        fenster.FormShow();
        return fenster.findChild<QLabel*>(QStringLiteral("lblAbrufstand"))->text();
    };
    QCOMPARE(stand(), QStringLiteral("Noch nicht abgerufen"));
    // Valid only after the first call of stand(), which has loaded the account into the form.
    const int lfdNr = fenster.Konto().LfdNr;
    const QDateTime zeit(QDate(2026, 12, 21), QTime(10, 15));
    mailabruf::StandVermerken(*m_dm, lfdNr, {zeit, QStringLiteral("Der IMAP4-Server localhost:143 ist nicht erreichbar.")});
    QCOMPARE(stand(), QStringLiteral("Letzter Abruf: 21.12.2026 10:15, Fehler: Der IMAP4-Server localhost:143 ist nicht erreichbar."));
    // 600 seconds later, so 10:25. The empty text stands for a fetch without error and must
    // replace the earlier error message.
    mailabruf::StandVermerken(*m_dm, lfdNr, {zeit.addSecs(600), QString()});
    QCOMPARE(stand(), QStringLiteral("Letzter Abruf: 21.12.2026 10:25, ohne Fehler"));
}

// Shared settings on a Firebird server keep the 20 characters of the first table: the sealed form needs more.
void TestMailkonten::alteFirebirdTabelleWirdBreiter()
{
    FIREBIRD_ERFORDERLICH();
    // init() has opened a local database. The server configuration is read when a module is
    // opened, so this one is closed and a new one created after the file is written.
    DM = nullptr;
    m_dm.reset();
    QString fehler;
    // The name of the environment's folder becomes part of the database name, which keeps the
    // databases of separate runs apart.
    const QString db = firebirdtest::LeereDatenbankAnlegen(
        QStringLiteral("mailkonten_%1.fdb").arg(QFileInfo(m_umgebung->Ordner()).fileName()), &fehler);
    QVERIFY2(!db.isEmpty(), qPrintable(fehler));
    {
        // The settings object writes its file at the latest when it is destroyed, so the block
        // must end before the new module reads it.
        QSettings ini(m_umgebung->Datei(QString::fromLatin1(TDM::ServerKonfiguration)), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Firebird/Server"), firebirdtest::Server());
        ini.setValue(QStringLiteral("Firebird/Port"), firebirdtest::Port());
        ini.setValue(QStringLiteral("Firebird/Datenbank"), db);
        ini.setValue(QStringLiteral("Firebird/Benutzer"), QStringLiteral("SYSDBA"));
    }
    // The password is handed over by the environment and not by the configuration file, and it has
    // to be there before Erzeugen connects.
    qputenv("ABLAVO_EINSTELLUNGSSERVER_KENNWORT", firebirdtest::Kennwort().toUtf8());
    m_dm = std::make_unique<TDM>();
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    // Without this check the test could pass on a local database, where the column width it is
    // about might not matter.
    QCOMPARE(m_dm->Backend(), EinstellungsBackend::Firebird);
    // Creates the table in its first form, with varchar(20) for both passwords, and lets the
    // function passed last insert an old row with a clear password.
    m_dm->TabelleAnlegen(QStringLiteral("mailkonten"),
                         {QStringLiteral("Create  Table mailkonten (LfdNr AUTOINCREMENT CONSTRAINT PK_tmailkonten PRIMARY "
                                         "KEY, MkUserID int, MkAnmeldungsTyp int, MkBezeichnung varchar(70), "
                                         "MkAbsenderAdresse varchar(70), MkAbsenderName varchar(70), MkPOP3Server varchar(70), "
                                         "MkPOP3Port varchar(10), MkPOP3Konto varchar(70), MkPOP3Passwort varchar(20), "
                                         "MkSMTPServer varchar(70), MkSMTPPort varchar(10), MkSMTPKonto varchar(70), "
                                         "MkSMTPPasswort varchar(20), MkMailsLoeschen varchar(1), MkAbruf varchar(1), "
                                         "MkPopPWSpeichern varchar(1), MkSMTPPWSpeichern varchar(1), MkStandardKonto "
                                         "varchar(1), MkIMAP4 int, MKPop3SSL int, MKImapSSL int, MKSmtpSSL int)")},
                         [this] {
                             m_dm->Ausfuehren(QStringLiteral("insert into mailkonten (MkBezeichnung, MkSMTPPasswort, "
                                                             "MkSMTPPWSpeichern) values ('Alt', 'klar-20', 'J')"));
                         });
    mailkonten::CheckTables(*m_dm);
    QStringList meldungen;
    std::vector<Mailkonto> konten = mailkonten::Laden(*m_dm, m_dm->Siegel(), &meldungen);
    QCOMPARE(konten.front().MkSMTPPasswort, QStringLiteral("klar-20"));
    // 27 characters, too long for the old column even unsealed. Saving it works only if
    // CheckTables has widened the column.
    konten.front().MkSMTPPasswort = QStringLiteral("ein-langes-Kennwort-mit-20+");
    geheimnisse::Siegel siegel = m_dm->Siegel();
    QVERIFY(mailkonten::Speichern(*m_dm, siegel, konten.front(), &fehler));
    QCOMPARE(mailkonten::Laden(*m_dm, m_dm->Siegel(), &meldungen).front().MkSMTPPasswort,
             QStringLiteral("ein-langes-Kennwort-mit-20+"));
    DM = m_dm.get();
}

void TestMailkonten::mailversandNeu()
{
    mailversand::Checktables(*m_dm);
    // The second call must find the settings row and leave it alone; the count below would
    // otherwise be 2.
    mailversand::Checktables(*m_dm);
    QSqlQuery q = m_dm->Abfrage(QStringLiteral("select count(*) from biproeinst"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    const Mailversandeinstellungen e = mailversand::Laden(*m_dm);
    QCOMPARE(e.MailVersenden, 0);
    QCOMPARE(e.MailTest, 1);
    QCOMPARE(e.MailVersBetreff, QStringLiteral("Es wurde ein Dokument an TIRVO übergeben."));
    QCOMPARE(e.MailVersInhalt, mailversand::StandardInhaltVertrag());
    // New settings start with sending switched off and test mode on, so nothing goes out before
    // someone has set it up.
    QVERIFY(!mailversand::MailsVersenden(*m_dm));
}

void TestMailkonten::mailversandAlt()
{
    // The table as it was before the subject and text for customers existed; both columns are
    // missing here.
    m_dm->Ausfuehren(QStringLiteral("create table biproeinst (LfdNr AUTOINCREMENT CONSTRAINT pk_bipro PRIMARY KEY, "
                                    "MailVersenden int, MailTest int, MailTestEmpf varchar(255), EmailSQL memo, "
                                    "MailVersBetreff varchar(255), MailVersInhalt memo)"));
    // The statement in EmailSQL is bound as a parameter, so quotation marks in it cannot break the
    // insert.
    m_dm->Ausfuehren(QStringLiteral("insert into biproeinst (MailVersenden, MailTest, MailTestEmpf, EmailSQL, "
                                    "MailVersBetreff, MailVersInhalt) values (1, 0, 'test@agentur.example', ?, 'Alt', 'Alter Text')"),
                     {mailversand::BeispielVertrag()});
    mailversand::Checktables(*m_dm);
    const Mailversandeinstellungen e = mailversand::Laden(*m_dm);
    QCOMPARE(e.MailVersenden, 1);
    QCOMPARE(e.MailTest, 0);
    QCOMPARE(e.MailTestEmpf, QStringLiteral("test@agentur.example"));
    QCOMPARE(e.MailVersBetreff, QStringLiteral("Alt"));
    QCOMPARE(e.MailVersInhalt, QStringLiteral("Alter Text"));
    // The columns that were added take the standard texts, while the values the old row already
    // had stay untouched, as checked above.
    QCOMPARE(e.MailVersBetreffKunde, mailversand::StandardBetreff());
    QCOMPARE(e.MailVersInhaltKunde, mailversand::StandardInhaltKunde());
    QVERIFY(mailversand::MailsVersenden(*m_dm));
}

void TestMailkonten::mailsVersenden_data()
{
    QTest::addColumn<int>("an");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("erwartet");
    QTest::newRow("aus") << 0 << mailversand::BeispielVertrag() << false;
    // The limit from both sides: a statement counts only with more than 10 characters, so "select
    // 1 a" is too short and "select 1 ab" is enough.
    QTest::newRow("10 Zeichen") << 1 << "select 1 a" << false;
    QTest::newRow("11 Zeichen") << 1 << "select 1 ab" << true;
    QTest::newRow("leer") << 1 << "" << false;
}

void TestMailkonten::mailsVersenden()
{
    QFETCH(int, an);
    QFETCH(QString, sql);
    QFETCH(bool, erwartet);
    Mailversandeinstellungen e;
    e.MailVersenden = an;
    e.EmailSQL = sql;
    // This overload decides from the values alone and needs no database.
    QCOMPARE(mailversand::MailsVersenden(e), erwartet);
}

// The tests create widgets, so a full QApplication is needed, not just a core application.
QTEST_MAIN(TestMailkonten)
#include "tst_mailkonten.moc"
