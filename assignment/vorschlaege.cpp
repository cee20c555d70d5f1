#include "assignment/vorschlaege.h"

#include "tirvo/lesebefehl.h"
#include "tirvo/suchbefehle.h"
#include "tirvo/tirvoconn.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>

namespace vorschlaege {

namespace {

constexpr int AuszugRand = 30;
constexpr int TeileHoechstens = 5;
constexpr qsizetype NormalHoechstens = 30; // characters of a number's normal form

bool trenner(QChar c)
{
    return c == u'-' || c == u'.' || c == u'/' || c == u'_';
}

bool zeichen(QChar c) { return c.isLetterOrNumber(); }

// Upper case; the letters of ASCII without the look-up in Unicode's tables.
QChar gross(QChar c)
{
    if (c.unicode() >= 0x80)
        return c.toUpper();
    return c.unicode() >= u'a' && c.unicode() <= u'z' ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

bool latin1(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

// d.m.yy, dd.mm.yyyy (each separator one of ". / -") or yyyy-mm-dd: the digit groups and the separators between them.
bool istDatum(QStringView text)
{
    if (text.size() < 6 || text.size() > 10)
        return false;
    std::array<qsizetype, 3> laenge{};
    std::array<QChar, 2> zwischen{};
    int gruppe = 0;
    for (const QChar c : text) {
        if (c.isDigit()) {
            ++laenge[gruppe];
        } else if ((c == u'.' || c == u'/' || c == u'-') && gruppe < 2 && laenge[gruppe] > 0) {
            zwischen[gruppe++] = c;
        } else {
            return false;
        }
    }
    if (gruppe != 2)
        return false;
    const auto kurz = [](qsizetype n) { return n == 1 || n == 2; };
    if (kurz(laenge[0]) && kurz(laenge[1]) && (laenge[2] == 2 || laenge[2] == 4))
        return true;
    return laenge[0] == 4 && laenge[1] == 2 && laenge[2] == 2 && zwischen[0] == u'-' && zwischen[1] == u'-';
}

// A line break right after a separator belongs to the number ("KF-123.456/" + line break + "78"); every other
// line break or tab is a blank.
QString vorbereiten(const QString& seite)
{
    const auto leer = [&](qsizetype i) { return seite.at(i) == u' ' || seite.at(i) == u'\t'; };
    const qsizetype n = seite.size();
    QString text(n, Qt::Uninitialized);
    QChar* aus = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = seite.at(i);
        if (trenner(c)) {
            qsizetype j = i + 1;
            while (j < n && leer(j))
                ++j;
            if (j + 1 < n && seite.at(j) == u'\r' && seite.at(j + 1) == u'\n')
                ++j;
            if (j < n && seite.at(j) == u'\n') {
                for (++j; j < n && leer(j); ++j) {
                }
                *aus++ = c;
                i = j - 1;
                continue;
            }
        }
        *aus++ = (c == u'\n' || c == u'\r' || c == u'\t') ? QChar(u' ') : c;
    }
    text.truncate(aus - text.constData());
    return text;
}

// Letters that recognition takes for digits, read as digits where a digit stands beside them.
QString ocrLesart(const QString& text)
{
    QString ergebnis = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool nebenZiffer = (i > 0 && text.at(i - 1).isDigit()) || (i + 1 < text.size() && text.at(i + 1).isDigit());
        if (!nebenZiffer)
            continue;
        const QChar c = text.at(i);
        if (c == u'O' || c == u'o')
            ergebnis[i] = u'0';
        else if (c == u'I' || c == u'l')
            ergebnis[i] = u'1';
    }
    return ergebnis == text ? QString() : ergebnis;
}

QString auszug(const QString& text, qsizetype von, qsizetype laenge)
{
    const qsizetype anfang = qMax<qsizetype>(0, von - AuszugRand);
    const qsizetype ende = qMin(text.size(), von + laenge + AuszugRand);
    QString vor = text.mid(anfang, von - anfang).simplified();
    QString nach = text.mid(von + laenge, ende - von - laenge).simplified();
    if (anfang > 0)
        vor.prepend(QStringLiteral("…"));
    if (ende < text.size())
        nach.append(QStringLiteral("…"));
    return (vor + QStringLiteral(" »") + text.mid(von, laenge) + QStringLiteral("« ") + nach).trimmed();
}

struct Teil
{
    qsizetype von, bis; // [von, bis) in the prepared page
    bool mitZiffer;
    bool fremd = false; // part of a number that names no record (see fremdeNummernMarkieren)
};

bool asciiBuchstabe(QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; }
bool asciiZiffer(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// The length of an IBAN of the SEPA countries, by country code; 0 for any other code.
int ibanLaenge(QStringView land)
{
    struct Land
    {
        char code[3];
        int laenge;
    };
    static constexpr Land laender[] = {
        {"AD", 24}, {"AT", 20}, {"BE", 16}, {"BG", 22}, {"CH", 21}, {"CY", 28}, {"CZ", 24}, {"DE", 22}, {"DK", 18},
        {"EE", 20}, {"ES", 24}, {"FI", 18}, {"FR", 27}, {"GB", 22}, {"GI", 23}, {"GR", 27}, {"HR", 21}, {"HU", 28},
        {"IE", 22}, {"IS", 26}, {"IT", 27}, {"LI", 21}, {"LT", 20}, {"LU", 20}, {"LV", 21}, {"MC", 27}, {"MT", 31},
        {"NL", 18}, {"NO", 15}, {"PL", 28}, {"PT", 25}, {"RO", 24}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27},
        {"VA", 22}};
    for (const Land& l : laender)
        if (land == QLatin1String(l.code, 2))
            return l.laenge;
    return 0;
}

bool nurZeichen(QStringView text) { return std::all_of(text.begin(), text.end(), zeichen); }

// An IBAN from part `a` on: a SEPA country code, two check digits and the account, written in one piece or in
// groups of four; the number of parts it takes, or 0.
qsizetype ibanTeile(const QString& text, const QList<Teil>& teile, qsizetype a)
{
    const QStringView erster = QStringView(text).mid(teile.at(a).von, teile.at(a).bis - teile.at(a).von);
    if (erster.size() < 4 || !asciiBuchstabe(erster.at(0)) || !asciiBuchstabe(erster.at(1))
        || !asciiZiffer(erster.at(2)) || !asciiZiffer(erster.at(3)))
        return 0;
    const int laenge = ibanLaenge(erster.first(2));
    if (laenge == 0)
        return 0;
    qsizetype summe = 0;
    for (qsizetype b = a; b < teile.size(); ++b) {
        const QStringView teil = QStringView(text).mid(teile.at(b).von, teile.at(b).bis - teile.at(b).von);
        if (!nurZeichen(teil) || (b > a && teile.at(b - 1).bis - teile.at(b - 1).von != 4))
            return 0;
        summe += teil.size();
        if (summe >= laenge)
            return summe == laenge ? b - a + 1 : 0;
    }
    return 0;
}

bool telefonWort(QStringView wort)
{
    static const QStringList woerter = {QStringLiteral("Telefon"), QStringLiteral("Tel"),   QStringLiteral("Telefax"),
                                        QStringLiteral("Fax"),     QStringLiteral("Mobil"), QStringLiteral("Handy"),
                                        QStringLiteral("Fon"),     QStringLiteral("Durchwahl")};
    return std::any_of(woerter.begin(), woerter.end(),
                       [&](const QString& w) { return wort.compare(w, Qt::CaseInsensitive) == 0; });
}

// The word right before `stelle`, over blanks, colons and dots ("Tel.: " → "Tel").
QStringView wortDavor(const QString& text, qsizetype stelle)
{
    qsizetype ende = stelle;
    while (ende > 0 && (text.at(ende - 1) == u' ' || text.at(ende - 1) == u':' || text.at(ende - 1) == u'.'))
        --ende;
    qsizetype anfang = ende;
    while (anfang > 0 && text.at(anfang - 1).isLetter())
        --anfang;
    return QStringView(text).mid(anfang, ende - anfang);
}

bool nurZiffernUnd(QStringView text, QStringView erlaubt)
{
    return std::all_of(text.begin(), text.end(), [&](QChar c) { return c.isDigit() || erlaubt.contains(c); });
}

// The cents of an amount right at `stelle`: ",56" or ",-".
bool betragsende(const QString& text, qsizetype stelle)
{
    if (stelle >= text.size() || text.at(stelle) != u',')
        return false;
    const QStringView rest = QStringView(text).mid(stelle + 1, 3);
    if (rest.startsWith(u'-'))
        return true;
    return rest.size() >= 2 && rest.at(0).isDigit() && rest.at(1).isDigit()
           && (rest.size() == 2 || !rest.at(2).isDigit());
}

// Numbers that a letter carries besides its record's: bank accounts (IBAN), phone and fax numbers after their word,
// amounts ("1.234,56", "500,-"). Their parts start no candidate and end one, so that neither they nor pieces of them
// are proposed ("3456 7890" of an IBAN would name a record only by chance).
void fremdeNummernMarkieren(const QString& text, QList<Teil>& teile)
{
    const auto teilText = [&](qsizetype b) {
        return QStringView(text).mid(teile.at(b).von, teile.at(b).bis - teile.at(b).von);
    };
    for (qsizetype a = 0; a < teile.size(); ++a) {
        if (const qsizetype n = ibanTeile(text, teile, a); n > 0) {
            for (qsizetype b = a; b < a + n; ++b)
                teile[b].fremd = true;
            a += n - 1;
            continue;
        }
        if (!teile.at(a).mitZiffer)
            continue;
        const bool telefon = a == 0 ? telefonWort(wortDavor(text, teile.at(0).von)) : telefonWort(teilText(a - 1));
        if (telefon)
            for (qsizetype b = a; b < teile.size() && nurZiffernUnd(teilText(b), u"-/"); ++b)
                teile[b].fremd = true;
    }
    // A run ends before the comma of an amount, so only its last part can be one.
    const qsizetype letzter = teile.size() - 1;
    if (betragsende(text, teile.at(letzter).bis) && nurZiffernUnd(teilText(letzter), u"."))
        teile[letzter].fremd = true;
}

// Whether `text` holds `wort` in any case. Qt folds the case of every character it passes; here only where the first
// letter fits.
bool enthaeltOhneGrossschreibung(QStringView text, QStringView wort)
{
    if (wort.isEmpty())
        return true;
    const QChar klein = wort.front().toLower();
    const QChar gross = wort.front().toUpper();
    for (const QChar erster : {klein, gross}) {
        for (qsizetype i = text.indexOf(erster); i >= 0 && i + wort.size() <= text.size();
             i = text.indexOf(erster, i + 1))
            if (text.mid(i, wort.size()).compare(wort, Qt::CaseInsensitive) == 0)
                return true;
        if (klein == gross)
            break;
    }
    return false;
}

// The first word of an insurer's name that says something ("Nordstern" of "Nordstern Versicherung AG").
QString namenswort(const QString& gesellschaft)
{
    for (const QString& wort : gesellschaft.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (wort.size() >= 4)
            return wort;
    return {};
}

// The one statement of the look-ups. WERTE lists the values as "N" or "K" (number or plate), one character for the
// length ("0" + length: "=" for 13) and the value ("N=KF-123.456/78K8K-OB 123"), so that no value needs a character
// of its own reserved and the block reads each in three steps. Each value is compared for equality with an indexed
// column, one look-up after the other; the rows say by ART what they are (0 contract, 1 claim, 2 customer, 3 plate).
const char* const NachschlagSpalten = R"(returns (ART smallint, ID varchar(255) character set UTF8, NUMMER varchar(255) character set UTF8,
         NUMMER2 varchar(255) character set UTF8, VNR varchar(255) character set UTF8,
         GES varchar(255) character set UTF8, STATUS varchar(255) character set UTF8,
         VNAME varchar(255) character set UTF8, VN_PLZ varchar(255) character set UTF8)
as
)";
const char* const NachschlagRumpf = R"(declare p integer = 1;
declare l integer;
declare n integer;
declare kfz boolean;
declare w varchar(30) character set ISO8859_1;
begin
  l = char_length(WERTE);
  while (p <= l) do
  begin
    kfz = substring(WERTE from p for 1) = 'K';
    n = ascii_val(substring(WERTE from p + 1 for 1)) - 48;
    w = substring(WERTE from p + 2 for n);
    p = p + 2 + n;
    if (kfz) then
    begin
      ART = 3; NUMMER2 = null;
      for select VT_KFZ.KFZ102, VERTRAG.TIRVOIDNR, VERTRAG.VNR, VERTRAG.GES, VERTRAG.STATUS, KUNDE.VNAME, KUNDE.VN_PLZ
          from (VT_KFZ left join VERTRAG on VT_KFZ.KEY = VERTRAG.TIRVOIDNR) left join KUNDE on KUNDE.TIRVOIDNR = VERTRAG.KEY
          where VERTRAG.IS_HISTORIE = 0 and VT_KFZ.KFZ102 = :w
          into NUMMER, ID, VNR, GES, STATUS, VNAME, VN_PLZ do suspend;
    end
    else
    begin
      ART = 0;
      for select VERTRAG.TIRVOIDNR, VERTRAG.VNR, VERTRAG.VNR_NORM, VERTRAG.GES, VERTRAG.STATUS, KUNDE.VNAME, KUNDE.VN_PLZ
          from VERTRAG left join KUNDE on VERTRAG.KEY = KUNDE.TIRVOIDNR
          where VERTRAG.IS_HISTORIE = 0 and (VERTRAG.VNR_NORM = :w or VERTRAG.VNR = :w)
          into ID, NUMMER, NUMMER2, GES, STATUS, VNAME, VN_PLZ do
      begin
        VNR = NUMMER;
        suspend;
      end
      ART = 1;
      for select SCHADEN.TIRVOIDNR, SCHADEN.SCHADNR, SCHADEN.SCHADNR_I, SCHADEN.VNR, VERTRAG.GES, SCHADEN.STATUS,
                 KUNDE.VNAME, KUNDE.VN_PLZ
          from (SCHADEN left join VERTRAG on VERTRAG.TIRVOIDNR = SCHADEN.KEY) left join KUNDE on KUNDE.TIRVOIDNR = VERTRAG.KEY
          where SCHADEN.SCHADNR = :w or SCHADEN.SCHADNR_I = :w
          into ID, NUMMER, NUMMER2, VNR, GES, STATUS, VNAME, VN_PLZ do suspend;
      ART = 2; NUMMER = null; NUMMER2 = null; VNR = null; GES = null; STATUS = null;
      for select TIRVOIDNR, VNAME, VN_PLZ from KUNDE where IS_HISTORIE = 0 and TIRVOIDNR = :w
          into ID, VNAME, VN_PLZ do suspend;
    end
  end
end)";

// WERTE holds at most this many characters; a longer list goes in several batches.
constexpr qsizetype StapelZeichen = 8000;

// The statement with WERTE as its parameter, or (for a driver that would take the block's own variables ":w" for
// placeholders) with WERTE given as a literal whose quotes are doubled.
QString nachschlagSql(const QString* werte)
{
    QString sql = werte ? QStringLiteral("execute block\n")
                        : QStringLiteral("execute block (WERTE varchar(8000) character set ISO8859_1 = ?)\n");
    sql += QLatin1String(NachschlagSpalten);
    if (werte)
        sql += QStringLiteral("declare WERTE varchar(8000) character set ISO8859_1 = %1;\n").arg(tirvo::SqlLiteral(*werte));
    return sql + QLatin1String(NachschlagRumpf);
}

// One value of WERTE: "N" or "K", its length as one character and the value (of at most 30 characters).
QString eintrag(QChar art, const QString& wert)
{
    return QString(art) + QChar(static_cast<int>(u'0' + wert.size())) + wert;
}

// The columns of a row of the statement, in its order.
enum Spalte { SpArt, SpId, SpNummer, SpNummer2, SpVnr, SpGes, SpStatus, SpVname, SpPlz, SpaltenAnzahl };
using Zeilenwerte = std::array<QString, SpaltenAnzahl>; // trimmed

// The record's fields that every kind of row carries.
Vorschlag ausZeile(Art art, const Zeilenwerte& z)
{
    Vorschlag v;
    v.art = art;
    v.id = z[SpId];
    v.vertrag = z[SpVnr];
    v.gesellschaft = z[SpGes];
    v.status = z[SpStatus];
    v.kunde = z[SpVname];
    v.plz = z[SpPlz];
    return v;
}

// The rows of one batch: on a Firebird connection through the kept statement (prepared anew on a connection made
// again or after a failure); through another driver, which would take the block's own variables ":w" for
// placeholders, as a statement of its own with the values as a literal.
bool stapelLesen(const QSqlDatabase& db, std::unique_ptr<tirvo::Lesebefehl>& befehl, const QString& stapel,
                 QList<Zeilenwerte>& zeilen, QString* fehler)
{
    zeilen.clear();
    QString text;
    const auto scheitern = [&] {
        befehl.reset();
        if (fehler)
            *fehler = text;
        return false;
    };
    if (!befehl || !befehl->GehoertZu(db)) {
        befehl = tirvo::Lesebefehl::Vorbereiten(db, nachschlagSql(nullptr), &text);
        if (!befehl && !text.isEmpty())
            return scheitern();
    }
    if (befehl) {
        if (!befehl->Ausfuehren({stapel}, &text))
            return scheitern();
        while (befehl->Naechste(&text)) {
            Zeilenwerte z;
            for (int i = 0; i < SpaltenAnzahl; ++i)
                z[i] = befehl->Text(i).trimmed();
            zeilen << z;
        }
        return text.isEmpty() || scheitern();
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(nachschlagSql(&stapel))) {
        text = tirvo::DatenbankText(q.lastError());
        return scheitern();
    }
    while (q.next()) {
        Zeilenwerte z;
        for (int i = 0; i < SpaltenAnzahl; ++i)
            z[i] = q.value(i).toString().trimmed();
        zeilen << z;
    }
    return true;
}

} // namespace

QString ArtText(Art art)
{
    switch (art) {
    case Art::Vertrag:
        return QStringLiteral("Vertrag");
    case Art::Schaden:
        return QStringLiteral("Schaden");
    case Art::Kunde:
        return QStringLiteral("Kunde");
    case Art::Kfz:
        return QStringLiteral("Kfz");
    }
    return {};
}

QString Normalform(const QString& text)
{
    QString normal;
    normal.reserve(text.size());
    for (const QChar c : text)
        if (zeichen(c))
            normal += gross(c);
    return normal;
}

QList<Fund> NummernFinden(const QStringList& seiten, int hoechstens)
{
    QList<Fund> funde;
    QHash<QString, qsizetype> gesehen;
    for (int s = 0; s < seiten.size() && funde.size() < hoechstens; ++s) {
        const QString text = vorbereiten(seiten.at(s));
        const qsizetype n = text.size();
        qsizetype i = 0;
        QList<Teil> teile;
        while (i < n && funde.size() < hoechstens) {
            if (!zeichen(text.at(i))) {
                ++i;
                continue;
            }
            // One run of characters with single separators or blanks between them, split into its parts at blanks.
            teile.clear();
            qsizetype teilAnfang = i;
            bool ziffer = false;
            for (;;) {
                for (; i < n && zeichen(text.at(i)); ++i)
                    ziffer = ziffer || text.at(i).isDigit();
                const bool weiter = i + 1 < n && (trenner(text.at(i)) || text.at(i) == u' ') && zeichen(text.at(i + 1));
                if (!weiter || text.at(i) == u' ') {
                    teile.append({teilAnfang, i, ziffer});
                    ziffer = false;
                    teilAnfang = i + 1;
                }
                if (!weiter)
                    break;
                ++i;
            }
            fremdeNummernMarkieren(text, teile);
            for (qsizetype a = 0; a < teile.size() && funde.size() < hoechstens; ++a) {
                // A number starts with a part that carries a digit: alone it needs two, and several parts make a
                // number only when each carries one ("12 345 678", not "Nr 12").
                if (!teile.at(a).mitZiffer || teile.at(a).fremd)
                    continue;
                // The normal form grows part by part in a buffer, without a string for each candidate.
                std::array<char16_t, NormalHoechstens> puffer;
                qsizetype normalLaenge = 0;
                int ziffernDarin = 0;
                bool nurLatin1 = true;
                bool zuLang = false;
                const qsizetype von = teile.at(a).von;
                for (qsizetype b = a; b < teile.size() && b < a + TeileHoechstens && funde.size() < hoechstens; ++b) {
                    if (b > a && (!teile.at(b).mitZiffer || teile.at(b).fremd))
                        break;
                    for (qsizetype k = b > a ? teile.at(b - 1).bis : von; k < teile.at(b).bis && !zuLang; ++k) {
                        const QChar c = text.at(k);
                        nurLatin1 = nurLatin1 && c.unicode() <= 0xFF;
                        if (zeichen(c)) {
                            zuLang = normalLaenge == NormalHoechstens;
                            if (!zuLang)
                                puffer[normalLaenge++] = gross(c).unicode();
                            ziffernDarin += c.isDigit();
                        }
                    }
                    if (zuLang)
                        break;
                    const QString normal = QString::fromRawData(reinterpret_cast<const QChar*>(puffer.data()), normalLaenge);
                    const qsizetype laenge = teile.at(b).bis - von;
                    if (normal.size() < 4 || ziffernDarin < 2 || !nurLatin1 || istDatum(QStringView(text).mid(von, laenge)))
                        continue;
                    if (const auto it = gesehen.constFind(normal); it != gesehen.constEnd()) {
                        ++funde[*it].anzahl;
                        continue;
                    }
                    const QString gefunden = text.mid(von, laenge);
                    Fund f;
                    f.gefunden = gefunden;
                    f.normal = QString(normal.constData(), normal.size()); // its own copy of the buffer
                    gesehen.insert(f.normal, funde.size());
                    f.gefundenOcr = ocrLesart(gefunden);
                    f.normalOcr = Normalform(f.gefundenOcr);
                    f.seite = s + 1;
                    f.auszug = auszug(text, von, gefunden.size());
                    funde.append(f);
                }
            }
        }
    }
    return funde;
}

QString Vorschlag::Kurztext() const
{
    QStringList teile;
    for (const QString& t : {kunde, vertrag, gesellschaft, status})
        if (!t.trimmed().isEmpty())
            teile << t.trimmed();
    return teile.join(QStringLiteral(" · "));
}

Nachschlagwerk::Nachschlagwerk(QSqlDatabase db) : m_db(std::move(db)) {}
Nachschlagwerk::~Nachschlagwerk() = default;

bool Nachschlagwerk::Nachschlagen(const QList<Fund>& funde, const QStringList& kennzeichen, const QStringList& seiten,
                                  QList<Vorschlag>& vorschlaege, const std::function<bool()>& abbrechen, QString* fehler)
{
    vorschlaege.clear();
    if (fehler)
        fehler->clear();
    // Each value once, in every form a record may hold it in; the normal forms lead back to the place found.
    QStringList eintraege;
    QSet<QString> gesehen;
    QHash<QString, int> zuFund;
    for (int i = 0; i < funde.size(); ++i) {
        const Fund& f = funde.at(i);
        for (const QString& w : {f.normal, f.gefunden, f.normalOcr, f.gefundenOcr})
            if (!w.isEmpty() && w.size() <= 30 && !gesehen.contains(w)) {
                gesehen.insert(w);
                eintraege << eintrag(u'N', w);
            }
        zuFund.insert(f.normal, i);
        if (!f.normalOcr.isEmpty() && !zuFund.contains(f.normalOcr))
            zuFund.insert(f.normalOcr, i);
    }
    // Plates come from the plate search of the text; their place is where the text names them.
    QSet<QString> platten;
    for (const QString& k : kennzeichen) {
        const QString kz = k.trimmed().toUpper();
        if (!kz.isEmpty() && kz.size() <= 20 && latin1(kz) && !platten.contains(kz)) {
            platten.insert(kz);
            eintraege << eintrag(u'K', kz);
        }
    }
    if (eintraege.isEmpty())
        return true;

    QHash<QString, bool> wortImText;
    auto gesellschaftImText = [&](const Vorschlag& v) {
        const QString wort = namenswort(v.gesellschaft);
        if (wort.isEmpty())
            return false;
        auto it = wortImText.constFind(wort);
        if (it == wortImText.constEnd())
            it = wortImText.insert(wort, std::any_of(seiten.begin(), seiten.end(), [&](const QString& seite) {
                                       return enthaeltOhneGrossschreibung(seite, wort);
                                   }));
        return *it;
    };
    QSet<QString> schonDa;
    auto neu = [&](const Vorschlag& v) {
        const QString schluessel = ArtText(v.art) + u':' + v.id;
        if (schonDa.contains(schluessel))
            return false;
        schonDa.insert(schluessel);
        return true;
    };
    auto eintragen = [&](Vorschlag v, const QString& nummer, int grundrang) {
        const auto it = zuFund.constFind(Normalform(nummer));
        if (it == zuFund.constEnd() || !neu(v))
            return;
        const Fund& f = funde.at(*it);
        v.nummer = f.gefunden;
        v.seite = f.seite;
        v.auszug = f.auszug;
        v.rang = grundrang + 5 * qMin(f.anzahl - 1, 4) + (gesellschaftImText(v) ? 20 : 0);
        vorschlaege << v;
    };
    QStringList vorbereiteteSeiten;
    auto kfzEintragen = [&](Vorschlag v) {
        if (!neu(v))
            return;
        v.suchwert = v.auszug = v.nummer;
        v.rang = 35 + (gesellschaftImText(v) ? 20 : 0);
        if (vorbereiteteSeiten.isEmpty())
            for (const QString& seite : seiten)
                vorbereiteteSeiten << vorbereiten(seite);
        for (int s = 0; s < vorbereiteteSeiten.size(); ++s) {
            const QString& seite = vorbereiteteSeiten.at(s);
            if (const qsizetype stelle = seite.indexOf(v.nummer, 0, Qt::CaseInsensitive); stelle >= 0) {
                v.seite = s + 1;
                v.auszug = auszug(seite, stelle, v.nummer.size());
                break;
            }
        }
        vorschlaege << v;
    };

    // Contracts, claims and customers of a batch in this order, as the record kinds rank; plate contracts last.
    QList<Vorschlag> kfz;
    QList<Zeilenwerte> zeilen;
    for (qsizetype von = 0; von < eintraege.size();) {
        if (abbrechen && abbrechen())
            return false;
        QString stapel;
        for (; von < eintraege.size() && stapel.size() + eintraege.at(von).size() <= StapelZeichen; ++von)
            stapel += eintraege.at(von);
        if (!stapelLesen(m_db, m_befehl, stapel, zeilen, fehler))
            return false;
        // A record with the number its row was found by.
        struct Zeile
        {
            Vorschlag v;
            QString nummer;
        };
        QList<Zeile> jeArt[3];
        for (const Zeilenwerte& z : zeilen) {
            switch (z[SpArt].toInt()) {
            case 0: {
                Vorschlag v = ausZeile(Art::Vertrag, z);
                v.suchwert = v.vertrag;
                jeArt[0] << Zeile{v, z[SpNummer2].isEmpty() ? v.vertrag : z[SpNummer2]};
                break;
            }
            case 1: {
                Vorschlag v = ausZeile(Art::Schaden, z);
                v.suchwert = z[SpNummer];
                const bool amtlich = zuFund.contains(Normalform(v.suchwert));
                jeArt[1] << Zeile{v, amtlich ? v.suchwert : z[SpNummer2]};
                break;
            }
            case 2: {
                Vorschlag v = ausZeile(Art::Kunde, z);
                v.suchwert = v.kunde;
                jeArt[2] << Zeile{v, v.id};
                break;
            }
            default: {
                Vorschlag v = ausZeile(Art::Kfz, z);
                v.nummer = z[SpNummer];
                kfz << v;
            }
            }
        }
        constexpr int grundrang[3] = {40, 45, 30};
        for (int art = 0; art < 3; ++art)
            for (const Zeile& z : jeArt[art])
                eintragen(z.v, z.nummer, grundrang[art]);
    }
    for (const Vorschlag& v : kfz)
        kfzEintragen(v);
    std::stable_sort(vorschlaege.begin(), vorschlaege.end(),
                     [](const Vorschlag& a, const Vorschlag& b) { return a.rang > b.rang; });
    return true;
}

bool Nachschlagen(QSqlDatabase db, const QList<Fund>& funde, const QStringList& kennzeichen, const QStringList& seiten,
                  QList<Vorschlag>& vorschlaege, const std::function<bool()>& abbrechen, QString* fehler)
{
    return Nachschlagwerk(std::move(db)).Nachschlagen(funde, kennzeichen, seiten, vorschlaege, abbrechen, fehler);
}

} // namespace vorschlaege
