// Driver of bench/volltext.sh: makes the benchmark PDF, and times Qt PDF's text extraction and the plate and
// date search over that text in one run (medians).
#include "bench/benchpdf.h"
#include "pdf/pdftext.h"
#include "pdf/volltextanalyse.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Lines cycle by z % 6, with two filler lines (4 and 5) after four that hold a date or a plate.
// The day 1 + z % 28 stays within 1 to 28 and the month 1 + s % 12 within 1 to 12, so the policy
// dates exist in the calendar: s = 0, z = 6 gives 07.01.2021.
void erzeugen(const QString& datei, int seiten)
{
    TextPdfSchreiben(datei, seiten, [](int s, int z) {
        switch (z % 6) {
        case 0: return QStringLiteral("Versicherungsschein Nr. %1-%2 vom %3.%4.2021").arg(s).arg(z).arg(1 + z % 28, 2, 10, QLatin1Char('0')).arg(1 + s % 12, 2, 10, QLatin1Char('0'));
        case 1: return QStringLiteral("Amtliches Kennzeichen: HH-AB %1 Tarif Kasko").arg(100 + s);
        case 2: return QStringLiteral("Beitrag 1.234,56 EUR fällig am 15.01.2022, Zahlung bis 31.12.21");
        case 3: return QStringLiteral("Versichertes Fahrzeug M-A %1, Erstzulassung 03.2019").arg(z);
        default: return QStringLiteral("Sehr geehrte Damen und Herren, wir bestätigen Ihnen den Vertrag Seite %1.").arg(s + 1);
        }
    });
}

// Works on its own copy because sorting reorders it. w must hold at least one value; for an even
// count the upper of the two middle values is returned, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> w)
{
    std::sort(w.begin(), w.end());
    return w[w.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("erzeugen")) {
        erzeugen(args.at(2), args.at(3).toInt());
        return 0;
    }
    if (args.size() < 3 || args.at(1) != QLatin1String("messen")) {
        std::fprintf(stderr, "bench_volltext erzeugen DATEI SEITEN | messen DATEI [LAEUFE]\n");
        return 2;
    }
    const int laeufe = args.size() > 3 ? args.at(3).toInt() : 5;
    std::vector<double> extraktion;
    std::vector<double> suche;
    QString text;
    int kennzeichen = 0;
    int daten = 0;
    for (int i = 0; i < laeufe; ++i) {
        QElapsedTimer uhr;
        uhr.start();
        text = PDFTextLesen(args.at(2), 0);
        extraktion.push_back(uhr.nsecsElapsed() / 1e9);

        uhr.restart();
        // A new object in each run, built inside the timed part, so that no findings of an earlier
        // run are carried along.
        Volltextanalyse analyse(nullptr);
        // The PDF import's search (lines joined), then the window's full reading (dates, plates upper-case).
        const QString erstes = KfzKennzeichenInPDFText(text, analyse);
        analyse.Reset();
        analyse.TextSetzen(text);
        analyse.AllesLesen();
        suche.push_back(uhr.nsecsElapsed() / 1e9);
        // Overwritten in each run, so the printed counts are those of the last one. A hit of the
        // joined-line search adds one to the list: 3 entries and a non-empty erstes give 4.
        kennzeichen = static_cast<int>(analyse.lbKennzeichen.size()) + (erstes.isEmpty() ? 0 : 1);
        daten = static_cast<int>(analyse.lbDatum.size());
    }
    std::printf("suche=%.4f extraktion=%.4f kennzeichen=%d daten=%d zeichen=%lld\n", median(suche), median(extraktion),
                kennzeichen, daten, static_cast<long long>(text.size()));
    // A run that finds no plate or no date exits with 1, so a fast search that misses everything
    // does not pass.
    return kennzeichen > 0 && daten > 0 ? 0 : 1;
}
