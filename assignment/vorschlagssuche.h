#pragma once

#include "assignment/hintergrundsuche.h"
#include "assignment/vorschlaege.h"
#include "assignment/zuordnungshost.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

class Vorschlagsarbeiter;

// What the worker found for one started document.
struct Vorschlagsergebnis
{
    quint64 generation = 0;
    QString datei;
    Dokumenttext text;
    QList<vorschlaege::Vorschlag> vorschlaege;
};

// Reads a shown document's text and looks its numbers up in TIRVO on a worker thread with a connection of its
// own. Only the newest document's result arrives; an older one is dropped, and one still running stops between
// its statements. A database that holds a look-up does not hold up the end: it waits for the worker at most for the
// searches' deadline.
class Vorschlagssuche final : public QObject
{
    Q_OBJECT
public:
    explicit Vorschlagssuche(const QString& tirvoVerbindung, QObject* parent = nullptr);
    ~Vorschlagssuche() override;

    // `nachschlagen` false: only the text is read (for the document type).
    void Starten(const QString& fileName, std::function<Dokumenttext()> leser, bool nachschlagen);
    void Verwerfen();
    void SetFristMs(int ms) { m_fristMs = ms; }

    // The result for Datei() once Fertig came.
    const QString& Datei() const { return m_ergebnis.datei; }
    const Dokumenttext& Text() const { return m_ergebnis.text; }
    const QList<vorschlaege::Vorschlag>& Vorschlaege() const { return m_ergebnis.vorschlaege; }

signals:
    void Fertig();

private:
    void angekommen(const Vorschlagsergebnis& ergebnis);

    QString m_verbindung;
    std::unique_ptr<QThread> m_thread;
    Vorschlagsarbeiter* m_arbeiter = nullptr;
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
    int m_fristMs = suchzeiten::StandardFristMs;
    Vorschlagsergebnis m_ergebnis;
};
