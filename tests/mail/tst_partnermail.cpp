// The mail to the sales partner of a handed-over document, on the TIRVO test database (addresses in VERMIT),
// through the real composer to the test command's SMTP server.
#include "assignment/partnermail.h"
#include "mail/formemail.h"
#include "mail/mailkonten.h"
#include "mail/mailversandeinst.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/mailtest.h"
#include "tests/testsupport/testumgebung.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QUuid>
#include <QtTest>

#include <memory>

// Sends partner mails through the real composer and then reads them back from the test server's
// store, so subject, recipient and attachment are checked as received. A test turns row ids into
// Uebergabedaten, hands them over with the settings in m_einst, and looks up the result by address
// or attachment name. The mail account lives in the database and not in m_einst, so a test changes
// the port by storing the account again. The named connection TIRVOConn has to be open before a
// row can be read.
Q_DECLARE_METATYPE(tSeite)
Q_DECLARE_METATYPE(Zuordnungsart)

class TestPartnermail : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void versenden_data();
    void versenden();
    void platzhalterEinzeilig();
    void wiederholenAusDemFenster();

private:
    QSqlRecord zeile(const QString& tabelle, const QString& id);
    void kontoSpeichern(int port);
    Uebergabedaten daten(tSeite seite, Zuordnungsart art, const QString& vertrag, const QString& kunde,
                         const QString& schaden);

    // Members are destroyed in reverse order, so the TDM below goes away before the environment it
    // was created in. Keep this declaration order.
    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
    Mailversandeinstellungen m_einst;
    QString m_dokument;
    // Eight hex digits that differ from run to run. They go into attachment names, because the
    // server still holds the mails of earlier runs and a fixed name would match several of them.
    const QString m_lauf = QUuid::createUuid().toString(QUuid::Id128).left(8);
};

// Runs once, and the order matters: the environment exists before the TDM is created, and both
// table checks run before kontoSpeichern loads and rewrites an account. DM only borrows the object
// that m_dm owns.
void TestPartnermail::initTestCase()
{
    FIREBIRD_ERFORDERLICH();
    MAILSERVER_ERFORDERLICH();
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    m_umgebung = std::make_unique<Testumgebung>();
    m_dm = std::make_unique<TDM>();
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    DM = m_dm.get();
    mailkonten::CheckTables(*m_dm);
    mailversand::Checktables(*m_dm);
    kontoSpeichern(mailtest::Port("STARTTLS"));
    registry::SchreibeString(QString::fromLatin1(mailtransport::RegistryZertifikatsdatei), mailtest::Zertifizierungsstelle());
    m_dokument = m_umgebung->Datei(QStringLiteral("Scan 0815.pdf"));
    // The file is flushed and closed when f goes out of scope at the end of this method. Later
    // tests use it as the document to attach.
    QFile f(m_dokument);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 Dokument für den Vertriebspartner");
}

// QTest calls this before each data row as well as before each test. Loading m_einst anew
// therefore undoes what a row changed, such as its own EmailSQL or the test mode.
void TestPartnermail::init()
{
    m_umgebung->Meldungen().Leeren();
    m_einst = mailversand::Laden(*m_dm);
    m_einst.MailVersenden = 1;
    m_einst.MailTest = 0;
    m_einst.EmailSQL = mailversand::BeispielVertrag();
    m_einst.EmailSQLSchaden = mailversand::BeispielSchaden();
    // The sample statement for customers goes into this field, whatever the field name suggests.
    m_einst.EmailSQLKfz = mailversand::BeispielKunde();
    // The placeholder is TIRVO plus a column name, here VNR, so V000001 gives "Dokument zu
    // KF-123.456/78". The customer subject below spells its placeholder in mixed case and must be
    // filled all the same.
    m_einst.MailVersBetreff = QStringLiteral("Dokument zu <@TIRVOVNR@>");
    m_einst.MailVersBetreffKunde = QStringLiteral("Dokument für <@tirvoVname@>");
    m_einst.MailVersInhaltKunde = mailversand::StandardInhaltKunde();
    m_einst.MailTestEmpf = QStringLiteral("test@agentur.example");
}

void TestPartnermail::cleanupTestCase()
{
    // m_dm outlives this call and is destroyed with the test object, so the global pointer is
    // cleared first and never dangles.
    DM = nullptr;
}

// Overwrites the first stored account and keeps the fields not set here. At least one account must
// come back from Laden, because front() on an empty vector is undefined. wiederholenAusDemFenster
// calls this twice, first with a dead port and then with the working one.
void TestPartnermail::kontoSpeichern(int port)
{
    QStringList meldungen;
    std::vector<Mailkonto> konten = mailkonten::Laden(*m_dm, m_dm->Siegel(), &meldungen);
    Mailkonto k = konten.front();
    k.MkBezeichnung = QStringLiteral("Agentur");
    k.MkAbsenderAdresse = QStringLiteral("agentur@agentur.example");
    k.MkAbsenderName = QStringLiteral("Agentur Schmidt");
    k.MkSMTPServer = QStringLiteral("localhost");
    k.MkSMTPPort = QString::number(port);
    k.MkSMTPKonto = mailtest::Benutzer();
    k.MkSMTPPasswort = mailtest::Passwort();
    k.MKSmtpSSL = 1;
    geheimnisse::Siegel siegel = m_dm->Siegel();
    QString fehler;
    QVERIFY2(mailkonten::Speichern(*m_dm, siegel, k, &fehler), qPrintable(fehler));
}

// Reads one row by its TIRVOIDNR and returns a detached copy of the record. A contract's customer
// is found through its KEY column, which is quoted because KEY is an SQL keyword. The left join
// keeps contracts that have no customer. A table name cannot be bound, so it is inserted as text,
// while the id is bound.
QSqlRecord TestPartnermail::zeile(const QString& tabelle, const QString& id)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("TIRVOConn")));
    // Contract rows carry the customer's name, as the search lists show them.
    q.prepare(tabelle == QLatin1String("VERTRAG")
                  ? QStringLiteral("select v.*, k.VNAME from VERTRAG v left join KUNDE k on k.TIRVOIDNR = v.\"KEY\" "
                                   "where v.TIRVOIDNR = ?")
                  : QStringLiteral("select * from %1 where TIRVOIDNR = ?").arg(tabelle));
    q.addBindValue(id);
    // A failed statement and an unknown id both end in an empty record, so a mistyped id in the
    // data table shows up only later, as a missing mail.
    if (!q.exec() || !q.next())
        return {};
    return q.record();
}

// Loads only the rows whose id is given. The other records stay empty, which is how the data rows
// decide where the code under test can take its values from.
Uebergabedaten TestPartnermail::daten(tSeite seite, Zuordnungsart art, const QString& vertrag, const QString& kunde,
                                      const QString& schaden)
{
    Uebergabedaten d;
    d.seite = seite;
    d.zuordnung = art;
    d.fileName = m_dokument;
    if (!vertrag.isEmpty())
        d.vertrag = zeile(QStringLiteral("VERTRAG"), vertrag);
    if (!kunde.isEmpty())
        d.kunde = zeile(QStringLiteral("KUNDE"), kunde);
    if (!schaden.isEmpty())
        d.schaden = zeile(QStringLiteral("SCHADEN"), schaden);
    return d;
}

// Each row names the ids to load and the mail expected from them. The row name also becomes part
// of the attachment name, so it has to be unique within the table.
void TestPartnermail::versenden_data()
{
    QTest::addColumn<tSeite>("seite");
    QTest::addColumn<Zuordnungsart>("art");
    QTest::addColumn<QString>("vertrag");
    QTest::addColumn<QString>("kunde");
    QTest::addColumn<QString>("schaden");
    QTest::addColumn<bool>("test");
    QTest::addColumn<QString>("statementVertrag"); // empty: the sample
    QTest::addColumn<QString>("empfaenger");       // empty: no mail
    QTest::addColumn<QString>("betreff");
    QTest::addColumn<QString>("textBeginn");

    const auto vn = tSeite::spVertragsnummer;
    const auto kv = tSeite::spKundeVertrag;
    QTest::newRow("Vertrag") << vn << Zuordnungsart::Vertrag << "V000001" << "" << "" << false << ""
                             << "vm01@beispiel.de" << "Dokument zu KF-123.456/78" << "Sehr geehrter Vertriebspartner,";
    // Only the claim is loaded and d.vertrag stays empty, yet the subject must still carry the
    // contract number.
    QTest::newRow("Schaden") << tSeite::spSchaden << Zuordnungsart::Vertrag << "" << "" << "S000001" << false << ""
                             << "vm01@beispiel.de" << "Dokument zu KF-123.456/78" << "Sehr geehrter";
    QTest::newRow("Kunde") << kv << Zuordnungsart::Kunde << "" << "K000002" << "" << false << ""
                           << "partner.zwei@beispiel.de" << "Dokument für Mühlmeier, Peter" << "Sehr geehrter";
    // A customer mail started from a contract: no customer row is passed, so the name in the
    // subject has to come without one. The contract record carries it as the VNAME that zeile
    // joins on.
    QTest::newRow("Kunde über den Vertrag") << vn << Zuordnungsart::Kunde << "V000008" << "" << "" << false << ""
                                            << "partner.zwei@beispiel.de" << "Dokument für Ärger, Änne" << "Sehr geehrter";
    // Both rows are loaded here. The assignment type decides, so the contract subject is expected
    // and not the customer one.
    QTest::newRow("Kunde / Vertrag") << kv << Zuordnungsart::Vertrag << "V000006" << "K000008" << "" << false << ""
                                     << "partner.zwei@beispiel.de" << "Dokument zu PH-4711" << "Sehr geehrter";
    // In test mode the mail goes to MailTestEmpf, and the address it would have gone to is written
    // in front of the text.
    QTest::newRow("Testmodus") << vn << Zuordnungsart::Vertrag << "V000001" << "" << "" << true << ""
                               << "test@agentur.example" << "Dokument zu KF-123.456/78"
                               << "Testmail, eigentlicher Empfänger:vm01@beispiel.de\nSehr geehrter";
    // A statement may have quotes around the placeholder already. It must find the same partner as
    // the sample statement does for V000001.
    QTest::newRow("Platzhalter in Anführungszeichen")
        << vn << Zuordnungsart::Vertrag << "V000001" << "" << "" << false
        << "select V_EMAIL from VERTRAG left join VERMIT on VERTRAG.VM1=VERMIT.V_CODE where VERTRAG.TIRVOIDNR=':TIRVOIDNR'"
        << "vm01@beispiel.de" << "Dokument zu KF-123.456/78" << "Sehr geehrter";
    // This row and the two after it expect no recipient. versenden then checks for a single empty
    // status text and stops before it looks at the server.
    QTest::newRow("leere Adresse") << kv << Zuordnungsart::Kunde << "" << "K000006" << "" << false << "" << "" << "" << "";
    QTest::newRow("Partner ohne Zeile") << kv << Zuordnungsart::Kunde << "" << "K000009" << "" << false << "" << "" << "" << "";
    QTest::newRow("keine Zeile") << vn << Zuordnungsart::Vertrag << "" << "" << "" << false << "" << "" << "" << "";
}

void TestPartnermail::versenden()
{
    QFETCH(tSeite, seite);
    QFETCH(Zuordnungsart, art);
    QFETCH(QString, vertrag);
    QFETCH(QString, kunde);
    QFETCH(QString, schaden);
    QFETCH(bool, test);
    QFETCH(QString, statementVertrag);
    QFETCH(QString, empfaenger);
    QFETCH(QString, betreff);
    QFETCH(QString, textBeginn);

    m_einst.MailTest = test ? 1 : 0;
    if (!statementVertrag.isEmpty())
        m_einst.EmailSQL = statementVertrag;
    // The settings for this row must be complete by now, since m_einst is handed over below
    // together with these data.
    Uebergabedaten d = daten(seite, art, vertrag, kunde, schaden);
    // The server keeps the mails of earlier runs: the attachment's name tells this run's mail.
    const QString neuerName = m_umgebung->Datei(QStringLiteral("Eingang/KF 123 Brief %1 %2.pdf")
                                                    .arg(QString::fromUtf8(QTest::currentDataTag()), m_lauf));
    // The attachment is expected under the new file name without its spaces: "KF 123 Brief Vertrag
    // 1a2b3c4d.pdf" becomes "KF123BriefVertrag1a2b3c4d.pdf". The slash in the row name "Kunde /
    // Vertrag" counts as a folder separator, so fileName() keeps only the part behind it and the
    // result is "Vertrag1a2b3c4d.pdf".
    const QString anlageName = QFileInfo(neuerName).fileName().remove(QLatin1Char(' '));
    TformEMail komponist;
    QStringList status;
    PartnermailVersenden(QSqlDatabase::database(QStringLiteral("TIRVOConn")), m_einst, d, neuerName, m_dm->TempPfad(),
                         komponist, [&](const QString& s) { status << s; }, {});
    QVERIFY2(m_umgebung->Meldungen().GezeigteTexte().isEmpty(), qPrintable(m_umgebung->Meldungen().GezeigteTexte().join('\n')));
    // The copy in the temp folder must be gone afterwards, whether a mail was sent or there was no
    // recipient.
    QVERIFY(!QFileInfo::exists(QDir(m_dm->TempPfad()).filePath(anlageName)));
    if (empfaenger.isEmpty()) {
        QCOMPARE(status, QStringList{QString()});
        return;
    }
    // The status line is set once before the send and emptied once after it. An unexpected extra
    // status text fails here too.
    QCOMPARE(status, (QStringList{QStringLiteral("Sende Email an ") + empfaenger, QString()}));
    QVERIFY(komponist.isHidden());
    QList<mailtest::Empfangen> da;
    // Searches all mails to this address, including old ones, and keeps those with an attachment
    // of this run's name. Exactly one may remain, which also rules out a double send.
    for (const mailtest::Empfangen& e : mailtest::NachrichtenAn(empfaenger)) {
        const QJsonObject m = mailtest::Lesen(e.datei);
        for (const QJsonValue& t : m.value(QStringLiteral("teile")).toArray()) {
            if (t.toObject().value(QStringLiteral("dateiname")).toString() == anlageName)
                da << e;
        }
    }
    QCOMPARE(da.size(), 1);
    const QJsonObject m = mailtest::Lesen(da.first().datei);
    QCOMPARE(m.value(QStringLiteral("betreff")).toString(), betreff);
    QCOMPARE(m.value(QStringLiteral("absender_name")).toString(), QStringLiteral("Agentur Schmidt"));
    const QJsonArray teile = m.value(QStringLiteral("teile")).toArray();
    // The text is expected as the first part and the attachment behind it.
    QVERIFY2(teile.first().toObject().value(QStringLiteral("text")).toString().startsWith(textBeginn),
             qPrintable(teile.first().toObject().value(QStringLiteral("text")).toString()));
    // A claim row has no VNAME: that placeholder of the contract text stays as written.
    QCOMPARE(teile.first().toObject().value(QStringLiteral("text")).toString().contains(QStringLiteral("<@TIRVOVNAME@>")),
             seite == tSeite::spSchaden);
}

// A column value with a line break (or an id that tries to widen the statement) stays inside its header.
void TestPartnermail::platzhalterEinzeilig()
{
    Uebergabedaten d = daten(tSeite::spVertragsnummer, Zuordnungsart::Vertrag, QStringLiteral("V000001"), {}, {});
    // CR and LF each become one space, so "KF-1\r\nBcc:" must arrive as "KF-1  Bcc:" with two
    // spaces. If the break survived, the rest would start a header line of its own.
    d.vertrag.setValue(QStringLiteral("VNR"), QStringLiteral("KF-1\r\nBcc: fremd@boese.example"));
    QString fehler;
    // An empty optional has two meanings: with a text in fehler the lookup failed, without one
    // there is simply no partner to write to.
    const std::optional<Partnermail> mail =
        PartnermailErmitteln(QSqlDatabase::database(QStringLiteral("TIRVOConn")), m_einst, d, &fehler);
    QVERIFY2(mail, qPrintable(fehler));
    TformEMail komponist;
    komponist.FuerVersandVorbereiten();
    // All four arguments are strings, so the compiler will not notice a swap: text, recipient,
    // attachment, subject.
    komponist.Fuellen(mail->text, mail->empfaenger, m_dokument, mail->betreff);
    QVERIFY(komponist.AusStapelscanSenden(QString(), {}));
    QList<mailtest::Empfangen> da = mailtest::NachrichtenAn(QStringLiteral("vm01@beispiel.de"));
    bool gefunden = false;
    for (const mailtest::Empfangen& e : da) {
        // Looks at the recipients the server recorded for the message, not at its subject, where
        // the foreign address is allowed to appear as plain text.
        QVERIFY(!e.empfaenger.contains(QStringLiteral("fremd@boese.example")));
        const QJsonObject m = mailtest::Lesen(e.datei);
        if (m.value(QStringLiteral("betreff")).toString() == QStringLiteral("Dokument zu KF-1  Bcc: fremd@boese.example"))
            gefunden = true;
    }
    QVERIFY(gefunden);

    // Pasted into a quoted condition, this value would read TIRVOIDNR='x' or '1'='1' and match
    // every row. Taken as one value it matches none, so no mail and no error are expected.
    d.vertrag.setValue(QStringLiteral("TIRVOIDNR"), QStringLiteral("x' or '1'='1"));
    QVERIFY(!PartnermailErmitteln(QSqlDatabase::database(QStringLiteral("TIRVOConn")), m_einst, d, &fehler));
    QVERIFY(fehler.isEmpty());
}

// The server is down: the composer shows the filled mail, keeps the copy and sends it when asked again.
void TestPartnermail::wiederholenAusDemFenster()
{
    const int frei = mailtest::FreierPort();
    // Stores the account with a port where nobody listens, so the first send has to fail.
    kontoSpeichern(frei);
    Uebergabedaten d = daten(tSeite::spVertragsnummer, Zuordnungsart::Vertrag, QStringLiteral("V000003"), {}, {});
    const QString neuerName = m_umgebung->Datei(QStringLiteral("Wiederholung %1.pdf").arg(m_lauf));
    // This is the name without its space, in the temp folder. The copy has to outlive the failed
    // send, because the second attempt attaches it again.
    const QString anlage = QDir(m_dm->TempPfad()).filePath(QStringLiteral("Wiederholung%1.pdf").arg(m_lauf));
    TformEMail komponist;
    QStringList status;
    PartnermailVersenden(QSqlDatabase::database(QStringLiteral("TIRVOConn")), m_einst, d, neuerName, m_dm->TempPfad(),
                         komponist, [&](const QString& s) { status << s; }, {});
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(),
             (QStringList{QStringLiteral("Fehler beim Verbinden mit SMTP-Konto!\nDer SMTP-Server localhost:%1 ist nicht "
                                         "erreichbar (keine Verbindung möglich).").arg(frei),
                          QStringLiteral("Beim Senden trat ein Fehler auf!")}));
    QVERIFY(komponist.isVisible());
    QVERIFY(komponist.MailSenden()->isVisible());
    QCOMPARE(komponist.Empfaenger()->text(), QStringLiteral("vm01@beispiel.de"));
    QCOMPARE(komponist.Anlagen()->count(), 1);
    QVERIFY(QFileInfo::exists(anlage));

    kontoSpeichern(mailtest::Port("STARTTLS"));
    // The composer was filled while the dead port was stored, so it must read the accounts again
    // before the button is pressed.
    komponist.MailkontenLaden();
    // Emptied here so that a failure below reports only the messages of the second attempt.
    m_umgebung->Meldungen().Leeren();
    komponist.btnSendenClick();
    QVERIFY2(komponist.Gesendet, qPrintable(m_umgebung->Meldungen().GezeigteTexte().join('\n')));
    QVERIFY(!QFileInfo::exists(anlage));
    bool gefunden = false;
    for (const mailtest::Empfangen& e : mailtest::NachrichtenAn(QStringLiteral("vm01@beispiel.de"))) {
        const QJsonObject m = mailtest::Lesen(e.datei);
        for (const QJsonValue& t : m.value(QStringLiteral("teile")).toArray())
            gefunden |= t.toObject().value(QStringLiteral("dateiname")).toString() == QFileInfo(anlage).fileName();
    }
    QVERIFY(gefunden);
}

QTEST_MAIN(TestPartnermail)
#include "tst_partnermail.moc"
