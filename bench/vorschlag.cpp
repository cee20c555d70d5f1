// Driver of bench/vorschlag.sh: the record proposals for a document's text on the benchmark database, beside Qt
// PDF's extraction of that text (500 pages) and beside the plate search of the same text (one page), and how
// often the document type learned from 20 examples per type is the right one.
#include "assignment/doktyplernen.h"
#include "assignment/vorschlaege.h"
#include "bench/benchdatenbank.h"
#include "bench/benchpdf.h"
#include "pdf/pdftext.h"
#include "pdf/volltextanalyse.h"
#include "tools/doktypkorpus/korpus.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// w must not be empty. The default run counts of main, 3 and 21, are odd, so the value returned
// there is the true middle one.
double median(std::vector<double> w)
{
    std::sort(w.begin(), w.end());
    return w[w.size() / 2];
}

// Contract numbers the benchmark database holds, spread over its contracts.
QStringList vertragsnummern(int anzahl)
{
    QStringList nummern;
    QSqlQuery q(tirvo::TIRVOConn());
    // Fetches 50 rows for each number wanted and keeps every fiftieth: for 200 numbers 10000 rows
    // are read and rows 0, 50 up to 9950 are kept. With fewer rows in the table the list comes out
    // shorter, which main checks after writing the PDF.
    q.exec(QStringLiteral("select first %1 skip 5000 VNR from VERTRAG where IS_HISTORIE=0").arg(anzahl * 50));
    for (int i = 0; q.next(); ++i)
        if (i % 50 == 0)
            nummern << q.value(0).toString();
    return nummern;
}

// Remainders 3 and 4 share the default line. The invoice, IBAN and telephone lines put digits into
// the text that are not planted contract numbers, so the number search has more to sift than the
// planted lines.
QString fuellzeile(int seite, int zeile)
{
    switch (zeile % 5) {
    case 0:
        return QStringLiteral("Sehr geehrte Damen und Herren, wir bestätigen Ihnen den Vertrag, Seite %1.").arg(seite + 1);
    case 1:
        return QStringLiteral("Beitrag 1.234,56 EUR fällig am 15.01.2022, Rechnung %1-%2 vom 03.02.2021").arg(seite).arg(zeile);
    case 2:
        return QStringLiteral("Bankverbindung IBAN DE12 3456 7890 1234 5678 90, Telefon 0711 123456");
    default:
        return QStringLiteral("Bitte prüfen Sie die Angaben im Versicherungsschein und teilen Sie Änderungen mit.");
    }
}

void erzeugen(const QString& datei, int seiten, const QStringList& nummern)
{
    // The planted numbers spread evenly over the pages, one in the middle of a page.
    int gepflanzt = 0;
    TextPdfSchreiben(datei, seiten, [&](int s, int z) {
        if (z == 30 && gepflanzt < nummern.size() && s * nummern.size() / seiten >= gepflanzt)
            return QStringLiteral("Versicherungsschein-Nr. %1").arg(nummern.at(gepflanzt++));
        return fuellzeile(s, z);
    });
}

// The look-ups keep their statement with the connection, as the form's worker does.
int vorschlaegeFuer(vorschlaege::Nachschlagwerk& werk, const QStringList& seiten, double& sekunden)
{
    QElapsedTimer uhr;
    uhr.start();
    QList<vorschlaege::Vorschlag> v;
    // Finding the numbers in the text is part of the measured time, as is the look-up. v starts
    // empty in each call, so the count returned belongs to this call alone.
    werk.Nachschlagen(vorschlaege::NummernFinden(seiten), {}, seiten, v);
    sekunden = uhr.nsecsElapsed() / 1e9;
    return static_cast<int>(v.size());
}

// Each run extracts the text anew for anker and then times the proposals on it for projekt, both
// in seconds. The whole text is passed as a single list entry.
int dokument(const QString& datei, int laeufe)
{
    std::vector<double> projekt, anker;
    vorschlaege::Nachschlagwerk werk(tirvo::TIRVOConn());
    int anzahl = 0;
    for (int i = 0; i < laeufe; ++i) {
        QElapsedTimer uhr;
        uhr.start();
        const QString text = PDFTextLesen(datei, 0);
        anker.push_back(uhr.nsecsElapsed() / 1e9);
        double s = 0;
        anzahl = vorschlaegeFuer(werk, {text}, s);
        projekt.push_back(s);
    }
    std::printf("projekt=%.4f anker=%.4f vorschlaege=%d\n", median(projekt), median(anker), anzahl);
    // The limit matches the 200 numbers that the command erzeugen plants; the count is that of the
    // last run.
    return anzahl >= 200 ? 0 : 1;
}

int seite(const QString& datei, int laeufe)
{
    // Extracted once and outside both timings, since here the proposals are compared with the
    // plate search on the same text. Both results are in milliseconds.
    const QString text = PDFTextLesen(datei, 1);
    std::vector<double> projekt, anker;
    vorschlaege::Nachschlagwerk werk(tirvo::TIRVOConn());
    for (int i = 0; i < laeufe; ++i) {
        double s = 0;
        vorschlaegeFuer(werk, {text}, s);
        projekt.push_back(s * 1000);
        QElapsedTimer uhr;
        uhr.start();
        Volltextanalyse analyse(nullptr);
        KfzKennzeichenInPDFText(text, analyse);
        anker.push_back(uhr.nsecsElapsed() / 1e6);
    }
    std::printf("projekt=%.4f anker=%.4f\n", median(projekt), median(anker));
    return 0;
}

int doktyp()
{
    // Learns from one generated set and checks against another, made with a different second
    // argument, so the score is not taken on the learning examples of the same call.
    doktyplernen::Modell modell;
    for (const doktypkorpus::Dokument& d : doktypkorpus::Erzeugen(20, 1))
        modell.Hinzufuegen(d.typ, doktyplernen::MerkmaleAus(d.text));
    const QList<doktypkorpus::Dokument> pruefung = doktypkorpus::Erzeugen(50, 2);
    int richtig = 0;
    for (const doktypkorpus::Dokument& d : pruefung) {
        const auto v = modell.Vorschlagen(doktyplernen::MerkmaleAus(d.text), 0.0);
        // No suggestion counts as a miss. The condition adds 0 or 1, so 45 hits among 50 documents
        // print as 90.0%.
        richtig += v && v->typ == d.typ;
    }
    std::printf("treffer=%.1f%%\n", 100.0 * richtig / pruefung.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Handled before the database is opened because this command works on generated texts only.
    if (args.size() == 2 && args.at(1) == QLatin1String("doktyp"))
        return doktyp();
    if (!BenchDatenbankOeffnen())
        return 2;
    if (args.size() == 4 && args.at(1) == QLatin1String("erzeugen")) {
        const QStringList nummern = vertragsnummern(200);
        erzeugen(args.at(2), args.at(3).toInt(), nummern);
        return nummern.size() == 200 ? 0 : 1;
    }
    if (args.size() >= 3 && args.at(1) == QLatin1String("dokument"))
        return dokument(args.at(2), args.size() > 3 ? args.at(3).toInt() : 3);
    if (args.size() >= 3 && args.at(1) == QLatin1String("seite"))
        return seite(args.at(2), args.size() > 3 ? args.at(3).toInt() : 21);
    std::fprintf(stderr, "bench_vorschlag erzeugen DATEI SEITEN | dokument DATEI [LAEUFE] | seite DATEI [LAEUFE] | doktyp\n");
    return 2;
}
