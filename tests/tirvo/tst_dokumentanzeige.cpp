/*
 * Runs the document view's database side against a live Firebird test database and compares the
 * results with fixed record numbers. initTestCase() opens the connection that db() later hands out
 * and creates the test environment whose folder receives the written files. The list tests build a
 * statement, run it through Abfragen() and reduce the rows to their ids. The content tests pack a
 * job with auftrag(), let DokumentSchreiben() write a file and hold it against TirvoInhalt(),
 * which reads the same row in another way. Folder choice, sort state and archive path are checked
 * as plain logic, most of it without written files.
 */
#include "tirvo/dokumentanzeige.h"
#include "tirvo/dokumentinhalt.h"
#include "tirvo/memostrom.h"
#include "tirvo/tirvoconn.h"

#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"
#include "tests/tirvo/tirvoinhalt.h"

#include <QDir>
#include <QSqlQuery>
#include <QtTest>


using namespace dokumentanzeige;

// Lets Art travel through a QVariant, which the test table filled in art_data() and read by QFETCH
// in art() relies on. The macro has to stand at global scope, hence the fully qualified type name.
Q_DECLARE_METATYPE(dokumentanzeige::Art)

// The document view's logic against the TIRVO test database: the list statements with their folder filters and
// sort orders, the folder lists, the kind of a document, and its content streamed from MEMO into a file, with
// every fault of the stored content ending in a German message and no file.
class TestDokumentanzeige : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void befehlstext();
    void dokumente_data();
    void dokumente();
    void ordnerwahl();
    void sortierung_data();
    void sortierung();
    void art_data();
    void art();
    void archivKandidat();
    void inhalt_data();
    void inhalt();
    void ueberholt();

private:
    // Looks the connection up on each call instead of keeping a handle; it is usable only after
    // initTestCase() has connected.
    QSqlDatabase db() const { return tirvo::TIRVOConn(); }
    // Stays null until initTestCase() has connected; inhalt() and ueberholt() use it unchecked to
    // get their file paths.
    std::unique_ptr<Testumgebung> umgebung;
};

namespace {

// Keeps the order and any repeated rows, so comparing the result with a list checks the sorting
// too, and a document doubled by the join with LINKOBJECT would show up.
QStringList ids(const Liste& l)
{
    QStringList aus;
    for (const QSqlRecord& r : l.zeilen)
        aus << r.value(QStringLiteral("TIRVOIDNR")).toString();
    return aus;
}


// Builds a load job whose default limit of 2^40 bytes is far above any test content. The reason
// text is the limit in whole megabytes: 1048576 gives "1 MB", the words that the row "Bombe"
// expects in its message. A limit below one megabyte would read "0 MB".
tirvo::Ladeauftrag auftrag(const QString& id, bool komprimiert, const QString& datei, qint64 grenze = qint64(1) << 40)
{
    tirvo::Ladeauftrag a;
    a.tirvoidnr = id;
    a.komprimiert = komprimiert;
    a.zieldatei = datei;
    a.grenze = grenze;
    a.grenzeGrund = QStringLiteral("%1 MB").arg(grenze / (1024 * 1024));
    a.verbindung = tirvo::VerbindungsdatenLesen();
    return a;
}

} // namespace

// The connection comes first: when it fails, QVERIFY2 leaves the function, and QtTest then runs
// none of the test functions that depend on it.
void TestDokumentanzeige::initTestCase()
{
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    umgebung = std::make_unique<Testumgebung>();
}

void TestDokumentanzeige::befehlstext()
{
    // What the messages show: the values as literals, quotes doubled; what runs: bound values.
    const Befehl b = DokumenteBefehl(QStringLiteral("K'1"), QStringLiteral("Kunde's Briefe"), {}, {});
    // The raw value must be absent from the statement that runs; only Text() puts it back in, as
    // K''1.
    QVERIFY(!b.sql.contains(QStringLiteral("K'1")));
    // The comparison is exact to the character, doubled blanks included. The folder appears with
    // ROOT in front of its name, and the empty sort column and direction passed above turn into
    // newest first, with DESC set on both fields.
    QCOMPARE(b.Text(),
             QStringLiteral("select BRIEFE.TIRVOIDNR, BRIEFE.BEARBDAT, BRIEFE.BEARBZEIT, BRIEFE.BFTYP,BRIEFE.DMS_DATUM, "
                            "BRIEFE.ERSTELLT, BRIEFE.ERSTELLTZEIT,  BRIEFE.DMS_TYP, BRIEFE.TITEL, BRIEFE.VONAN, "
                            "BRIEFE.COMPRESSION, LINKOBJECT.ORDNER  from BRIEFE left join LINKOBJECT ON "
                            "BRIEFE.TIRVOIDNR=LINKOBJECT.KEY  where BRIEFE.KEY='K''1'  and "
                            "LINKOBJECT.ORDNER='ROOTKunde''s Briefe'  order by ERSTELLT DESC ,ERSTELLTZEIT DESC "));
    // A sort column that is not a list of field names never reaches the statement.
    QVERIFY(!DokumenteBefehl(QStringLiteral("K1"), QString::fromLatin1(Alle), QStringLiteral("TITEL; drop table X"), {})
                 .sql.contains(QStringLiteral("drop")));
}

// Each row names a customer, a folder, a sort column and a direction, with the ids expected in
// exactly that order.
void TestDokumentanzeige::dokumente_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("ordner");
    QTest::addColumn<QString>("spalte");
    QTest::addColumn<QString>("richtung");
    QTest::addColumn<QStringList>("erwartet");
    const QString neu = QString::fromLatin1(StandardSpalte), ab = QString::fromLatin1(Absteigend);
    QTest::newRow("Alle, neueste zuerst")
        << "K000008" << "Alle" << neu << ab
        << QStringList{"B000113", "B000112", "B000111", "B000110", "B000109", "B000108", "B000107",
                       "B000106", "B000105", "B000104", "B000103", "B000102", "B000101"};
    // This folder collects documents without a LINKOBJECT row as well as those whose folder is
    // empty. The result is the list above without B000101 to B000103, which the next two rows find
    // in named folders.
    QTest::newRow("Standardordner: ohne Ordner und leerer Ordner")
        << "K000008" << "Standardordner" << neu << ab
        << QStringList{"B000113", "B000112", "B000111", "B000110", "B000109", "B000108", "B000107",
                       "B000106", "B000105", "B000104"};
    // A single blank as direction adds no keyword to the statement, and SQL then sorts ascending.
    QTest::newRow("ein Ordner, aufsteigend") << "K000008" << "Korrespondenz" << "ERSTELLT" << " "
                                             << QStringList{"B000102", "B000103"};
    QTest::newRow("Ordner mit Hochkomma") << "K000008" << "Kunde's Briefe" << neu << ab << QStringList{"B000101"};
    QTest::newRow("nach Titel") << "K000001" << "Alle" << "TITEL" << " "
                                << QStringList{"B000002", "B000001", "B000005"};
    // No documents is a valid result: the list is empty and the error text stays empty too.
    QTest::newRow("Kunde ohne Dokumente") << "K000002" << "Alle" << neu << ab << QStringList{};
}

void TestDokumentanzeige::dokumente()
{
    QFETCH(QString, id);
    QFETCH(QString, ordner);
    QFETCH(QString, spalte);
    QFETCH(QString, richtung);
    QFETCH(QStringList, erwartet);
    const Liste l = Abfragen(db(), DokumenteBefehl(id, ordner, spalte, richtung), FehlerKundendokumente);
    QVERIFY2(l.fehler.isEmpty(), qPrintable(l.fehler));
    QCOMPARE(ids(l), erwartet);

    // The damage list runs once per data row with that row's sort order, but always for the same
    // V000001, so the number of rows stays 2 whatever the order.
    const Liste schaden = Abfragen(db(), SchadenDokumenteBefehl(QStringLiteral("V000001"), spalte, richtung),
                                   FehlerSchadendokumente);
    QVERIFY2(schaden.fehler.isEmpty(), qPrintable(schaden.fehler));
    QCOMPARE(schaden.zeilen.size(), 2);
}

// Laden() returns the folder selected after loading, and one Ordnerwahl object is carried through
// all the steps, so each expectation depends on the calls before it. A customer without folders of
// its own still gets the two fixed entries.
void TestDokumentanzeige::ordnerwahl()
{
    Ordnerwahl w;
    QCOMPARE(w.Laden(db(), QStringLiteral("K000010")), QStringLiteral("Alle"));
    QCOMPARE(w.Ordner(), (QStringList{"Alle", "Standardordner"}));

    QCOMPARE(w.Laden(db(), QStringLiteral("K000008")), QStringLiteral("Alle"));
    QCOMPARE(w.Ordner(), (QStringList{"Alle", "Standardordner", "Korrespondenz", "Kunde's Briefe"}));
    w.Waehlen(QStringLiteral("Korrespondenz"));
    // The same customer again keeps the choice; a customer with the folder too keeps it; one without falls back.
    QCOMPARE(w.Laden(db(), QStringLiteral("K000008")), QStringLiteral("Korrespondenz"));
    QCOMPARE(w.Laden(db(), QStringLiteral("K000001")), QStringLiteral("Korrespondenz"));
    QCOMPARE(w.Ordner(), (QStringList{"Alle", "Standardordner", "Korrespondenz", "Verträge"}));
    // K000010 has no Korrespondenz, so the choice carried over from the two customers before is
    // dropped for Alle.
    QCOMPARE(w.Laden(db(), QStringLiteral("K000010")), QStringLiteral("Alle"));
}

void TestDokumentanzeige::sortierung_data()
{
    QTest::addColumn<QStringList>("klicks");
    QTest::addColumn<QString>("spalte");
    QTest::addColumn<QString>("richtung");
    QTest::newRow("keiner") << QStringList{} << " ERSTELLT,ERSTELLTZEIT " << " DESC ";
    // The initial state is descending by creation, so clicking that same column flips it to
    // ascending. The click passes the plain field name, while Spalte() answers with the pair of
    // date and time.
    QTest::newRow("Erstellt am einmal") << QStringList{"ERSTELLT"} << " ERSTELLT,ERSTELLTZEIT " << " ";
    QTest::newRow("Erstellt am zweimal") << QStringList{"ERSTELLT", "ERSTELLT"} << " ERSTELLT,ERSTELLTZEIT "
                                         << " DESC ";
    QTest::newRow("andere Spalte behält die Richtung") << QStringList{"ERSTELLT", "TITEL"} << "TITEL" << " ";
    // The first click only changes the column and keeps DESC; the second hits the current column
    // and flips the direction to a blank.
    QTest::newRow("andere Spalte zweimal") << QStringList{"TITEL", "TITEL"} << "TITEL" << " ";
}

void TestDokumentanzeige::sortierung()
{
    QFETCH(QStringList, klicks);
    QFETCH(QString, spalte);
    QFETCH(QString, richtung);
    Sortierung s;
    for (const QString& k : klicks)
        s.Klick(k);
    QCOMPARE(s.Spalte(), spalte);
    QCOMPARE(s.Richtung(), richtung);
}

void TestDokumentanzeige::art_data()
{
    QTest::addColumn<QString>("bftyp");
    QTest::addColumn<Art>("art");
    QTest::newRow("pdf") << "DMS-PDF" << Art::Pdf;
    QTest::newRow("klein geschrieben") << "dms-png" << Art::Png;
    QTest::newRow("jpg") << "DMS-JPG" << Art::Jpg;
    QTest::newRow("eml") << "DMS-EML" << Art::Eml;
    QTest::newRow("tif") << "DMS-TIF" << Art::Tif;
    QTest::newRow("rtf") << "DMS-RTF" << Art::Rtf;
    // There is no DMS- prefix here: a type with a colon counts as RTF.
    QTest::newRow("mit Doppelpunkt") << "BRIEF:Vorlage" << Art::Rtf;
    // A DMS- prefix alone is not enough; an ending outside the known ones yields Keine, as does an
    // empty type.
    QTest::newRow("unbekannt") << "DMS-XLS" << Art::Keine;
    QTest::newRow("leer") << "" << Art::Keine;
}

void TestDokumentanzeige::art()
{
    QFETCH(QString, bftyp);
    QFETCH(Art, art);
    QCOMPARE(ArtAusBftyp(bftyp), art);
}

// The path is the archive folder, the year of the date, and the id with the ending of its kind.
// The slash at the end of "/archiv/" is not doubled. A blank archive setting or an id containing
// path parts such as "../x" gives an empty string instead of a path.
void TestDokumentanzeige::archivKandidat()
{
    const QString s = QDir::separator();
    QCOMPARE(ArchivKandidat(QStringLiteral("/archiv/"), QDate(2023, 6, 15), QStringLiteral("B000110"), Art::Pdf),
             QStringLiteral("/archiv/2023") + s + QStringLiteral("B000110.pdf"));
    QCOMPARE(ArchivKandidat(QStringLiteral(" "), QDate(2023, 6, 15), QStringLiteral("B000110"), Art::Pdf), QString());
    QCOMPARE(ArchivKandidat(QStringLiteral("/archiv/"), QDate(2023, 6, 15), QStringLiteral("../x"), Art::Pdf), QString());
    // The test database stores a single blank, the value that counts as no archive in the second
    // check above.
    QCOMPARE(ArchivLesen(db()), QStringLiteral(" "));
}

// The flag komprimiert is handed to the loader by the test, so it has to match how the row is
// stored, except where the mismatch is the case itself.
void TestDokumentanzeige::inhalt_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("komprimiert");
    QTest::addColumn<qint64>("grenze");
    QTest::addColumn<QString>("fehler");
    const qint64 viel = qint64(1) << 40;
    QTest::newRow("komprimiertes PDF") << "B000101" << true << viel << QString();
    QTest::newRow("RTF unverändert") << "B000102" << false << viel << QString();
    QTest::newRow("JPG") << "B000103" << false << viel << QString();
    QTest::newRow("komprimiertes PNG") << "B000104" << true << viel << QString();
    QTest::newRow("beschädigt") << "B000105" << true << viel << QString::fromUtf8(dokumentinhalt::MeldungBeschaedigt);
    QTest::newRow("abgeschnitten") << "B000106" << true << viel
                                   << QString::fromUtf8(dokumentinhalt::MeldungAbgeschnitten);
    QTest::newRow("Bombe") << "B000107" << true << qint64(1024 * 1024)
                           << QStringLiteral("Das Dokument ist größer als 1 MB und wird nicht angezeigt.");
    QTest::newRow("1 auf unkomprimierten Bytes") << "B000108" << true << viel
                                                 << QString::fromUtf8(dokumentinhalt::MeldungKeinZlib);
    QTest::newRow("MEMO ist NULL") << "B000109" << false << viel << QString::fromUtf8(dokumentinhalt::MeldungKeinInhalt);
    // A missing row and a MEMO that is NULL end in the same message.
    QTest::newRow("kein solches Dokument") << "B999999" << false << viel
                                           << QString::fromUtf8(dokumentinhalt::MeldungKeinInhalt);
}

void TestDokumentanzeige::inhalt()
{
    QFETCH(QString, id);
    QFETCH(bool, komprimiert);
    QFETCH(qint64, grenze);
    QFETCH(QString, fehler);
    const QString datei = umgebung->Datei(id + QStringLiteral(".bin"));
    QCOMPARE(tirvo::DokumentSchreiben(auftrag(id, komprimiert, datei, grenze), QStringLiteral("test-lader")), fehler);
    QFile f(datei);
    if (!fehler.isEmpty()) {
        // The loader must leave nothing under the target name after a fault, even one found only
        // after part of the content was inflated.
        QVERIFY2(!f.exists(), "eine halbe Datei blieb liegen");
        return;
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray soll = TirvoInhalt(id);
    // TirvoInhalt() also returns empty when it fails; without this check an empty file would match
    // a failed reading.
    QVERIFY(!soll.isEmpty());
    QVERIFY(f.readAll() == soll);
}

// The callback reports the job as overtaken from the first time it is asked. B000101 loads without
// fault in inhalt(), so the error text and the missing file can only come from the callback.
void TestDokumentanzeige::ueberholt()
{
    const QString datei = umgebung->Datei(QStringLiteral("ueberholt.pdf"));
    const QString fehler = tirvo::DokumentSchreiben(auftrag(QStringLiteral("B000101"), true, datei),
                                                    QStringLiteral("test-lader"), [] { return true; });
    QVERIFY(!fehler.isEmpty());
    QVERIFY(!QFile::exists(datei));
}

// Runs with a QCoreApplication, so no display is needed; the logic under test must therefore stay
// free of widgets.
QTEST_GUILESS_MAIN(TestDokumentanzeige)
#include "tst_dokumentanzeige.moc"
