#pragma once

#include "common/parameter.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <Qt>

// Command lines of the program's own start and of a second start.


// A command line as it was received: the text, and the exact argument list where the sender could give it.
// The text form cannot carry a double quote inside a parameter; the list carries every argument unchanged.
struct Kommandozeile
{
    QString text;
    QStringList argumente; // program path first; empty when only the text is known
    QString arbeitsordner; // the sender's current folder: relative names are meant from there
};

// The parameters after the program path: from the exact list when there is one (empty arguments are skipped, as
// the text form skips them), else by splitting the text up to the first empty parameter.
QStringList DateiParameter(const Kommandozeile& kommandozeile);

// A command line that mentions REGSERVER anywhere, in any letter case, is not taken in.
bool IstRegserverAufruf(const Kommandozeile& kommandozeile);

// What a received command line adds to the two work lists (each path at most once, letter case ignored).
struct Uebernahme
{
    QStringList pdfs;  // existing files ending in .PDF, not yet in the PDF work list
    QStringList mails; // names ending in .EML, whether the file exists or not, not yet in the mail work list
    bool PdfHinzugefuegt() const { return !pdfs.isEmpty(); }
    bool MailHinzugefuegt() const { return !mails.isEmpty(); }
};

// The parsing half of ZweiteInstanzGestartet: nothing for a REGSERVER command line; else every further parameter
// in order. Directories, missing PDF files and anything else are dropped silently. Relative names are made
// full paths against the sender's folder, since the work lists hold full paths.
Uebernahme ZweiteInstanzAuswerten(const Kommandozeile& kommandozeile, const QStringList& pdfListe,
                                  const QStringList& mailListe);

// Mouse wheel as arrow key: a step away from the user acts as Up, towards the user as Down.
Qt::Key MausradTaste(int winkelY);
