#include "assignment/vorschlagssuche.h"

#include "tirvo/tirvoconn.h"

// Lives on the worker thread, with the connection and the kept look-ups; it never touches the Vorschlagssuche, which
// may be gone while a database still holds a look-up.
class Vorschlagsarbeiter final : public QObject
{
    Q_OBJECT
public:
    Vorschlagsarbeiter() : m_name(QStringLiteral("Vorschlaege-%1").arg(zaehler++)) {}

    void suchen(const std::shared_ptr<std::atomic<quint64>>& generation, Vorschlagsergebnis ergebnis,
                const tirvo::Verbindungsdaten& daten, const std::function<Dokumenttext()>& leser)
    {
        const quint64 meine = ergebnis.generation;
        const auto ueberholt = [&] { return generation->load() != meine; };
        if (ueberholt())
            return;
        ergebnis.text = leser();
        if (m_werk && !(m_werkDaten == daten))
            m_werk.reset(); // before the connection is made anew for other data
        // Without TIRVO (or when it fails) the document simply gets no proposal. A failed look-up is tried once
        // more on a connection made anew: the old one may be gone with a restarted server or a cut network.
        const QList<vorschlaege::Fund> funde =
            daten.treiber.isEmpty() ? QList<vorschlaege::Fund>{} : vorschlaege::NummernFinden(ergebnis.text.seiten);
        for (int versuch = 0; versuch < 2 && !daten.treiber.isEmpty() && !ueberholt(); ++versuch) {
            if (!tirvo::VerbindungOeffnen(m_name, daten, nullptr))
                break;
            if (!m_werk) {
                m_werk = std::make_unique<vorschlaege::Nachschlagwerk>(QSqlDatabase::database(m_name, false));
                m_werkDaten = daten;
            }
            if (m_werk->Nachschlagen(funde, ergebnis.text.kennzeichen, ergebnis.text.seiten, ergebnis.vorschlaege,
                                     ueberholt))
                break;
            ergebnis.vorschlaege.clear();
            if (!ueberholt())
                verbindungSchliessen();
        }
        if (!ueberholt())
            emit Gefunden(ergebnis);
    }

    void aufraeumen()
    {
        verbindungSchliessen();
        QSqlDatabase::removeDatabase(m_name);
    }

signals:
    void Gefunden(const Vorschlagsergebnis& ergebnis);

private:
    // The kept look-ups end before the connection they run on.
    void verbindungSchliessen()
    {
        m_werk.reset();
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid())
            db.close();
    }

    static inline std::atomic<int> zaehler{0};
    QString m_name;
    std::unique_ptr<vorschlaege::Nachschlagwerk> m_werk;
    tirvo::Verbindungsdaten m_werkDaten;
};

Vorschlagssuche::Vorschlagssuche(const QString& tirvoVerbindung, QObject* parent)
    : QObject(parent), m_verbindung(tirvoVerbindung), m_thread(std::make_unique<QThread>()),
      m_arbeiter(new Vorschlagsarbeiter)
{
    qRegisterMetaType<Vorschlagsergebnis>();
    m_arbeiter->moveToThread(m_thread.get());
    // Queued to this object: dropped with it when it is gone, and checked against newer starts on arrival.
    connect(m_arbeiter, &Vorschlagsarbeiter::Gefunden, this, &Vorschlagssuche::angekommen, Qt::QueuedConnection);
    m_thread->setObjectName(QStringLiteral("Vorschlagssuche"));
    m_thread->start();
}

Vorschlagssuche::~Vorschlagssuche()
{
    Verwerfen();
    disconnect(m_arbeiter, nullptr, this, nullptr);
    suchzeiten::ArbeiterBeenden(m_thread, m_arbeiter, m_fristMs);
}

void Vorschlagssuche::Verwerfen()
{
    ++*m_generation;
    m_ergebnis = {};
}

void Vorschlagssuche::Starten(const QString& fileName, std::function<Dokumenttext()> leser, bool nachschlagen)
{
    Verwerfen();
    if (!leser)
        return;
    Vorschlagsergebnis ergebnis;
    ergebnis.generation = *m_generation;
    ergebnis.datei = fileName;
    const tirvo::Verbindungsdaten daten = nachschlagen ? tirvo::VerbindungsdatenLesen(m_verbindung) : tirvo::Verbindungsdaten{};
    QMetaObject::invokeMethod(m_arbeiter, [a = m_arbeiter, generation = m_generation, ergebnis, daten,
                                           leser = std::move(leser)] { a->suchen(generation, ergebnis, daten, leser); });
}

void Vorschlagssuche::angekommen(const Vorschlagsergebnis& ergebnis)
{
    if (ergebnis.generation != m_generation->load())
        return;
    m_ergebnis = ergebnis;
    emit Fertig();
}

#include "vorschlagssuche.moc"
