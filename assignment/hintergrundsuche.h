#pragma once

#include "assignment/trefferliste.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <atomic>
#include <optional>

class Sucharbeiter;

// Runs the keystroke searches (contract number, plate, insurer) on a worker thread with a TIRVO connection of
// its own, so typing never waits for the database. Each started statement gets a generation number; only the
// result of the newest one is delivered, and statements overtaken before they ran are never run.
class Hintergrundsuche final : public QObject
{
    Q_OBJECT
public:
    explicit Hintergrundsuche(QObject* parent = nullptr);
    ~Hintergrundsuche() override;

    quint64 Starten(const QString& sql);
    // No result of a statement started so far will arrive (the list was closed meanwhile).
    void Verwerfen();
    quint64 Generation() const { return m_generation; }
    // True while the newest statement's result has not arrived yet.
    bool Laeuft() const { return m_laeuft; }

signals:
    void Fertig(const Treffer& treffer);

private:
    friend class Sucharbeiter;
    struct Auftrag
    {
        quint64 generation = 0;
        QString sql;
    };
    std::optional<Auftrag> naechsterAuftrag();
    void ergebnisEmpfangen(quint64 generation, const Treffer& treffer);

    QThread m_thread;
    Sucharbeiter* m_arbeiter = nullptr;
    QMutex m_mutex;
    std::optional<Auftrag> m_wartend;
    quint64 m_generation = 0;
    // The newest generation, read by the worker: a statement overtaken while its rows are fetched stops
    // early, so a short prefix with many rows never holds up the text typed after it.
    std::atomic<quint64> m_neueste{0};
    bool m_laeuft = false;
};
