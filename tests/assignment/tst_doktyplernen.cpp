// The document type learned from past hand-overs: the model on a generated corpus, and the learning data in the
// settings database (which must hold no word of the documents).
#include "assignment/doktyplernen.h"

#include "settings/dm.h"
#include "tests/testsupport/testumgebung.h"
#include "tools/doktypkorpus/korpus.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace doktyplernen;

// Ties learned counts to proposals at two levels: the model alone in memory, then the same model
// rebuilt from stored rows. Because init and cleanup surround each test slot, the in-memory tests
// get a new environment and settings database as well.
class TestDoktyplernen : public QObject
{
    Q_OBJECT
private slots:
    void merkmale();
    void korpusTreffer();
    void ohneGrundlageKeinVorschlag();
    void init();
    void cleanup();
    void einstellungsdatenbank();

private:
    std::unique_ptr<Testumgebung> umgebung;
    std::unique_ptr<TDM> dm;
};

void TestDoktyplernen::merkmale()
{
    // Two letters ("ab") and bare digits ("12") yield nothing, while three letters ("Uhr") do. The
    // hyphen separates words and case is folded, so the three spellings of "police" share one
    // entry.
    const Merkmale m = MerkmaleAus(QStringLiteral("Police police POLICE, ab 12 Uhr: Ärger-Änderung"));
    QCOMPARE(m.size(), 4); // "police" (thrice), "uhr", "ärger", "änderung"; not "ab"
    // The keys are numbers, not words, so the entry for "police" is found by its count: the
    // highest one must be 3.
    QCOMPARE(m.value(*std::max_element(m.keyBegin(), m.keyEnd(), [&](quint32 a, quint32 b) { return m[a] < m[b]; })), 3u);
    QCOMPARE(MerkmaleAus(QStringLiteral("ab 12 xy")).size(), 0);
    const Merkmale viele = MerkmaleAus(doktypkorpus::Erzeugen(1, 7).first().text);
    QCOMPARE(Entpacken(Verpacken(viele)), viele);
    // Unreadable stored text yields an empty set rather than an error.
    QCOMPARE(Entpacken(QStringLiteral("kein gültiges Base64 !!")).size(), 0);
}

void TestDoktyplernen::korpusTreffer()
{
    // 20 examples per type learned, 500 letters held back.
    Modell modell;
    for (const doktypkorpus::Dokument& d : doktypkorpus::Erzeugen(20, 1))
        modell.Hinzufuegen(d.typ, MerkmaleAus(d.text));
    const QList<doktypkorpus::Dokument> pruefung = doktypkorpus::Erzeugen(50, 2);
    QCOMPARE(pruefung.size(), 500);
    int richtig = 0;
    for (const doktypkorpus::Dokument& d : pruefung) {
        // With a threshold of 0.0 an unsure model still has to answer; no answer counts as a miss
        // in the sum below.
        const auto v = modell.Vorschlagen(MerkmaleAus(d.text), 0.0);
        richtig += v && v->typ == d.typ;
    }
    // 475 of 500 means at least 95 percent correct.
    QVERIFY2(richtig >= 475, qPrintable(QString::number(richtig)));
}

void TestDoktyplernen::ohneGrundlageKeinVorschlag()
{
    Modell leer;
    QVERIFY(!leer.Vorschlagen(MerkmaleAus(QStringLiteral("Rechnung Nr. 4711"))));
    Modell eineKlasse;
    eineKlasse.Hinzufuegen(QStringLiteral("Rechnung"), MerkmaleAus(QStringLiteral("Rechnung Betrag zahlbar")));
    // One learned type leaves nothing to compare against, so even matching words give no proposal.
    // Only after the second type is added does the same model propose below.
    QVERIFY(!eineKlasse.Vorschlagen(MerkmaleAus(QStringLiteral("Rechnung Betrag"))));
    eineKlasse.Hinzufuegen(QStringLiteral("Police"), MerkmaleAus(QStringLiteral("Versicherungsschein Beginn")));
    // Two types are known by now, so this refusal comes from the empty word set alone.
    QVERIFY(!eineKlasse.Vorschlagen({}));
    // Words neither type has seen: no type is likely enough.
    QVERIFY(!eineKlasse.Vorschlagen(MerkmaleAus(QStringLiteral("Wetter Urlaub Strand")), 0.6));
    const auto klar = eineKlasse.Vorschlagen(MerkmaleAus(QStringLiteral("Rechnung Betrag zahlbar Rechnung")));
    QVERIFY(klar);
    QCOMPARE(klar->typ, QStringLiteral("Rechnung"));
}

void TestDoktyplernen::init()
{
    umgebung = std::make_unique<Testumgebung>();
    dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(dm->Erzeugen({}, &fehler), qPrintable(fehler));
    TabellenSicherstellen(*dm);
}

void TestDoktyplernen::cleanup()
{
    // Taken down in reverse of init: the database object goes before the environment it was
    // created in.
    dm.reset();
    umgebung.reset();
}

void TestDoktyplernen::einstellungsdatenbank()
{
    const QList<doktypkorpus::Dokument> lernen = doktypkorpus::Erzeugen(5, 3);
    Modell imSpeicher;
    for (const doktypkorpus::Dokument& d : lernen) {
        BeispielSpeichern(dm->DBConnMain(), d.typ, d.text);
        imSpeicher.Hinzufuegen(d.typ, MerkmaleAus(d.text));
    }
    // The count below equals the number of real letters, so this call must not leave an empty row
    // behind.
    BeispielSpeichern(dm->DBConnMain(), QStringLiteral("Rechnung"), QStringLiteral("12 34 ?!")); // no words: nothing learned
    QSqlQuery anzahl = dm->Abfrage("select count(*) from lernbeispiele");
    QVERIFY(anzahl.next());
    QCOMPARE(anzahl.value(0).toInt(), lernen.size());

    // What the database holds proposes what the model in memory proposes.
    const Modell geladen = ModellLaden(*dm);
    for (const doktypkorpus::Dokument& d : doktypkorpus::Erzeugen(3, 4)) {
        const Merkmale m = MerkmaleAus(d.text);
        const auto a = geladen.Vorschlagen(m, 0.0);
        const auto b = imSpeicher.Vorschlagen(m, 0.0);
        QVERIFY(a && b);
        QCOMPARE(a->typ, b->typ);
        // Compared in thousandths: 0.91234 and 0.91231 both become 912, so tiny floating-point
        // differences between the two models don't matter.
        QCOMPARE(qRound(a->sicherheit * 1000), qRound(b->sicherheit * 1000));
    }

    // No word of the documents in readable form: the tables hold the type names and the packed counts only.
    const QStringList typen = doktypkorpus::Typen();
    QString gespeichert;
    for (const char* sql : {"select belegart, merkmale from lernbeispiele", "select belegart, zaehler from lernklassen"}) {
        QSqlQuery q = dm->Abfrage(QString::fromLatin1(sql));
        while (q.next()) {
            QVERIFY(typen.contains(q.value(0).toString()));
            gespeichert += q.value(1).toString() + u'\n';
        }
    }
    // Pins the column count, so a new column fails here until someone has checked that it keeps
    // document text out.
    QCOMPARE(dm->Abfrage("select * from lernbeispiele").record().count(), 4); // id, belegart, merkmale, angelegt
    // Words under six characters are passed over, since a short run of letters can turn up in
    // packed text by chance.
    for (const doktypkorpus::Dokument& d : lernen)
        for (const QString& wort : d.text.split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts))
            if (wort.size() >= 6)
                QVERIFY2(!gespeichert.contains(wort) && !gespeichert.contains(wort.toLower()), qPrintable(wort));

    Loeschen(*dm);
    QVERIFY(ModellLaden(*dm).Leer());
}

QTEST_GUILESS_MAIN(TestDoktyplernen)
#include "tst_doktyplernen.moc"
