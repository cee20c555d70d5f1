/*
 * Assembles labelled sample letters in German from fixed sentence tables, steered by a seeded
 * random generator. Erzeugen walks the templates jeTyp times, puts a sender and an addressee on
 * top, draws sentences from the tables and lets fuellen replace the placeholders with numbers,
 * amounts and dates. One generator object is passed by reference through all of this, so the draws
 * form a single sequence. Adding, removing or reordering a draw, or resizing a table, therefore
 * changes the letters that a given seed yields. Typen reads its labels from the same table as
 * Erzeugen, so the two agree.
 */
#include "tools/doktypkorpus/korpus.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace doktypkorpus {

namespace {

// One row of the template table: a label and the sentences belonging to it. The strings are UTF-8
// literals and must be read with QString::fromUtf8, or the umlauts break.
struct Vorlage
{
    // Becomes Dokument::typ unchanged and is also what Typen returns, so renaming it here changes
    // both together.
    const char* typ;
    // Needs exactly ten entries per type. An eleventh does not compile, while a missing one leaves
    // a null pointer that the index draw in Erzeugen can still hit, which would put an empty line
    // into a letter.
    std::array<const char*, 10> saetze;
};

// What letters of each type typically say; {N} becomes a number, {B} an amount, {D} a date.
const std::array<Vorlage, 10> Vorlagen{{
    {"Police",
     {"anbei erhalten Sie Ihren Versicherungsschein Nr. {N}", "der Versicherungsschutz beginnt am {D}",
      "Versicherungsbeginn {D}, Hauptfälligkeit jeweils zum Ersten", "es gelten die beigefügten Allgemeinen Versicherungsbedingungen",
      "Versicherungssumme {B} Euro, Selbstbeteiligung 150 Euro", "bitte prüfen Sie die Angaben im Versicherungsschein",
      "der Jahresbeitrag beträgt {B} Euro einschließlich Versicherungsteuer", "versicherte Person und versichertes Risiko",
      "Widerrufsbelehrung: Sie können Ihre Vertragserklärung widerrufen", "Produktinformationsblatt und Vertragsinformationen"}},
    {"Rechnung",
     {"Rechnung Nr. {N} vom {D}", "Rechnungsbetrag {B} Euro zuzüglich Mehrwertsteuer", "zahlbar innerhalb von 14 Tagen ohne Abzug",
      "Leistungszeitraum bis {D}", "Position Menge Einzelpreis Gesamtpreis", "Nettobetrag Umsatzsteuer 19 Prozent Bruttobetrag",
      "bitte überweisen Sie den Betrag unter Angabe der Rechnungsnummer", "Steuernummer und Umsatzsteuer-Identifikationsnummer",
      "Reparatur laut Kostenvoranschlag abgerechnet", "Lieferung und Montage erfolgten am {D}"}},
    {"Mahnung",
     {"leider konnten wir bis heute keinen Zahlungseingang feststellen", "Mahnung zur Beitragsrechnung {N}",
      "offener Betrag {B} Euro einschließlich Mahngebühren", "wir bitten Sie, den Rückstand bis zum {D} auszugleichen",
      "andernfalls entfällt der Versicherungsschutz gemäß Paragraph 38 VVG", "qualifizierte Mahnung mit Fristsetzung",
      "sollten Sie die Zahlung bereits veranlasst haben, betrachten Sie dieses Schreiben als gegenstandslos",
      "Säumniszuschlag und Mahnkosten werden berechnet", "zweite Zahlungsaufforderung", "Rückstand aus dem Lastschrifteinzug"}},
    {"Schadenmeldung",
     {"hiermit melde ich folgenden Schaden", "Schadentag {D}, Schadenort Hauptstraße", "Hergang: beim Ausparken wurde das Fahrzeug beschädigt",
      "Unfallgegner und Zeugen", "polizeiliche Aufnahme mit Aktenzeichen {N}", "die Schadenhöhe schätze ich auf {B} Euro",
      "Fotos vom Schaden liegen bei", "Leitungswasserschaden in der Küche festgestellt", "Glasbruch an der Windschutzscheibe",
      "bitte teilen Sie mir die Schadennummer mit"}},
    {"Kündigung",
     {"hiermit kündige ich den oben genannten Vertrag fristgerecht", "Kündigung zum nächstmöglichen Zeitpunkt",
      "bitte bestätigen Sie mir den Eingang der Kündigung schriftlich", "Sonderkündigungsrecht wegen Beitragserhöhung",
      "der Vertrag endet zum Ablauf des {D}", "Kündigung des Versicherungsvertrags Nr. {N}",
      "ich widerrufe die erteilte Einzugsermächtigung zum Vertragsende", "aufgrund des Verkaufs des Fahrzeugs kündige ich",
      "Beendigung des Vertragsverhältnisses", "Kündigungsbestätigung erbeten"}},
    {"Beitragsanpassung",
     {"Anpassung Ihres Beitrags zur nächsten Hauptfälligkeit", "der neue Beitrag beträgt ab {D} monatlich {B} Euro",
      "gestiegene Schadenaufwendungen machen eine Beitragsanpassung erforderlich", "Treuhänder hat der Anpassung zugestimmt",
      "Ihr Sonderkündigungsrecht nach den Versicherungsbedingungen", "Beitragsänderung aufgrund der Neueinstufung",
      "Regionalklasse und Typklasse wurden neu festgesetzt", "Schadenfreiheitsklasse ab dem neuen Versicherungsjahr",
      "Indexanpassung der Versicherungssumme", "Vergleich bisheriger und neuer Beitrag"}},
    {"Antrag",
     {"Antrag auf Abschluss einer Versicherung", "Antragsteller, Geburtsdatum und Anschrift", "gewünschter Versicherungsbeginn {D}",
      "Gesundheitsfragen bitte vollständig beantworten", "Vorversicherung und Vorschäden der letzten fünf Jahre",
      "SEPA-Lastschriftmandat für den Beitragseinzug", "Unterschrift des Antragstellers", "Beratungsdokumentation nach Paragraph 61 VVG",
      "Angebot Nr. {N} wird hiermit angenommen", "Tarifwahl und gewünschte Zahlungsweise"}},
    {"Versicherungsbestätigung",
     {"elektronische Versicherungsbestätigung eVB-Nummer {N}", "zur Vorlage bei der Zulassungsbehörde", "Fahrzeug-Identifizierungsnummer",
      "Zulassung des Fahrzeugs auf den Versicherungsnehmer", "Kennzeichen nach Zulassung bitte mitteilen", "Haftpflicht und Teilkasko ab Zulassung",
      "die Bestätigung ist sechs Monate gültig", "Halter und Versicherungsnehmer", "Ummeldung und Saisonkennzeichen",
      "Bestätigung für die Kfz-Zulassungsstelle"}},
    {"Schadenregulierung",
     {"zu Ihrem Schaden Nr. {N} teilen wir mit", "wir haben den Betrag von {B} Euro angewiesen", "Regulierung gemäß Gutachten",
      "Abzug der vereinbarten Selbstbeteiligung", "Kostenübernahme für die Reparatur", "abschließende Schadenabrechnung",
      "Sachverständigengutachten vom {D}", "Ablehnung der Leistung mangels Deckung", "Restwert und Wiederbeschaffungswert",
      "Mietwagenkosten und Nutzungsausfall"}},
    {"Lastschriftmandat",
     {"SEPA-Lastschriftmandat Gläubiger-Identifikationsnummer", "Mandatsreferenz {N}", "ich ermächtige Sie, Zahlungen von meinem Konto einzuziehen",
      "IBAN und BIC des Kontoinhabers", "Vorabankündigung des Einzugs", "Widerruf des Mandats jederzeit möglich",
      "Einzug zum Fälligkeitstermin {D}", "Kontoinhaber abweichend vom Versicherungsnehmer", "Änderung der Bankverbindung",
      "Rücklastschrift und Bankgebühren"}},
}};

// What every letter may say, whatever its type.
const std::array<const char*, 16> Allgemein{
    "Sehr geehrte Damen und Herren", "Mit freundlichen Grüßen", "bei Fragen stehen wir Ihnen gern zur Verfügung",
    "Ihre Kundennummer {N}", "Vertragsnummer {N}", "Versicherungsnehmer", "Anlage", "Seite 1 von 2", "Telefon und E-Mail",
    "Datum {D}", "Ihr Zeichen, unser Zeichen", "Geschäftsführer, Sitz der Gesellschaft, Registergericht",
    "Bankverbindung", "freundliche Grüße aus dem Kundenservice", "Betreff", "Hinweise zum Datenschutz"};

// Erzeugen takes the bound of its draw from size(), so names can be added here by adjusting only
// the array length.
const std::array<const char*, 8> Namen{"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker"};
const std::array<const char*, 6> Versicherer{"Nordstern Versicherung AG", "Rheinische Assekuranz", "Östliche Feuerkasse",
                                             "Hansa Leben", "Alpen Kfz-Versicherung", "Mittelland Sach"};

// Each replace call builds its replacement before searching, so all seven draws happen even when
// the sentence has no placeholder. The generator thus advances independently of the sentence's
// wording. A placeholder that occurs twice in a sentence would get the same value both times.
QString fuellen(const char* satz, QRandomGenerator& z)
{
    QString s = QString::fromUtf8(satz);
    // The upper limit of bounded is exclusive: the first part runs from 10 to 98, the second from
    // 100000 to 999998, for example 42-314159.
    s.replace(QLatin1String("{N}"), QStringLiteral("%1-%2").arg(z.bounded(10, 99)).arg(z.bounded(100000, 999999)));
    // Whole euros from 20 to 4999 and always two digits of cents, 10 to 98, so no zero padding is
    // needed.
    s.replace(QLatin1String("{B}"), QStringLiteral("%1,%2").arg(z.bounded(20, 5000)).arg(z.bounded(10, 99)));
    // Day and month are padded to two digits; draws of 5, 3 and 24 give 05.03.2024. Days stop at
    // 27, so the date exists in February too; months run from 1 to 11 and years from 2018 to 2026.
    s.replace(QLatin1String("{D}"), QStringLiteral("%1.%2.20%3")
                                        .arg(z.bounded(1, 28), 2, 10, QLatin1Char('0'))
                                        .arg(z.bounded(1, 12), 2, 10, QLatin1Char('0'))
                                        .arg(z.bounded(18, 27)));
    return s;
}

} // namespace

// The labels come in table order, not in the mixed order of the letters.
QStringList Typen()
{
    QStringList t;
    for (const Vorlage& v : Vorlagen)
        t << QString::fromUtf8(v.typ);
    return t;
}

// Yields jeTyp times ten letters, so 3 gives 30, with each type equally frequent; zero or a
// negative number gives an empty list. Before the final shuffle, a smaller jeTyp with the same
// seed produces the beginning of the larger corpus.
QList<Dokument> Erzeugen(int jeTyp, quint32 saat)
{
    QRandomGenerator z(saat);
    QList<Dokument> dokumente;
    for (int n = 0; n < jeTyp; ++n) {
        for (const Vorlage& v : Vorlagen) {
            // Elements of a braced list are evaluated left to right, so the insurer is drawn
            // before the name. These two lines stay outside the later shuffle and remain at the
            // top.
            QStringList zeilen{QString::fromUtf8(Versicherer[z.bounded(int(Versicherer.size()))]),
                               QStringLiteral("Herrn %1").arg(QString::fromUtf8(Namen[z.bounded(int(Namen.size()))]))};
            QStringList saetze;
            // Three to six of the type's own sentences, a few of anybody's, and now and then one of another type.
            const int eigene = z.bounded(3, 7);
            // Drawn with replacement, so the same sentence can appear twice in a letter, usually
            // with different numbers.
            for (int i = 0; i < eigene; ++i)
                saetze << fuellen(v.saetze[z.bounded(int(v.saetze.size()))], z);
            // The count is drawn once, in the loop's initialiser; counting down avoids drawing it
            // again in the condition.
            for (int i = z.bounded(3, 7); i > 0; --i)
                saetze << fuellen(Allgemein[z.bounded(int(Allgemein.size()))], z);
            if (z.bounded(4) == 0) {
                // The draw covers all ten templates including v itself, so about one in ten of
                // these extra sentences still comes from the letter's own type.
                const Vorlage& fremd = Vorlagen[z.bounded(int(Vorlagen.size()))];
                saetze << fuellen(fremd.saetze[z.bounded(int(fremd.saetze.size()))], z);
            }
            // Mixes the 6 to 13 body sentences, so that position does not reveal which table a
            // sentence came from.
            std::shuffle(saetze.begin(), saetze.end(), z);
            zeilen << saetze;
            dokumente.append({QString::fromUtf8(v.typ), zeilen.join(QLatin1Char('\n'))});
        }
    }
    // Up to here the types follow each other in table order, repeating every ten letters; this
    // removes that pattern.
    std::shuffle(dokumente.begin(), dokumente.end(), z);
    return dokumente;
}

} // namespace doktypkorpus
