/*
 * Streams the MEMO column of one BRIEFE row into a file, on a background thread if wanted.
 * MemoLesen picks the Firebird client or plain Qt SQL and hands the content on in pieces;
 * DokumentSchreiben feeds them to an Inhaltsschreiber and removes the file again if reading or
 * writing fails. Dokumentlader queues such orders on its worker thread and numbers them: a newer
 * number makes the running order stop at its next piece, and results of older orders are dropped
 * on the way back.
 */
#include "tirvo/memostrom.h"

#include "tirvo/dokumentinhalt.h"
#include "tirvo/iscbasis.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <array>
#include <cstring>
#include <optional>

namespace tirvo {

namespace {

// Both read paths rely on one column and one parameter here; the descriptors in iscLesen have room
// for just that.
constexpr auto MemoBefehl = "select MEMO from BRIEFE where TIRVOIDNR = ?";

MemoErgebnis iscFehler(const ISC_STATUS* status)
{
    return {MemoStand::Fehler,
            QStringLiteral("Der Inhalt des Dokuments konnte nicht aus TIRVO gelesen werden: %1").arg(IscText(status))};
}

// The client's handles of one read, released in reverse order whatever happens.
struct IscLesung
{
    ISC_STATUS_ARRAY status{};
    isc_tr_handle transaktion = 0;
    isc_stmt_handle befehl = 0;
    isc_blob_handle blob = 0;
    ~IscLesung()
    {
        ISC_STATUS_ARRAY s{};
        // A handle of 0 was never opened. The blob and the statement go before their transaction,
        // and rolling back loses nothing as it only read.
        if (blob)
            isc_close_blob(s, &blob);
        if (befehl)
            isc_dsql_free_statement(s, &befehl, DSQL_drop);
        if (transaktion)
            isc_rollback_transaction(s, &transaktion);
    }
};

MemoErgebnis iscLesen(isc_db_handle* datenbank, const QString& tirvoidnr, const MemoTeil& teil)
{
    IscLesung l;
    // A snapshot transaction, so that the row and the blob opened from it belong to the same state
    // of the data.
    static char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
    if (isc_start_transaction(l.status, &l.transaktion, 1, datenbank, short(sizeof tpb), tpb))
        return iscFehler(l.status);
    if (isc_dsql_allocate_statement(l.status, datenbank, &l.befehl))
        return iscFehler(l.status);

    alignas(XSQLDA) std::array<char, XSQLDA_LENGTH(1)> ausSpeicher{};
    auto* aus = reinterpret_cast<XSQLDA*>(ausSpeicher.data());
    aus->version = SQLDA_VERSION1;
    aus->sqln = 1;
    if (isc_dsql_prepare(l.status, &l.transaktion, &l.befehl, 0, MemoBefehl, SQL_DIALECT_V6, aus))
        return iscFehler(l.status);
    if (aus->sqld != 1 || (aus->sqlvar[0].sqltype & ~1) != SQL_BLOB)
        return {MemoStand::Fehler, QStringLiteral("Die Spalte MEMO ist in dieser TIRVO-Datenbank kein Blob.")};
    ISC_QUAD blobId{};
    short blobNull = 0;
    aus->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&blobId);
    aus->sqlvar[0].sqlind = &blobNull;

    const QByteArray id = tirvoidnr.toUtf8();
    alignas(XSQLDA) std::array<char, XSQLDA_LENGTH(1)> einSpeicher{};
    auto* ein = reinterpret_cast<XSQLDA*>(einSpeicher.data());
    ein->version = SQLDA_VERSION1;
    ein->sqln = 1;
    ein->sqld = 1;
    short idNull = 0;
    ein->sqlvar[0].sqltype = SQL_TEXT + 1;
    ein->sqlvar[0].sqllen = short(id.size());
    ein->sqlvar[0].sqldata = const_cast<ISC_SCHAR*>(id.constData());
    ein->sqlvar[0].sqlind = &idNull;
    // Checked before the execute, the first call to read sqllen: 32767 is the most a short holds,
    // and a longer key is answered like a row without content.
    if (id.size() > 32767)
        return {MemoStand::KeinInhalt, {}};

    if (isc_dsql_execute(l.status, &l.transaktion, &l.befehl, SQL_DIALECT_V6, ein))
        return iscFehler(l.status);
    const ISC_STATUS zeile = isc_dsql_fetch(l.status, &l.befehl, SQL_DIALECT_V6, aus);
    // 100 means no row and has to be tested before the general error check; a NULL blob sets
    // blobNull to -1.
    if (zeile == 100 || blobNull)
        return {MemoStand::KeinInhalt, {}};
    if (zeile)
        return iscFehler(l.status);

    if (isc_open_blob2(l.status, datenbank, &l.transaktion, &l.blob, &blobId, 0, nullptr))
        return iscFehler(l.status);
    std::array<char, 65535> puffer;
    for (;;) {
        unsigned short gelesen = 0;
        const ISC_STATUS r = isc_get_segment(l.status, &l.blob, &gelesen, puffer.size(), puffer.data());
        if (r == isc_segstr_eof)
            break;
        // isc_segment says that the segment did not fit the buffer: the bytes delivered are good
        // and the next call brings more of it.
        if (r && r != isc_segment)
            return iscFehler(l.status);
        if (gelesen > 0 && !teil(puffer.data(), gelesen))
            return {MemoStand::Abgebrochen, {}};
    }
    return {MemoStand::Gelesen, {}};
}

// Another driver: the column in one piece.
MemoErgebnis sqlLesen(const QSqlDatabase& db, const QString& tirvoidnr, const MemoTeil& teil)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QString::fromLatin1(MemoBefehl)) || (q.addBindValue(tirvoidnr), !q.exec()))
        return {MemoStand::Fehler, QStringLiteral("Der Inhalt des Dokuments konnte nicht aus TIRVO gelesen werden: %1")
                                       .arg(DatenbankText(q.lastError()))};
    if (!q.next() || q.isNull(0))
        return {MemoStand::KeinInhalt, {}};
    const QByteArray inhalt = q.value(0).toByteArray();
    // 10000 bytes go out as 4096, 4096 and 1808, and the receiver can stop the loop after each
    // piece.
    for (qsizetype i = 0; i < inhalt.size(); i += 4096)
        if (!teil(inhalt.constData() + i, std::min<qsizetype>(4096, inhalt.size() - i)))
            return {MemoStand::Abgebrochen, {}};
    return {MemoStand::Gelesen, {}};
}

} // namespace

MemoErgebnis MemoLesen(const QSqlDatabase& db, const QString& tirvoidnr, const MemoTeil& teil)
{
    if (std::optional<isc_db_handle> h = NativerHandle(db))
        return iscLesen(&*h, tirvoidnr, teil);
    return sqlLesen(db, tirvoidnr, teil);
}

QString DokumentSchreiben(const Ladeauftrag& auftrag, const QString& verbindungsname,
                          const std::function<bool()>& ueberholt)
{
    QString fehler;
    if (!VerbindungOeffnen(verbindungsname, auftrag.verbindung, &fehler))
        return fehler;
    // Opened only once the connection stands, because Truncate empties an existing file at once.
    QFile datei(auftrag.zieldatei);
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("Die Datei %1 konnte nicht angelegt werden: %2")
            .arg(QDir::toNativeSeparators(auftrag.zieldatei), datei.errorString());
    dokumentinhalt::Inhaltsschreiber schreiber(datei, auftrag.komprimiert, auftrag.grenze, auftrag.grenzeGrund);
    const MemoErgebnis e = MemoLesen(QSqlDatabase::database(verbindungsname, false), auftrag.tirvoidnr,
                                     [&](const char* daten, qsizetype laenge) {
                                         if (ueberholt && ueberholt())
                                             return false;
                                         return schreiber.Schreiben(daten, laenge);
                                     });
    switch (e.stand) {
    case MemoStand::Gelesen:
        // The flush brings write errors of QFile's buffer to light while they can still be
        // reported.
        if (!schreiber.Abschliessen())
            fehler = schreiber.Fehler();
        else if (!datei.flush())
            fehler = QStringLiteral("Die Datei für die Anzeige konnte nicht geschrieben werden: %1")
                         .arg(datei.errorString());
        break;
    case MemoStand::KeinInhalt:
        fehler = QString::fromUtf8(dokumentinhalt::MeldungKeinInhalt);
        break;
    case MemoStand::Abgebrochen:
        // Superseded orders say nothing; a fault of the writer is the reason otherwise.
        fehler = schreiber.Fehler();
        // An empty text would mean success and leave the half-written file in place, so a
        // superseded order gets one too.
        if (fehler.isEmpty())
            fehler = QStringLiteral("Abgebrochen.");
        break;
    case MemoStand::Fehler:
        fehler = e.fehler;
        break;
    }
    datei.close();
    if (!fehler.isEmpty())
        datei.remove();
    return fehler;
}

Dokumentlader::Dokumentlader(QObject* parent)
    : QObject(parent), m_lage(std::make_shared<Lage>()), m_thread(std::make_unique<QThread>())
{
    // Has no parent, since Qt refuses to move a child object to another thread; orders invoked on
    // it run there one after another.
    m_arbeiter = new QObject;
    m_arbeiter->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::finished, m_arbeiter, &QObject::deleteLater);
    // The address makes the name differ between living loaders. The direct connection below runs
    // removeDatabase on the worker thread, where the connection was opened, instead of queuing it
    // to the thread that created the loader.
    m_verbindung = QStringLiteral("TIRVODokumentlader%1").arg(quintptr(this), 0, 16);
    // The worker's connection goes with its thread.
    connect(m_thread.get(), &QThread::finished, m_thread.get(),
            [name = m_verbindung] { QSqlDatabase::removeDatabase(name); }, Qt::DirectConnection);
    m_thread->setObjectName(QStringLiteral("Dokumentlader"));
    m_thread->start();
}

Dokumentlader::~Dokumentlader()
{
    Verwerfen();
    m_thread->quit();
    // Blocks until the running order has returned, because its lambda still uses this object.
    m_thread->wait();
}

quint64 Dokumentlader::Laden(const Ladeauftrag& auftrag)
{
    const quint64 generation = ++m_generation;
    m_lage->neueste = generation;
    std::shared_ptr<Lage> lage = m_lage;
    // Suppose order 2 arrives while order 1 runs: neueste is 2, ueberholt in order 1 turns true,
    // its reading stops at the next piece and no result is sent; order 2 follows in the queue. The
    // lambda holds copies, as it may run after Laden has returned.
    QMetaObject::invokeMethod(m_arbeiter, [this, lage, generation, auftrag, name = m_verbindung] {
        const auto ueberholt = [&] { return lage->neueste.load() != generation; };
        if (ueberholt())
            return;
        const QString fehler = DokumentSchreiben(auftrag, name, ueberholt);
        if (ueberholt())
            return;
        // With this as its context, the call is queued to the loader's own thread, where Fertig is
        // emitted.
        QMetaObject::invokeMethod(this, [this, generation, datei = auftrag.zieldatei, fehler] {
            fertig(generation, datei, fehler);
        });
    });
    return generation;
}

void Dokumentlader::fertig(quint64 generation, const QString& datei, const QString& fehler)
{
    // An order may finish and queue its result just before the next Laden, so the number is
    // compared once more here.
    if (generation == m_generation)
        emit Fertig(generation, datei, fehler);
}

} // namespace tirvo
