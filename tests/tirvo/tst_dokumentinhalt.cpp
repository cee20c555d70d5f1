/*
 * Feeds made-up document content to Inhaltsschreiber in pieces of chosen size and checks the
 * bytes, the verdict and the message, all in memory without a database. gepackt() and muster()
 * prepare the input, schreiben_data() derives damaged variants from one packed sample, and
 * schreiben() drives the writer through Schreiben() and a final Abschliessen(). The target is a
 * QBuffer, which can also be made to refuse bytes. The calculation of the size limit by Grenze()
 * is tested apart from the writer.
 */
#include "tirvo/dokumentinhalt.h"

#include <QBuffer>
#include <QtTest>

#include <zlib.h>

// The writer of a document's content: zlib streams inflated piece by piece, plain content copied, every fault
// (not a zlib stream, corrupt, truncated, above the cap, the disk refusing) with its German cause.
class TestDokumentinhalt : public QObject
{
    Q_OBJECT
private slots:
    void schreiben_data();
    void schreiben();
    void zielVerweigert();
    void grenze_data();
    void grenze();
};

namespace {

// compressBound() gives the worst-case size, so the buffer always suffices; compress2() then puts
// the real length into laenge, and the array is cut to it.
QByteArray gepackt(const QByteArray& roh)
{
    uLongf laenge = compressBound(uLong(roh.size()));
    QByteArray aus(qsizetype(laenge), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(aus.data()), &laenge, reinterpret_cast<const Bytef*>(roh.constData()),
              uLong(roh.size()), 9);
    aus.resize(qsizetype(laenge));
    return aus;
}

// A fixed seed gives the same bytes on every run. The unsigned product wraps at 32 bits as
// intended, and the top byte is taken because the low bits of such a generator repeat after short
// periods. The result hardly compresses, so the packed sample stays long enough to damage or
// halve.
QByteArray muster(qsizetype laenge)
{
    QByteArray b(laenge, Qt::Uninitialized);
    quint32 x = 12345;
    for (char& c : b) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return b;
}

// 9 bytes of head, 300000 of pattern and 7 of tail make 300016 bytes.
const QByteArray Pdf = QByteArray("%PDF-1.4\n") + muster(300000) + "\n%%EOF\n";

} // namespace

void TestDokumentinhalt::schreiben_data()
{
    QTest::addColumn<QByteArray>("gespeichert");
    QTest::addColumn<bool>("komprimiert");
    QTest::addColumn<int>("stueck");
    QTest::addColumn<qint64>("grenze");
    QTest::addColumn<QByteArray>("erwartet");
    QTest::addColumn<QString>("fehler");

    const QByteArray z = gepackt(Pdf);
    const qint64 viel = qint64(1) << 40;
    QTest::newRow("unverändert") << Pdf << false << 4096 << viel << Pdf << QString();
    QTest::newRow("entpackt") << z << true << 65535 << viel << Pdf << QString();
    // One byte per call splits the stream at every possible place, including inside its header and
    // its checksum.
    QTest::newRow("entpackt in Einzelbytes") << z << true << 1 << viel << Pdf << QString();
    QTest::newRow("Bytes hinter dem Strom") << z + "Rest" << true << 7 << viel << Pdf << QString();
    QTest::newRow("1 auf unkomprimierten Bytes") << Pdf << true << 4096 << viel << QByteArray()
                                                << QString::fromUtf8(dokumentinhalt::MeldungKeinZlib);
    // With no bytes the loop in schreiben() never calls Schreiben(), so this fault has to be
    // reported by Abschliessen().
    QTest::newRow("leerer komprimierter Inhalt") << QByteArray() << true << 4096 << viel << QByteArray()
                                                << QString::fromUtf8(dokumentinhalt::MeldungKeinZlib);
    QByteArray kaputt = z;
    // The two header bytes stay intact, so the data still passes as a zlib stream and fails only
    // while inflating.
    for (qsizetype i = 20; i < 60; ++i)
        kaputt[i] = char(kaputt[i] ^ 0x5a);
    QTest::newRow("beschädigt") << kaputt << true << 4096 << viel << QByteArray()
                               << QString::fromUtf8(dokumentinhalt::MeldungBeschaedigt);
    // Every byte present is valid; only the end of the input reveals that the rest is missing.
    QTest::newRow("abgeschnitten") << z.left(z.size() / 2) << true << 4096 << viel << QByteArray()
                                  << QString::fromUtf8(dokumentinhalt::MeldungAbgeschnitten);
    // The last byte belongs to the Adler-32 checksum that closes a zlib stream, so the whole
    // content inflates correctly before the fault can be noticed.
    QTest::newRow("Prüfsumme falsch") << z.left(z.size() - 1) + char(z.back() ^ 1) << true << 4096 << viel
                                     << QByteArray() << QString::fromUtf8(dokumentinhalt::MeldungBeschaedigt);
    // 64 MB of zeros fit in 64 KB of stream: the cap stops it long before the disk is full.
    QTest::newRow("Dekompressionsbombe") << gepackt(QByteArray(64 * 1024 * 1024, '\0')) << true << 4096
                                        << qint64(1024 * 1024) << QByteArray()
                                        << QStringLiteral("Das Dokument ist größer als 1 MB und wird nicht angezeigt.");
    // The limit here is 1000 bytes, yet the message says 1 MB, because schreiben() passes that
    // text as a fixed reason.
    QTest::newRow("unkomprimiert über der Grenze") << Pdf << false << 4096 << qint64(1000) << QByteArray()
                                                  << QStringLiteral("Das Dokument ist größer als 1 MB und wird nicht angezeigt.");
    // The limit is inclusive: 300016 bytes pass a limit of 300016.
    QTest::newRow("genau an der Grenze") << Pdf << false << 4096 << qint64(Pdf.size()) << Pdf << QString();
}

void TestDokumentinhalt::schreiben()
{
    QFETCH(QByteArray, gespeichert);
    QFETCH(bool, komprimiert);
    QFETCH(int, stueck);
    QFETCH(qint64, grenze);
    QFETCH(QByteArray, erwartet);
    QFETCH(QString, fehler);

    QBuffer ziel;
    ziel.open(QIODevice::WriteOnly);
    dokumentinhalt::Inhaltsschreiber s(ziel, komprimiert, grenze, QStringLiteral("1 MB"));
    bool ok = true;
    // Stops at the first refusal. The last piece may be shorter: 300016 bytes in pieces of 4096
    // make 73 full ones and one of 1008.
    for (qsizetype i = 0; ok && i < gespeichert.size(); i += stueck)
        ok = s.Schreiben(gespeichert.constData() + i, std::min<qsizetype>(stueck, gespeichert.size() - i));
    ok = ok && s.Abschliessen();
    QCOMPARE(s.Fehler(), fehler);
    QCOMPARE(ok, fehler.isEmpty());
    if (ok) {
        QCOMPARE(ziel.data().size(), erwartet.size());
        QVERIFY(ziel.data() == erwartet);
    } else {
        // After a fault the target may hold a part of the content, but never more than the limit
        // allows.
        QVERIFY(ziel.data().size() <= grenze);
    }
}

void TestDokumentinhalt::zielVerweigert()
{
    // A device that stops taking bytes stands for a full disk.
    QBuffer ziel;
    // A buffer opened only for reading rejects every write.
    ziel.open(QIODevice::ReadOnly);
    dokumentinhalt::Inhaltsschreiber s(ziel, false, qint64(1) << 40, {});
    QVERIFY(!s.Schreiben(Pdf.constData(), 4096));
    QVERIFY2(s.Fehler().startsWith(QStringLiteral("Die Datei für die Anzeige konnte nicht geschrieben werden")),
             qPrintable(s.Fehler()));
}

void TestDokumentinhalt::grenze_data()
{
    QTest::addColumn<qint64>("benutzer");
    QTest::addColumn<qint64>("frei");
    QTest::addColumn<qint64>("grenze");
    QTest::addColumn<QString>("grund");
    const qint64 MB = 1024 * 1024;
    QTest::newRow("Platz genug") << 1024 * MB << 100000 * MB << 1024 * MB << QStringLiteral("1024 MB");
    // 16 MB of the free space are held back: 216 MB free leave 200 MB, which is less than the
    // user's 1024 MB and therefore becomes the limit and its reason.
    QTest::newRow("Platte fast voll") << 1024 * MB << 216 * MB << 200 * MB
                                      << QStringLiteral("der freie Platz im temporären Ordner (200 MB)");
    // Less free space than the reserve gives 0, not a negative limit.
    QTest::newRow("Platte voll") << 1024 * MB << 3 * MB << qint64(0)
                                 << QStringLiteral("der freie Platz im temporären Ordner (0 MB)");
    // A free space of -1 means it could not be determined; the user's own limit then applies
    // unchanged.
    QTest::newRow("freier Platz unbekannt") << 5 * MB << qint64(-1) << 5 * MB << QStringLiteral("5 MB");
}

void TestDokumentinhalt::grenze()
{
    QFETCH(qint64, benutzer);
    QFETCH(qint64, frei);
    QFETCH(qint64, grenze);
    QFETCH(QString, grund);
    QString g;
    QCOMPARE(dokumentinhalt::Grenze(benutzer, frei, &g), grenze);
    QCOMPARE(g, grund);
}

QTEST_GUILESS_MAIN(TestDokumentinhalt)
#include "tst_dokumentinhalt.moc"
