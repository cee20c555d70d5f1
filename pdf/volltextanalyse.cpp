/*
 * Finds plates and dates in a document's text and rebuilds a table of district codes from a file.
 * TextSetzen stores the lines that the searches read, and each search first empties its own result
 * list. KennzeichenSuchen cuts pieces out behind keywords and hands them to FindeKennzeichen,
 * which normalises, tests and corrects them. DatumSuchen moves a window from dot to dot over the
 * joined text and leaves the decision to DatumLesen.
 */
#include "pdf/volltextanalyse.h"

#include "platform/windows1252.h"
#include "settings/dm.h"
#include "settings/kennzeichenliste.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace {

bool istZiffer(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Upper case only, with the three umlauts and without ß.
bool istBuchstabe(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == u'Ö' || c == u'Ü' || c == u'Ä';
}

bool istKennzeichenZeichen(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('-') || istZiffer(c) || istBuchstabe(c);
}

bool hatZifferUndBuchstabe(const QString& s)
{
    bool ziffer = false;
    bool buchstabe = false;
    for (QChar c : s) {
        ziffer = ziffer || istZiffer(c);
        buchstabe = buchstabe || istBuchstabe(c);
        if (ziffer && buchstabe)
            return true;
    }
    return false;
}

// Only a-z; umlauts stay as they are.
QString grossAscii(QString s)
{
    for (QChar& c : s) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return s;
}

void ersetzeErstes(QString& s, QLatin1String was, QLatin1String durch)
{
    const qsizetype p = s.indexOf(was);
    if (p >= 0)
        s.replace(p, was.size(), durch);
}

void doppelteBlanksEntfernen(QString& s)
{
    // One pass turns four blanks into two, so it repeats until no pair is left.
    while (s.contains(QLatin1String("  ")))
        s.replace(QLatin1String("  "), QLatin1String(" "));
}

struct Stichwort
{
    QLatin1String gemischt;
    QLatin1String gross;
};

// The missing first letter lets an entry match "Versichertes" as well as "versichertes". The order
// matters: KennzeichenSuchen uses the end position of the last entry for its fallback.
const Stichwort Stichworte[] = {
    {QLatin1String("ersichertes Fahrzeug"), QLatin1String("ERSICHERTES FAHRZEUG")},
    {QLatin1String("mtliches Kennzeichen"), QLatin1String("MTLICHES KENNZEICHEN")},
    {QLatin1String("Kennzeichen"), QLatin1String("KENNZEICHEN")},
    {QLatin1String("Fahrzeug"), QLatin1String("FAHRZEUG")},
    {QLatin1String("Kfz-Kennz"), QLatin1String("KFZ-KENNZ")},
    {QLatin1String("Kennz."), QLatin1String("KENNZ.")},
    {QLatin1String("Kennz"), QLatin1String("KENNZ")},
};

bool zahlTeil(QStringView teil, int mindestens, int hoechstens, int* wert)
{
    if (teil.size() < mindestens || teil.size() > hoechstens)
        return false;
    int w = 0;
    for (QChar c : teil) {
        if (!istZiffer(c))
            return false;
        w = w * 10 + (c.unicode() - '0');
    }
    *wert = w;
    return true;
}

} // namespace

bool DatumLesen(const QString& text, int* jahr, int* monat, int* tag)
{
    const QStringList teile = text.split(QLatin1Char('.'));
    if (teile.size() != 3)
        return false;
    // The year gets no such trimming: " 1. 2.2024" is read, "1.2. 2024" is not. The view points
    // into `teile`, which has to outlive it.
    auto ohneFuehrendeBlanks = [](const QString& t) {
        qsizetype i = 0;
        while (i < t.size() && t.at(i) == QLatin1Char(' '))
            ++i;
        return QStringView(t).mid(i);
    };
    int t = 0;
    int m = 0;
    int j = 0;
    if (!zahlTeil(ohneFuehrendeBlanks(teile.at(0)), 1, 2, &t) || !zahlTeil(ohneFuehrendeBlanks(teile.at(1)), 1, 2, &m)
        || !zahlTeil(teile.at(2), 4, 4, &j))
        return false;
    // Digits alone do not make a date: 31.02.2024 passes the tests above and fails here. The
    // results are written only after this, so a failed call leaves the caller's variables
    // untouched.
    if (!QDate(j, m, t).isValid())
        return false;
    if (jahr)
        *jahr = j;
    if (monat)
        *monat = m;
    if (tag)
        *tag = t;
    return true;
}

// The corrections and MitKfzKzTabelle survive a reset, so the next document does not query the
// database again.
void Volltextanalyse::Reset()
{
    m_zeilen.clear();
    m_textLaenge = 0;
    lbKennzeichen.clear();
    lbDatum.clear();
}

void Volltextanalyse::TextSetzen(const QString& text)
{
    static const QRegularExpression zeilenende(QStringLiteral("\r\n|\r|\n"));
    m_zeilen = text.split(zeilenende);
    // A final line break ends the last line; it does not start an empty one.
    if (!m_zeilen.isEmpty() && m_zeilen.last().isEmpty())
        m_zeilen.removeLast();
    m_textLaenge = 0;
    // The two added characters are the CR LF that Text() appends. KennzeichenSuchen uses the same
    // sum as its limit for short texts.
    for (const QString& z : m_zeilen)
        m_textLaenge += z.size() + 2;
}

QString Volltextanalyse::Text() const
{
    QString text;
    text.reserve(m_textLaenge);
    for (const QString& z : m_zeilen) {
        text += z;
        text += QLatin1String("\r\n");
    }
    return text;
}

// The keywords overlap, and a plate is appended once for each that leads to it: "Amtliches
// Kennzeichen HH-AB 123" gives "HH-AB 123" three times, through "mtliches Kennzeichen",
// "Kennzeichen" and "Kennz". Callers must expect duplicates.
void Volltextanalyse::KennzeichenSuchen(bool InGrossUmwandeln)
{
    lbKennzeichen.clear();
    const QString ersatz = InGrossUmwandeln ? QStringLiteral("AMTLICHES KENNZEICHEN") : QStringLiteral("Amtliches Kennzeichen");
    const Qt::CaseSensitivity abkuerzungen = InGrossUmwandeln ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString& zeile : std::as_const(m_zeilen)) {
        QString s = zeile;
        s.replace(QLatin1String("  "), QLatin1String(" "));
        if (InGrossUmwandeln)
            s = grossAscii(s);
        doppelteBlanksEntfernen(s);

        // "AKZ:" has to come before "AKZ", or its colon would stay behind and use up one of the 20
        // characters cut out later.
        for (const char* abk : {"AKZ:", "AKZ", "RISIKO"})
            s.replace(QLatin1String(abk), ersatz, abkuerzungen);
        const QString gemerkt = s;

        // The working line is the saved line from `anfang` on: cutting off moves the index, setting back resets it
        // (a PDF's text arrives as one line of the whole document, which must not be copied at every keyword).
        qsizetype anfang = 0;
        bool gefunden = false;
        constexpr int anzahl = static_cast<int>(std::size(Stichworte));
        for (int i = 0; i < anzahl; ++i) {
            const QLatin1String wort = InGrossUmwandeln ? Stichworte[i].gross : Stichworte[i].gemischt;
            qsizetype p;
            while ((p = gemerkt.indexOf(wort, anfang)) >= 0) {
                gefunden = true;
                anfang = p + wort.size();
                FindeKennzeichen(gemerkt.mid(anfang, 20));
            }
            // Each further keyword searches the whole line again. After the last one the index
            // stays, so the fallback below reads what follows the last "Kennz", or the whole line
            // if there is none.
            if (i < anzahl - 1 && gefunden)
                anfang = 0;
        }

        // Without a keyword a line is tried only while no plate has been found and the whole text,
        // not just this line, is short. The hyphen needs a character before it for the district
        // code.
        if (lbKennzeichen.isEmpty() && m_textLaenge < 300) {
            const QString arbeitszeile = gemerkt.mid(anfang);
            if (arbeitszeile.indexOf(QLatin1Char('-')) >= 1)
                FindeKennzeichen(arbeitszeile);
        }
    }
}

void Volltextanalyse::korrekturenLaden()
{
    TDM* dm = m_dmGesetzt ? m_dm : DM;
    // The answer is kept: if the database is closed at the first plate, the value becomes 0 and
    // later calls do not look again.
    if (MitKfzKzTabelle < 0)
        MitKfzKzTabelle = (dm && dm->DBConnMain().isOpen() && dm->TabelleExistiert(QStringLiteral("tkfzkennzeichen"))) ? 1 : 0;
    if (MitKfzKzTabelle != 1 || m_korrekturenGeladen || !KzListeOrg.isEmpty())
        return;
    // Set before the query, so that a failing one is not repeated for every plate.
    m_korrekturenGeladen = true;
    try {
        QSqlQuery q = dm->Abfrage(QStringLiteral("select * from tkfzkennzeichen order by kennzfalsch "));
        QStringList org;
        QStringList falsch;
        while (q.next()) {
            org << q.value(QStringLiteral("kennz")).toString();
            falsch << q.value(QStringLiteral("kennzfalsch")).toString();
        }
        KzListeOrg = org;
        KzListeFalsch = falsch;
    } catch (const DatenbankFehler&) {
        // Without corrections plates are taken as read.
        KzListeOrg.clear();
        KzListeFalsch.clear();
    }
}

void Volltextanalyse::korrekturIndexBauen()
{
    m_org.clear();
    m_falsch.clear();
    m_indexOrg = KzListeOrg;
    m_indexFalsch = KzListeFalsch;
    for (int i = 0; i < KzListeOrg.size(); ++i)
        m_org.insert(KzListeOrg.at(i), i);
    for (int i = 0; i < KzListeFalsch.size(); ++i) {
        if (!m_falsch.contains(KzListeFalsch.at(i)))
            m_falsch.insert(KzListeFalsch.at(i), i);
    }
}

// Works on a copy step by step: " HH - AB 1234 VOM" becomes "HH-AB 1234 VOM ", then "HH-AB1234 VOM
// ", "HH-AB1234" and finally "HH-AB 1234". A piece that fails a test is dropped without notice.
void Volltextanalyse::FindeKennzeichen(const QString& stueck)
{
    if (MitKfzKzTabelle < 0 || (MitKfzKzTabelle == 1 && KzListeOrg.isEmpty() && !m_korrekturenGeladen))
        korrekturenLaden();

    if (!hatZifferUndBuchstabe(stueck))
        return;
    QString s = stueck;
    for (QChar& c : s) {
        if (!istKennzeichenZeichen(c))
            c = QLatin1Char(' ');
    }
    const qsizetype ersterBindestrich = s.indexOf(QLatin1Char('-'));
    if (ersterBindestrich >= 0) {
        for (qsizetype i = ersterBindestrich + 1; i < s.size(); ++i) {
            if (s.at(i) == QLatin1Char('-'))
                s[i] = QLatin1Char(' ');
        }
    } else {
        // Without a hyphen the first gap is taken for one: "HH AB 123" becomes "HH-AB 123".
        qsizetype i = 0;
        while (i < s.size() && s.at(i) == QLatin1Char(' '))
            ++i;
        s.remove(0, i);
        const qsizetype blank = s.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            s[blank] = QLatin1Char('-');
    }

    doppelteBlanksEntfernen(s);
    ersetzeErstes(s, QLatin1String(":"), QLatin1String(" "));
    ersetzeErstes(s, QLatin1String(" -"), QLatin1String("-"));
    ersetzeErstes(s, QLatin1String("- "), QLatin1String("-"));
    ersetzeErstes(s, QLatin1String(";"), QLatin1String(" "));
    // Gives a plate that closes the piece an end, which the cut at the next blank further down
    // relies on.
    s += QLatin1Char(' ');

    // Words in front of the district code go.
    if (s.contains(QLatin1Char(' ')) && s.contains(QLatin1Char('-'))) {
        while (s.indexOf(QLatin1Char(' ')) < s.indexOf(QLatin1Char('-')))
            s.remove(0, s.indexOf(QLatin1Char(' ')) + 1);
    }

    // Positions from here on count from 1, as the rules were always written.
    const qsizetype h = s.indexOf(QLatin1Char('-')) + 1;
    // `h` is one more than the number of characters before the hyphen, so 2 to 4 admits codes of
    // one to three; 0 means there is no hyphen.
    if (h < 2 || h > 4)
        return;
    const qsizetype b = s.indexOf(QLatin1Char(' ')) + 1;
    // Joins letters and number when at most two characters stand between hyphen and blank: in
    // "HH-AB 1234" b is 6 and h is 3.
    if (b > 0 && b - h < 4)
        s.remove(b - 1, 1);
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return;
    s.truncate(blank);

    qsizetype e = s.size();
    while (e > 0 && istZiffer(s.at(e - 1)))
        --e;
    if (e <= 0 || s.size() > 11 || !hatZifferUndBuchstabe(s))
        return;
    if (s.size() >= 2 && istBuchstabe(s.at(s.size() - 1)) && istBuchstabe(s.at(s.size() - 2)))
        return;
    if (!istBuchstabe(s.at(0)) || (s.size() >= 2 && istZiffer(s.at(1))))
        return;

    s.insert(e, QLatin1Char(' '));
    // A plate without middle letters, "HH-1234", has just become "HH- 1234"; this takes the blank
    // out again.
    ersetzeErstes(s, QLatin1String("- "), QLatin1String("-"));

    const qsizetype bindestrich = s.indexOf(QLatin1Char('-'));
    if (bindestrich >= 0 && !KzListeOrg.isEmpty()) {
        // Comparing addresses and sizes replaces a comparison of the contents: the copies held for
        // the index force a changed list into a new buffer and keep the old one alive, so its
        // address is not reused.
        if (KzListeOrg.constData() != m_indexOrg.constData() || KzListeOrg.size() != m_indexOrg.size()
            || KzListeFalsch.constData() != m_indexFalsch.constData() || KzListeFalsch.size() != m_indexFalsch.size())
            korrekturIndexBauen();
        const QString code = s.left(bindestrich);
        // A code listed as correct is not replaced, even if it also stands among the wrong
        // spellings.
        if (!m_org.contains(code)) {
            const auto treffer = m_falsch.constFind(code);
            if (treffer != m_falsch.constEnd() && treffer.value() < KzListeOrg.size())
                s.replace(0, bindestrich, KzListeOrg.at(treffer.value()));
        }
    }
    lbKennzeichen.append(s);
}

void Volltextanalyse::DatumSuchen(int Option)
{
    lbDatum.clear();
    QString text = Text();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const QStringView ganz(text);

    // The walk moves a start index instead of copying the rest of the text at every dot.
    auto gehen = [&](bool vierstellig) {
        qsizetype anfang = 0;
        for (;;) {
            const qsizetype punkt = text.indexOf(QLatin1Char('.'), anfang);
            if (punkt < 0 || punkt - anfang < 2)
                break;
            // Counted from two characters before the first dot, the second dot is at position 5:
            // in "am 05.03.2024" the dot is at 5, the window starts at 3 and holds "05.03.2024".
            anfang = punkt - 2;
            const QStringView rest = ganz.mid(anfang);
            if (vierstellig) {
                if (rest.size() > 9 && rest.at(5) == QLatin1Char('.')) {
                    const QString kandidat = rest.left(10).toString();
                    if (DatumLesen(kandidat))
                        lbDatum.append(kandidat);
                }
            } else if (rest.size() > 7 && rest.at(5) == QLatin1Char('.')) {
                const QString kandidat = rest.left(6).toString() + QLatin1String("20") + rest.mid(6, 2).toString();
                if (DatumLesen(kandidat))
                    lbDatum.append(kandidat);
            }
            anfang = punkt + 1;
            while (anfang < text.size() && text.at(anfang) == QLatin1Char('.'))
                ++anfang;
        }
    };
    gehen(true);
    // The walk for two-digit years must not run beside the first one: it would read "05.03.2024"
    // as "05.03.2020".
    if (lbDatum.isEmpty())
        gehen(false);

    if ((Option == 1 || Option == 2) && lbDatum.size() > 1) {
        QString behalten;
        QDate bester;
        for (const QString& d : std::as_const(lbDatum)) {
            int j = 0, m = 0, t = 0;
            DatumLesen(d, &j, &m, &t);
            const QDate datum(j, m, t);
            if (!bester.isValid() || (Option == 1 ? datum < bester : datum > bester)) {
                bester = datum;
                behalten = d;
            }
        }
        lbDatum = QStringList{behalten};
    }
}

void Volltextanalyse::AllesLesen()
{
    DatumSuchen(0);
    KennzeichenSuchen(true);
}

// Created at the first call and shared by its callers, so a new search replaces the results of the
// one before.
Volltextanalyse& volltextanalyse()
{
    static Volltextanalyse analyse;
    return analyse;
}

KennzeichenEingelesen KfzKennzeichenEinlesen(TDM& dm, const QString& datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        throw DatenbankFehler(QStringLiteral("Die Datei %1 kann nicht gelesen werden:\n%2").arg(datei, f.errorString()));
    // Reading and parsing come before the drop, so a file that cannot be read leaves the existing
    // table as it is.
    const KennzeichenImport liste = KennzeichenAusText(windows1252::Dekodieren(f.readAll()));

    try {
        dm.Ausfuehren(QStringLiteral("drop table kfzkennzeichen"));
    } catch (const DatenbankFehler&) {
        // A missing table is what a first import finds.
    }
    dm.Ausfuehren(QStringLiteral("create table kfzkennzeichen (kennz varchar(4), kennzfalsch varchar(5))"));
    dm.Ausfuehren(QStringLiteral("create index ixkennz on kfzkennzeichen(kennz)"));
    dm.Ausfuehren(QStringLiteral("create index ixkennzf on kfzkennzeichen(kennzfalsch)"));

    QSqlDatabase db = dm.DBConnMain();
    // The table is dropped and created before the transaction begins, so a rollback after a failed
    // insert does not bring the old rows back.
    db.transaction();
    try {
        for (const KennzeichenZeile& z : liste.zeilen)
            dm.Ausfuehren(QStringLiteral("insert into kfzkennzeichen (kennz, kennzfalsch) values (?, ?)"),
                          {z.kennz, z.kennzfalsch});
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    return {liste.codes, liste.varianten};
}
