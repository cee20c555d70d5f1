/*
 * Makes the assignment form's decisions without touching a widget: a mode, a page or an opened
 * list goes in, and a small struct, text or number comes out for the windows to apply. Each struct
 * starts from its defaults, so a case sets just what differs from them. Only the MinZeichen pair
 * touches the registry, and today's date is passed in as an argument.
 */
#include "assignment/zuordnungsregeln.h"

#include "platform/registry.h"
#include "settings/dm.h"

ModusAnzeige ModusUmschalten(tZuordnungsTyp typ)
{
    ModusAnzeige m;
    switch (typ) {
    case ztEinzelPDF:
        break;
    case ztPDF:
        m.dateiliste = true;
        break;
    case ztScan:
        m.trenngruppeUndSpeichernAls = true;
        m.quelldateiLoeschenSichtbar = false;
        m.quelldateiLoeschenHaken = true;
        m.letzteSeiteTIF = false;
        break;
    case ztSuchen:
        m.quelldateiLoeschenSichtbar = false;
        m.hilfeSichtbar = false;
        m.uebergabeBereich = false;
        m.kfzGruppeErlaubt = false;
        break;
    case ztEmail:
        m.dateiliste = true;
        m.quelldateiLoeschenHaken = false;
        m.hilfeSichtbar = false;
        break;
    }
    return m;
}

SeitenWechsel SeiteWechseln(tSeite seite)
{
    SeitenWechsel w;
    // The three contract pages share these five permissions; the other pages switch on just what
    // they need, so spGesellschaft and spVorgang leave all five off.
    const auto alleVier = [&w] {
        w.nameUndKundeKnoepfe = w.vsnrKnopf = w.vertragAufrufenKnopf = true;
        w.zuordnungsRadios = w.xmlTerminErlaubt = true;
    };
    switch (seite) {
    case tSeite::spKfzKennzeichen:
        // The mask leaves out the field this page searches by, here sfKennzeichen. For
        // spKundeVertrag the bits are 1 + 2 + 32 = 35, so name, postcode and town stay.
        w.leeren = sfVertragsnummer | sfKundeName | sfKundePLZ | sfKundeOrt | sfGesellschaft;
        w.aktion = SeitenAktion::KfzSuche;
        alleVier();
        break;
    case tSeite::spVertragsnummer:
        w.leeren = sfKennzeichen | sfKundeName | sfKundePLZ | sfKundeOrt | sfGesellschaft;
        w.aktion = SeitenAktion::VertragSuche;
        alleVier();
        break;
    case tSeite::spKundeVertrag:
        w.leeren = sfVertragsnummer | sfKennzeichen | sfGesellschaft;
        w.aktion = SeitenAktion::KundenseiteZuruecksetzen;
        alleVier();
        break;
    case tSeite::spGesellschaft:
        w.leeren = sfGesellschaft;
        w.aktion = SeitenAktion::GesellschaftSuche;
        break;
    case tSeite::spSchaden:
        w.leeren = sfSchadenFelder;
        w.aktion = SeitenAktion::SchadenseiteZuruecksetzen;
        w.nameUndKundeKnoepfe = w.vsnrKnopf = true;
        break;
    case tSeite::spVorgang:
        w.leeren = sfVorgangFelder;
        w.aktion = SeitenAktion::Vorgangsstart;
        break;
    }
    return w;
}

ListenKnoepfe KnoepfeNachOeffnen(tListe liste, bool dokumentGewaehlt, int zeilen, bool vertraegeZeigen)
{
    ListenKnoepfe k;
    const bool zeilenDa = zeilen > 0;
    // Handing over needs both a document and a row. With a document, 5 rows and vertraegeZeigen
    // set, the customer list still ends with false, because its case below withdraws it.
    k.uebergabe = dokumentGewaehlt && zeilenDa;
    switch (liste) {
    case tListe::Kunden:
        k.uebergabe = k.uebergabe && !vertraegeZeigen;
        k.nameKopieren = k.kundeAufrufen = zeilenDa;
        break;
    case tListe::KundenVertraege:
        k.vsnrKopieren = k.vertragAufrufen = zeilenDa;
        break;
    case tListe::Vertraege:
    case tListe::KfzVertraege:
        k.nameKopieren = k.kundeAufrufen = k.vsnrKopieren = k.vertragAufrufen = zeilenDa;
        k.statuszeile = true;
        break;
    case tListe::Gesellschaften:
        k.statuszeile = true;
        break;
    case tListe::Schaeden:
        k.nameKopieren = k.kundeAufrufen = k.vsnrKopieren = k.vertragAufrufen = zeilenDa;
        break;
    case tListe::Vorgaenge:
    case tListe::VorgangsListe:
        break;
    }
    return k;
}

int MinZeichenLesen(const char* registryName)
{
    bool ok = false;
    const int n = registry::LeseString(QString::fromLatin1(registryName)).trimmed().toInt(&ok);
    return ok ? n : 2;
}

int MinZeichenSetzen(const char* registryName, const QString& text)
{
    bool ok = false;
    int n = text.trimmed().toInt(&ok);
    // A failed toInt leaves 0 in n, so the fallback has to come before the write: "abc" stores
    // "2", while " 4 " stores "4".
    if (!ok)
        n = 2;
    registry::SchreibeString(QString::fromLatin1(registryName), QString::number(n));
    return n;
}

DatumsFeld JahrErgaenzen(const DatumsFeld& feld)
{
    const MaskEditStand s = MaskEditCheckJahr({feld.text, feld.cursor});
    return {s.text, s.cursor};
}

QString DatumDrehen(const QString& text, int tage, const QDate& heute)
{
    // A blank means the date is not fully typed, so it is not parsed; text that gives no valid
    // date ends at today as well. The step comes after that: today 31.12.2024 with tage 1 gives
    // 01.01.2025.
    QDate d = text.contains(QLatin1Char(' ')) ? heute : BelegdatumLesen(text);
    if (!d.isValid())
        d = heute;
    return d.addDays(tage).toString(QStringLiteral("dd.MM.yyyy"));
}

QString HilfeSchluesselwort(tZuordnungsTyp typ)
{
    switch (typ) {
    case ztScan:
        return QStringLiteral("Scannen");
    case ztEinzelPDF:
    case ztPDF:
        return QStringLiteral("PDF-Import");
    case ztSuchen:
    case ztEmail:
        break;
    }
    return {};
}

bool TerminPanelOffen(bool xmlTermin, bool zuordnungVertrag, tSeite seite)
{
    const bool vertragsseite = seite == tSeite::spKundeVertrag || seite == tSeite::spVertragsnummer ||
                               seite == tSeite::spKfzKennzeichen;
    return xmlTermin && zuordnungVertrag && vertragsseite;
}

const QStringList& Prioritaeten()
{
    // Terminpanel fills its box from these texts and selects by the whole text, number included,
    // so a renamed entry no longer matches values that hold the old text.
    static const QStringList p = {QStringLiteral("1.Kritisch"), QStringLiteral("2.Hoch"),
                                  QStringLiteral("3.Normal"), QStringLiteral("4.Gering"),
                                  QStringLiteral("5.Unbewertet")};
    return p;
}

int ProzesslisteObenHoehe(int verfuegbar, bool kundenPanel)
{
    // With 300 pixels a third is 100, which the customer panel raises to 150. With 120 a third is
    // 40, so the other panels take 60.
    return qMax(verfuegbar / 3, kundenPanel ? 150 : 60);
}

QString ZugriffText(const QStringList& namen, const QList<bool>& haken)
{
    QStringList an;
    // Names beyond the end of haken count as not ticked. A, B, C with true, false, true give "A;
    // C".
    for (qsizetype i = 0; i < namen.size(); ++i)
        if (i < haken.size() && haken.at(i))
            an << namen.at(i);
    return an.join(QStringLiteral("; "));
}

QList<bool> ZugriffVorgabe(const QStringList& namen)
{
    QList<bool> h;
    for (const QString& n : namen)
        h << (n == QLatin1String("TIRVO-Anwender (System)"));
    return h;
}

bool BelegartZeileSichtbar(const QString& aufbau, bool originalDateiname)
{
    return aufbau.contains(QLatin1String("<@belegart@>")) && !originalDateiname;
}

ZielZeile ZielverzeichnisZeile(bool mehrere)
{
    return {mehrere, mehrere ? QStringLiteral("Verzeichnis:") : QStringLiteral("Verzeichnis")};
}

QString ZielverzeichnisseSql()
{
    return QStringLiteral("select bezeichnung, verzeichnis from verzeichnisse order by bezeichnung");
}

std::optional<int> FilterAbZeichen(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Unlike MinZeichenLesen there is no fallback to 2, so the caller can tell bad input from a
    // number.
    if (!ok)
        return std::nullopt;
    return n;
}
