#include "assignment/vorschlaege.h"

#include "tirvo/suchbefehle.h"
#include "tirvo/tirvoconn.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace vorschlaege {

namespace {

constexpr int AuszugRand = 30;
constexpr int TeileHoechstens = 5;

bool trenner(QChar c)
{
    return c == u'-' || c == u'.' || c == u'/' || c == u'_';
}

bool zeichen(QChar c) { return c.isLetterOrNumber(); }

bool latin1(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

int ziffern(const QString& text)
{
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }));
}

bool istDatum(const QString& text)
{
    static const QRegularExpression datum(QStringLiteral(R"(^(\d{1,2}[./-]\d{1,2}[./-](\d{2}|\d{4})|\d{4}-\d{2}-\d{2})$)"));
    return datum.match(text).hasMatch();
}

// A line break right after a separator belongs to the number ("KF-123.456/" + line break + "78"); every other
// line break or tab is a blank.
QString vorbereiten(const QString& seite)
{
    static const QRegularExpression umbruch(QStringLiteral(R"(([-./_])[ \t]*\r?\n[ \t]*)"));
    QString text = seite;
    text.replace(umbruch, QStringLiteral("\\1"));
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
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
};

QString inListe(const QStringList& werte)
{
    QStringList literale;
    literale.reserve(werte.size());
    for (const QString& w : werte)
        literale << tirvo::SqlLiteral(w);
    return QLatin1Char('(') + literale.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The first word of an insurer's name that says something ("Nordstern" of "Nordstern Versicherung AG").
QString namenswort(const QString& gesellschaft)
{
    for (const QString& wort : gesellschaft.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (wort.size() >= 4)
            return wort;
    return {};
}

QString feld(const QSqlQuery& q, const char* name)
{
    return q.value(QLatin1String(name)).toString().trimmed();
}

// The record's fields that every kind of row carries where its statement reads them.
Vorschlag ausZeile(Art art, const QSqlQuery& q)
{
    Vorschlag v;
    v.art = art;
    v.id = feld(q, "TIRVOIDNR");
    const QSqlRecord r = q.record();
    if (r.contains(QStringLiteral("VNR")))
        v.vertrag = feld(q, "VNR");
    if (r.contains(QStringLiteral("GES")))
        v.gesellschaft = feld(q, "GES");
    if (r.contains(QStringLiteral("STATUS")))
        v.status = feld(q, "STATUS");
    v.kunde = feld(q, "VNAME");
    v.plz = feld(q, "VN_PLZ");
    return v;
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
            normal += c.toUpper();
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
        while (i < n && funde.size() < hoechstens) {
            if (!zeichen(text.at(i))) {
                ++i;
                continue;
            }
            // One run of characters with single separators or blanks between them, split into its parts at blanks.
            QList<Teil> teile;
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
            for (qsizetype a = 0; a < teile.size() && funde.size() < hoechstens; ++a) {
                for (qsizetype b = a; b < teile.size() && b < a + TeileHoechstens && funde.size() < hoechstens; ++b) {
                    // Several parts make a number only when each carries a digit ("12 345 678", not "Nr 12").
                    if (b > a && !teile.at(b).mitZiffer)
                        break;
                    if (b > a && !teile.at(a).mitZiffer)
                        break;
                    const qsizetype von = teile.at(a).von;
                    const QString gefunden = text.mid(von, teile.at(b).bis - von);
                    const QString normal = Normalform(gefunden);
                    if (normal.size() > 30)
                        break;
                    if (normal.size() < 4 || ziffern(normal) < 2 || istDatum(gefunden) || !latin1(gefunden))
                        continue;
                    if (const auto it = gesehen.constFind(normal); it != gesehen.constEnd()) {
                        ++funde[*it].anzahl;
                        continue;
                    }
                    gesehen.insert(normal, funde.size());
                    Fund f;
                    f.gefunden = gefunden;
                    f.normal = normal;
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

QString VertraegeSql(const QStringList& werte)
{
    const QString liste = inListe(werte);
    return QStringLiteral("select VERTRAG.TIRVOIDNR, VERTRAG.VNR, VERTRAG.VNR_NORM, VERTRAG.GES, VERTRAG.STATUS, "
                          "KUNDE.VNAME, KUNDE.VN_PLZ from VERTRAG left join KUNDE on VERTRAG.KEY=KUNDE.TIRVOIDNR where "
                          "VERTRAG.IS_HISTORIE=0 and (VERTRAG.VNR_NORM in %1 or VERTRAG.VNR in %1)")
        .arg(liste);
}

QString SchaedenSql(const QStringList& werte)
{
    const QString liste = inListe(werte);
    return QStringLiteral("select SCHADEN.TIRVOIDNR, SCHADEN.SCHADNR, SCHADEN.SCHADNR_I, SCHADEN.STATUS, SCHADEN.VNR, "
                          "VERTRAG.GES, KUNDE.VNAME, KUNDE.VN_PLZ from (SCHADEN left join VERTRAG on "
                          "VERTRAG.TIRVOIDNR=SCHADEN.KEY) left join KUNDE on KUNDE.TIRVOIDNR=VERTRAG.KEY where "
                          "SCHADEN.SCHADNR in %1 or SCHADEN.SCHADNR_I in %1")
        .arg(liste);
}

QString KundenSql(const QStringList& werte)
{
    return QStringLiteral("select TIRVOIDNR, VNAME, VN_PLZ, VN_ORT from KUNDE where IS_HISTORIE=0 and TIRVOIDNR in %1")
        .arg(inListe(werte));
}

QString KfzSql(const QStringList& kennzeichen)
{
    return QStringLiteral("select VT_KFZ.KFZ102, VERTRAG.TIRVOIDNR, VERTRAG.VNR, VERTRAG.GES, VERTRAG.STATUS, "
                          "KUNDE.VNAME, KUNDE.VN_PLZ from (VT_KFZ left join VERTRAG on VT_KFZ.KEY=VERTRAG.TIRVOIDNR) "
                          "left join KUNDE on KUNDE.TIRVOIDNR=VERTRAG.KEY where VERTRAG.IS_HISTORIE=0 and "
                          "VT_KFZ.KFZ102 in %1")
        .arg(inListe(kennzeichen));
}

bool Nachschlagen(QSqlDatabase db, const QList<Fund>& funde, const QStringList& kennzeichen, const QStringList& seiten,
                  QList<Vorschlag>& vorschlaege, const std::function<bool()>& abbrechen, QString* fehler)
{
    vorschlaege.clear();
    if (fehler)
        fehler->clear();
    // Each value once, in every form a record may hold it in; the normal forms lead back to the place found.
    QStringList werte;
    QSet<QString> gesehen;
    QHash<QString, int> zuFund;
    auto aufnehmen = [&](const QString& wert) {
        if (!wert.isEmpty() && wert.size() <= 30 && !gesehen.contains(wert)) {
            gesehen.insert(wert);
            werte << wert;
        }
    };
    for (int i = 0; i < funde.size(); ++i) {
        const Fund& f = funde.at(i);
        for (const QString& w : {f.normal, f.gefunden, f.normalOcr, f.gefundenOcr})
            aufnehmen(w);
        zuFund.insert(f.normal, i);
        if (!f.normalOcr.isEmpty() && !zuFund.contains(f.normalOcr))
            zuFund.insert(f.normalOcr, i);
    }
    const QString klein = seiten.join(QLatin1Char('\n')).toLower();
    QSet<QString> schonDa;

    auto ausfuehren = [&](const QString& sql, const std::function<void(const QSqlQuery&)>& jeZeile) {
        if (abbrechen && abbrechen())
            return false;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            if (fehler)
                *fehler = tirvo::DatenbankText(q.lastError());
            return false;
        }
        while (q.next())
            jeZeile(q);
        return true;
    };
    auto gesellschaftImText = [&](const Vorschlag& v) {
        const QString wort = namenswort(v.gesellschaft);
        return !wort.isEmpty() && klein.contains(wort.toLower());
    };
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

    for (qsizetype von = 0; von < werte.size(); von += Stapel) {
        const QStringList stapel = werte.mid(von, Stapel);
        const bool ok = ausfuehren(VertraegeSql(stapel),
                                   [&](const QSqlQuery& q) {
                                       Vorschlag v = ausZeile(Art::Vertrag, q);
                                       v.suchwert = v.vertrag;
                                       const QString normal = feld(q, "VNR_NORM");
                                       eintragen(v, normal.isEmpty() ? v.vertrag : normal, 40);
                                   })
                     && ausfuehren(SchaedenSql(stapel),
                                   [&](const QSqlQuery& q) {
                                       Vorschlag v = ausZeile(Art::Schaden, q);
                                       v.suchwert = feld(q, "SCHADNR");
                                       const bool amtlich = zuFund.contains(Normalform(v.suchwert));
                                       eintragen(v, amtlich ? v.suchwert : feld(q, "SCHADNR_I"), 45);
                                   })
                     && ausfuehren(KundenSql(stapel), [&](const QSqlQuery& q) {
                            Vorschlag v = ausZeile(Art::Kunde, q);
                            v.suchwert = v.kunde;
                            eintragen(v, v.id, 30);
                        });
        if (!ok)
            return false;
    }

    // Plates come from the plate search of the text; their place is where the text names them.
    QStringList platten;
    for (const QString& k : kennzeichen) {
        const QString kz = k.trimmed().toUpper();
        if (!kz.isEmpty() && kz.size() <= 20 && latin1(kz) && !platten.contains(kz))
            platten << kz;
    }
    for (qsizetype von = 0; von < platten.size(); von += Stapel) {
        if (!ausfuehren(KfzSql(platten.mid(von, Stapel)), [&](const QSqlQuery& q) {
                Vorschlag v = ausZeile(Art::Kfz, q);
                if (!neu(v))
                    return;
                v.suchwert = v.nummer = v.auszug = feld(q, "KFZ102");
                v.rang = 35 + (gesellschaftImText(v) ? 20 : 0);
                for (int s = 0; s < seiten.size(); ++s) {
                    const QString seite = vorbereiten(seiten.at(s));
                    if (const qsizetype stelle = seite.indexOf(v.nummer, 0, Qt::CaseInsensitive); stelle >= 0) {
                        v.seite = s + 1;
                        v.auszug = auszug(seite, stelle, v.nummer.size());
                        break;
                    }
                }
                vorschlaege << v;
            }))
            return false;
    }
    std::stable_sort(vorschlaege.begin(), vorschlaege.end(),
                     [](const Vorschlag& a, const Vorschlag& b) { return a.rang > b.rang; });
    return true;
}

} // namespace vorschlaege
