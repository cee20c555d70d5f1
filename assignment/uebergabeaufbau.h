#pragma once

#include "assignment/dateiname.h"
#include "assignment/uebergabe.h"
#include "assignment/zuordnungsregeln.h"

#include <QString>
#include <QVariantMap>

// What the assignment form shows when "Datei an TIRVO übergeben" is pressed, as plain values. The form fills
// it from its controls; `UebergabedatenAufbauen` turns it into the hand-over's data, so the choice of rows
// and targets can be tested without a window.
struct Formstand
{
    tSeite seite = tSeite::spKundeVertrag;
    bool zuordnungVertrag = true; // "Zuordnung ": "Vertrag" (else "Kunde")
    UebergabeZiel ziel = UebergabeZiel::Verzeichnis;

    // The selected row of each record list, columns by their upper-case names; empty where none is selected.
    QVariantMap kunde;         // customers ("Kunde / Vertrag")
    QVariantMap kundenVertrag; // the customer's contracts ("Kunde / Vertrag")
    QVariantMap vertrag;       // "Vertragsnummer"
    QVariantMap kfz;           // "Kfz-Kennzeichen"
    QVariantMap gesellschaft;
    QVariantMap schaden;
    QVariantMap vorgang;

    QString fileName;       // `FileName`
    QString listenDatei;    // the selected file list entry
    QString belegdatumText; // the date field as shown; "_" or " " for missing digits
    bool mitBelegdatum = false;
    QString dateiname;       // "Dateiname für TIRVO" as it stands (not yet cleaned)
    QString dateinameAufbau; // the file name scheme
    QString belegart;        // "Belegart auswählen:", empty when none is chosen

    bool mehrereZielverzeichnisse = false;
    QString zielverzeichnis; // the chosen row's `verzeichnis`
    QString tirvoExpPfad;

    QString iniInhaltVertrag;
    QString iniInhaltKunde;
    QString zugriff;
    QString dokTyp;
    QString ordner;

    bool quelldateiLoeschen = false;
    bool maskeLeeren = false;
    bool emailSenden = false;
    tZuordnungsTyp typ = ztEinzelPDF;
    bool letzteSeiteTIF = true;
    bool speichernAlsPDF = false;

    Terminangaben termin; // the appointment panel as it stands
};

// The page of the record search as the hand-over names it.
UebergabeSeite UebergabeSeiteVon(tSeite seite);

// The hand-over's data: the contract row is the open page's contract list (plate list, contract list or the
// customer's contract list), the name field is cleaned by GueltigerDateiname, the date read from its text.
Uebergabedaten UebergabedatenAufbauen(const Formstand& stand);
