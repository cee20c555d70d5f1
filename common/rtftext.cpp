#include "common/rtftext.h"

#include "platform/windows1252.h"

#include <QList>

namespace {

bool istBuchstabe(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool istZiffer(char c)
{
    return c >= '0' && c <= '9';
}

int hexWert(char c)
{
    if (istZiffer(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Gruppe
{
    bool ueberspringen = false;
    int ucAnzahl = 1;
};

} // namespace

QString RtfZuText(const QByteArray& rtf)
{
    if (!rtf.startsWith("{\\rtf"))
        return windows1252::Dekodieren(rtf);

    static const QList<QByteArray> ziele = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header",
                                            "footer", "listtable", "listoverridetable", "rsidtbl", "generator",
                                            "xmlnstbl", "themedata", "colorschememapping", "datastore", "latentstyles"};
    QString text;
    QByteArray ausCodepage;
    // The bottom entry is never removed, even by surplus closing braces, so stapel.last() is valid
    // throughout.
    QList<Gruppe> stapel{Gruppe{}};
    int ueberspringeZeichen = 0; // characters after \uN that stand in for it
    auto codepageAusgeben = [&] {
        if (!ausCodepage.isEmpty()) {
            text += windows1252::Dekodieren(ausCodepage);
            ausCodepage.clear();
        }
    };
    auto ausgeben = [&](const QString& s) {
        if (stapel.last().ueberspringen)
            return;
        // Bytes collected earlier come before s in the document, so they must be decoded first or
        // the text would change its order.
        codepageAusgeben();
        text += s;
    };

    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = rtf[i];
        if (c == '{') {
            stapel.append(stapel.last());
            // Replacement characters do not reach across a brace, so a leftover count must not eat
            // text of the next group.
            ueberspringeZeichen = 0;
        } else if (c == '}') {
            if (stapel.size() > 1)
                stapel.removeLast();
            ueberspringeZeichen = 0;
        } else if (c == '\\' && i + 1 < n) {
            const char d = rtf[i + 1];
            if (d == '\'' && i + 3 < n) {
                const int hoch = hexWert(rtf[i + 2]);
                const int tief = hexWert(rtf[i + 3]);
                // Together with the loop's own ++i this passes all four characters of \'hh.
                // Example: \'e4 gives 14 * 16 + 4 = 228. Without two valid hex digits the sequence
                // is dropped.
                i += 3;
                if (hoch < 0 || tief < 0)
                    continue;
                // A \'hh counts as one replacement character, just like a plain one.
                if (ueberspringeZeichen > 0) {
                    --ueberspringeZeichen;
                    continue;
                }
                if (!stapel.last().ueberspringen)
                    ausCodepage.append(static_cast<char>(hoch * 16 + tief));
            } else if (d == '*') {
                stapel.last().ueberspringen = true;
                ++i;
            } else if (istBuchstabe(d)) {
                // Reads the letters up to j, then an optional sign and digits up to k, then a
                // single blank that ends the word and is not text. Further blanks are kept.
                qsizetype j = i + 1;
                while (j < n && istBuchstabe(rtf[j]))
                    ++j;
                const QByteArray wort = rtf.mid(i + 1, j - i - 1);
                qsizetype k = j;
                if (k < n && (rtf[k] == '-' || istZiffer(rtf[k])))
                    ++k;
                while (k < n && istZiffer(rtf[k]))
                    ++k;
                const bool hatZahl = k > j;
                const int zahl = hatZahl ? rtf.mid(j, k - j).toInt() : 0;
                if (k < n && rtf[k] == ' ')
                    ++k;
                // One back, because the loop's ++i then lands on the first character after the
                // word.
                i = k - 1;
                // The mark goes on the innermost group, so everything up to its closing brace is
                // skipped. Words that match no branch have no effect, and the text after them
                // stays.
                if (ziele.contains(wort)) {
                    stapel.last().ueberspringen = true;
                } else if (wort == "par" || wort == "line") {
                    ausgeben(QStringLiteral("\n"));
                } else if (wort == "tab") {
                    ausgeben(QStringLiteral("\t"));
                } else if (wort == "uc" && hatZahl) {
                    stapel.last().ucAnzahl = zahl;
                } else if (wort == "u" && hatZahl) {
                    const int code = zahl < 0 ? zahl + 65536 : zahl;
                    ausgeben(QString(QChar(static_cast<char16_t>(code))));
                    ueberspringeZeichen = stapel.last().ucAnzahl;
                } else if (wort == "emdash") {
                    ausgeben(QString(QChar(0x2014)));
                } else if (wort == "endash") {
                    ausgeben(QString(QChar(0x2013)));
                } else if (wort == "bullet") {
                    ausgeben(QString(QChar(0x2022)));
                }
            } else {
                // \\, \{, \} and the other control symbols
                ++i;
                if (d == '\\' || d == '{' || d == '}')
                    ausgeben(QString(QLatin1Char(d)));
                else if (d == '~')
                    ausgeben(QString(QChar(0x00A0)));
                else if (d == '\n' || d == '\r')
                    ausgeben(QStringLiteral("\n"));
            }
        } else if (c == '\r' || c == '\n') {
            // Raw line breaks only wrap the source; breaks in the text come from \par, \line or an
            // escaped line break.
            continue;
        } else {
            if (ueberspringeZeichen > 0) {
                --ueberspringeZeichen;
                continue;
            }
            if (!stapel.last().ueberspringen)
                ausCodepage.append(c);
        }
    }
    codepageAusgeben();
    return text;
}
