// Sealing the secrets of the shared settings with the installation key file.
#include "platform/geheimnisse.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using geheimnisse::Siegel;

// Every Siegel that is meant to succeed gets a key file inside a QTemporaryDir, so a test starts
// without a key and never meets one from another test. The key file comes into being with the
// first value sealed.
class TestGeheimnisse : public QObject
{
    Q_OBJECT
private slots:
    void versiegelnUndOeffnen_data();
    void versiegelnUndOeffnen();
    void falscherOderFehlenderSchluessel_data();
    void falscherOderFehlenderSchluessel();
    void schluesselEinmalAngelegt();
};

// The rows aim at text that is easily damaged on the way: quotes, semicolons and braces, a
// character that takes two UTF-16 units, 140 characters at once, and blanks that must not be
// trimmed away.
void TestGeheimnisse::versiegelnUndOeffnen_data()
{
    QTest::addColumn<QString>("klartext");
    QTest::newRow("schlicht") << "masterkey";
    QTest::newRow("Umlaute und Zeichen der Verbindungsstrings") << "Gehä\"i;m{}='5";
    QTest::newRow("außerhalb der Grundebene") << QString::fromUtf8("pass\xF0\x9F\x94\x91wort");
    QTest::newRow("lang") << QString(140, 'x');
    QTest::newRow("nur Leerzeichen") << "   ";
}

void TestGeheimnisse::versiegelnUndOeffnen()
{
    QFETCH(QString, klartext);
    QTemporaryDir ordner;
    Siegel siegel(ordner.filePath("AblavoTIRVO.key"));
    QString fehler;
    const std::optional<QString> a = siegel.Versiegeln(klartext, &fehler);
    QVERIFY2(a, qPrintable(fehler));
    QVERIFY(Siegel::IstVersiegelt(*a));
    QVERIFY(!a->contains(klartext));
    // a fresh nonce each time: the same password never looks the same twice
    const std::optional<QString> b = siegel.Versiegeln(klartext, &fehler);
    QVERIFY(b && *a != *b);
    // The sealed text may hold letters, digits and ":-_" and nothing else, whatever characters the
    // password has; the quotes and semicolon of the second row must not show through.
    for (const QChar c : *a)
        QVERIFY2(c.isLetterOrNumber() || QStringLiteral(":-_").contains(c), qPrintable(*a));
    // A failed opening turns into "-", which is no row's text, so it shows up as a mismatch
    // instead of an access to an empty optional.
    QCOMPARE(siegel.Oeffnen(*a, &fehler).value_or("-"), klartext);
    // another program folder with a copy of the key file opens it too
    QVERIFY(QFile::copy(siegel.SchluesselDatei(), ordner.filePath("kopie.key")));
    QCOMPARE(Siegel(ordner.filePath("kopie.key")).Oeffnen(*b, &fehler).value_or("-"), klartext);
    // an older value in clear comes back as it is
    QCOMPARE(siegel.Oeffnen(klartext, &fehler).value_or("-"), klartext);
}

// The first column is partly a command: "-" replaces the key by a newly created one, "=" keeps the
// right key, empty leaves no file, and other bytes are written as the key file. A wrong key and an
// altered value expect the same message.
void TestGeheimnisse::falscherOderFehlenderSchluessel_data()
{
    QTest::addColumn<QByteArray>("schluesseldatei"); // empty: no file
    QTest::addColumn<bool>("wertVerfaelscht");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("fehlt") << QByteArray() << false << "fehlt.";
    QTest::newRow("beschädigt") << QByteArray("irgendwas\n") << false << "ist beschädigt.";
    QTest::newRow("zu kurz") << QByteArray("AblavoTIRVO-Installationsschluessel 1\nAAAA\n") << false << "ist beschädigt.";
    QTest::newRow("anderer Schlüssel") << QByteArray("-") << false << "passt nicht zur Schlüsseldatei";
    QTest::newRow("Wert verfälscht") << QByteArray("=") << true << "passt nicht zur Schlüsseldatei";
}

void TestGeheimnisse::falscherOderFehlenderSchluessel()
{
    QFETCH(QByteArray, schluesseldatei);
    QFETCH(bool, wertVerfaelscht);
    QFETCH(QString, meldung);
    QTemporaryDir ordner;
    const QString datei = ordner.filePath("AblavoTIRVO.key");
    // Sealing creates the key file as a side effect; the branches below then remove, replace or
    // keep it.
    QString versiegelt = *Siegel(datei).Versiegeln("geheim");
    if (schluesseldatei == "-") {
        QFile::remove(datei);
        // With the old file gone, this call is made for its side effect: it creates a different
        // key at the same path.
        Siegel(datei).Versiegeln("anderer Schlüssel entsteht");
    } else if (schluesseldatei != "=") {
        QFile::remove(datei);
        if (!schluesseldatei.isEmpty()) {
            QFile f(datei);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(schluesseldatei);
        }
    }
    // Swapping in "A", or "B" where an "A" already stands, guarantees a real change, and both are
    // characters a sealed value may contain.
    if (wertVerfaelscht)
        versiegelt[versiegelt.size() - 3] = versiegelt.at(versiegelt.size() - 3) == 'A' ? 'B' : 'A';
    QString fehler;
    QVERIFY(!Siegel(datei).Oeffnen(versiegelt, &fehler));
    // The message must give the cause and also the path of the key file in native notation, so the
    // user knows which file is meant.
    QVERIFY2(fehler.contains(meldung) && fehler.contains(QDir::toNativeSeparators(datei)), qPrintable(fehler));
}

void TestGeheimnisse::schluesselEinmalAngelegt()
{
    QTemporaryDir ordner;
    Siegel siegel(ordner.filePath("AblavoTIRVO.key"));
    // nothing to seal creates no key
    QCOMPARE(siegel.Versiegeln(QString()).value_or("-"), QString());
    // Sealing a null string succeeds with an empty result and leaves the folder without a key
    // file.
    QVERIFY(!siegel.SchluesselVorhanden());
    const QString versiegelt = *siegel.Versiegeln("eins");
    QFile f(siegel.SchluesselDatei());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray schluessel = f.readAll();
    f.close();
    // The second sealing must use the existing key. A new key would make everything sealed before
    // unreadable, hence the byte comparison below and the opening of the first value at the end.
    QVERIFY(siegel.Versiegeln("zwei"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), schluessel);
    // Nothing but the key file may remain, no temporary file from creating it either.
    QCOMPARE(QDir(ordner.path()).entryList(QDir::Files), QStringList{"AblavoTIRVO.key"});
    // a folder that cannot take the key file: a German reason, no value
    Siegel unmoeglich("/proc/AblavoTIRVO.key");
    // /proc accepts no new files even from root, so the failure does not depend on who runs the
    // test.
    QString fehler;
    QVERIFY(!unmoeglich.Versiegeln("x", &fehler));
    QVERIFY2(fehler.contains("kann nicht angelegt werden"), qPrintable(fehler));
    QCOMPARE(siegel.Oeffnen(versiegelt).value_or("-"), QString("eins"));
}

QTEST_GUILESS_MAIN(TestGeheimnisse)
#include "tst_geheimnisse.moc"
