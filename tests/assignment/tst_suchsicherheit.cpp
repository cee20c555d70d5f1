// Typed text of every search field (each text on one page, the pages in turn) goes into the statements as literal text: thousands of hostile texts run
// against the TIRVO test database without an SQL error, and each returns exactly the rows that an independent
// filter over the seed rows (read once, filtered here) selects.
#include "common/standardproceduren.h"
#include "tirvo/suchbefehle.h"
#include "assignment/trefferliste.h"
#include "tests/testsupport/firebirdtest.h"
#include "tirvo/tirvoconn.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <set>

namespace {

using Zeile = QVariantMap;

// Reads a whole table into maps from column name to value. The table name goes into the statement
// unquoted, so pass only fixed names. An SQL error aborts the program, because an empty list would
// quietly falsify every expectation built on it.
QList<Zeile> alle(const QString& tabelle)
{
    QList<Zeile> zeilen;
    const Treffer t = Abfragen(tirvo::TIRVOConn(), "select * from " + tabelle);
    if (!t.fehler.isEmpty())
        qFatal("%s", qPrintable(t.fehler));
    // Field names and row values belong together by index.
    for (const QVariantList& z : t.zeilen) {
        Zeile m;
        for (int i = 0; i < t.felder.size(); ++i)
            m.insert(t.felder.at(i), z.at(i));
        zeilen << m;
    }
    return zeilen;
}

// SQL LIKE without an escape character: % any run, _ any one character, everything else itself.
bool like(const QString& s, const QString& muster)
{
    // Works through the pattern one character at a time. moeglich[i] says whether the first i
    // characters of s can be matched by the pattern read so far. For "KF-1" and "K%1": K sets
    // index 1, the % sets 1 to 4, and the 1 leaves only index 4, the full length, so it matches.
    const int n = s.size(), m = muster.size();
    QList<char> moeglich(n + 1, 0), neu(n + 1, 0);
    moeglich[0] = 1;
    for (int j = 0; j < m; ++j) {
        const QChar p = muster.at(j);
        // Starting from zeros matters: with a literal character index 0 becomes unreachable, since
        // the empty beginning no longer matches.
        std::fill(neu.begin(), neu.end(), 0);
        if (p == '%') {
            // Once one beginning of s is reachable, the % may swallow any number of further
            // characters, so every longer one is reachable too.
            char bisher = 0;
            for (int i = 0; i <= n; ++i) {
                bisher = bisher || moeglich[i];
                neu[i] = bisher;
            }
        } else {
            for (int i = 0; i < n; ++i)
                if (moeglich[i] && (p == '_' || s.at(i) == p))
                    neu[i + 1] = 1;
        }
        std::swap(moeglich, neu);
    }
    // Only the entry for the full length counts; a pattern that covers just the beginning of s is
    // no match.
    return moeglich[n];
}

// Expected result of a typed prefix search. A null value matches nothing, as with LIKE in SQL,
// while an empty text matches every value that is not null. Typed * becomes %, and typed % and _
// keep their wildcard meaning: "KF*7" turns into "KF%7%" and finds "KF-17-2".
bool praefix(const QVariant& wert, const QString& getippt)
{
    if (wert.isNull())
        return false;
    QString muster = getippt;
    muster.remove(QChar(0)); // a NUL cannot be part of a statement; it is dropped from the text
    muster.replace('*', '%');
    return like(wert.toString(), muster + '%');
}

// Null and unknown columns both give an empty string, so a misspelt field name does not show up as
// an error here.
QString s(const Zeile& z, const char* f) { return z.value(f).toString(); }

} // namespace

class TestSuchsicherheit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void alleSeiten();

private:
    QStringList texte();
    // Filled once in initTestCase and only read afterwards; the comparisons hold only while the
    // tables keep these rows.
    QList<Zeile> kunden, vertraege, kfz, gesell, schaeden, termine;
};

void TestSuchsicherheit::initTestCase()
{
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    kunden = alle("KUNDE");
    vertraege = alle("VERTRAG");
    kfz = alle("VT_KFZ");
    gesell = alle("GESELL");
    schaeden = alle("SCHADEN");
    termine = alle("TERMIN");
    // With empty tables both sides of a comparison would be empty and agree without proving
    // anything. Customers are also needed so that texte() has sources to draw from.
    QVERIFY(!kunden.isEmpty() && !vertraege.isEmpty() && !termine.isEmpty());
}

QStringList TestSuchsicherheit::texte()
{
    // Real prefixes (so that many texts find rows) mixed with the characters that must stay text.
    QStringList quellen;
    for (const Zeile& z : kunden)
        quellen << s(z, "VNAME") << s(z, "VN_PLZ") << s(z, "VN_ORT");
    for (const Zeile& z : vertraege)
        quellen << s(z, "VNR") << s(z, "VNR_NORM");
    for (const Zeile& z : kfz)
        quellen << s(z, "KFZ102");
    for (const Zeile& z : gesell)
        quellen << s(z, "GSNAME");
    for (const Zeile& z : schaeden)
        quellen << s(z, "SCHADNR") << s(z, "SCHADNR_I");
    for (const Zeile& z : termine)
        quellen << s(z, "NUMMER") << s(z, "GRUND");
    // Single characters are wrapped in QChar where a literal would not do: "\0" as a string would
    // simply be empty.
    const QStringList boese = {"'", "''", "\\", "\\'", "%", "_", "*", "\t", "\n", "\r", QString(QChar(0)), QString(QChar(1)),
                               QString(QChar(0x1f)), QString(QChar(0x7f)), "ä", "Ö", "ß", "Ü", "é", "--", ";",
                               "' or '1'='1", "'; drop table KUNDE; --", "@STATUS@", "SUCHTEXT", "@VNR@", " "};
    // The fixed seed gives the same texts on every run with the same seed rows, so a failing text
    // can be reproduced.
    QRandomGenerator zufall(20240315);
    QStringList t;
    while (t.size() < 10000) {
        QString x;
        const QString q = quellen.at(zufall.bounded(int(quellen.size())));
        // bounded excludes its upper limit: the draw is 0 to 4, and 4 lands in the default branch.
        switch (zufall.bounded(5)) {
        // The + 1 allows the full value as well as the empty text.
        case 0: x = q.left(zufall.bounded(int(q.size()) + 1)); break;
        case 1: x = q.left(zufall.bounded(int(q.size()) + 1)) + boese.at(zufall.bounded(int(boese.size()))); break;
        case 2: {
            // One to six pieces, each a hostile one or up to two characters from a real value.
            const int n = 1 + zufall.bounded(6);
            for (int i = 0; i < n; ++i)
                x += zufall.bounded(2) ? boese.at(zufall.bounded(int(boese.size()))) : q.mid(zufall.bounded(int(q.size()) + 1), 2);
            break;
        }
        case 3: {
            // Long texts of exactly 300 characters: two draws in three give a character from 0x20
            // to 0xFF, the third a hostile piece. Pieces can be longer than one character and
            // overshoot, hence the truncate afterwards.
            x = q.left(2);
            while (x.size() < 300)
                x += zufall.bounded(3) ? QString(QChar(char16_t(0x20 + zufall.bounded(0xe0)))) : boese.at(zufall.bounded(int(boese.size())));
            x.truncate(300);
            break;
        }
        // Puts a wildcard in place of the second character, so a * also occurs inside a real
        // prefix.
        default: x = MachGross(q.left(3)).replace(1, 1, '*'); break;
        }
        t << x;
    }
    return t;
}

// Compares multisets of row keys: the order of the rows does not matter, but a row that a join
// returns twice must also be expected twice. The first error or difference ends the test, with the
// text in the output.
void TestSuchsicherheit::alleSeiten()
{
    using Schluessel = std::multiset<QString>;
    // Runs a statement and returns its rows' key columns; an SQL error fails the test with the text.
    auto holen = [](const QString& sql, const QString& text, std::function<QString(const Treffer&, int)> schluessel, Schluessel* aus) {
        const Treffer t = Abfragen(tirvo::TIRVOConn(), sql);
        if (!t.fehler.isEmpty()) {
            // Percent encoding keeps control characters and NUL visible in the log.
            qWarning("Text %s\n%s", qPrintable(QString(text).toUtf8().toPercentEncoding()), qPrintable(t.fehler));
            return false;
        }
        for (int i = 0; i < t.zeilen.size(); ++i)
            aus->insert(schluessel(t, i));
        return true;
    };
    // The column must be part of the statement's result under exactly this name; otherwise indexOf
    // gives -1, which is no valid index.
    auto spalte = [](const Treffer& t, int zeile, const char* f) { return t.zeilen.at(zeile).at(t.felder.indexOf(f)).toString(); };
    // Customers whose TIRVOIDNR equals a contract's KEY, historic ones included. The size of the
    // list tells how many rows the join makes of one contract; a null key has no customer.
    auto kundenZu = [&](const QVariant& key) {
        QList<Zeile> r;
        for (const Zeile& k : kunden)
            if (!key.isNull() && s(k, "TIRVOIDNR") == key.toString())
                r << k;
        return r;
    };

    const QStringList alleTexte = texte();
    int feld = 0;
    for (const QString& text : alleTexte) {
        ++feld;
        // The remainder picks the page, the quotient the field on pages with three fields. Text 22
        // gives page 4 and fach 3, so the claim's customer name; text 28 gives page 4 again with
        // fach 4, so the next field.
        const int seite = feld % 6;
        const int fach = feld / 6;
        // Customer page: the text in one of its three fields, turn by turn.
        if (seite == 0) {
            const QString name = fach % 3 == 0 ? text : QString(), plz = fach % 3 == 1 ? text : QString(),
                          ort = fach % 3 == 2 ? text : QString();
            Schluessel db, erwartet;
            QVERIFY(holen(tirvo::KundenSuche(name, plz, ort), text, [&](const Treffer& t, int i) { return spalte(t, i, "TIRVOIDNR"); }, &db));
            // Historic customers are left out. Name and town are compared in lower case, the
            // postcode as typed; a field left empty does not restrict the result.
            for (const Zeile& k : kunden)
                if (k.value("IS_HISTORIE").toInt() == 0 && (name.isEmpty() || praefix(s(k, "VNAME").toLower(), MachKlein(name))) &&
                    (plz.isEmpty() || praefix(k.value("VN_PLZ"), plz)) &&
                    (ort.isEmpty() || praefix(s(k, "VN_ORT").toLower(), MachKlein(ort))))
                    erwartet.insert(s(k, "TIRVOIDNR"));
            QVERIFY2(db == erwartet, qPrintable("Kunde: " + text));
        }
        // Contract number.
        if (seite == 1) {
            Schluessel db, erwartet;
            QVERIFY(holen(tirvo::VertragSuche(text, "Alle Stati"), text, [&](const Treffer& t, int i) { return spalte(t, i, "TIRVOIDNR"); }, &db));
            // A hit in either number is enough, and a hit in both still counts once. A contract
            // without a customer is expected as one row, one with two customers as two, hence the
            // qMax. "Alle Stati" leaves the status unfiltered, so it is not checked here.
            for (const Zeile& v : vertraege)
                if (v.value("IS_HISTORIE").toInt() == 0 && (praefix(v.value("VNR"), text) || praefix(v.value("VNR_NORM"), text)))
                    for (int n = qMax(1, int(kundenZu(v.value("KEY")).size())); n > 0; --n)
                        erwartet.insert(s(v, "TIRVOIDNR"));
            QVERIFY2(db == erwartet, qPrintable("Vertrag: " + text));
        }
        // Plate.
        if (seite == 2) {
            Schluessel db, erwartet;
            // The key joins plate and contract because one contract can have several vehicles,
            // which the contract's identifier alone would not tell apart.
            QVERIFY(holen(tirvo::KfzSuche(text), text, [&](const Treffer& t, int i) { return spalte(t, i, "KFZ102") + "|" + spalte(t, i, "TIRVOIDNR"); }, &db));
            // Only the typed text is converted with MachGross; the stored plate is compared as it
            // is. A vehicle without a current contract gives no row.
            for (const Zeile& f : kfz)
                if (praefix(f.value("KFZ102"), MachGross(text)))
                    for (const Zeile& v : vertraege)
                        if (s(v, "TIRVOIDNR") == s(f, "KEY") && v.value("IS_HISTORIE").toInt() == 0)
                            for (int n = qMax(1, int(kundenZu(v.value("KEY")).size())); n > 0; --n)
                                erwartet.insert(s(f, "KFZ102") + "|" + s(v, "TIRVOIDNR"));
            QVERIFY2(db == erwartet, qPrintable("Kfz: " + text));
        }
        // Insurer.
        if (seite == 3) {
            Schluessel db, erwartet;
            QVERIFY(holen(tirvo::GesellschaftSuche(text), text, [&](const Treffer& t, int i) { return spalte(t, i, "TIRVOIDNR"); }, &db));
            // Only insurers with status AKTIV are expected, whatever the text.
            for (const Zeile& g : gesell)
                if (s(g, "STATUS") == "AKTIV" && praefix(s(g, "GSNAME").toLower(), MachKlein(text)))
                    erwartet.insert(s(g, "TIRVOIDNR"));
            QVERIFY2(db == erwartet, qPrintable("Gesellschaft: " + text));
        }
        // Claims: one of the three fields.
        if (seite == 4) {
            const QString kunde = fach % 3 == 0 ? text : QString(), snr = fach % 3 == 1 ? text : QString(),
                          snri = fach % 3 == 2 ? text : QString();
            Schluessel db, erwartet;
            QVERIFY(holen(tirvo::SchadenSuche(kunde, snr, snri), text, [&](const Treffer& t, int i) { return spalte(t, i, "TIRVOIDNR"); }, &db));
            // Unlike on the contract page, a claim whose contract has no customer is not expected
            // at all: the innermost loop then runs zero times. Historic contracts are not filtered
            // out here.
            for (const Zeile& sch : schaeden)
                for (const Zeile& v : vertraege)
                    if (s(v, "TIRVOIDNR") == s(sch, "KEY"))
                        for (const Zeile& k : kundenZu(v.value("KEY")))
                            if ((kunde.isEmpty() || praefix(s(k, "VNAME").toLower(), MachKlein(kunde))) &&
                                (snr.isEmpty() || praefix(sch.value("SCHADNR"), snr)) &&
                                (snri.isEmpty() || praefix(sch.value("SCHADNR_I"), snri)))
                                erwartet.insert(s(sch, "TIRVOIDNR"));
            QVERIFY2(db == erwartet, qPrintable("Schaden: " + text));
        }
        // Processes: one of the three fields.
        if (seite == 5) {
            const QString vonr = fach % 3 == 0 ? text : QString(), betreff = fach % 3 == 1 ? text : QString(),
                          vsnr = fach % 3 == 2 ? text : QString();
            Schluessel db, erwartet;
            QVERIFY(holen(tirvo::VorgangSuche(vonr, betreff, vsnr), text, [&](const Treffer& t, int i) { return spalte(t, i, "TIRVOIDNR"); }, &db));
            for (const Zeile& t : termine) {
                if (s(t, "KATEGORIE") != "Vorgang")
                    continue;
                if ((!vonr.isEmpty() && !praefix(t.value("NUMMER"), vonr)) ||
                    (!betreff.isEmpty() && !praefix(s(t, "GRUND").toLower(), MachKlein(betreff))))
                    continue;
                // Number of rows expected for this process: one as long as no contract number is
                // typed, whatever it is linked to.
                int n = 1;
                if (!vsnr.isEmpty()) {
                    // With a contract number the count starts over and rises by one for each
                    // linked contract whose VNR matches, so a process of another kind drops out.
                    // VNR_NORM is not considered, unlike on the contract page.
                    n = 0;
                    if (s(t, "ART") == "Vertrag")
                        for (const Zeile& v : vertraege)
                            if (s(v, "TIRVOIDNR") == s(t, "KEY") && praefix(v.value("VNR"), vsnr))
                                ++n;
                }
                for (; n > 0; --n)
                    erwartet.insert(s(t, "TIRVOIDNR"));
            }
            QVERIFY2(db == erwartet, qPrintable("Vorgang: " + text));
        }
    }
}

// Runs on a QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestSuchsicherheit)
#include "tst_suchsicherheit.moc"
