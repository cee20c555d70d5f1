/*
 * Tests how a text of licence plate codes becomes pairs of the right code (kennz) and an accepted
 * spelling (kennzfalsch). One test checks the shipped list as a whole, the other feeds small texts
 * to KennzeichenAusText and compares the pairs in their order.
 */
#include "settings/kennzeichenliste.h"

#include <QtTest>

class TestKennzeichenliste : public QObject
{
    Q_OBJECT
private slots:
    void ausgelieferteListe();
    void varianten_data();
    void varianten();
};

void TestKennzeichenliste::ausgelieferteListe()
{
    const KennzeichenImport liste = KennzeichenlisteAusgeliefert();
    // The number belongs to the shipped data and must be adapted when a code is added or removed
    // there.
    QCOMPARE(liste.codes, 722);
    // Each code has one row that maps it to itself; the remaining rows are its variants.
    QCOMPARE(liste.zeilen.size(), liste.codes + liste.varianten);
    auto hat = [&](const QString& kennz, const QString& falsch) {
        return std::any_of(liste.zeilen.begin(), liste.zeilen.end(),
                           [&](const KennzeichenZeile& z) { return z.kennz == kennz && z.kennzfalsch == falsch; });
    };
    QVERIFY(hat(QStringLiteral("MÜ"), QStringLiteral("MÜ")));
    QVERIFY(hat(QStringLiteral("MÜ"), QStringLiteral("MUE")));
    QVERIFY(hat(QStringLiteral("MÜ"), QStringLiteral("MU")));
    QVERIFY(hat(QStringLiteral("A"), QStringLiteral("A")));
    // A spelling that is a code of its own never becomes a variant of another code.
    for (const KennzeichenZeile& z : liste.zeilen) {
        // A row with equal sides marks a code, so a variant is looked up as such a pair.
        if (z.kennz != z.kennzfalsch)
            QVERIFY2(!hat(z.kennzfalsch, z.kennzfalsch), qPrintable(z.kennzfalsch));
    }
}

void TestKennzeichenliste::varianten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("erwartet");
    QTest::addColumn<int>("codes");
    QTest::newRow("umlaut") << QStringLiteral("MÜ  Landkreis Mühldorf\r\n") << QStringList{"MÜ=MÜ", "MÜ=MUE", "MÜ=MU"}
                            << 1;
    // "BÖ" would give "BOE" and "BO", but "BO" is a code itself and is dropped. The variants
    // follow after all codes, even if the colliding code comes later in the text.
    QTest::newRow("variante ist eigener code")
        << QStringLiteral("BÖ  Börde\r\nBO  Bochum\r\n") << QStringList{"BÖ=BÖ", "BO=BO", "BÖ=BOE"} << 2;
    // Leading blanks and empty lines are skipped, and a repeated code counts once.
    QTest::newRow("doppelt und leer") << QStringLiteral("  HH Hamburg\r\n\r\nHH Hansestadt\r\n")
                                      << QStringList{"HH=HH"} << 1;
    // One umlaut is replaced at a time, so "AEUE" with both replaced is not among the variants.
    QTest::newRow("zwei umlaute") << QStringLiteral("ÄÜ  x\n") << QStringList{"ÄÜ=ÄÜ", "ÄÜ=AEÜ", "ÄÜ=AÜ", "ÄÜ=ÄUE", "ÄÜ=ÄU"}
                                  << 1;
}

void TestKennzeichenliste::varianten()
{
    QFETCH(QString, text);
    QFETCH(QStringList, erwartet);
    QFETCH(int, codes);
    const KennzeichenImport liste = KennzeichenAusText(text);
    QStringList paare;
    for (const KennzeichenZeile& z : liste.zeilen)
        paare << z.kennz + QLatin1Char('=') + z.kennzfalsch;
    QCOMPARE(paare, erwartet);
    QCOMPARE(liste.codes, codes);
    // For "ÄÜ" that is 5 pairs less 1 code, so 4 variants.
    QCOMPARE(liste.varianten, erwartet.size() - codes);
}

QTEST_GUILESS_MAIN(TestKennzeichenliste)
#include "tst_kennzeichenliste.moc"
