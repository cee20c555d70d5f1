/*
 * Checks that Encode64 produces Base64 without trailing "=" signs, both from a byte array and from
 * an open device. Fixed examples pin the alphabet and the tail lengths, while random and large
 * inputs are compared with Qt's own toBase64() after ohneFuellung() has cut its padding.
 */
#include "common/encode64.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QtTest>

class TestEncode64 : public QObject
{
    Q_OBJECT
private slots:
    void beispiele_data();
    void beispiele();
    void zufaelligeLaengen();
    void stromUeberBlockgrenzen_data();
    void stromUeberBlockgrenzen();
};

static QByteArray ohneFuellung(const QByteArray& bytes)
{
    QByteArray b = bytes.toBase64();
    // "=" occurs in Base64 only as padding at the end, so this loop cannot remove data.
    while (b.endsWith('='))
        b.chop(1);
    return b;
}

void TestEncode64::beispiele_data()
{
    QTest::addColumn<QByteArray>("ein");
    QTest::addColumn<QByteArray>("aus");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("YWJj");
    QTest::newRow("ab") << QByteArray("ab") << QByteArray("YWI");
    QTest::newRow("a") << QByteArray("a") << QByteArray("YQ");
    QTest::newRow("leer") << QByteArray() << QByteArray();
    // 32 bits make five groups of 63, written "/", and two bits left over. Filled up with zeros
    // these are 110000, or 48, written "w".
    QTest::newRow("alle Bits") << QByteArray("\xff\xff\xff\xff", 4) << QByteArray("/////w");
    QTest::newRow("Nullbytes") << QByteArray(5, '\0') << QByteArray("AAAAAAA");
    QTest::newRow("62 und 63") << QByteArray("\xfb\xef\xbe", 3) << QByteArray("++++");
}

void TestEncode64::beispiele()
{
    QFETCH(QByteArray, ein);
    QFETCH(QByteArray, aus);
    QCOMPARE(Encode64(ein), aus);
    QBuffer puffer(&ein);
    QVERIFY(puffer.open(QIODevice::ReadOnly));
    QCOMPARE(Encode64(puffer), aus);
}

void TestEncode64::zufaelligeLaengen()
{
    auto* zufall = QRandomGenerator::global();
    // Steps of 1 to 7 start at the empty input and mix the remainders modulo 3.
    for (int laenge = 0; laenge <= 10000; laenge += 1 + static_cast<int>(zufall->bounded(7))) {
        QByteArray bytes(laenge, Qt::Uninitialized);
        for (char& c : bytes)
            c = static_cast<char>(zufall->bounded(256));
        const QByteArray erwartet = ohneFuellung(bytes);
        QCOMPARE(Encode64(bytes), erwartet);
        // Without padding n bytes need 4n/3 characters, rounded up: 4 bytes give 6, 5 give 7.
        QCOMPARE(encode64::Laenge(laenge), erwartet.size());
        QBuffer puffer(&bytes);
        QVERIFY(puffer.open(QIODevice::ReadOnly));
        QCOMPARE(Encode64(puffer), erwartet);
    }
}

void TestEncode64::stromUeberBlockgrenzen_data()
{
    QTest::addColumn<int>("laenge");
    // The stream is read in blocks of 3 * 64 KiB.
    QTest::newRow("ein Block") << 3 * 65536;
    // One byte past the block leaves a tail of two characters, two bytes one of three.
    QTest::newRow("Block + 1") << 3 * 65536 + 1;
    QTest::newRow("Block + 2") << 3 * 65536 + 2;
    QTest::newRow("1 MiB + 1") << 1024 * 1024 + 1;
}

void TestEncode64::stromUeberBlockgrenzen()
{
    QFETCH(int, laenge);
    QByteArray bytes(laenge, Qt::Uninitialized);
    for (int i = 0; i < laenge; ++i)
        bytes[i] = static_cast<char>((static_cast<unsigned>(i) * 7919u) >> 3);
    QTemporaryFile datei;
    QVERIFY(datei.open());
    datei.write(bytes);
    // After writing, the position is at the end, so reading has to start over from 0.
    datei.seek(0);
    QCOMPARE(Encode64(datei), ohneFuellung(bytes));
}

QTEST_GUILESS_MAIN(TestEncode64)
#include "tst_encode64.moc"
