#include "assignment/vorschlagssuche.h"

#include "tirvo/tirvoconn.h"

#include <QThread>

Vorschlagssuche::Vorschlagssuche(const QString& tirvoVerbindung, QObject* parent)
    : QObject(parent), m_verbindung(tirvoVerbindung)
{
    // One thread for the form's whole life: its TIRVO connection is named after it and must not be left behind by
    // an expired thread.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

Vorschlagssuche::~Vorschlagssuche()
{
    Verwerfen();
    m_pool.waitForDone();
}

void Vorschlagssuche::Verwerfen()
{
    ++*m_generation;
    m_datei.clear();
    m_text = {};
    m_vorschlaege.clear();
}

void Vorschlagssuche::Starten(const QString& fileName, std::function<Dokumenttext()> leser, bool nachschlagen)
{
    Verwerfen();
    if (!leser)
        return;
    const quint64 meine = *m_generation;
    const auto generation = m_generation;
    const tirvo::Verbindungsdaten daten = nachschlagen ? tirvo::VerbindungsdatenLesen(m_verbindung) : tirvo::Verbindungsdaten{};
    m_pool.start([this, generation, meine, daten, fileName, leser = std::move(leser)] {
        const auto ueberholt = [&] { return generation->load() != meine; };
        if (ueberholt())
            return;
        Dokumenttext text = leser();
        QList<vorschlaege::Vorschlag> gefunden;
        // Without TIRVO (or when it fails) the document simply gets no proposal.
        const QString name = QStringLiteral("Vorschlaege-%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
        if (!daten.treiber.isEmpty() && !ueberholt() && tirvo::VerbindungOeffnen(name, daten, nullptr))
            vorschlaege::Nachschlagen(QSqlDatabase::database(name, false), vorschlaege::NummernFinden(text.seiten),
                                      text.kennzeichen, text.seiten, gefunden, ueberholt);
        if (ueberholt())
            return;
        // Queued to this object: dropped with it when it is gone, and checked against newer starts on arrival.
        QMetaObject::invokeMethod(
            this,
            [this, generation, meine, fileName, text = std::move(text), gefunden = std::move(gefunden)] {
                if (generation->load() != meine)
                    return;
                m_datei = fileName;
                m_text = text;
                m_vorschlaege = gefunden;
                emit Fertig();
            },
            Qt::QueuedConnection);
    });
}
