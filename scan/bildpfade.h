#pragma once

#include <QString>
#include <QStringList>

// The files of the scan window. All live in the image import folder: the program folder + the user stem + "\",
// the user stem being the user name followed by the computer name with every blank and dot removed.
class Bildpfade final
{
public:
    Bildpfade(const QString& programmordner, const QString& PCUserName, const QString& PCName);

    const QString& Benutzerstamm() const { return m_stamm; }
    // The image import folder (worked out on the first call and kept); every call creates it with any missing
    // parents.
    QString sBildImportPfad();
    // The stored image import folder without working it out (empty before the first sBildImportPfad).
    QString sTempPfadlokal() const { return FBildImportPfad; }
    // The scan file: target of every scan.
    QString GetTempFilename();
    // The part file: user stem + "Temp.tif", else user stem + "Temp" + n + ".tif" with the first free n. With
    // `VorhandeneLoeschen` every user stem + "Temp*.tif" is deleted first.
    QString GetTempFilename2(bool VorhandeneLoeschen);
    // The cut-out file: "WNKOCR.TIF", else "WNKOCR_" + n + ".TIF" with the first free n; the name chosen is kept
    // and tested again (and moved on) at every call.
    QString TempTif();
    // Every file of the folder named user stem + "*.tif", letter case ignored, in name order.
    QStringList Bilddateien();
    // Where the undo journal keeps the page states of the files (not listed by Bilddateien).
    QString Journalordner();

private:
    QString m_programmordner;
    QString m_stamm;
    QString FBildImportPfad;
    QString m_ausschnitt;
};
