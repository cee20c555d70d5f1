/*
 * Tests the dialogue around the program backup with scripted answers instead of real message
 * boxes. Each test queues its answers, runs ProgrammdateienSichernAblauf, then checks the last
 * text shown and the archive on disk.
 */
#include "maintenance/programmsicherung.h"
#include "maintenance/sicherungsablauf.h"
#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "platform/shell.h"
#include "settings/dm.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestSicherungsablauf : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        programmordner::Festlegen(m_programm.path());
        QFile f(m_programm.filePath("AblavoTIRVO"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Programm");
        auto dienst = std::make_unique<GeskripteteMeldungen>();
        // The raw pointer is taken before ownership moves to the message service, so the tests can
        // still script answers.
        m_meldungen = dienst.get();
        MeldungenEinsetzen(std::move(dienst));
    }
    // Runs before each test, so recorded texts don't carry over.
    void init() { m_meldungen->Leeren(); }
    void cleanupTestCase() { QFile::remove(archiv()); }

    void fragtVorDemSichern();
    void zweiteSicherungAmTagFragtVorDemErsetzen();

private:
    QString archiv() const
    {
        return QDir::toNativeSeparators(shell::SpezialOrdner(shell::CSIDL_COMMON_APPDATA) +
                                        QStringLiteral("Kestrova GmbH/AblavoTIRVO/") +
                                        wartung::SicherungsName(TDM::sVersion, QDate::currentDate()));
    }

    QTemporaryDir m_programm;
    GeskripteteMeldungen* m_meldungen = nullptr;
    QProgressBar m_balken;
};

void TestSicherungsablauf::fragtVorDemSichern()
{
    // An archive left by an earlier run on the same day would spoil the check after the refusal.
    QFile::remove(archiv());
    m_meldungen->Antworten(Knopf::Nein);
    ProgrammdateienSichernAblauf(&m_balken);
    QVERIFY(!QFile::exists(archiv()));
    // Yes starts the backup, Ok closes the closing message that names the archive.
    m_meldungen->Antworten(Knopf::Ja);
    m_meldungen->Antworten(Knopf::Ok);
    ProgrammdateienSichernAblauf(&m_balken);
    QVERIFY(QFile::exists(archiv()));
    QVERIFY(m_balken.isHidden());
    QCOMPARE(m_meldungen->GezeigteTexte().last(),
             QStringLiteral("Die Programmdateien wurden in folgende ZIP-Datei gesichert:\n") + archiv());
}

void TestSicherungsablauf::zweiteSicherungAmTagFragtVorDemErsetzen()
{
    QFile alt(archiv());
    QVERIFY(alt.open(QIODevice::WriteOnly | QIODevice::Truncate));
    alt.write("altes Archiv");
    alt.close();
    // Yes agrees to the backup, No refuses to replace today's existing archive. The replace
    // question must then be the last text, with no success message after it.
    m_meldungen->Antworten(Knopf::Ja);
    m_meldungen->Antworten(Knopf::Nein);
    ProgrammdateienSichernAblauf(&m_balken);
    QCOMPARE(m_meldungen->GezeigteTexte().last(), QStringLiteral("Die Sicherungsdatei\n") + archiv() +
                                                       QStringLiteral("\nexistiert bereits. Soll die Datei ersetzt werden?"));
    QVERIFY(alt.open(QIODevice::ReadOnly));
    QCOMPARE(alt.readAll(), QByteArray("altes Archiv"));
}

// The progress bar is a widget and needs the application object this macro creates before the
// fixture.
QTEST_MAIN(TestSicherungsablauf)
#include "tst_sicherungsablauf.moc"
