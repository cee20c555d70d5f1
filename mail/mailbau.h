#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What the composer puts into one mail.
struct MailEntwurf
{
    QString empfaenger;      // "Empfänger ": comma-separated addresses
    QString blindkopie;      // "Blindkopie an  " (empty while the row is hidden)
    QString absenderAdresse; // also the Reply-To address
    QString absenderName;
    QString betreff;
    QString text;            // "Nur Text"
    QString html;            // "HTML Quellcode"
    QStringList anlagen;     // attachment paths
    int prioritaet = 0;      // 1 high, 0 normal, -1 low
};

// The SMTP envelope: the sender and every recipient (To and Bcc), as bare addresses.
struct Umschlag
{
    QByteArray absender;
    QList<QByteArray> empfaenger;
};

struct GebauteMail
{
    Umschlag umschlag;
    QByteArray messageId; // without angle brackets
    qint64 groesse = 0;   // bytes of the written message
};

// Builds the message into `zielDatei` (CR LF, ready to be sent as it is). Bcc recipients go into the envelope
// only. No value, with a German text in *fehler, when an address is unusable (CR, LF or NUL in it, or no address
// at all), an attachment cannot be read or the file cannot be written; nothing half-written stays behind.
std::optional<GebauteMail> MailBauen(const MailEntwurf& entwurf, const QString& zielDatei, QString* fehler);

// `SetzeAnfuehrungszeichen`: the name in double quotes, never quoted twice.
QString SetzeAnfuehrungszeichen(QString name);

// The local images of an HTML text: each <img src="…"> that names an existing file (not on http://) is
// referenced by its bare file name instead, and its path is returned for attaching.
struct HtmlMitBildern
{
    QString html;
    QStringList bilder;
};
HtmlMitBildern LokaleBilderSammeln(const QString& html);

// Refuses addresses that would end a protocol line. false with a German text naming the field.
bool AdresseZulaessig(const QString& feld, const QString& adressen, QString* fehler);
