// Large documents for the document view's tests and benchmark, made at run time instead of kept in the fixtures.
//   tirvo_dokumentblob schreiben DATENBANK ID MB KOMPRIMIERT [STUFE]
//                                                             a PDF of MB megabytes (one page, the rest an
//                                                             unreferenced stream of noise) as BRIEFE row ID of
//                                                             customer K000099, zlib-packed when KOMPRIMIERT is 1
//                                                             (deflate level STUFE, default 1; 0 stores blocks)
//   tirvo_dokumentblob lesen DATENBANK ID DATEI KOMPRIMIERT     the view's streamed read into DATEI; prints
//                                                             "VmHWM <kB>" of this process
// The server, port and SYSDBA password come from ABLAVO_FB_HOST, ABLAVO_FB_PORT and ABLAVO_FB_PASSWORD.
#include "tirvo/dokumentinhalt.h"
#include "tirvo/memostrom.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <ibase.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

// Shared by writing and reading, so both reach the same server. An unset, non-numeric or
// non-positive port reads as no usable value and falls back to 3050.
tirvo::Verbindungsdaten verbindung(const QString& datenbank)
{
    tirvo::Verbindungsdaten d;
    d.treiber = QStringLiteral("QIBASE");
    d.server = qEnvironmentVariable("ABLAVO_FB_HOST", QStringLiteral("localhost"));
    d.port = qEnvironmentVariableIntValue("ABLAVO_FB_PORT") > 0 ? qEnvironmentVariableIntValue("ABLAVO_FB_PORT") : 3050;
    d.datenbank = datenbank;
    d.benutzer = QStringLiteral("SYSDBA");
    d.kennwort = qEnvironmentVariable("ABLAVO_FB_PASSWORD");
    return d;
}

// The PDF around `rest` bytes of noise: what comes before the noise and what comes after it.
std::pair<QByteArray, QByteArray> rahmen(qint64 rest)
{
    // Must hold everything up to the noise, because the offsets in stellen are taken from its
    // current size.
    QByteArray vor = "%PDF-1.4\n";
    QList<qsizetype> stellen;
    // Notes the offset before appending, then uses the new count as object number. The header is 9
    // bytes long, so object 1 starts at offset 9 and object 2 at 58.
    const auto objekt = [&](const QByteArray& inhalt) {
        stellen << vor.size();
        vor += QByteArray::number(stellen.size()) + " 0 obj\n" + inhalt + "\nendobj\n";
    };
    const QByteArray seite = "BT /F1 24 Tf 72 760 Td (Grosses Dokument) Tj ET\n";
    // The order of these calls fixes the object numbers, and the references such as 2 0 R or 5 0 R
    // are written out by hand. Inserting or swapping an object means renumbering them.
    objekt("<< /Type /Catalog /Pages 2 0 R >>");
    objekt("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objekt("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
    objekt("<< /Length " + QByteArray::number(seite.size()) + " >>\nstream\n" + seite + "endstream");
    objekt("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // An object no page uses, filled with noise that does not compress.
    stellen << vor.size();
    // Only the head of object 6 goes here; the noise follows in the file but is never built in
    // this function, just counted through rest.
    vor += QByteArray::number(stellen.size()) + " 0 obj\n<< /Length " + QByteArray::number(rest) + " >>\nstream\n";
    QByteArray nach = "\nendstream\nendobj\n";
    // Offset of the word xref. It has to be computed while nach holds only the end of the noise
    // object, before the table is appended.
    const qint64 xref = vor.size() + rest + nach.size();
    // The table has one entry more than there are objects, for the free entry 0: six objects give
    // 0 7. Entries must be exactly 20 bytes, hence the ten padded digits and the blank before the
    // line break.
    nach += "xref\n0 " + QByteArray::number(stellen.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype s : stellen)
        nach += QByteArray::number(s).rightJustified(10, '0') + " 00000 n \n";
    nach += "trailer\n<< /Size " + QByteArray::number(stellen.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            QByteArray::number(xref) + "\n%%EOF\n";
    return {vor, nach};
}

// Stores the content as a blob segment by segment, so that neither the PDF nor its zlib stream is ever held whole.
class Blobschreiber
{
public:
    // Expected order: construct, call Schreiben any number of times, call Schliessen once, then
    // store Id in a row within the same transaction. The isc functions return zero on success,
    // hence the negations.
    Blobschreiber(isc_db_handle* db, isc_tr_handle* tr, bool komprimiert, int stufe) : m_komprimiert(komprimiert)
    {
        m_ok = !isc_create_blob2(m_status, db, tr, &m_blob, &Id, 0, nullptr);
        if (m_komprimiert)
            deflateInit(&m_z, stufe);
    }
    // The data is consumed before the call returns, so the caller may reuse its buffer. When
    // packing, deflate may keep output back until Schliessen. The length must fit zlib's uInt; the
    // largest piece passed here is 1 MiB.
    bool Schreiben(const char* daten, qsizetype laenge)
    {
        if (!m_komprimiert)
            return segmente(daten, laenge);
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(daten));
        m_z.avail_in = uInt(laenge);
        return packen(Z_NO_FLUSH);
    }
    // Flushes what deflate still holds before the blob is closed; without this the zlib stream
    // would lack its end. deflateEnd runs even after an earlier error.
    bool Schliessen()
    {
        if (m_komprimiert) {
            m_ok = m_ok && packen(Z_FINISH);
            deflateEnd(&m_z);
        }
        return m_ok && !isc_close_blob(m_status, &m_blob);
    }
    ISC_QUAD Id{};
    // Once m_ok is false no further isc call is made through this object, so the vector keeps
    // describing the first failure for the caller to print.
    ISC_STATUS_ARRAY m_status{};

private:
    bool segmente(const char* daten, qsizetype laenge)
    {
        // A segment's length is an unsigned short, so 65535 bytes is the most one call can take. A
        // full 65536-byte buffer from packen becomes segments of 65535 and 1 byte; a length of
        // zero writes nothing.
        for (qsizetype i = 0; m_ok && i < laenge; i += 65535) {
            const auto n = static_cast<unsigned short>(std::min<qsizetype>(65535, laenge - i));
            m_ok = !isc_put_segment(m_status, &m_blob, n, const_cast<char*>(daten + i));
        }
        return m_ok;
    }
    bool packen(int art)
    {
        char aus[65536];
        int r;
        do {
            m_z.next_out = reinterpret_cast<Bytef*>(aus);
            m_z.avail_out = sizeof aus;
            r = deflate(&m_z, art);
            // Passes on just the bytes deflate produced in this round, which may be none.
            if (!segmente(aus, qsizetype(sizeof aus - m_z.avail_out)))
                return false;
        } while (m_z.avail_out == 0 || (art == Z_FINISH && r != Z_STREAM_END));
        return true;
    }
    bool m_komprimiert;
    bool m_ok = false;
    isc_blob_handle m_blob = 0;
    z_stream m_z{};
};

// A valid one-page PDF of exactly `groesse` bytes into the blob.
bool pdfSchreiben(Blobschreiber& blob, qint64 groesse)
{
    // The frame's length depends on the number of digits in rest and in the xref offset, so rest
    // is found by repetition, starting from the full size. Each round sets it to groesse minus the
    // current frame. For 1 MiB the frame takes 670 bytes, so rest becomes 1047906 and stays there.
    qint64 rest = groesse;
    for (int i = 0; i < 4; ++i) {
        const auto [vor, nach] = rahmen(rest);
        rest -= vor.size() + rest + nach.size() - groesse;
    }
    const auto [vor, nach] = rahmen(rest);
    if (!blob.Schreiben(vor.constData(), vor.size()))
        return false;
    // Left uninitialised because its size is a multiple of 8 and the inner loop overwrites it
    // completely before each use.
    QByteArray rauschen(1024 * 1024, Qt::Uninitialized);
    // State of a xorshift generator, which must not start at zero or it would yield only zeros.
    // The fixed start makes the noise identical on every run, and the state carries on from block
    // to block.
    quint64 x = 0x9E3779B97F4A7C15ull;
    for (qint64 geschrieben = 0; geschrieben < rest;) {
        for (qsizetype i = 0; i < rauschen.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            memcpy(rauschen.data() + i, &x, 8);
        }
        // Cuts the last block so that exactly rest bytes are written, as the Length entry and the
        // xref offset already promise.
        const qsizetype n = qsizetype(std::min<qint64>(rauschen.size(), rest - geschrieben));
        if (!blob.Schreiben(rauschen.constData(), n))
            return false;
        geschrieben += n;
    }
    return blob.Schreiben(nach.constData(), nach.size());
}

// fb_interpret moves the local pointer on to the next message and returns 0 after the last one, so
// a chain of errors ends up in one line.
QString iscText(const ISC_STATUS* status)
{
    char puffer[512];
    QString text;
    while (fb_interpret(puffer, sizeof puffer, &status) > 0)
        text += QString::fromUtf8(puffer) + QLatin1Char(' ');
    return text;
}

int schreiben(const QString& datenbank, const QString& id, qint64 mb, bool komprimiert, int stufe)
{
    QString fehler;
    if (!tirvo::VerbindungOeffnen(QStringLiteral("blob"), verbindung(datenbank), &fehler)) {
        std::printf("%s\n", qPrintable(fehler));
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("blob"));
    {
        // Clears a row left by an earlier run with the same ID. The braces end the query before
        // the native calls start on the same connection.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("delete from BRIEFE where TIRVOIDNR = ?"));
        q.addBindValue(id);
        q.exec();
    }
    // Copies the handle out while the temporary QVariant is still alive. It refers to Qt's own
    // attachment, so db must stay open until the commit.
    isc_db_handle handle = *static_cast<const isc_db_handle*>(db.driver()->handle().constData());
    // Firebird expects a handle to be zero before it is filled. Blob and insert share this
    // transaction, separate from those Qt runs.
    isc_tr_handle tr = 0;
    ISC_STATUS_ARRAY status{};
    if (isc_start_transaction(status, &tr, 1, &handle, 0, nullptr)) {
        std::printf("%s\n", qPrintable(iscText(status)));
        return 1;
    }
    Blobschreiber blob(&handle, &tr, komprimiert, stufe);
    // The blob must be complete and closed before the insert refers to its ID.
    if (!pdfSchreiben(blob, mb * 1024 * 1024) || !blob.Schliessen()) {
        std::printf("%s\n", qPrintable(iscText(blob.m_status)));
        return 1;
    }
    const QByteArray idText = id.toUtf8();
    const QByteArray titel = QStringLiteral("Großes Dokument %1 MB").arg(mb).toUtf8();
    const char* kompression = komprimiert ? "1" : "0";
    // XSQLDA declares room for a single variable, so space for four is reserved by hand, zeroed
    // and suitably aligned.
    alignas(XSQLDA) char speicher[XSQLDA_LENGTH(4)] = {};
    auto* ein = reinterpret_cast<XSQLDA*>(speicher);
    ein->version = SQLDA_VERSION1;
    ein->sqln = ein->sqld = 4;
    // Stores just the pointer, so idText and titel must live until the statement has run. The
    // length counts UTF-8 bytes, not characters, and no terminating zero is needed.
    const auto text = [&](int i, const char* daten, qsizetype laenge) {
        ein->sqlvar[i].sqltype = SQL_TEXT;
        ein->sqlvar[i].sqllen = short(laenge);
        ein->sqlvar[i].sqldata = const_cast<char*>(daten);
    };
    text(0, idText.constData(), idText.size());
    ein->sqlvar[1].sqltype = SQL_BLOB;
    ein->sqlvar[1].sqllen = sizeof(ISC_QUAD);
    // For a blob parameter the 8-byte ID is passed, not the content.
    ein->sqlvar[1].sqldata = reinterpret_cast<char*>(&blob.Id);
    text(2, titel.constData(), titel.size());
    text(3, kompression, 1);
    // Without a column list the values follow the column order of BRIEFE, so a change to that
    // table affects this line. The question marks take ID, blob, title and compression flag, in
    // the order of ein->sqlvar.
    const char* sql = "insert into BRIEFE values (?, 'K000099', '2024-06-01', '10:00:00', 'DMS-PDF', '2024-06-01', "
                      "'2024-06-01', '10:00:00', ?, 'PDF', ?, 'Kunde', ?)";
    // The commit is attempted only if the insert succeeded; either failure leaves its message in
    // status.
    if (isc_dsql_execute_immediate(status, &handle, &tr, 0, sql, SQL_DIALECT_V6, ein) ||
        isc_commit_transaction(status, &tr)) {
        std::printf("%s\n", qPrintable(iscText(status)));
        return 1;
    }
    return 0;
}

// Peak resident memory of the process in kB, taken from a line such as "VmHWM:   51200 kB", which
// gives 51200. Returns -1 where /proc is absent or the line is missing.
int vmhwmKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& zeile : status.readAll().split('\n'))
        if (zeile.startsWith("VmHWM:"))
            return zeile.mid(6).trimmed().split(' ').value(0).toInt();
    return -1;
}

int lesen(const QString& datenbank, const QString& id, const QString& datei, bool komprimiert)
{
    tirvo::Ladeauftrag a;
    a.tirvoidnr = id;
    a.komprimiert = komprimiert;
    a.zieldatei = datei;
    a.verbindung = verbindung(datenbank);
    // Cuts the file name off the path, so /tmp/a.pdf gives /tmp, and receives the reason for the
    // limit in grenzeGrund.
    a.grenze = dokumentinhalt::Grenze(datei.section(QLatin1Char('/'), 0, -2), &a.grenzeGrund);
    const QString fehler = tirvo::DokumentSchreiben(a, QStringLiteral("lesen"));
    if (!fehler.isEmpty()) {
        std::printf("%s\n", qPrintable(fehler));
        return 1;
    }
    // Read after the load has finished, so the peak includes it.
    std::printf("VmHWM %d\n", vmhwmKb());
    return 0;
}

} // namespace

// The argument list includes the program name, hence 6 or 7 entries for schreiben and 6 for lesen.
// Exit codes are 0 for success, 1 for a reported failure and 2 for a wrong call.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if ((a.size() == 6 || a.size() == 7) && a.at(1) == QLatin1String("schreiben"))
        return schreiben(a.at(2), a.at(3), a.at(4).toLongLong(), a.at(5) == QLatin1String("1"),
                         a.size() == 7 ? a.at(6).toInt() : 1);
    if (a.size() == 6 && a.at(1) == QLatin1String("lesen"))
        return lesen(a.at(2), a.at(3), a.at(4), a.at(5) == QLatin1String("1"));
    std::fprintf(stderr, "Aufruf: tirvo_dokumentblob schreiben DATENBANK ID MB KOMPRIMIERT [STUFE] | lesen DATENBANK ID DATEI KOMPRIMIERT\n");
    return 2;
}
