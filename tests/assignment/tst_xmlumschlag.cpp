/*
 * Writes envelopes with AlsXMLSpeichern and compares them with stored fixtures or with values
 * worked out from the source file. The helper termin() and the data rows vary assignment, content
 * and appointment, while fixed dates keep the output repeatable. Further tests take a source of
 * several megabytes, a missing one, a full disk at successive file operations and a name already
 * in use. Each test works in a Testumgebung of its own, so the directory listings show just what
 * that test left behind.
 */
#include "assignment/xmlumschlag.h"
#include "common/encode64.h"
#include "tests/assignment/uebergabetest.h"
#include "tests/testsupport/testumgebung.h"

#include <QtTest>

#include <cerrno>

Q_DECLARE_METATYPE(TerminArt)
Q_DECLARE_METATYPE(TerminZu)

// The envelopes compared byte for byte with the fixtures.
class TestXmlUmschlag : public QObject
{
    Q_OBJECT
private slots:
    void umschlag_data();
    void umschlag();
    void grosseDateiInBloecken();
    void fehlendeQuelle();
    void schreibfehler();
    void nummerierung();
};

static Terminangaben termin(TerminArt art, TerminZu zu, bool alarm)
{
    Terminangaben t;
    t.panelOffen = true;
    t.von = QStringLiteral("Sabine");
    t.fuer = QStringLiteral("Jörg");
    t.terminZu = zu;
    t.art = art;
    t.datum = QDate(2025, 2, 2);
    t.enddatum = QDate(2025, 2, 3);
    // Holds the characters XML has to escape, and a euro sign, which Latin-1 lacks. The info text
    // below mixes both kinds of line break.
    t.grund = QStringLiteral("Rückruf wegen Schaden & Kündigung <sofort> 5 €");
    t.info = QStringLiteral("Zeile 1\nZeile 2\r\nZeile 3");
    t.prio = QStringLiteral("2.Hoch");
    t.alarm = alarm;
    t.alarmDatum = QDate(2025, 2, 2);
    t.alarmZeit = QTime(8, 0);
    return t;
}

void TestXmlUmschlag::umschlag_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("zuordnung");
    QTest::addColumn<QByteArray>("inhalt");
    QTest::addColumn<bool>("mitTermin");
    QTest::addColumn<TerminArt>("art");
    QTest::addColumn<TerminZu>("zu");
    QTest::addColumn<bool>("alarm");

    // The length is given because the content includes a NUL, at which the constructor would
    // otherwise stop: 9 bytes up to the line break, 3 binary ones and 5 for " Ende" make 17.
    const QByteArray pdf("%PDF-1.4\n\x00\xff\x80 Ende", 17);
    QTest::newRow("Person ohne Termin") << "person" << "Herr" << pdf << false << TerminArt::Termin << TerminZu::Vertrag << false;
    QTest::newRow("Firma in Kleinschreibung") << "firma" << "firma" << pdf << false << TerminArt::Termin << TerminZu::Vertrag << false;
    QTest::newRow("leere Datei") << "leer" << "Frau" << QByteArray() << false << TerminArt::Termin << TerminZu::Vertrag << false;
    QTest::newRow("Termin zum Vertrag mit Alarm") << "termin_alarm" << "Herr" << pdf << true << TerminArt::Termin << TerminZu::Vertrag << true;
    // The assignment is in capitals here and in small letters in the row for the company, so both
    // spellings go through the comparison.
    QTest::newRow("Aufgabe zum Kunden ohne Alarm") << "aufgabe" << "FIRMA" << pdf << true << TerminArt::Aufgabe << TerminZu::Kunde << false;
    QTest::newRow("Vorgang neu mit Alarm") << "vorgang" << "Herr" << pdf << true << TerminArt::VorgangNeu << TerminZu::Vertrag << true;
}

void TestXmlUmschlag::umschlag()
{
    QFETCH(QString, fixture);
    QFETCH(QString, zuordnung);
    QFETCH(QByteArray, inhalt);
    QFETCH(bool, mitTermin);
    QFETCH(TerminArt, art);
    QFETCH(TerminZu, zu);
    QFETCH(bool, alarm);

    Testumgebung umgebung;
    const QString quelle = umgebung.Datei(QStringLiteral("Beleg.pdf"));
    QVERIFY(Schreiben(quelle, inhalt));
    // The envelope data keeps a pointer to this object, so it must live until AlsXMLSpeichern has
    // returned. A null pointer means no appointment.
    const Terminangaben t = termin(art, zu, alarm);
    Umschlagdaten u;
    u.vertrag = Vertragszeile(zuordnung.toUtf8().constData());
    u.fileName = quelle;
    u.belegdatum = QDate(2025, 2, 1);
    u.termin = mitTermin ? &t : nullptr;
    // A fixed clock time, since a byte comparison could not hold with the real one.
    u.jetzt = QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9));
    QString fehler;
    const QString datei = AlsXMLSpeichern(u, umgebung.Ordner() + "/Beleg", &fehler);
    QCOMPARE(fehler, QString());
    QCOMPARE(datei, umgebung.Ordner() + "/Beleg.xml");

    // The fixtures carry the source path as @QUELLE@.
    QByteArray erwartet = Inhalt(QuellDatei("tests/fixtures/uebergabe/umschlag/" + fixture + ".xml"));
    QVERIFY(!erwartet.isEmpty());
    erwartet.replace("@QUELLE@", quelle.toLatin1());
    QCOMPARE(Inhalt(datei), erwartet);
    // No entry with .ablavo in its name may remain beside the finished envelope.
    QCOMPARE(Eintraege(umgebung.Ordner()).filter(".ablavo"), QStringList());
}

void TestXmlUmschlag::grosseDateiInBloecken()
{
    Testumgebung umgebung;
    const QString quelle = umgebung.Datei(QStringLiteral("gross.pdf"));
    // The size leaves a remainder of 1 when divided by 3, so the encoded data ends in an
    // incomplete group. The blocks must therefore join without a gap and the end must still be
    // right.
    QByteArray bytes(5 * 1024 * 1024 + 2, Qt::Uninitialized);
    // Spreads the byte values so that swapped, lost or doubled blocks change the result.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    QVERIFY(Schreiben(quelle, bytes));
    Umschlagdaten u;
    u.vertrag = Vertragszeile();
    u.fileName = quelle;
    u.belegdatum = QDate(2025, 2, 1);
    QString fehler;
    const QString datei = AlsXMLSpeichern(u, umgebung.Ordner() + "/G", &fehler);
    QVERIFY2(!datei.isEmpty(), qPrintable(fehler));
    const QByteArray xml = Inhalt(datei);
    const QByteArray auf("<RAWDATA type=\"R\">");
    const qsizetype a = xml.indexOf(auf) + auf.size();
    const qsizetype b = xml.indexOf("</RAWDATA>");
    QByteArray erwartet = bytes.toBase64();
    // The envelope carries its Base64 without the closing equals signs. Here toBase64 adds two of
    // them, which are removed before comparing.
    while (erwartet.endsWith('='))
        erwartet.chop(1);
    QCOMPARE(xml.mid(a, b - a), erwartet);
}

void TestXmlUmschlag::fehlendeQuelle()
{
    Testumgebung umgebung;
    Umschlagdaten u;
    u.vertrag = Vertragszeile();
    u.fileName = umgebung.Datei(QStringLiteral("fehlt.pdf"));
    QString fehler;
    QVERIFY(AlsXMLSpeichern(u, umgebung.Ordner() + "/X", &fehler).isEmpty());
    QCOMPARE(fehler, "Die Quelldatei " + u.fileName + " existiert nicht.");
    // Neither an envelope nor a numbered or temporary file with the target's name may appear when
    // the source is missing.
    QCOMPARE(Eintraege(umgebung.Ordner()).filter("X"), QStringList());
}

void TestXmlUmschlag::schreibfehler()
{
    Testumgebung umgebung;
    const QString quelle = umgebung.Datei(QStringLiteral("Beleg.pdf"));
    QVERIFY(Schreiben(quelle, QByteArray(2 * 1024 * 1024, 'x')));
    Umschlagdaten u;
    u.vertrag = Vertragszeile();
    u.fileName = quelle;
    // The full disk strikes at each file operation in turn until the envelope gets through: every failure
    // leaves nothing behind, and only a complete envelope ever carries the final name.
    int fehlschlaege = 0;
    for (int nach = 0; nach < 30; ++nach) {
        // The second argument moves the failure one operation further with each round, starting
        // with the first.
        sicheresschreiben::FehlerEinspeisen(ENOSPC, nach);
        QString fehler;
        const QString datei = AlsXMLSpeichern(u, umgebung.Ordner() + "/X", &fehler);
        // Switched off before the checks, since one of them may leave the function and the error
        // would then hit later tests.
        sicheresschreiben::FehlerEinspeisen(0);
        if (!datei.isEmpty()) {
            QVERIFY(Inhalt(datei).endsWith("</ENVELOPE>\n"));
            const QByteArray xml = Inhalt(datei);
            // 18 is the length of the opening tag. The 2,097,152 source bytes make 699,050 full
            // groups of four characters, and the 2 bytes left over add three more: 2,796,203.
            QCOMPARE(xml.indexOf("</RAWDATA>") - xml.indexOf("<RAWDATA type=\"R\">") - 18, 2796203);
            break;
        }
        ++fehlschlaege;
        QVERIFY2(fehler.contains("Der Datenträger ist voll."), qPrintable(fehler));
        QCOMPARE(Eintraege(umgebung.Ordner()), QStringList{"Beleg.pdf"});
    }
    // Makes sure the injected error really struck at several different operations; a first round
    // that succeeded would otherwise pass unnoticed.
    QVERIFY(fehlschlaege >= 6);
}

void TestXmlUmschlag::nummerierung()
{
    Testumgebung umgebung;
    const QString quelle = umgebung.Datei(QStringLiteral("Beleg.pdf"));
    QVERIFY(Schreiben(quelle, "x"));
    Umschlagdaten u;
    u.vertrag = Vertragszeile();
    u.fileName = quelle;
    QString fehler;
    // The same target three times: an existing envelope is not overwritten, the next one gets _1
    // and then _2 before the extension.
    QCOMPARE(AlsXMLSpeichern(u, umgebung.Ordner() + "/N", &fehler), umgebung.Ordner() + "/N.xml");
    QCOMPARE(AlsXMLSpeichern(u, umgebung.Ordner() + "/N", &fehler), umgebung.Ordner() + "/N_1.xml");
    QCOMPARE(AlsXMLSpeichern(u, umgebung.Ordner() + "/N", &fehler), umgebung.Ordner() + "/N_2.xml");
}

QTEST_GUILESS_MAIN(TestXmlUmschlag)
#include "tst_xmlumschlag.moc"
