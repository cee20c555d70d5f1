// The document view's benchmark driver.
//   bench_dokument anzeige ID   the view lists customer K000099, a click shows document ID; prints the seconds
//                               from the click to the first page of the PDF rendered
//   bench_dokument anker ID     a bare loop: the same blob fetched with plain Qt SQL and inflated with zlib into
//                               a file; prints its seconds
// Both print "peak_mb <MB>" of their process after the figure.
#include "bench/benchdatenbank.h"
#include "settings/dm.h"
#include "tirvo/formtirvoinfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfDocument>
#include <QPdfView>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdio>

namespace {

// Takes the kernel's high-water mark of resident memory, given in kB: "VmHWM: 204800 kB" yields
// 204800 / 1024 = 200, with fractions dropped. Without the file or the line the result is -1.
int peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& zeile : status.readAll().split('\n'))
        if (zeile.startsWith("VmHWM:"))
            return zeile.mid(6).trimmed().split(' ').value(0).toInt() / 1024;
    return -1;
}

int anzeige(const QString& id)
{
    QTemporaryDir ordner;
    // Must be set before dm.Erzeugen, so that the settings go into the temporary folder, which is
    // deleted on return.
    qputenv("ABLAVO_PROGRAMMORDNER", ordner.path().toLocal8Bit());
    TDM dm;
    QString fehler;
    if (!dm.Erzeugen({}, &fehler)) {
        std::fprintf(stderr, "%s\n", qPrintable(fehler));
        return 1;
    }
    DM = &dm;
    dm.ComputerdatenErmitteln();
    TformTIRVOInfo f;
    f.show();
    f.SetKundeTIRVOIDNR(QStringLiteral("K000099"));
    const QAbstractItemModel* m = f.Dokumentliste(TformTIRVOInfo::Liste::Kunde)->model();
    QSqlQuery titel(tirvo::TIRVOConn());
    titel.prepare(QStringLiteral("select TITEL from BRIEFE where TIRVOIDNR = ?"));
    titel.addBindValue(id);
    if (!titel.exec() || !titel.next())
        return 1;
    // The list is searched by title in column 0, since the ID is known only to the query above;
    // among equal titles the last row wins.
    int zeile = -1;
    for (int z = 0; z < m->rowCount(); ++z)
        if (m->index(z, 0).data().toString() == titel.value(0).toString())
            zeile = z;
    auto* betrachter = qobject_cast<QPdfView*>(f.PdfAnsicht());
    if (zeile < 0 || !betrachter) {
        std::fprintf(stderr, "Dokument %s oder PDF-Betrachter fehlt\n", qPrintable(id));
        return 1;
    }
    // The spy has to exist before DokumentZeigen: a signal emitted during that call is then
    // already counted, and the wait of up to two minutes is skipped.
    QSignalSpy geladen(&f, &TformTIRVOInfo::DokumentGeladen);
    QElapsedTimer uhr;
    uhr.start();
    f.DokumentZeigen(TformTIRVOInfo::Liste::Kunde, zeile);
    if (geladen.isEmpty() && !geladen.wait(120000))
        return 1;
    QPdfDocument* dokument = betrachter->document();
    // The status can only change while events are processed. Error ends the loop too, as a broken
    // PDF would never become Ready.
    while (dokument->status() != QPdfDocument::Status::Ready && dokument->status() != QPdfDocument::Status::Error)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const QImage seite = dokument->render(0, betrachter->viewport()->size());
    // The clock is read before the checks, so only loading and rendering count.
    const double sekunden = double(uhr.nsecsElapsed()) / 1e9;
    if (seite.isNull() || !geladen.first().at(1).toString().isEmpty())
        return 1;
    std::printf("%.4f\npeak_mb %d\n", sekunden, peakMb());
    DM = nullptr;
    return 0;
}

// The query, the inflating and the writing are timed; the connection was opened in main and stays
// out of the figure.
int anker(const QString& id)
{
    QElapsedTimer uhr;
    uhr.start();
    QSqlQuery q(tirvo::TIRVOConn());
    q.prepare(QStringLiteral("select MEMO from BRIEFE where TIRVOIDNR = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return 1;
    const QByteArray roh = q.value(0).toByteArray();
    QTemporaryDir ordner;
    QFile datei(ordner.filePath(QStringLiteral("anker.pdf")));
    if (!datei.open(QIODevice::WriteOnly))
        return 1;
    // Zeroed fields make zlib use its default allocator.
    z_stream s{};
    inflateInit(&s);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(roh.constData()));
    s.avail_in = uInt(roh.size());
    static char puffer[65536];
    int r;
    // Each round refills the buffer from the start and writes only what inflate produced: 150000
    // bytes go out as 65536, 65536 and 18928. Truncated input ends the loop with a code other than
    // Z_STREAM_END, which returns 1 below.
    do {
        s.next_out = reinterpret_cast<Bytef*>(puffer);
        s.avail_out = sizeof puffer;
        r = inflate(&s, Z_NO_FLUSH);
        datei.write(puffer, qint64(sizeof puffer - s.avail_out));
    } while (r == Z_OK);
    inflateEnd(&s);
    // Closing flushes QFile's buffer, so the whole write falls within the measured time.
    datei.close();
    const double sekunden = double(uhr.nsecsElapsed()) / 1e9;
    if (r != Z_STREAM_END)
        return 1;
    std::printf("%.4f\npeak_mb %d\n", sekunden, peakMb());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin in the QApplication constructor, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    // The argument count is tested first, so a wrong call opens no database.
    if (a.size() != 3 || !BenchDatenbankOeffnen())
        return 2;
    return a.at(1) == QLatin1String("anzeige") ? anzeige(a.at(2)) : anker(a.at(2));
}
