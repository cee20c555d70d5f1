#pragma once

#include <QString>

// Everything the program keeps "beside the program" (settings database and its lock file, temporary folders,
// image import folder, delivered files) lives in one folder:
//  1. the folder named by the environment variable ABLAVO_PROGRAMMORDNER (tests, the demo),
//  2. else the folder of the executable when it can be written,
//  3. else the per-user data folder of the program.
namespace programmordner {

QString Pfad();
// Fixes the folder for the rest of the run (tests).
void Festlegen(const QString& ordner);
// A file or folder name inside the program folder.
QString Datei(const QString& name);

} // namespace programmordner
