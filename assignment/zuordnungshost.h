#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Anmeldestand;

// A document's text as the record proposals read it: its pages, and the plates the plate search finds in it.
struct Dokumenttext
{
    QStringList seiten;
    QStringList kennzeichen;
};

// What a window that hosts an assignment form answers: the PDF import tab, the scan window, the mail import tab
// and the search tab of the main window. The form calls it; it never reaches into the host otherwise.
class Zuordnungshost
{
public:
    virtual ~Zuordnungshost() = default;

    // A file list entry was selected and `fileName` is now the form's FileName: the host shows the file.
    virtual void DateiZeigen(const QString& fileName) = 0;
    // No entry is selected any more, or the selected file is about to be deleted: the host releases it.
    virtual void DateiVerbergen() = 0;
    // The hand-over is about to copy `fileName`. The host may replace it (the file really handed over) and
    // returns false to cancel before anything is written.
    virtual bool VorBelegzuordnung(QString& fileName) = 0;
    // "Kfz-Kennzeichen suchen": the host searches the document's text for a plate.
    virtual void KfzKzSuchen() = 0;
    // A hand-over has completed (document and side file or envelope are in the inbox).
    virtual void NachBelegzuordnung() = 0;
    // The TIRVO inbox of the logged-in user.
    virtual QString TirvoExpPfad() = 0;
    // How to read the text of `fileName` for the proposals; it runs off the user-interface thread. Empty where
    // the host's documents carry no text it can read.
    virtual std::function<Dokumenttext()> DokumenttextLeser(const QString& fileName)
    {
        Q_UNUSED(fileName);
        return {};
    }
    // The barcode of the document `fileName` for its name, when the host knows documents with barcodes.
    virtual std::optional<QString> Barcode(const QString& /*fileName*/) { return std::nullopt; }
};

// The inbox the saved target directory settings give for a user (`anmeldung` may be null: nobody logged in).
QString TirvoExpPfadFuer(const Anmeldestand* anmeldung);
