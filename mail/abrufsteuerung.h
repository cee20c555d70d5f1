#pragma once

#include "mail/mailabruf.h"

#include <QFuture>
#include <QMetaType>
#include <QObject>
#include <QStringList>

#include <atomic>

class TDM;

namespace mailabruf {

// What one fetch over the accounts brought: the files fetched, and in German what failed.
struct Abrufende
{
    QStringList dateien;
    QStringList fehler;
};

// The fetch over the accounts that are to be fetched, one fetch at a time (a second one beside it would book the
// same messages). The network work runs on a worker thread; its bookings go to the settings database on this
// object's thread, which keeps handling its events meanwhile. Each account's end is recorded (StandVermerken).
class Abrufsteuerung final : public QObject
{
    Q_OBJECT
public:
    explicit Abrufsteuerung(TDM& dm, QObject* parent = nullptr);
    ~Abrufsteuerung() override;

    bool Laeuft() const { return m_laeuft; }
    // Starts a fetch into the folder of the user `benutzer`. In the background it returns at once; otherwise it
    // waits (the window repaints, but takes no input) until Fertig has been emitted. False, with nothing started,
    // while a fetch runs. DatenbankFehler when the accounts cannot be read.
    bool Starten(const QString& benutzer, bool imHintergrund);
    // The program's end: a running fetch stops at its next safe point (what is not booked comes with the next
    // fetch), and this waits for it.
    void Beenden();

Q_SIGNALS:
    void Fortschritt(const QString& text);
    void Fertig(const mailabruf::Abrufende& ende, bool imHintergrund);

private:
    struct Auftrag;
    void holen(Auftrag& auftrag);
    void abschliessen(const Auftrag& auftrag, bool imHintergrund);

    TDM& m_dm;
    bool m_laeuft = false;
    QFuture<void> m_zukunft;
    std::atomic<bool> m_beenden{false};
};

} // namespace mailabruf
