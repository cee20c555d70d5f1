#pragma once

class QProgressBar;

// "Backup der Programmdateien": asks, writes the archive off the user interface thread while the main window's
// progress bar follows, and tells where the archive is.
void ProgrammdateienSichernAblauf(QProgressBar* ProgressBarBackup);
