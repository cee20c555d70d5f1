/*
 * Turns the form's plain values into the data record that `Uebergeben` works on. Selected rows
 * arrive as maps and leave as SQL records, the date text is normalised before it is parsed, and
 * the other values are mostly copied across. Nothing is checked or reported here: incomplete input
 * is passed on, and `Uebergeben` refuses it.
 */
#include "assignment/uebergabeaufbau.h"

#include <QSqlField>

namespace {

// Fields come out in the map's key order, not the statement's column order, so read them by name.
// An empty map gives a record without fields.
QSqlRecord datensatz(const QVariantMap& zeile)
{
    QSqlRecord r;
    for (auto it = zeile.cbegin(); it != zeile.cend(); ++it) {
        QSqlField f(it.key(), it.value().metaType());
        f.setValue(it.value());
        r.append(f);
    }
    return r;
}

} // namespace

UebergabeSeite UebergabeSeiteVon(tSeite seite)
{
    switch (seite) {
    case tSeite::spKundeVertrag:
        return UebergabeSeite::KundeVertrag;
    case tSeite::spVertragsnummer:
        return UebergabeSeite::Vertragsnummer;
    case tSeite::spKfzKennzeichen:
        return UebergabeSeite::KfzKennzeichen;
    case tSeite::spGesellschaft:
        return UebergabeSeite::Gesellschaft;
    case tSeite::spSchaden:
        return UebergabeSeite::Schaden;
    case tSeite::spVorgang:
        return UebergabeSeite::Vorgang;
    }
    // Reached only by a value without a case above, which then counts as the customer page.
    return UebergabeSeite::KundeVertrag;
}

Uebergabedaten UebergabedatenAufbauen(const Formstand& s)
{
    Uebergabedaten d;
    d.seite = UebergabeSeiteVon(s.seite);
    d.zuordnung = s.zuordnungVertrag ? Zuordnungsart::Vertrag : Zuordnungsart::Kunde;
    d.ziel = s.ziel;

    // The three pages without a contract list also end at `kundenVertrag`; `Uebergeben` builds an
    // envelope from this row only on contract pages.
    const QVariantMap& vertrag = s.seite == tSeite::spKfzKennzeichen   ? s.kfz
                                 : s.seite == tSeite::spVertragsnummer ? s.vertrag
                                                                       : s.kundenVertrag;
    d.vertrag = datensatz(vertrag);
    d.kunde = datensatz(s.kunde);
    d.gesellschaft = datensatz(s.gesellschaft);
    d.schaden = datensatz(s.schaden);
    d.vorgang = datensatz(s.vorgang);

    d.fileName = s.fileName;
    d.listenDatei = s.listenDatei;
    // `Uebergeben` detects an incomplete date by its blanks, so "1_.05.2024" must become "1
    // .05.2024" to be refused.
    d.belegdatumText = QString(s.belegdatumText).replace(QLatin1Char('_'), QLatin1Char(' '));
    d.belegdatum = BelegdatumLesen(d.belegdatumText);
    d.mitBelegdatum = s.mitBelegdatum;
    // `Uebergeben` appends this text to the target folder unchanged, so it has to be cleaned by
    // now.
    d.nameFeld = GueltigerDateiname(s.dateiname);
    d.dateinameAufbau = s.dateinameAufbau;
    d.belegart = s.belegart;

    d.mehrereZielverzeichnisse = s.mehrereZielverzeichnisse;
    d.zielverzeichnis = s.zielverzeichnis;
    d.tirvoExpPfad = s.tirvoExpPfad;

    d.iniInhaltVertrag = s.iniInhaltVertrag;
    d.iniInhaltKunde = s.iniInhaltKunde;
    d.zugriff = s.zugriff;
    d.dokTyp = s.dokTyp;
    d.ordner = s.ordner;

    d.quelldateiLoeschen = s.quelldateiLoeschen;
    d.maskeLeeren = s.maskeLeeren;
    d.emailSenden = s.emailSenden;
    d.scanModus = s.typ == ztScan;
    d.letzteSeiteTIF = s.letzteSeiteTIF;
    d.speichernAlsPDF = s.speichernAlsPDF;
    d.termin = s.termin;
    return d;
}
