#pragma once

#include "tirvo/tirvoconn.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// The content of a TIRVO document comes in pieces: Qt's Firebird driver reads a whole blob into memory, so the
// column MEMO is read segment by segment with the Firebird client's blob calls on the driver's own connection.
namespace tirvo {

// One piece of the content; false stops the reading.
using MemoTeil = std::function<bool(const char* daten, qsizetype laenge)>;

enum class MemoStand { Gelesen, KeinInhalt, Abgebrochen, Fehler };

struct MemoErgebnis
{
    MemoStand stand = MemoStand::Fehler;
    QString fehler; // German, with the database's text
};

// Reads MEMO of the document `tirvoidnr` (a bound parameter) on `db`. A connection of another driver (an own
// ODBC connection string) gets the column in one piece, handed on in blocks of 4096 bytes.
MemoErgebnis MemoLesen(const QSqlDatabase& db, const QString& tirvoidnr, const MemoTeil& teil);

// What a click on a document asks for.
struct Ladeauftrag
{
    QString tirvoidnr;
    bool komprimiert = false;
    QString zieldatei;
    qint64 grenze = 0;
    QString grenzeGrund;
    Verbindungsdaten verbindung;
};

// Fills a document's file from MEMO on a worker thread with a TIRVO connection of its own. A newer order
// supersedes an older one: the older stops at its next piece and leaves no file.
class Dokumentlader final : public QObject
{
    Q_OBJECT
public:
    explicit Dokumentlader(QObject* parent = nullptr);
    ~Dokumentlader() override;

    quint64 Laden(const Ladeauftrag& auftrag);
    // No order given so far is wanted any more.
    void Verwerfen() { m_lage->neueste = ++m_generation; }
    quint64 Generation() const { return m_generation; }

signals:
    // The newest order ended: the file is complete, or `fehler` says why there is none.
    void Fertig(quint64 generation, const QString& datei, const QString& fehler);

private:
    struct Lage
    {
        std::atomic<quint64> neueste{0};
    };
    void fertig(quint64 generation, const QString& datei, const QString& fehler);

    std::shared_ptr<Lage> m_lage;
    std::unique_ptr<QThread> m_thread;
    QObject* m_arbeiter = nullptr;
    QString m_verbindung;
    quint64 m_generation = 0;
};

// The whole job of one order, on the calling thread: opens the connection `verbindungsname` with the order's
// data, streams MEMO into the file, removes the file on any fault. Empty text when the file is complete.
QString DokumentSchreiben(const Ladeauftrag& auftrag, const QString& verbindungsname,
                          const std::function<bool()>& ueberholt = {});

} // namespace tirvo
