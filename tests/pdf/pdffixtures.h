#pragma once

#include <QString>
#include <QStringList>
#include <QtTest>

// Fixture documents made for the test run: QPdfWriter pages with one line of text per entry (lines of a page
// separated by '\n'), and what a document holds as the tools see it.
namespace pdffixtures {

void TextPdf(const QString& datei, const QStringList& seiten);
// A page with a drawing and no text.
void BildPdf(const QString& datei);
// A copy of `quelle` that opens only with the user password "geheim".
void Verschluesseln(const QString& quelle, const QString& ziel);

struct Seite
{
    int drehung = 0;
    QString text;
    bool operator==(const Seite& o) const { return drehung == o.drehung && text == o.text; }
};
// /Rotate (read with qpdf) and the text (read with Qt PDF, CR LF turned into '\n') of every page.
QList<Seite> Seiten(const QString& datei);

inline char* toString(const Seite& s)
{
    return qstrdup(QStringLiteral("(%1°, \"%2\")").arg(s.drehung).arg(s.text).toUtf8().constData());
}

} // namespace pdffixtures
