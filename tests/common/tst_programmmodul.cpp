/*
 * Checks the loading of program modules and system libraries on first use. Failures must arrive as
 * ModulFehler with a German text that names what is missing, so the tests search the text of the
 * exception. The last test runs ldd on the built program, so ABLAVO_BUILD_DIR must point to a
 * finished build.
 */
#include "common/programmmodul.h"

#include <QProcess>
#include <QtTest>

class TestProgrammmodul : public QObject
{
    Q_OBJECT

private slots:
    // A missing module or one of another version is an incomplete installation: a German message, no crash.
    void unpassendesModulWirdGemeldet_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("groesse");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("fehlt") << QByteArray("gibtesnicht") << 8
                               << QStringLiteral("ablavo_gibtesnicht fehlt");
        // Needs the real barcodes module: the requested size of 4096 is what must make it count as
        // another version.
        QTest::newRow("andere Version")
            << QByteArray("barcodes") << 4096 << QStringLiteral("anderen Programmversion");
    }
    void unpassendesModulWirdGemeldet()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, groesse);
        QFETCH(QString, erwartet);
        try {
            programmmodul::Tabelle(name.constData(), std::size_t(groesse));
            QFAIL("kein Fehler gemeldet");
        } catch (const programmmodul::ModulFehler& e) {
            const QString text = QString::fromStdString(e.what());
            QVERIFY2(text.contains(erwartet), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("installieren Sie AblavoTIRVO neu")));
        }
    }

    // A system library loaded on first use that is missing, or lacks a function, is named in German.
    void fehlendeSystembibliothekWirdGemeldet()
    {
        try {
            programmmodul::Systembibliothek({"ablavo-gibtesnicht", 1, "ablavo-gibtesnicht"},
                                            QStringLiteral("den Test"));
            QFAIL("kein Fehler gemeldet");
        } catch (const programmmodul::ModulFehler& e) {
            QVERIFY2(QString::fromStdString(e.what()).contains(
                         QStringLiteral("ablavo-gibtesnicht für den Test fehlt")),
                     e.what());
        }
        // Loads the real libcurl outside the try block, so the exception expected next can come
        // only from the unknown function name.
        QLibrary& curl = programmmodul::Systembibliothek({"curl", 4, "libcurl"}, QStringLiteral("den Test"));
        QVERIFY_THROWS_EXCEPTION(programmmodul::ModulFehler,
                                 programmmodul::Funktion(curl, "curl_gibtesnicht"));
    }

    // The libraries that only the modules need stay off the program's start.
    void programmStartetOhneModulbibliotheken_data()
    {
        QTest::addColumn<QString>("bibliothek");
        for (const char* b :
             {"libtesseract", "liblept", "libqpdf", "libzbar", "libcurl", "libgmime", "libzip", "libcrypto"})
            QTest::newRow(b) << QString::fromLatin1(b);
    }
    void programmStartetOhneModulbibliotheken()
    {
        QFETCH(QString, bibliothek);
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"),
                  {qEnvironmentVariable("ABLAVO_BUILD_DIR") + QStringLiteral("/bin/AblavoTIRVO")});
        // Also false when ldd cannot be started, so a machine without ldd fails here.
        QVERIFY(ldd.waitForFinished(30000));
        const QString liste = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        // Proves that ldd printed a real list; on empty output the negative check below would pass
        // without testing anything.
        QVERIFY2(liste.contains(QStringLiteral("libQt6Core")), qPrintable(liste));
        // The dot ends the name: "libcurl." matches libcurl.so.4 but not libcurl-gnutls.so.4. ldd
        // also lists indirect dependencies, so a library pulled in by another one is found too.
        QVERIFY2(!liste.contains(bibliothek + u'.'), qPrintable(liste));
    }
};

QTEST_GUILESS_MAIN(TestProgrammmodul)
#include "tst_programmmodul.moc"
