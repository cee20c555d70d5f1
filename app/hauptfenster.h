#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

// Logic of the main window that needs no window: the directory intake, the window placement, the hidden service
// menu's key sequence and its computer list.
namespace hauptfenster {

struct PdfFunde
{
    QStringList pfade;      // the files found, spelt below the folder as given
    QStringList schluessel; // the canonical path of each (links and "." / ".." resolved), for "already listed";
                            // empty where it is the path itself
    QStringList abgelehnt;  // PDF files and folders that cannot be taken: path, ": " and the German reason
};

// The PDF files below `pfad` (a folder path ending with a separator) in the order the file system lists them;
// with `mitUnterverzeichnissen` also in every subdirectory whose name does not begin with a dot, each folder's
// own entries and its subfolders interleaved as listed. Hidden and system entries count; only regular files
// (after following links) are documents, never a pipe or a device named *.pdf. A folder reached twice through
// links is walked once. A name the file system's encoding cannot carry, a path that is too long and a folder
// that cannot be read are listed as `abgelehnt`. `gefunden` is raised for each file found, so a window can show
// the progress while the walk runs on a worker thread.
PdfFunde PdfDateienSuchen(const QString& pfad, bool mitUnterverzeichnissen, std::atomic<int>* gefunden = nullptr);

// The warning after a walk that could not take some entries (at most 20 named).
QString NichtUebernommenMeldung(const QStringList& abgelehnt);

// The information shown when a folder gave no PDF file.
QString KeinePdfMeldung(const QString& pfad);

struct Fensterplatz
{
    bool maximiert = false;
    QRect rahmen; // outer bounds
};
// Writes AVMax and, when not maximized, AVHeight, AVWidth, AVLeft, AVTop.
void FensterplatzSpeichern(const Fensterplatz& platz);

struct GespeicherterPlatz
{
    bool maximieren = false;
    std::optional<int> links, oben, hoehe, breite;
};
// Nothing when AVMax was never written.
std::optional<GespeicherterPlatz> FensterplatzLesen();
// Applies the values that exist to the current bounds.
QRect Anwenden(const GespeicherterPlatz& platz, QRect rahmen);

// The computers on which the service menu is shown from the start: the registry value "ServiceRechner"
// (names separated by ";"), else the shipped list.
QStringList ServiceRechner();
bool IstServiceRechner(const QString& pcName);

// The key sequence that opens the service menu: letters typed with exactly Ctrl held.
class Tastenfolge final
{
public:
    static constexpr auto Folge = "PRUVAN";
    // A key release: `taste` is the Qt key code (letters are their upper-case character codes), the flags say
    // which modifiers were held. Returns true when the sequence is complete.
    bool Losgelassen(int taste, bool strg, bool umschalt, bool alt);
    const QString& Text() const { return m_sTest; }

private:
    QString m_sTest;
};

} // namespace hauptfenster
