/*
 * Tests the backup of the program folder into a ZIP archive: the archive's name, its contents and
 * what happens when writing fails. The tests build a folder in a temporary directory, call
 * ProgrammdateienSichern and read the result back with libzip, the unzip tool and SQLite. The
 * failure case runs in a forked child process, because the file size limit it needs must not touch
 * the test program itself.
 */
#include "maintenance/programmsicherung.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wartung;

namespace {

// The file is closed and flushed when f goes out of scope, so callers can read it at once. A
// failed open ends only this helper, not the test.
void schreiben(const QString& datei, const QByteArray& inhalt)
{
    QFile f(datei);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
}

// A file that can't be opened gives the same empty result as an empty file.
QByteArray lesen(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Name → content of every entry, read back with libzip.
QMap<QString, QByteArray> inhalt(const QString& archiv)
{
    QMap<QString, QByteArray> eintraege;
    int code = 0;
    // ZIP_CHECKCONS makes opening fail on an inconsistent archive; the empty map returned then
    // fails the caller's comparison of names.
    zip_t* z = zip_open(QFile::encodeName(archiv).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z)
        return eintraege;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        // The size is the unpacked one, so a single read fetches the whole entry.
        QByteArray daten(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, i, 0);
        zip_fread(f, daten.data(), st.size);
        zip_fclose(f);
        // QMap sorts by name, so the order of entries in the archive doesn't matter to the tests.
        eintraege.insert(QString::fromUtf8(st.name), daten);
    }
    zip_close(z);
    return eintraege;
}

} // namespace

class TestProgrammsicherung : public QObject
{
    Q_OBJECT
private slots:
    void name_data();
    void name();
    void sichertDieDateienDesOrdners();
    void volleFestplatteLaesstAltesArchiv();
};

void TestProgrammsicherung::name_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QDate>("tag");
    QTest::addColumn<QString>("name");
    QTest::newRow("Programmversion") << "03.710" << QDate(2018, 1, 15) << "BackupV03710-20180115.ZIP";
    // Blanks and the dot both drop out of the version: "03 .7 10" becomes 03710, and 1 December
    // 2026 becomes 20261201.
    QTest::newRow("Leerzeichen") << "03 .7 10" << QDate(2026, 12, 1) << "BackupV03710-20261201.ZIP";
}

void TestProgrammsicherung::name()
{
    QFETCH(QString, version);
    QFETCH(QDate, tag);
    QTEST(SicherungsName(version, tag), "name");
}

void TestProgrammsicherung::sichertDieDateienDesOrdners()
{
    QTemporaryDir programm;
    QTemporaryDir daten;
    schreiben(programm.filePath("AblavoTIRVO"), QByteArray(300000, 'p'));
    schreiben(programm.filePath("TrennSeiteText.pdf"), "%PDF-1.4 Trennseite");
    schreiben(programm.filePath("ohne Endung"), "x");
    // The .ldb file here and the subfolder below must not turn up in the archive, while a file
    // without an extension must.
    schreiben(programm.filePath("AblavoTIRVO.ldb"), "");
    QVERIFY(QDir(programm.path()).mkpath("benutzerrechner_tmp"));
    schreiben(programm.filePath("benutzerrechner_tmp/temp.pdf"), "nicht mitsichern");
    {
        // The connection objects live in this inner block because removeDatabase, called after it,
        // expects that no QSqlDatabase or QSqlQuery still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "quelle");
        db.setDatabaseName(programm.filePath("AblavoTIRVO.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("create table benutzer (name varchar(50))"));
        QVERIFY(q.exec("insert into benutzer values ('Benutzer 1')"));
        // Held open and in the middle of writing, as by the running program.
        QVERIFY(q.exec("begin"));
        QVERIFY(q.exec("insert into benutzer values ('noch nicht festgeschrieben')"));

        // The two folders above the archive don't exist yet, so the backup has to create them.
        const QString archiv = daten.filePath("Kestrova GmbH/AblavoTIRVO/BackupV03710-20180115.ZIP");
        std::atomic<int> fortschritt{0};
        QString fehler;
        QVERIFY2(ProgrammdateienSichern(programm.path(), programm.filePath("AblavoTIRVO.db"), archiv, &fortschritt, &fehler),
                 qPrintable(fehler));
        // The transaction ends only after the backup, so the copy was made while the second row
        // was still pending.
        QVERIFY(q.exec("rollback"));
        db.close();
        QCOMPARE(fortschritt.load(), 100);

        const auto eintraege = inhalt(archiv);
        // An exact list of names also rules out any helper file SQLite may keep beside the
        // database during the open transaction.
        QCOMPARE(eintraege.keys(), (QStringList{"AblavoTIRVO", "AblavoTIRVO.db", "TrennSeiteText.pdf", "ohne Endung"}));
        QCOMPARE(eintraege.value("AblavoTIRVO"), QByteArray(300000, 'p'));
        QCOMPARE(eintraege.value("TrennSeiteText.pdf"), QByteArray("%PDF-1.4 Trennseite"));
        QProcess unzip;
        // A second, independent reader checks the archive: -t tests every entry and the exit code
        // is 0 only without errors.
        unzip.start("unzip", {"-tq", archiv});
        QVERIFY(unzip.waitForFinished());
        QCOMPARE(unzip.exitCode(), 0);

        // The copied settings database opens and holds what was committed, nothing half-written.
        schreiben(daten.filePath("kopie.db"), eintraege.value("AblavoTIRVO.db"));
        QSqlDatabase kopie = QSqlDatabase::addDatabase("QSQLITE", "kopie");
        kopie.setDatabaseName(daten.filePath("kopie.db"));
        QVERIFY(kopie.open());
        QSqlQuery k(kopie);
        QVERIFY(k.exec("select count(*) from benutzer"));
        QVERIFY(k.next());
        QCOMPARE(k.value(0).toInt(), 1);
        kopie.close();
    }
    QSqlDatabase::removeDatabase("quelle");
    QSqlDatabase::removeDatabase("kopie");
}

void TestProgrammsicherung::volleFestplatteLaesstAltesArchiv()
{
    QTemporaryDir programm;
    QTemporaryDir daten;
    QByteArray zufall(400000, '\0');
    // The fixed seed gives the same bytes on each run. fillRange counts 32-bit words, hence 400000
    // / 4 = 100000.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(zufall.data()), zufall.size() / 4);
    schreiben(programm.filePath("AblavoTIRVO"), zufall); // does not compress below the limit
    const QString archiv = daten.filePath("BackupV03710-20180115.ZIP");
    schreiben(archiv, "altes Archiv");
    // A full disk, also for root: the child may write no file larger than 100 kB.
    const pid_t kind = fork();
    if (kind == 0) {
        // Exceeding the limit raises SIGXFSZ, which would end the child. With the signal ignored,
        // the write fails with an ordinary error that the backup can report.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit grenze{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &grenze);
        QString fehler;
        const bool gesichert = ProgrammdateienSichern(programm.path(), {}, archiv, nullptr, &fehler);
        // _exit skips destructors, so the child doesn't delete the temporary folders the parent
        // still needs. Code 0 means the backup failed and gave an error text.
        _exit(!gesichert && !fehler.isEmpty() ? 0 : 1);
    }
    int status = -1;
    QCOMPARE(waitpid(kind, &status, 0), kind);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(lesen(archiv), QByteArray("altes Archiv"));
    // The old archive must be the only file left, so no partly written one may remain beside it.
    QCOMPARE(QDir(daten.path()).entryList(QDir::Files), QStringList{"BackupV03710-20180115.ZIP"});
}

QTEST_GUILESS_MAIN(TestProgrammsicherung)
#include "tst_programmsicherung.moc"
