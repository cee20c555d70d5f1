#include "assignment/hintergrundsuche.h"

#include "tirvo/tirvoconn.h"

#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <atomic>

namespace {
std::atomic<int> arbeiterZaehler{0};
}

// Lives on the worker thread; QSqlDatabase connections belong to the thread that opened them.
class Sucharbeiter final : public QObject
{
    Q_OBJECT
public:
    explicit Sucharbeiter(Hintergrundsuche* suche)
        : m_suche(suche), m_name(QStringLiteral("TIRVOConn_Suche_%1").arg(arbeiterZaehler++))
    {
    }

    Q_INVOKABLE void abarbeiten()
    {
        while (auto auftrag = m_suche->naechsterAuftrag()) {
            Treffer t;
            QSqlDatabase db = verbindung(&t.fehler);
            if (db.isOpen())
                t = Abfragen(db, auftrag->sql,
                             [this, g = auftrag->generation] { return m_suche->m_neueste.load() != g; });
            emit ergebnis(auftrag->generation, t);
        }
    }

    Q_INVOKABLE void aufraeumen()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

signals:
    void ergebnis(quint64 generation, const Treffer& treffer);

private:
    QSqlDatabase verbindung(QString* fehler)
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (!db.isValid())
            db = QSqlDatabase::cloneDatabase(QString::fromLatin1(tirvo::VerbindungsName), m_name);
        if (!db.isOpen() && !db.open())
            *fehler =
                QStringLiteral("Die TIRVO-Datenbank kann nicht geöffnet werden.\n") + db.lastError().text();
        return db;
    }

    Hintergrundsuche* m_suche;
    QString m_name;
};

Hintergrundsuche::Hintergrundsuche(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Treffer>();
    m_arbeiter = new Sucharbeiter(this);
    m_arbeiter->moveToThread(&m_thread);
    connect(m_arbeiter, &Sucharbeiter::ergebnis, this, &Hintergrundsuche::ergebnisEmpfangen,
            Qt::QueuedConnection);
    m_thread.setObjectName(QStringLiteral("Hintergrundsuche"));
    m_thread.start();
}

Hintergrundsuche::~Hintergrundsuche()
{
    {
        QMutexLocker lock(&m_mutex);
        m_wartend.reset();
    }
    QMetaObject::invokeMethod(m_arbeiter, "aufraeumen", Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_arbeiter;
}

quint64 Hintergrundsuche::Starten(const QString& sql)
{
    const quint64 g = ++m_generation;
    m_neueste.store(g);
    {
        QMutexLocker lock(&m_mutex);
        m_wartend = Auftrag{g, sql};
    }
    m_laeuft = true;
    QMetaObject::invokeMethod(m_arbeiter, "abarbeiten", Qt::QueuedConnection);
    return g;
}

void Hintergrundsuche::Verwerfen()
{
    m_neueste.store(++m_generation);
    m_laeuft = false;
    QMutexLocker lock(&m_mutex);
    m_wartend.reset();
}

std::optional<Hintergrundsuche::Auftrag> Hintergrundsuche::naechsterAuftrag()
{
    QMutexLocker lock(&m_mutex);
    std::optional<Auftrag> a = std::move(m_wartend);
    m_wartend.reset();
    return a;
}

void Hintergrundsuche::ergebnisEmpfangen(quint64 generation, const Treffer& treffer)
{
    if (generation != m_generation)
        return; // overtaken by a newer text
    m_laeuft = false;
    emit Fertig(treffer);
}

#include "hintergrundsuche.moc"
