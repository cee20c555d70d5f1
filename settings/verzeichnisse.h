#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TDM;

// Where documents go and where the file dialogs start: the TIRVO inbox, the two PDF start folders and the
// switch to several named target directories (table verzeichnisse).
namespace verzeichnisse {

inline constexpr auto RegTirvoExpPfad = "TIRVOExpPfad";
inline constexpr auto RegPDFImpPfad = "PDFImpPfad";
inline constexpr auto RegPDFVerzImpPfad = "PDFVerzImpPfad";
inline constexpr auto RegMehrereVerz = "MehrereVerz";

// The inbox TIRVO is installed with: C:\TIRVOScan on Windows, the folder TIRVOScan in the home folder elsewhere.
QString StandardEingang();

// The fields of the directory window.
struct Felder
{
    QString tirvoExpPfad = StandardEingang();
    QString pdfImpPfad;
    QString pdfVerzImpPfad;
    bool mehrereVerz = false;
};

// Reads the saved values into the fields; a missing value leaves its field as it is (a missing MehrereVerz
// clears the check box).
void Laden(Felder& felder);
void Speichern(const Felder& felder);

// One trailing separator less (a backslash, or the native one); an empty path stays empty.
QString OhneSchlussTrenner(const QString& pfad);

// The three path properties computed from the loaded fields. `expPfad` is the logged-in user's own inbox;
// `eigeneDateien` the user's documents folder.
QString TirvoExpPfad(const Felder& felder, const QString& expPfad);
QString PDFImportPfad(const Felder& felder, const QString& eigeneDateien);
QString PDFVerzImportPfad(const Felder& felder, const QString& eigeneDateien);

// Creates the table of named target directories when it is missing.
void TabelleSicherstellen(TDM& dm);

// User names of TIRVO, ordered; and the DMS_DIR of one of them (null when there is no such user). Both throw
// DatenbankFehler.
QStringList TirvoBenutzernamen(const QSqlDatabase& tirvo);
QString TirvoDmsDir(const QSqlDatabase& tirvo, const QString& username, bool* gefunden);

// Brings the named target directories in line with the TIRVO users. Returns the number of rows written; throws
// DatenbankFehler.
int Abgleichen(TDM& dm, const QSqlDatabase& tirvo);
// The button's road: without an open TIRVO connection the message and -1, else Abgleichen.
int AusTirvoUebernehmen(TDM& dm, const QSqlDatabase& tirvo);

} // namespace verzeichnisse
