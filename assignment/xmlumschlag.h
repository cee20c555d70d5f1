#pragma once

#include "assignment/sicheresschreiben.h"
#include "assignment/uebergabe.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QString>

// The XML envelope: the document in Base64 with the customer and contract keys and, on request, a new
// appointment, task or process that TIRVO creates with it. ISO-8859-1, no indentation; characters outside it
// become character references.

// Whether the envelope carries the appointment: "XML+Termin" chosen, the panel open and "XML+Termin" enabled.
bool MitTermin(const Uebergabedaten& daten);

struct Umschlagdaten
{
    QSqlRecord vertrag;      // TIRVOIDNR, KEY, ZUORDNUNG, NACHNAME, VORNAME, VNAME, GES
    QString fileName;        // the handed-over file; its full path is the title
    QDate belegdatum;
    const Terminangaben* termin = nullptr; // null: no appointment
    QDateTime jetzt = QDateTime::currentDateTime(); // "today" and the current time
};

// Writes the envelope into the open temporary file; `gelesen` tells what was read from the source. false with a
// German text naming the cause; the caller discards the temporary file.
bool UmschlagSchreiben(const Umschlagdaten& daten, sicheresschreiben::TempDatei& ziel, QString* fehler,
                       sicheresschreiben::Quelllesung* gelesen = nullptr);

// The whole job: claims the first free name `zielname` (+ "_" + n) + ".xml", writes the envelope under a
// temporary name, flushes it and renames it when complete and the source has not changed meanwhile (the folder
// entry is not flushed here). Returns the final path, or an empty string with `fehler` set.
QString AlsXMLSpeichern(const Umschlagdaten& daten, const QString& zielname, QString* fehler,
                        sicheresschreiben::Quelllesung* gelesen = nullptr);
