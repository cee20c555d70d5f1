#pragma once

#include "assignment/vorschlaege.h"
#include "assignment/zuordnungshost.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

// Reads a shown document's text and looks its numbers up in TIRVO on a worker thread with a connection of its
// own. Only the newest document's result arrives; an older one is dropped, and one still running stops between
// its statements.
class Vorschlagssuche final : public QObject
{
    Q_OBJECT
public:
    explicit Vorschlagssuche(const QString& tirvoVerbindung, QObject* parent = nullptr);
    ~Vorschlagssuche() override;

    // `nachschlagen` false: only the text is read (for the document type).
    void Starten(const QString& fileName, std::function<Dokumenttext()> leser, bool nachschlagen);
    void Verwerfen();

    // The result for Datei() once Fertig came.
    const QString& Datei() const { return m_datei; }
    const Dokumenttext& Text() const { return m_text; }
    const QList<vorschlaege::Vorschlag>& Vorschlaege() const { return m_vorschlaege; }

signals:
    void Fertig();

private:
    QString m_verbindung;
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
    QString m_datei;
    Dokumenttext m_text;
    QList<vorschlaege::Vorschlag> m_vorschlaege;
};
