#pragma once

#include "assignment/uebergabe.h"

#include <QByteArray>
#include <QString>

// The .ini side file beside a document in TIRVO's inbox: which record the document belongs to and how TIRVO
// files it. Windows-1252, no byte order mark, every line ended by CR LF.
namespace seitendatei {

// The customer's TIRVO id for the assignment "Kunde": the `KEY` of the selected plate or contract row, on
// "Kunde / Vertrag" the `TIRVOIDNR` of the selected customer row.
QString KundenId(const Uebergabedaten& daten);

// The record lines as text (a template's lines each ended by a line break).
QString Datensatzzeilen(const Uebergabedaten& daten);

// The whole side file text: the record lines and, each after a CR LF, the lines ZUGRIFF, DOKTYP, ORDNER where
// their conditions hold.
QString Text(const Uebergabedaten& daten);

// The text as the file's bytes: split at every line break, each line followed by CR LF.
QByteArray Bytes(const QString& text);

} // namespace seitendatei
