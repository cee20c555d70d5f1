/*
 * Turns raw mail bytes and header values into text. Dekodieren normalises the charset label and
 * picks a decoder: Windows-1252, lenient UTF-8, GLib's converter, or a choice by whether the bytes
 * are valid UTF-8. KopfDekodieren and Parameter first undo the transport encoding (base64, Q or
 * percent) and join the bytes of parts that belong together before calling Dekodieren, so a
 * character split between parts is read whole. Entfalten stands apart and only strips line breaks
 * from raw bytes.
 */
#include "platform/mailtext.h"

#include "platform/windows1252.h"

#include <QHash>
#include <QRegularExpression>

#include <glib.h>

#include <algorithm>
#include <cerrno>

namespace mailtext {
namespace {

// Length of the valid UTF-8 sequence starting at `i`, 0 when there is none.
int utf8Folge(const QByteArray& b, qsizetype i)
{
    const auto u = [&](qsizetype k) { return static_cast<unsigned char>(b.at(k)); };
    // `i` must be below b.size(); the loops of both callers see to that.
    const unsigned char c = u(i);
    if (c < 0x80)
        return 1;
    int laenge = 0;
    unsigned untergrenze = 0;
    unsigned wert = 0;
    // C0 and C1 could only begin overlong forms and F5 upwards only values beyond U+10FFFF, so
    // none of them is accepted as a lead byte. A continuation byte in this place also ends in 0.
    if (c >= 0xC2 && c <= 0xDF) {
        laenge = 2;
        wert = c & 0x1F;
        untergrenze = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        laenge = 3;
        wert = c & 0x0F;
        untergrenze = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        laenge = 4;
        wert = c & 0x07;
        untergrenze = 0x10000;
    } else {
        return 0;
    }
    if (i + laenge > b.size())
        return 0;
    for (int k = 1; k < laenge; ++k) {
        const unsigned char f = u(i + k);
        if ((f & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits. E2 82 AC: 0x02, then 0x82, then 0x20AC, the euro
        // sign.
        wert = (wert << 6) | (f & 0x3F);
    }
    // Refuses what the bit pattern alone lets through: overlong forms (E0 80 80), surrogates (ED
    // A0 80 is 0xD800) and values past the end of Unicode (F4 90 80 80 is 0x110000).
    if (wert < untergrenze || wert > 0x10FFFF || (wert >= 0xD800 && wert <= 0xDFFF))
        return 0;
    return laenge;
}

bool gueltigesUtf8(const QByteArray& b)
{
    for (qsizetype i = 0; i < b.size();) {
        const int n = utf8Folge(b, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

QString utf8Nachsichtig(const QByteArray& b)
{
    if (gueltigesUtf8(b))
        return QString::fromUtf8(b);
    QString text;
    text.reserve(b.size());
    qsizetype anfang = 0;
    qsizetype i = 0;
    while (i < b.size()) {
        const int n = utf8Folge(b, i);
        if (n > 0) {
            i += n;
            continue;
        }
        // Writes out the valid run before the bad byte, then reads that single byte as
        // Windows-1252 and resumes right after it. 41 E4 42 becomes "AäB": E4 announces three
        // bytes, but only two are left.
        text += QString::fromUtf8(b.constData() + anfang, i - anfang);
        text += windows1252::Dekodieren(b.mid(i, 1));
        anfang = ++i;
    }
    text += QString::fromUtf8(b.constData() + anfang, b.size() - anfang);
    return text;
}

// The name a charset label stands for, in lower case; labels of Windows-1252's family map to "windows-1252".
QByteArray kanonisch(QByteArray name)
{
    name = name.trimmed().toLower();
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
        name = name.mid(1, name.size() - 2).trimmed();
    name.replace('_', '-');
    if (name.startsWith("x-"))
        name = name.mid(2);
    // Brings spellings without hyphens into the form the table uses: "iso88591" becomes
    // "iso-88591" here and "iso-8859-1" in the next step.
    if (name.startsWith("iso8859"))
        name.insert(3, '-');
    if (name.startsWith("iso-8859") && name.size() > 8 && name.at(8) != '-')
        name.insert(8, '-');
    static const QHash<QByteArray, QByteArray> aliase = {
        {"iso-8859-1", "windows-1252"}, {"latin1", "windows-1252"},  {"latin-1", "windows-1252"},
        {"l1", "windows-1252"},         {"cp1252", "windows-1252"},  {"cp-1252", "windows-1252"},
        {"iso-ir-100", "windows-1252"}, {"ibm819", "windows-1252"},  {"cp819", "windows-1252"},
        {"ansi", "windows-1252"},       {"windows-1252", "windows-1252"},
        {"utf8", "utf-8"},              {"unicode-1-1-utf-8", "utf-8"}, {"utf-8", "utf-8"},
        {"us-ascii", ""},               {"ascii", ""},               {"ansi-x3.4-1968", ""},
    };
    const auto treffer = aliase.constFind(name);
    if (treffer != aliase.constEnd())
        return *treffer;
    // "cp1250" becomes "windows-1250"; the table has already caught cp1252.
    if (name.startsWith("cp125"))
        return "windows-" + name.mid(2);
    // Names not in the table go on unchanged, and systemDekodieren finds out whether the converter
    // knows them.
    return name;
}

// Through the system's converter; a byte it cannot read becomes '?' and the conversion goes on. false when the
// converter does not know the charset.
bool systemDekodieren(const QByteArray& bytes, const QByteArray& charset, QString* text)
{
    GIConv wandler = g_iconv_open("UTF-8", charset.constData());
    if (wandler == reinterpret_cast<GIConv>(-1))
        return false;
    QByteArray ausgabe;
    QByteArray puffer(4096, Qt::Uninitialized);
    char* ein = const_cast<char*>(bytes.constData());
    gsize einRest = static_cast<gsize>(bytes.size());
    while (einRest > 0) {
        char* aus = puffer.data();
        gsize ausRest = static_cast<gsize>(puffer.size());
        const gsize r = g_iconv(wandler, &ein, &einRest, &aus, &ausRest);
        // g_iconv advances the input and output positions even when it stops early, so what it
        // converted is kept before the error is looked at.
        ausgabe.append(puffer.constData(), puffer.size() - static_cast<qsizetype>(ausRest));
        if (r == static_cast<gsize>(-1)) {
            // Only the output buffer was full; the next round goes on with an empty one at the
            // position reached.
            if (errno == E2BIG)
                continue;
            // An invalid or cut-off sequence: one byte stands in for it.
            ausgabe.append('?');
            // Skipping one byte per error shortens the input each time, which guarantees that the
            // loop ends.
            ++ein;
            --einRest;
            // Puts a stateful converter back into its initial state before it reads on behind the
            // skipped byte.
            g_iconv(wandler, nullptr, nullptr, nullptr, nullptr);
        }
    }
    g_iconv_close(wandler);
    *text = QString::fromUtf8(ausgabe);
    return true;
}

QByteArray qDekodieren(const QByteArray& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '_') {
            bytes.append(' ');
        } else if (c == '=' && i + 2 < text.size()) {
            bool ok = false;
            // "=E4" gives the one byte E4. If the two characters are not a hex number, the '='
            // stays as a literal character and they are read normally.
            const int wert = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(static_cast<char>(wert));
                i += 2;
            } else {
                bytes.append(c);
            }
        } else {
            bytes.append(c);
        }
    }
    return bytes;
}

QByteArray prozentDekodieren(const QString& text)
{
    return QByteArray::fromPercentEncoding(text.toLatin1());
}

} // namespace

QString OhneZeichensatz(const QByteArray& bytes)
{
    // Windows-1252 text with umlauts rarely passes as UTF-8, because E4 followed by a plain letter
    // is invalid. Pure ASCII reads the same either way.
    return gueltigesUtf8(bytes) ? QString::fromUtf8(bytes) : windows1252::Dekodieren(bytes);
}

QString Dekodieren(const QByteArray& bytes, const QByteArray& charset)
{
    const QByteArray name = kanonisch(charset);
    if (name == "windows-1252")
        return windows1252::Dekodieren(bytes);
    if (name == "utf-8")
        return utf8Nachsichtig(bytes);
    if (name.isEmpty())
        return OhneZeichensatz(bytes);
    QString text;
    if (systemDekodieren(bytes, name, &text))
        return text;
    return OhneZeichensatz(bytes);
}

QString KopfDekodieren(const QString& wert)
{
    // The groups are charset, encoding (B or Q) and encoded text. The text may be empty but holds
    // no white space or '?'.
    static const QRegularExpression wort(QStringLiteral("=\\?([^?\\s]+)\\?([BbQq])\\?([^?\\s]*)\\?="));
    QString ergebnis;
    QByteArray offen;      // bytes of adjacent encoded words in the same charset, decoded together
    QByteArray offenerSatz;
    qsizetype pos = 0;
    bool letztesWarWort = false;
    auto abschliessen = [&] {
        // A null offenerSatz means that no word is pending. An empty one that is not null belongs
        // to a word without a usable charset, whose bytes must still be written.
        if (!offenerSatz.isNull())
            ergebnis += Dekodieren(offen, offenerSatz);
        offen.clear();
        offenerSatz = QByteArray();
    };
    auto treffer = wort.globalMatch(wert);
    while (treffer.hasNext()) {
        const QRegularExpressionMatch m = treffer.next();
        const QString zwischen = wert.mid(pos, m.capturedStart() - pos);
        const bool nurLeer = !zwischen.isEmpty() &&
                             std::all_of(zwischen.begin(), zwischen.end(), [](QChar c) {
                                 return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
                             });
        // Between two words pure white space vanishes and the pending bytes stay open for the next
        // word. Other text, and anything before the first word, closes them and is kept.
        if (!(letztesWarWort && (zwischen.isEmpty() || nurLeer))) {
            abschliessen();
            ergebnis += zwischen;
        }
        QByteArray satz = m.captured(1).toLatin1();
        if (const qsizetype stern = satz.indexOf('*'); stern >= 0)
            satz.truncate(stern); // RFC 2231 language suffix
        const QByteArray text = m.captured(3).toLatin1();
        const QByteArray bytes =
            m.captured(2).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0 ? QByteArray::fromBase64(text)
                                                                                 : qDekodieren(text);
        // Labels are compared in canonical form, so "latin1" and "ISO-8859-1" share one run. Two
        // UTF-8 words holding E2 82 and AC are joined this way and decode to one euro sign.
        if (offenerSatz.isNull() || kanonisch(satz) != kanonisch(offenerSatz)) {
            abschliessen();
            offenerSatz = satz.isEmpty() ? QByteArray("") : satz;
        }
        offen += bytes;
        pos = m.capturedEnd();
        letztesWarWort = true;
    }
    abschliessen();
    // Adds the text after the last word; without any encoded word this is the whole value.
    ergebnis += wert.mid(pos);
    return ergebnis;
}

QString Parameter(const QString& kopfwert, const QString& name)
{
    // name (lower case) -> raw value, in the order of the header
    QHash<QString, QString> werte;
    // What stands before the first ';' is the main value, not a parameter.
    qsizetype i = kopfwert.indexOf(u';');
    if (i < 0)
        return {};
    const qsizetype n = kopfwert.size();
    while (i < n) {
        while (i < n && (kopfwert.at(i) == u';' || kopfwert.at(i).isSpace()))
            ++i;
        const qsizetype nameAnfang = i;
        while (i < n && kopfwert.at(i) != u'=' && kopfwert.at(i) != u';')
            ++i;
        const QString pname = kopfwert.mid(nameAnfang, i - nameAnfang).trimmed().toLower();
        // A name without '=' carries no value and is skipped; the next round steps over the ';'.
        if (i >= n || kopfwert.at(i) == u';')
            continue;
        ++i; // '='
        while (i < n && kopfwert.at(i).isSpace())
            ++i;
        QString wert;
        if (i < n && kopfwert.at(i) == u'"') {
            ++i;
            while (i < n && kopfwert.at(i) != u'"') {
                // A backslash makes the next character literal, so an escaped quote does not end
                // the value.
                if (kopfwert.at(i) == u'\\' && i + 1 < n)
                    ++i;
                wert += kopfwert.at(i++);
            }
            // Steps over the closing quote. If it is missing, i ends at n + 1, which the i < n
            // tests tolerate.
            ++i;
        } else {
            const qsizetype anfang = i;
            while (i < n && kopfwert.at(i) != u';')
                ++i;
            wert = kopfwert.mid(anfang, i - anfang).trimmed();
        }
        // The first occurrence of a name wins; later duplicates are ignored.
        if (!pname.isEmpty() && !werte.contains(pname))
            werte.insert(pname, wert);
    }

    const QString schluessel = name.toLower();
    auto erweitert = [](const QString& wert, QByteArray* satz) {
        // The extended form is charset'language'text: UTF-8''%E2%82%AC sets *satz to "UTF-8" and
        // returns three bytes. Without two apostrophes the whole value is percent-decoded and
        // *satz stays empty.
        const qsizetype a = wert.indexOf(u'\'');
        const qsizetype b = a < 0 ? -1 : wert.indexOf(u'\'', a + 1);
        if (b < 0)
            return prozentDekodieren(wert);
        *satz = wert.left(a).toLatin1();
        return prozentDekodieren(wert.mid(b + 1));
    };
    // A header may carry several forms of one parameter. The extended form goes first, then the
    // numbered pieces, then the plain value.
    if (werte.contains(schluessel + u'*')) {
        QByteArray satz;
        const QByteArray bytes = erweitert(werte.value(schluessel + u'*'), &satz);
        return Dekodieren(bytes, satz);
    }
    if (werte.contains(schluessel + QStringLiteral("*0")) || werte.contains(schluessel + QStringLiteral("*0*"))) {
        QByteArray satz;
        QByteArray bytes;
        // Pieces are looked up by number, so their order in the header does not matter. The first
        // gap ends the value: with *0, *1 and *3, the last is left out.
        for (int k = 0;; ++k) {
            const QString teil = schluessel + u'*' + QString::number(k);
            if (werte.contains(teil + u'*')) {
                const QString w = werte.value(teil + u'*');
                // Only piece 0 can name the charset; later pieces marked with a star are just
                // percent-decoded.
                bytes += k == 0 ? erweitert(w, &satz) : prozentDekodieren(w);
            } else if (werte.contains(teil)) {
                bytes += werte.value(teil).toUtf8();
            } else {
                break;
            }
        }
        return Dekodieren(bytes, satz);
    }
    return KopfDekodieren(werte.value(schluessel));
}

QByteArray Entfalten(const QByteArray& rohwert)
{
    QByteArray wert;
    wert.reserve(rohwert.size());
    for (qsizetype i = 0; i < rohwert.size(); ++i) {
        const char c = rohwert.at(i);
        // The white space after the break stays, so "a", CR LF, " b" becomes "a b".
        if (c == '\r' || c == '\n')
            continue;
        wert.append(c);
    }
    return wert;
}

} // namespace mailtext
