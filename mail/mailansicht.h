#pragma once

#include "mail/mailnachricht.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The viewer's logic without widgets: ChangeMail turns a mail file into what the four tabs, the header area and
// the caption show, saving the parts the HTML view and the attachment list need into the temporary folder.
namespace mailansicht {

// Repairs text that was UTF-8-encoded up to three times and read as single-byte characters; other text stays.
QString MyUtf8ToAnsi(const QString& text);
// The next free "wnkSend#####.HTML" in the temporary folder (path ending with a separator).
QString NeuerHTMLDateiname(const QString& tempPfad);
// The charset repair of the HTML view on its lines.
void CodierungEntfernen(QStringList& HTMLStrings);
// Repairs a mail whose body marks an attached text with marker lines, keeping the original as ".bak".
bool TextanhangReparieren(const QString& mailDatei, QString* fehler);
// The text of a prepared HTML file: by its meta charset, else Windows-1252.
QString HtmlDateiText(const QByteArray& bytes);

// What the HTML view does with an address it is asked to go to.
enum class Linkziel { ImBetrachter, System, Gesperrt };
Linkziel LinkPruefen(const QUrl& adresse, const QString& tempPfad);
// The file in the temporary folder a reference of the HTML view stands for; empty for anything that is not there.
QString RessourcenDatei(const QUrl& adresse, const QString& tempPfad);

struct Kopfbereichzeile
{
    QString beschriftung;
    QString wert;
    friend bool operator==(const Kopfbereichzeile&, const Kopfbereichzeile&) = default;
};

enum class Reiter { Text, Html };

struct Anzeige
{
    QString fehler; // the file could not be read: nothing else is set
    QList<Kopfbereichzeile> kopfbereich;
    QString betreffzeile;
    QString titel;
    QString text;
    QStringList mailHeader;
    QStringList anlagen;
    bool htmlSichtbar = false;
    Reiter aktiv = Reiter::Text;
    QStringList meldungen; // information messages, in order
};

// One viewer's state across the mails it shows.
class Mailansicht final
{
public:
    QString sMessageFileName;
    QString TempPfad; // the program's per-user temporary folder, ending with a separator
    QString sHTMLTempFileName;
    QStringList HTMLStrings;
    QString sMailBetreff;
    std::optional<Mailnachricht> TempMsg;

    // Steps 2 to 11 of showing a mail (the widget reset of step 1 is the window's). Runs on any thread.
    Anzeige ChangeMail();
    // Saves every attachment named `name` into the temporary folder anew; the paths to open.
    QStringList AnlageBereitstellen(const QString& name, QString* fehler);
    // Saves every PDF attachment (by name or type) into the temporary folder anew; their paths.
    QStringList PdfAnlagenBereitstellen();

private:
    struct Lauf;
    void htmlVorbereiten(Lauf& lauf, const QString& text, bool utf8);
    void htmlSchreiben(Lauf& lauf, const QString& text);
    void htmlDateiLoeschen();
    void anhang(Lauf& lauf, Mailteil& teil, int index);
    void textteil(Lauf& lauf, const Mailteil& teil);
    QString tempDatei(const QString& name, int index) const;
    // NeuerHTMLDateiname without a new scan while the temporary folder is as the viewers last left it.
    QString naechsterHtmlDateiname() const;
    void htmlNamenMerken(bool geschrieben) const;
};

} // namespace mailansicht
