/*
 * Checks the side file that accompanies a handed-over document at three depths. The first test
 * runs a complete hand-over into a temporary inbox and compares the resulting .ini with a fixture;
 * the other two call seitendatei::Bytes and seitendatei::Text directly, for line ends and encoding
 * and for stray control characters in values. Each test takes its inputs from the table function
 * of the same name with _data, which QTest runs first.
 */
#include "assignment/seitendatei.h"
#include "tests/assignment/uebergabetest.h"
#include "tests/testsupport/testumgebung.h"

#include <QtTest>

// addColumn and QFETCH store table cells by meta type, so both types used as columns must be known
// to Qt's type system.
Q_DECLARE_METATYPE(tSeite)
Q_DECLARE_METATYPE(Zuordnungsart)

// The side files as TIRVO reads them, compared byte for byte with the fixtures; written by a real hand-over.
class TestSeitendatei : public QObject
{
    Q_OBJECT
private slots:
    void seitendatei_data();
    void seitendatei();
    void zeilenumbrueche_data();
    void zeilenumbrueche();
    void werteBleibenEinzeilig_data();
    void werteBleibenEinzeilig();
};

// The values of a row must follow the order of the columns. Several rows share a fixture on
// purpose: they state that the differing input leaves the file unchanged, byte for byte.
void TestSeitendatei::seitendatei_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<tSeite>("seite");
    QTest::addColumn<Zuordnungsart>("zuordnung");
    QTest::addColumn<QString>("zugriff");
    QTest::addColumn<QString>("dokTyp");
    QTest::addColumn<QString>("ordner");
    QTest::addColumn<QString>("kundenVorlage");

    const QString std = QStringLiteral("Standardordner");
    const auto V = Zuordnungsart::Vertrag;
    const auto K = Zuordnungsart::Kunde;
    using S = tSeite;
    QTest::newRow("Gesellschaft") << "gesellschaft" << S::spGesellschaft << V << "" << "" << std << "";
    // Same fixture as the row above: on this page the choice between contract and customer must
    // not reach the file.
    QTest::newRow("Gesellschaft mit Kunde gewählt") << "gesellschaft" << S::spGesellschaft << K << "" << "" << std << "";
    QTest::newRow("Schaden") << "schaden" << S::spSchaden << V << "" << "" << std << "";
    QTest::newRow("Vorgang") << "vorgang" << S::spVorgang << K << "" << "" << std << "";
    QTest::newRow("Kunde/Vertrag, Vertrag") << "kundevertrag_vertrag" << S::spKundeVertrag << V << "" << "" << std << "";
    QTest::newRow("Kunde/Vertrag, Kunde") << "kundevertrag_kunde" << S::spKundeVertrag << K << "" << "" << std << "";
    QTest::newRow("Vertragsnummer, Vertrag") << "vertragsnummer_vertrag" << S::spVertragsnummer << V << "" << "" << std << "";
    QTest::newRow("Vertragsnummer, Kunde") << "vertragsnummer_kunde" << S::spVertragsnummer << K << "" << "" << std << "";
    QTest::newRow("Kfz, Vertrag") << "kfz_vertrag" << S::spKfzKennzeichen << V << "" << "" << std << "";
    QTest::newRow("Kfz, Kunde") << "kfz_kunde" << S::spKfzKennzeichen << K << "" << "" << std << "";
    QTest::newRow("zwei Rechte") << "vertrag_zugriff" << S::spKundeVertrag << V << "Alle; Vertrieb" << "" << std << "";
    QTest::newRow("ein Recht") << "vertrag_zugriff_eins" << S::spKundeVertrag << V << " Alle " << "" << std << "";
    // Access rights and document type made only of spaces count as not given, so the result equals
    // the plain contract fixture.
    QTest::newRow("kein Recht, leerer Dokumententyp") << "kundevertrag_vertrag" << S::spKundeVertrag << V << " " << "   " << std << "";
    QTest::newRow("Dokumententyp ungekürzt") << "vertrag_doktyp" << S::spKundeVertrag << V << "" << " Brief " << std << "";
    // An emptied folder is a different case from the standard folder and has its own fixture.
    QTest::newRow("geleerter Ordner") << "vertrag_ordner_leer" << S::spKundeVertrag << V << "" << "" << "" << "";
    QTest::newRow("alle Zeilen") << "vertrag_alle" << S::spKundeVertrag << V << "Alle; Vertrieb" << "Rechnung" << "Schriftverkehr" << "";
    // The euro sign tells the encodings apart: Windows-1252 has it as one byte, Latin-1 does not
    // have it.
    QTest::newRow("alle Zeilen ohne Vorlage, Windows-1252") << "gesellschaft_alle" << S::spGesellschaft << V << "Alle" << "Kündigung €" << "Archiv" << "";
    QTest::newRow("Vorgang mit Ordner") << "vorgang_ordner" << S::spVorgang << V << "" << "" << "Archiv" << "";
    // The only row that brings its own customer template; an empty last column keeps the one from
    // Grunddaten.
    QTest::newRow("Platzhalter in Kleinschreibung bleibt") << "kleinschreibung" << S::spKundeVertrag << K << "" << "" << std
                                                           << "TABLENAME=KUNDEN\r\nTIRVOIDNR=<@tirvoidnr@>";
}

void TestSeitendatei::seitendatei()
{
    QFETCH(QString, fixture);
    QFETCH(tSeite, seite);
    QFETCH(Zuordnungsart, zuordnung);
    QFETCH(QString, zugriff);
    QFETCH(QString, dokTyp);
    QFETCH(QString, ordner);
    QFETCH(QString, kundenVorlage);

    Testumgebung umgebung;
    const QString quelle = umgebung.Datei(QStringLiteral("Scan.pdf"));
    QVERIFY(Schreiben(quelle, "%PDF-1.4 Inhalt"));
    const QString inbox = umgebung.Datei(QStringLiteral("inbox"));
    Uebergabedaten d = Grunddaten(inbox, quelle);
    d.seite = seite;
    d.zuordnung = zuordnung;
    d.zugriff = zugriff;
    d.dokTyp = dokTyp;
    d.ordner = ordner;
    // Overwrite only when the row has a template, otherwise the default from Grunddaten would be
    // lost.
    if (!kundenVorlage.isEmpty())
        d.iniInhaltKunde = kundenVorlage;

    QCOMPARE(Uebergeben(d, UebergabeFenster{}), UebergabeErgebnis::Uebergeben);
    // The source is called Scan.pdf, yet both files must be named Rechnung, so the name comes from
    // the hand-over data. Comparing the whole list also catches leftover entries in the inbox.
    QCOMPARE(Eintraege(inbox), (QStringList{"Rechnung.ini", "Rechnung.pdf"}));
    const QByteArray erwartet = Inhalt(QuellDatei("tests/fixtures/uebergabe/seitendatei/" + fixture + ".ini"));
    // Without this check an empty fixture would match an empty side file and the row would pass
    // without testing anything.
    QVERIFY(!erwartet.isEmpty());
    QCOMPARE(Inhalt(inbox + "/Rechnung.ini"), erwartet);
}

// CR, LF and CRLF each come out as one CRLF. A missing final break is added and an existing one is
// not doubled: the 7 characters of "A=1\nB=2" become 10 bytes. Empty text stays at zero bytes and
// gets no break.
void TestSeitendatei::zeilenumbrueche_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("leer") << "" << QByteArray();
    QTest::newRow("ohne Umbruch am Ende") << "A=1\nB=2" << QByteArray("A=1\r\nB=2\r\n");
    QTest::newRow("Umbruch am Ende") << "A=1\r\n" << QByteArray("A=1\r\n");
    QTest::newRow("Leerzeile bleibt") << "A=1\r\n\r\nB=2" << QByteArray("A=1\r\n\r\nB=2\r\n");
    QTest::newRow("CR allein") << "A=1\rB=2" << QByteArray("A=1\r\nB=2\r\n");
    // U+4E2D does not exist in Windows-1252; it becomes a question mark and the rest of the line
    // is kept.
    QTest::newRow("nicht darstellbar") << "A=\u4e2d" << QByteArray("A=?\r\n");
}

void TestSeitendatei::zeilenumbrueche()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(seitendatei::Bytes(text), bytes);
}

void TestSeitendatei::werteBleibenEinzeilig_data()
{
    // Values from the form and from TIRVO's rows that carry line breaks or control characters: each stays on its
    // own line, so none can add a line of its own to the side file.
    QTest::addColumn<QString>("ordner");
    QTest::addColumn<QString>("dokTyp");
    QTest::addColumn<QString>("zugriff");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    // Beginning shared by all expected texts. In the lines that follow it the identifier is filled
    // in after TIRVOIDNR=, while the placeholder after REF= must stay as it is.
    const QString vorn = "[VERTRAG]\r\nTABLENAME=VERTRAG\r\n";
    QTest::newRow("Ordner mit Zeile dahinter")
        << "Archiv\r\nTABLENAME=KUNDEN" << "" << "" << "V100"
        << vorn + "TIRVOIDNR=V100\r\nREF=<@TIRVOIDNR@>\r\n\r\nORDNER=Archiv  TABLENAME=KUNDEN";
    // The standard folder produces no ORDNER line, so DOKTYP is the only line after the blank one.
    QTest::newRow("Dokumententyp mit LF") << "Standardordner" << "Brief\nZUGRIFF=Alle;" << "" << "V100"
                                          << vorn + "TIRVOIDNR=V100\r\nREF=<@TIRVOIDNR@>\r\n\r\nDOKTYP=Brief ZUGRIFF=Alle;";
    // The CR turns into a space, not into a separator: the result is one right, "Alle Vertrieb",
    // closed by a single semicolon.
    QTest::newRow("Zugriff mit CR") << "Standardordner" << "" << "Alle\rVertrieb" << "V100"
                                    << vorn + "TIRVOIDNR=V100\r\nREF=<@TIRVOIDNR@>\r\n\r\nZUGRIFF=Alle Vertrieb;";
    // Each character is replaced by exactly one space, which is why CR LF gives two in the first
    // row. NUL is appended as a QChar because a string literal would end there; U+2028 is no
    // control character but still separates lines.
    QTest::newRow("Tabulator, NUL, Zeilentrenner")
        << QString("A\tB") + QChar(0) + "C" + QChar(0x2028) + "D" << "" << "" << "V100"
        << vorn + "TIRVOIDNR=V100\r\nREF=<@TIRVOIDNR@>\r\n\r\nORDNER=A B C D";
    QTest::newRow("Kennung aus TIRVO mit Umbruch") << "Standardordner" << "" << "" << "V1\r\nTABLENAME=GESELL"
                                                   << vorn + "TIRVOIDNR=V1  TABLENAME=GESELL\r\nREF=<@TIRVOIDNR@>\r\n";
}

void TestSeitendatei::werteBleibenEinzeilig()
{
    QFETCH(QString, ordner);
    QFETCH(QString, dokTyp);
    QFETCH(QString, zugriff);
    QFETCH(QString, id);
    QFETCH(QString, text);
    // Only the text is built and compared here, so no environment or source file is set up.
    Uebergabedaten d = Grunddaten("/eingang", "/quelle.pdf");
    d.ordner = ordner;
    d.dokTyp = dokTyp;
    d.zugriff = zugriff;
    d.vertrag.setValue("TIRVOIDNR", id);
    QCOMPARE(seitendatei::Text(d), text);
}

QTEST_GUILESS_MAIN(TestSeitendatei)
#include "tst_seitendatei.moc"
