/*
 * Maps help keywords and context numbers to built-in pages through one table, and passes the
 * resulting address to a single installed display routine. Independently of that, AppHelp swaps a
 * delivered help file into place on disk.
 */
#include "common/hilfe.h"

#include "common/warten.h"

#include <QDir>
#include <QFile>

namespace hilfe {
namespace {

struct Eintrag
{
    const char* schluessel;
    int kontext;
    const char* seite;
};

// An empty keyword or a context of 0 means the entry cannot be found that way.
constexpr Eintrag Seiten[] = {
    {"Hauptfenster", 0, "hauptfenster.html"},
    {"", 1000, "verbindung.html"},
    {"", 1001, "odbcverbindung.html"},
    {"", 1002, "verbindung.html"},
    {"", 1003, "dateiname.html"},
    {"", 1004, "verzeichnisse.html"},
    {"", 1005, "belegarten.html"},
    {"", 1006, "dokumententyp.html"},
    {"", 1007, "ziel.html"},
    {"Scannen", 9500, "scannen.html"},
    {"", 9501, "scanbild.html"},
    {"", 9504, "scanner.html"},
    {"PDF-Import", 0, "pdfimport.html"},
    {"Dokumentenanzeige", 0, "dokumentenanzeige.html"},
};

QString adresse(const char* seite)
{
    return QStringLiteral("qrc:/hilfe/") + QString::fromLatin1(seite);
}

std::function<void(const QString&)>& anzeigeRoutine()
{
    // One shared instance; returning a reference lets ZeigenUeber replace it for all later
    // requests.
    static std::function<void(const QString&)> routine;
    return routine;
}

} // namespace

QString SeiteZuSchluesselwort(const QString& schluesselwort)
{
    for (const Eintrag& e : Seiten) {
        // Without the test for an empty key, an empty search word would match the first entry
        // lacking a keyword instead of falling through to the contents page.
        if (*e.schluessel &&
            schluesselwort.compare(QString::fromUtf8(e.schluessel), Qt::CaseInsensitive) == 0)
            return adresse(e.seite);
    }
    return QString::fromLatin1(Inhalt);
}

QString SeiteZuKontext(int kontext)
{
    for (const Eintrag& e : Seiten) {
        if (e.kontext != 0 && e.kontext == kontext)
            return adresse(e.seite);
    }
    return QString::fromLatin1(Inhalt);
}

void KontextZeigen(int kontext)
{
    // Calling an empty std::function would throw, hence the test.
    if (anzeigeRoutine())
        anzeigeRoutine()(SeiteZuKontext(kontext));
}

void SchluesselwortZeigen(const QString& schluesselwort)
{
    if (anzeigeRoutine())
        anzeigeRoutine()(SeiteZuSchluesselwort(schluesselwort));
}

void ZeigenUeber(std::function<void(const QString& adresse)> anzeige)
{
    anzeigeRoutine() = std::move(anzeige);
}

QString AppHelp(const QString& programmordner)
{
    const QDir ordner(programmordner);
    const QString alt = ordner.absoluteFilePath(QString::fromLatin1(HilfeDatei));
    const QString neu = ordner.absoluteFilePath(QString::fromLatin1(NeueHilfeDatei));
    if (QFile::exists(neu)) {
        QFile::remove(alt);
        Wait(1000);
        for (int versuch = 0; versuch < 5 && QFile::exists(alt); ++versuch) {
            QFile::remove(alt);
            Wait(1000);
        }
        // QFile::rename does not overwrite, so the old file must be gone first. If it is still
        // there after the retries, both files stay and the next call tries again.
        if (!QFile::exists(alt))
            QFile::rename(neu, alt);
    }
    return alt;
}

} // namespace hilfe
