// The composer window without a server: its checks before sending, the questions, the size label and the
// progress texts.
#include "mail/formemail.h"
#include "mail/komposition.h"
#include "mail/mailkonten.h"
#include "settings/dm.h"
#include "tests/testsupport/testumgebung.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QtTest>

#include <memory>

// Each test starts with its own environment and database. Messages are recorded, and answers have
// to be queued before the call that asks.
class TestFormEMail : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void empfaengerPruefen_data();
    void empfaengerPruefen();
    void ohneBetreff();
    void keinKonto();
    void anlagengroesse_data();
    void anlagengroesse();
    void fortschritt_data();
    void fortschritt();
    void massenmailVerbirgtZeilen();

private:
    std::unique_ptr<Testumgebung> m_umgebung;
    // Owns the object to which the global DM points while a test runs.
    std::unique_ptr<TDM> m_dm;
};

void TestFormEMail::init()
{
    m_umgebung = std::make_unique<Testumgebung>();
    m_dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(m_dm->Erzeugen({}, &fehler), qPrintable(fehler));
    // Set before a test creates a window, and borrowed only: m_dm keeps the ownership.
    DM = m_dm.get();
    mailkonten::CheckTables(*m_dm);
}

void TestFormEMail::cleanup()
{
    // Cleared first so that the global pointer does not outlive its object.
    DM = nullptr;
    m_dm.reset();
    m_umgebung.reset();
}

void TestFormEMail::empfaengerPruefen_data()
{
    QTest::addColumn<QString>("empfaenger");
    QTest::addColumn<bool>("blindkopie");
    QTest::addColumn<QString>("meldung");
    // Blanks alone count as no recipient.
    QTest::newRow("leer") << "   " << false << "Bitte geben Sie einen Empfänger an!";
    QTest::newRow("ohne @") << "meier.kunde.example" << false << "Ungültige Empfängeradresse!";
    QTest::newRow("ohne Punkt") << "meier@kunde" << false << "Ungültige Empfängeradresse!";
    QTest::newRow("leer mit Blindkopie") << "" << true << "Bitte geben Sie einen Empfänger an!";
    // With the blind-copy row shown the recipient is not tested: the next step (the account) speaks.
    QTest::newRow("ohne @ mit Blindkopie") << "meier" << true << "Bitte wählen Sie ein Absenderkonto.";
}

void TestFormEMail::empfaengerPruefen()
{
    QFETCH(QString, empfaenger);
    QFETCH(bool, blindkopie);
    QFETCH(QString, meldung);
    // Without an account even an accepted recipient leads to a message and not to an attempt to
    // send.
    m_dm->Ausfuehren(QStringLiteral("delete from mailkonten"));
    TformEMail mail;
    mail.show();
    if (blindkopie)
        mail.BlindkopieZeigen()->trigger();
    mail.Empfaenger()->setText(empfaenger);
    mail.Betreff()->setText(QStringLiteral("Betreff"));
    // Showing the window can already bring up a message about the missing account; the comparison
    // below is meant for the send button alone.
    m_umgebung->Meldungen().Leeren();
    mail.btnSendenClick();
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(), QStringList{meldung});
    QVERIFY(!mail.Gesendet);
}

void TestFormEMail::ohneBetreff()
{
    TformEMail mail;
    // A valid address gets past the recipient check, so the empty subject is the next thing to be
    // questioned.
    mail.Empfaenger()->setText(QStringLiteral("meier@kunde.example"));
    m_umgebung->Meldungen().Antworten(Knopf::Nein);
    mail.btnSendenClick();
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(), QStringList{QStringLiteral("Möchten Sie die Mail ohne Betreff versenden?")});
    QVERIFY(!mail.Gesendet);
}

void TestFormEMail::keinKonto()
{
    m_dm->Ausfuehren(QStringLiteral("delete from mailkonten"));
    TformEMail mail;
    m_umgebung->Meldungen().Antworten(Knopf::Nein);
    // Called directly, which runs the account check without putting the window on the screen.
    mail.FormShow();
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(),
             QStringList{QStringLiteral("Bisher ist kein Mailkonto angelegt. Bevor Sie eMail versenden können,\nmüssen Sie "
                                        "ein Mailkonto anlegen.\n\nMöchten Sie jetzt ein Mailkonto anlegen?")});
    QCOMPARE(mail.Konten()->count(), 0);
}

void TestFormEMail::anlagengroesse_data()
{
    QTest::addColumn<QList<qint64>>("groessen"); // -1: a file that does not exist
    QTest::addColumn<bool>("sichtbar");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("farbe");
    QTest::newRow("12345") << QList<qint64>{12345} << true << "Anlagen: 1, Größe: 12 KBytes" << "green";
    // The sizes are added up, 9000 + 999 = 9999, and this is still shown in bytes.
    QTest::newRow("9999") << QList<qint64>{9000, 999} << true << "Anlagen: 2, Größe: 9999 Bytes" << "green";
    // Units are decimal: 1000000 / 1000 = 1000 KBytes, where division by 1024 would give 976. The
    // colour changes to teal here and to red at ten million.
    QTest::newRow("1000000") << QList<qint64>{1000000} << true << "Anlagen: 1, Größe: 1000 KBytes" << "teal";
    QTest::newRow("10000000") << QList<qint64>{10000000} << true << "Anlagen: 1, Größe: 10 MB" << "red";
    // A missing file still counts as an attachment, but the size becomes -1 and the label is
    // hidden.
    QTest::newRow("fehlt") << QList<qint64>{-1} << false << "Anlagen: 1, Größe: -1 Bytes" << "green";
    QTest::newRow("keine") << QList<qint64>{} << false << "Anlagen: 0, Größe: 0 Bytes" << "green";
}

void TestFormEMail::anlagengroesse()
{
    QFETCH(QList<qint64>, groessen);
    QFETCH(bool, sichtbar);
    QFETCH(QString, text);
    QFETCH(QString, farbe);
    QStringList pfade;
    for (qint64 g : groessen) {
        const QString pfad = m_umgebung->Datei(QStringLiteral("anlage%1.bin").arg(pfade.size()));
        if (g >= 0) {
            QFile f(pfad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Gives the file its length without producing the data, which keeps the 10 MB case
            // quick.
            QVERIFY(f.resize(g));
        }
        pfade << pfad;
    }
    const Anlagenanzeige a = GroesseDerAnhaengeBerechnen(pfade);
    QCOMPARE(a.sichtbar, sichtbar);
    QCOMPARE(a.text, text);
    QCOMPARE(a.farbe, farbe);
    TformEMail mail;
    mail.AnlagenHinzufuegen(pfade);
    // The window is not shown, so isVisible would be false in all cases; isVisibleTo tells whether
    // the label would appear along with it.
    QCOMPARE(mail.AnlagenGroesse()->isVisibleTo(&mail), sichtbar);
}

void TestFormEMail::fortschritt_data()
{
    QTest::addColumn<qint64>("bisher");
    QTest::addColumn<qint64>("erwartet");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("prozent");
    // The amount sent so far picks the unit: 512 stays in bytes although 100000 are expected. 0.5
    // percent is cut to 0.
    QTest::newRow("Bytes") << qint64(512) << qint64(100000) << "Mail wird gesendet. Bisher übertragen: 512 von 100000 Bytes" << 0;
    // Here a kByte has 1024 bytes, unlike in the attachment label: 51300 / 1024 gives 50 and
    // 102600 / 1024 gives 100, while 1000 would give 51 and 102.
    QTest::newRow("kBytes") << qint64(51300) << qint64(102600) << "Mail wird gesendet. Bisher übertragen: 50 von 100 kBytes" << 50;
    QTest::newRow("fertig") << qint64(2048) << qint64(2048) << "Mail wird gesendet. Bisher übertragen: 2 von 2 kBytes" << 100;
    // An expected size of 0 must give 0 percent and not a division by zero.
    QTest::newRow("nichts erwartet") << qint64(10) << qint64(0) << "Mail wird gesendet. Bisher übertragen: 10 von 0 Bytes" << 0;
}

void TestFormEMail::fortschritt()
{
    QFETCH(qint64, bisher);
    QFETCH(qint64, erwartet);
    QFETCH(QString, text);
    QFETCH(int, prozent);
    QCOMPARE(Fortschrittstext(bisher, erwartet), text);
    QCOMPARE(Fortschrittsprozent(bisher, erwartet), prozent);
}

// Caller-driven: no recipient row, no "Mail senden", the blind-copy field emptied and its menu item off.
void TestFormEMail::massenmailVerbirgtZeilen()
{
    TformEMail mail;
    // The row is switched on and filled first, so that the checks below can see it being emptied
    // and switched off.
    mail.BlindkopieZeigen()->trigger();
    mail.Blindkopie()->setText(QStringLiteral("chef@agentur.example"));
    mail.FuerVersandVorbereiten();
    QVERIFY(mail.bMassenMail);
    QVERIFY(!mail.BlindkopieZeigen()->isChecked());
    QVERIFY(!mail.BlindkopieZeigen()->isEnabled());
    QCOMPARE(mail.Blindkopie()->text(), QString());
    QVERIFY(!mail.MailSenden()->isVisibleTo(&mail));
    QVERIFY(!mail.Empfaenger()->isVisibleTo(&mail));
    QCOMPARE(mail.windowTitle(), QStringLiteral("Neue Email"));
    // The test adds no account itself: one is already there after init, which is why other tests
    // delete from mailkonten first.
    QCOMPARE(mail.Konten()->count(), 1);
}

QTEST_MAIN(TestFormEMail)
#include "tst_formemail.moc"
