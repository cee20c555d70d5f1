#pragma once

#include "assignment/trefferliste.h"
#include "tirvo/tirvoconn.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

class Sucharbeiter;
class Abfragearbeiter;

// The TIRVO database answers the searches only on worker threads, each with a connection of its own, and within a
// deadline: the user-interface thread never waits on the database without one.
namespace suchzeiten {
// How long the database may stay silent before a search gives up on it.
inline constexpr int StandardFristMs = 5000;
inline constexpr auto MeldungAntwortetNicht = "Die TIRVO-Datenbank antwortet nicht.";

// Keeps a thread that is still running to the end of the process.
void Zuruecklassen(std::unique_ptr<QThread> thread);

// Ends a worker thread; the worker's `aufraeumen` closes its connection and the worker goes on that thread as it
// ends. A thread still held by a database that does not answer within fristMs is left to finish on its own rather
// than holding up the program's end.
template <typename Arbeiter>
void ArbeiterBeenden(std::unique_ptr<QThread>& thread, Arbeiter*& arbeiter, int fristMs = StandardFristMs)
{
    QObject::connect(
        thread.get(), &QThread::finished, thread.get(),
        [a = arbeiter] {
            a->aufraeumen();
            delete a;
        },
        Qt::DirectConnection);
    thread->quit();
    if (!thread->wait(fristMs))
        Zuruecklassen(std::move(thread));
    arbeiter = nullptr;
}
} // namespace suchzeiten

// Runs the keystroke searches (contract number, plate, insurer) on a worker thread and fills their list: the list
// opens with the first screen of rows as soon as the database returns them and keeps filling behind. Each started
// statement gets a generation number; only the newest one reaches the list, statements overtaken before they ran
// are never run, and one overtaken while its rows are fetched stops early.
class Hintergrundsuche final : public QObject
{
    Q_OBJECT
public:
    // Rows the list opens with while the rest is still fetched.
    static constexpr int ErsteZeilen = 100;

    explicit Hintergrundsuche(Trefferliste* liste, QObject* parent = nullptr);
    ~Hintergrundsuche() override;

    // The connection whose data the worker opens its own with (TIRVOConn unless set).
    void SetVerbindungsname(const QString& name) { m_verbindung = name; }
    // Starts a statement on the data of that connection. With a `hinweis` on the typed text (one that cannot occur
    // in TIRVO) nothing starts: the search ends at once with it (Fertig).
    quint64 Starten(const QString& sql, const std::optional<QString>& hinweis = std::nullopt);
    // No row of a statement started so far will arrive (the list was closed meanwhile).
    void Verwerfen();
    quint64 Generation() const { return m_generation; }
    // True while the newest statement has not ended.
    bool Laeuft() const { return m_laeuft; }
    void SetFristMs(int ms) { m_frist.setInterval(ms); }
    // Opens the worker's connection now, so that the first search does not wait for it; true when it is open
    // within the deadline.
    bool Vorbereiten();
    Trefferliste* Liste() const { return m_liste; }

signals:
    // The list holds the first rows (or all rows of a short result, or none); more may follow.
    void Geoeffnet();
    // The newest statement ended: every row is in the list, or `fehler` says in German why not (the database's
    // text, the hint on the typed text, the connection that is down, or no answer within the deadline).
    void Fertig(const QString& fehler);

private:
    friend class Sucharbeiter;
    struct Auftrag
    {
        quint64 generation = 0;
        QString sql;
        tirvo::Verbindungsdaten verbindung;
    };
    // What the worker reads; shared, so that a worker left running past the search's end still finds it.
    struct Auftragslage
    {
        QMutex mutex;
        std::optional<Auftrag> wartend;
        // The newest generation: a statement overtaken while its rows are fetched stops early, so a short prefix
        // with many rows never holds up the text typed after it.
        std::atomic<quint64> neueste{0};
        std::optional<Auftrag> naechster();
    };
    void teilEmpfangen(quint64 generation, const Treffer& teil, bool erster, bool letzter);
    void beenden(const QString& fehler);
    void fristAbgelaufen();

    Trefferliste* m_liste;
    std::shared_ptr<Auftragslage> m_lage;
    std::unique_ptr<QThread> m_thread;
    Sucharbeiter* m_arbeiter = nullptr;
    quint64 m_generation = 0;
    bool m_laeuft = false;
    QTimer m_frist;
    QString m_server;
    QString m_verbindung = QString::fromLatin1(tirvo::VerbindungsName);
};

// Statements whose rows a step needs before it goes on (the customer, claim and process searches, the look-ups
// behind a selected row, the value lists): each runs on a worker thread while this thread waits in an event loop
// that keeps the window painting and holds back user input, at most for the deadline.
class TirvoAbfragen final : public QObject
{
    Q_OBJECT
public:
    explicit TirvoAbfragen(QObject* parent = nullptr);
    ~TirvoAbfragen() override;

    // Every row of the statement, or `fehler` set (the database's text, the connection that is down, or no answer
    // within the deadline; a late answer is dropped).
    Treffer Abfragen(const QString& sql);
    void SetFristMs(int ms) { m_fristMs = ms; }
    // The connection whose data the worker opens its own with (TIRVOConn unless set).
    void SetVerbindungsname(const QString& name) { m_verbindung = name; }
    // Opens the worker's connection now; true when it is open within the deadline.
    bool Vorbereiten();

private:
    std::unique_ptr<QThread> m_thread;
    Abfragearbeiter* m_arbeiter = nullptr;
    int m_fristMs = suchzeiten::StandardFristMs;
    QString m_verbindung = QString::fromLatin1(tirvo::VerbindungsName);
};
