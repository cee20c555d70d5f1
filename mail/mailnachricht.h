#pragma once

#include "mail/gmimeobjekt.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A mail address with its display name as the header gives it (encoded words not yet decoded).
struct Mailadresse
{
    QString adresse;
    QString name;
};

// The addresses of an address header ("Anna <a@x.de>, b@y.de, \"Meier, Bert\" <c@z.de>").
QList<Mailadresse> AdressenLesen(const QString& kopfwert);

// One part of a parsed mail, in the order of the mail (nested multiparts flattened). Header values are given
// raw (unfolded, decoded as bytes, encoded words kept); names and texts are decoded by the program's own charset
// step.
class Mailteil final
{
public:
    enum class Art { Text, Anhang, Sonstiges };

    Art art() const { return m_art; }
    // Value of the header `name` (letter case ignored), empty when there is none.
    QString Kopf(const QString& name) const;
    // "name=value", one per header, in the order of the part.
    QStringList Kopfzeilen() const;
    // "type/subtype" in lower case.
    QString ContentType() const;
    QString ContentDisposition() const { return Kopf(QStringLiteral("Content-Disposition")); }
    // The decoded text of a text part in its declared charset.
    QString Text() const;
    // The file name (Content-Disposition's "filename", else Content-Type's "name"), RFC 2231 and 2047 decoded.
    QString Dateiname() const;
    void SetDateiname(const QString& name);
    // Writes the decoded content into a new file (never replacing one; not executable). false with the cause.
    bool Speichern(const QString& pfad, QString* fehler) const;
    // Whether the file already holds exactly the decoded content as a plain file of its own that is not
    // executable, so that saving anew would change nothing. Large contents count as different.
    bool InhaltGleich(const QString& pfad) const;
    // The content read as a mail of its own (an attached message, a ".wkm" attachment).
    std::optional<class Mailnachricht> AlsNachricht() const;

private:
    friend class Mailnachricht;
    qint64 inhaltSchreiben(GMimeStream* strom) const;
    GObjekt<GMimeObject> m_objekt;
    Art m_art = Art::Sonstiges;
};

// A mail read from a file or from bytes, as the viewer needs it.
class Mailnachricht final
{
public:
    // The mail of the file; empty with a German cause when it cannot be read.
    static std::optional<Mailnachricht> Laden(const QString& pfad, QString* fehler);
    static std::optional<Mailnachricht> AusBytes(const QByteArray& bytes);

    // Header of the mail or of its top-level body (Content-Type and the like), letter case ignored.
    QString Kopf(const QString& name) const;
    // All headers as "name=value", in the order of the file.
    QStringList Kopfzeilen() const;
    // The raw subject (encoded words kept).
    QString Betreff() const { return Kopf(QStringLiteral("Subject")); }
    std::optional<Mailadresse> Absender() const;
    QList<Mailadresse> An() const { return AdressenLesen(Kopf(QStringLiteral("To"))); }
    QList<Mailadresse> AntwortAn() const { return AdressenLesen(Kopf(QStringLiteral("Reply-To"))); }
    // The sending time in local time; invalid without a readable date.
    QDateTime Gesendet() const;
    // "type/subtype" of the top-level body in lower case.
    QString ContentType() const;
    // The body of a mail that is not split into parts (and of a multipart mail whose parts could not be found):
    // decoded text.
    QString Text() const;
    const QList<Mailteil>& Teile() const { return m_teile; }
    // Writes the whole mail to `pfad` through a temporary file in its folder (never half-written).
    bool Speichern(const QString& pfad, QString* fehler) const;

private:
    Mailnachricht() = default;
    static std::optional<Mailnachricht> lesen(GObjekt<GMimeStream> strom, bool crlf);
    void teileSammeln(GMimeObject* objekt, int tiefe);

    GObjekt<GMimeMessage> m_nachricht;
    GObjekt<GMimeStream> m_strom;
    qint64 m_rumpfAnfang = 0;
    bool m_crlf = false; // the file's lines end in CR LF
    QList<Mailteil> m_teile;
};
