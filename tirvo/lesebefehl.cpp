/*
 * Runs one prepared statement again and again through the Firebird client. Vorbereiten starts the
 * transaction, prepares the statement and ties an output buffer to each column; Ausfuehren binds
 * the parameter texts and opens the cursor; Naechste fetches into those same buffers, and Text
 * decodes what they hold at that moment. These steps share Daten, whose cursorOffen tells whether
 * there is a cursor to fetch from or to close before the next run.
 */
#include "tirvo/lesebefehl.h"

#include "tirvo/iscbasis.h"

#include <cstring>
#include <vector>

namespace tirvo {

namespace {

// Read-only and read-committed: the server counts such a transaction as committed from its start, so one kept for a
// session holds back nothing, and each run reads the newest committed versions.
char LeseTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};

} // namespace

// Owns the handles and the memory the client writes into. aus points into werte and nullen, so
// neither vector may be resized once Vorbereiten has tied them.
struct Lesebefehl::Daten
{
    // An XSQLDA for `n` columns in memory of its own.
    struct Beschreibung
    {
        std::vector<char> speicher;
        XSQLDA* da() { return reinterpret_cast<XSQLDA*>(speicher.data()); }
        void anlegen(short n)
        {
            speicher.assign(XSQLDA_LENGTH(n), 0);
            da()->version = SQLDA_VERSION1;
            // sqln is the room for columns; the client reports the real count in sqld, which may
            // be larger.
            da()->sqln = n;
        }
    };

    ISC_STATUS_ARRAY status{};
    isc_db_handle datenbank = 0;
    isc_tr_handle transaktion = 0;
    isc_stmt_handle befehl = 0;
    Beschreibung aus, ein;
    std::vector<std::vector<char>> werte; // the output columns' buffers
    std::vector<short> nullen;
    short nichtNull = 0; // the indicator of every value handed in
    bool cursorOffen = false;

    bool fehler(QString* text)
    {
        if (text)
            *text = IscText(status);
        return false;
    }

    ~Daten()
    {
        ISC_STATUS_ARRAY s{};
        // Handles still 0 were never opened. The statement is dropped before the transaction it
        // ran in ends.
        if (befehl)
            isc_dsql_free_statement(s, &befehl, DSQL_drop);
        if (transaktion)
            isc_commit_transaction(s, &transaktion);
    }
};

Lesebefehl::Lesebefehl(std::unique_ptr<Daten> daten) : d(std::move(daten)) {}
Lesebefehl::~Lesebefehl() = default;

std::unique_ptr<Lesebefehl> Lesebefehl::Vorbereiten(const QSqlDatabase& db, const QString& sql, QString* fehler)
{
    // With the text cleared first, a null result and an empty *fehler mean that db has no native
    // handle.
    if (fehler)
        fehler->clear();
    const std::optional<isc_db_handle> handle = NativerHandle(db);
    if (!handle)
        return nullptr;
    auto d = std::make_unique<Daten>();
    const auto scheitern = [&] {
        d->fehler(fehler);
        return nullptr;
    };
    d->datenbank = *handle;
    if (isc_start_transaction(d->status, &d->transaktion, 1, &d->datenbank, short(sizeof LeseTpb), LeseTpb)
        || isc_dsql_allocate_statement(d->status, &d->datenbank, &d->befehl))
        return scheitern();
    d->aus.anlegen(16);
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_prepare(d->status, &d->transaktion, &d->befehl, 0, text.constData(), SQL_DIALECT_V6, d->aus.da()))
        return scheitern();
    // A statement with 20 columns reports sqld 20 against sqln 16; the descriptor is then rebuilt
    // with room for 20 and described again.
    if (d->aus.da()->sqld > d->aus.da()->sqln) {
        d->aus.anlegen(d->aus.da()->sqld);
        if (isc_dsql_describe(d->status, &d->befehl, SQL_DIALECT_V6, d->aus.da()))
            return scheitern();
    }
    XSQLDA* aus = d->aus.da();
    d->werte.resize(aus->sqld);
    d->nullen.assign(aus->sqld, 0);
    for (short i = 0; i < aus->sqld; ++i) {
        XSQLVAR& v = aus->sqlvar[i];
        // The low bit of sqltype only says that NULL is possible, so it is masked off. A VARYING
        // value carries a short length in front: 40 bytes of text need a buffer of 42.
        switch (v.sqltype & ~1) {
        case SQL_VARYING:
            d->werte[i].resize(v.sqllen + sizeof(short));
            break;
        case SQL_TEXT:
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            d->werte[i].resize(v.sqllen);
            break;
        default:
            if (fehler)
                *fehler = QStringLiteral("Die Spalte %1 hat einen Typ, den diese Abfrage nicht liest.").arg(i + 1);
            return nullptr;
        }
        v.sqldata = d->werte[i].data();
        v.sqlind = &d->nullen[i];
    }
    d->ein.anlegen(1);
    if (isc_dsql_describe_bind(d->status, &d->befehl, SQL_DIALECT_V6, d->ein.da()))
        return scheitern();
    if (d->ein.da()->sqld > d->ein.da()->sqln) {
        d->ein.anlegen(d->ein.da()->sqld);
        if (isc_dsql_describe_bind(d->status, &d->befehl, SQL_DIALECT_V6, d->ein.da()))
            return scheitern();
    }
    return std::unique_ptr<Lesebefehl>(new Lesebefehl(std::move(d)));
}

bool Lesebefehl::GehoertZu(const QSqlDatabase& db) const
{
    const std::optional<isc_db_handle> handle = NativerHandle(db);
    return handle && *handle == d->datenbank;
}

bool Lesebefehl::Ausfuehren(const QStringList& werte, QString* fehler)
{
    // A cursor left open by the previous run must be closed before the statement can be executed
    // again.
    if (d->cursorOffen) {
        d->cursorOffen = false;
        if (isc_dsql_free_statement(d->status, &d->befehl, DSQL_close))
            return d->fehler(fehler);
    }
    XSQLDA* ein = d->ein.da();
    if (werte.size() != ein->sqld) {
        if (fehler)
            *fehler = QStringLiteral("Die Abfrage erwartet %1 Werte, nicht %2.").arg(ein->sqld).arg(werte.size());
        return false;
    }
    // Qt's driver talks UTF-8 with the server, so the client does as well on the same attachment.
    std::vector<QByteArray> texte;
    texte.reserve(werte.size());
    for (qsizetype i = 0; i < werte.size(); ++i) {
        texte.push_back(werte.at(i).toUtf8());
        // sqllen is a short, so 32767 bytes is the longest text it can state; 32768 would turn
        // negative.
        if (texte.back().size() > 32767) {
            if (fehler)
                *fehler = QStringLiteral("Ein Wert der Abfrage ist zu lang.");
            return false;
        }
        XSQLVAR& v = ein->sqlvar[i];
        // The described type is overwritten: the value goes in as text and the server converts it.
        // texte must outlive the execute call, which reads through these pointers.
        v.sqltype = SQL_TEXT + 1;
        v.sqllen = short(texte.back().size());
        v.sqldata = texte.back().data();
        v.sqlind = &d->nichtNull;
    }
    if (isc_dsql_execute(d->status, &d->transaktion, &d->befehl, SQL_DIALECT_V6, ein))
        return d->fehler(fehler);
    d->cursorOffen = d->aus.da()->sqld > 0;
    return true;
}

bool Lesebefehl::Naechste(QString* fehler)
{
    // An emptied text lets the caller tell the end of the rows from a fault, as both return false.
    if (fehler)
        fehler->clear();
    if (!d->cursorOffen)
        return false;
    const ISC_STATUS r = isc_dsql_fetch(d->status, &d->befehl, SQL_DIALECT_V6, d->aus.da());
    if (r == 0)
        return true;
    d->cursorOffen = false;
    // 100 is the client's code for no more rows; closing the cursor here leaves the statement
    // ready for the next run.
    if (r == 100) {
        if (isc_dsql_free_statement(d->status, &d->befehl, DSQL_close))
            return d->fehler(fehler);
        return false;
    }
    return d->fehler(fehler);
}

int Lesebefehl::Spalten() const
{
    return d->aus.da()->sqld;
}

QString Lesebefehl::Text(int spalte) const
{
    const XSQLVAR& v = d->aus.da()->sqlvar[spalte];
    if ((v.sqltype & 1) && d->nullen[spalte] < 0)
        return {};
    const char* daten = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_VARYING: {
        // "abc" is stored as the short 3 followed by three bytes, so the text starts at byte 2.
        short laenge = 0;
        std::memcpy(&laenge, daten, sizeof laenge);
        return QString::fromUtf8(daten + sizeof laenge, laenge);
    }
    case SQL_TEXT:
        return QString::fromUtf8(daten, v.sqllen);
    case SQL_SHORT: {
        short zahl = 0;
        std::memcpy(&zahl, daten, sizeof zahl);
        return QString::number(zahl);
    }
    case SQL_LONG: {
        ISC_LONG zahl = 0;
        std::memcpy(&zahl, daten, sizeof zahl);
        return QString::number(zahl);
    }
    // Only SQL_INT64 gets here, since Vorbereiten refuses column types outside this list.
    default: {
        ISC_INT64 zahl = 0;
        std::memcpy(&zahl, daten, sizeof zahl);
        return QString::number(zahl);
    }
    }
}

} // namespace tirvo
