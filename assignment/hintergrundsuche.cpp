#include "assignment/hintergrundsuche.h"

#include "common/warten.h"
#include "tirvo/suchbefehle.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QEventLoop>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

std::atomic<int> verbindungsZaehler{0};

QString neuerVerbindungsname()
{
    return QStringLiteral("TIRVOConn_Suche_%1").arg(verbindungsZaehler++);
}

// Further rows reach the list in parts at most this often, so that filling a long list costs the window little.
constexpr qint64 TeilAbstandMs = 100;

using TeilEmpfaenger = std::function<bool(const Treffer& teil, bool erster, bool letzter)>;

// The column names of the statements a worker has run, by the statement with its literals blanked: the Firebird
// driver reads them from the system tables column by column, which would cost every keystroke as much as the
// first screen of rows itself. Another database starts afresh ("select *" may differ).
class Spaltennamen
{
public:
    QStringList Lesen(QSqlQuery& q, const QString& sql, const tirvo::Verbindungsdaten& daten)
    {
        if (!(daten == m_daten)) {
            m_bekannt.clear();
            m_daten = daten;
        }
        static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
        const QString form = QString(sql).replace(literal, QStringLiteral("''"));
        auto it = m_bekannt.constFind(form);
        if (it != m_bekannt.constEnd())
            return *it;
        QStringList felder;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            felder << r.fieldName(i).toUpper();
        if (m_bekannt.size() > 64)
            m_bekannt.clear();
        m_bekannt.insert(form, felder);
        return felder;
    }

private:
    QHash<QString, QStringList> m_bekannt;
    tirvo::Verbindungsdaten m_daten;
};

// Runs one statement on the connection `name` of the calling worker thread and hands its rows on in parts: the first
// with `ersteZeilen` rows (fewer at the end), then the rest in parts; the last part comes with `letzter` set (and is
// the first, possibly empty, for a short result). A lost connection is opened again once, while no row has been
// handed on. `empfangen` answers false, or `ueberholt` true, to stop without a result. Returns the German error
// text, empty when the rows were handed on or the statement was stopped.
QString ausfuehren(const QString& name, const tirvo::Verbindungsdaten& daten, const QString& sql, int ersteZeilen,
                   Spaltennamen& spalten, const TeilEmpfaenger& empfangen, const std::function<bool()>& ueberholt)
{
    for (int versuch = 0;; ++versuch) {
        QString fehler;
        if (!tirvo::VerbindungOeffnen(name, daten, &fehler))
            return fehler;
        bool geliefert = false;
        QSqlError e;
        {
            QSqlQuery q(QSqlDatabase::database(name, false));
            q.setForwardOnly(true);
            if (q.exec(sql)) {
                Treffer teil;
                teil.felder = spalten.Lesen(q, sql, daten);
                const int spaltenzahl = static_cast<int>(teil.felder.size());
                QElapsedTimer uhr;
                uhr.start();
                qsizetype n = 0;
                while (q.next()) {
                    if ((++n & 0xFF) == 0 && ueberholt())
                        return {};
                    QVariantList zeile;
                    zeile.reserve(spaltenzahl);
                    for (int i = 0; i < spaltenzahl; ++i)
                        zeile << q.value(i);
                    teil.zeilen << zeile;
                    const bool voll = geliefert ? uhr.elapsed() >= TeilAbstandMs : teil.zeilen.size() >= ersteZeilen;
                    if (voll) {
                        if (!empfangen(teil, !geliefert, false))
                            return {};
                        geliefert = true;
                        teil.zeilen.clear();
                        uhr.restart();
                    }
                }
                e = q.lastError();
                if (!e.isValid()) {
                    empfangen(teil, !geliefert, true);
                    return {};
                }
            } else {
                e = q.lastError();
            }
        }
        if (!tirvo::VerbindungVerloren(e))
            return QStringLiteral("Fehler in der TIRVO-Datenbank: ") + tirvo::DatenbankText(e);
        QSqlDatabase::database(name, false).close();
        if (versuch > 0 || geliefert)
            return QStringLiteral("Die Verbindung zur TIRVO-Datenbank ist unterbrochen (%1): %2")
                .arg(tirvo::ServerBezeichnung(daten), tirvo::DatenbankText(e));
    }
}

void verbindungSchliessen(const QString& name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString antwortetNicht(const tirvo::Verbindungsdaten& daten)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(suchzeiten::MeldungAntwortetNicht),
                                          tirvo::ServerBezeichnung(daten));
}

// Opens a worker's connection through `arbeiter` (on its thread) and waits at most fristMs for it.
template <typename Arbeiter>
bool vorbereiten(Arbeiter* arbeiter, const QString& verbindung, int fristMs)
{
    auto offen = std::make_shared<std::atomic<int>>(-1);
    const tirvo::Verbindungsdaten daten = tirvo::VerbindungsdatenLesen(verbindung);
    QMetaObject::invokeMethod(arbeiter, [arbeiter, daten, offen] {
        QString fehler;
        offen->store(tirvo::VerbindungOeffnen(arbeiter->name(), daten, &fehler) ? 1 : 0);
    });
    WartenBis([&] { return offen->load() >= 0; }, fristMs);
    return offen->load() == 1;
}

} // namespace

void suchzeiten::Zuruecklassen(std::unique_ptr<QThread> thread)
{
    // Listed, never destroyed: a running thread must not be, and a listed one is no leak.
    static QMutex sperre;
    static auto* zurueckgelassen = new QList<QThread*>;
    QMutexLocker lock(&sperre);
    *zurueckgelassen << thread.release();
}

// Lives on the worker thread; QSqlDatabase connections belong to the thread that opened them.
class Sucharbeiter final : public QObject
{
    Q_OBJECT
public:
    explicit Sucharbeiter(std::shared_ptr<Hintergrundsuche::Auftragslage> lage)
        : m_lage(std::move(lage)), m_name(neuerVerbindungsname())
    {
    }
    const QString& name() const { return m_name; }

    Q_INVOKABLE void abarbeiten()
    {
        while (auto auftrag = m_lage->naechster()) {
            const quint64 g = auftrag->generation;
            const auto ueberholt = [this, g] { return m_lage->neueste.load() != g; };
            if (ueberholt())
                continue;
            const QString fehler = ausfuehren(
                m_name, auftrag->verbindung, auftrag->sql, Hintergrundsuche::ErsteZeilen, m_spalten,
                [&](const Treffer& teil, bool erster, bool letzter) {
                    emit teilGeholt(g, teil, erster, letzter);
                    return !ueberholt();
                },
                ueberholt);
            if (!fehler.isEmpty()) {
                Treffer t;
                t.fehler = fehler;
                emit teilGeholt(g, t, true, true);
            }
        }
    }

    void aufraeumen() { verbindungSchliessen(m_name); }

signals:
    void teilGeholt(quint64 generation, const Treffer& teil, bool erster, bool letzter);

private:
    std::shared_ptr<Hintergrundsuche::Auftragslage> m_lage;
    QString m_name;
    Spaltennamen m_spalten;
};

Hintergrundsuche::Hintergrundsuche(Trefferliste* liste, QObject* parent)
    : QObject(parent), m_liste(liste), m_lage(std::make_shared<Auftragslage>()), m_thread(std::make_unique<QThread>())
{
    qRegisterMetaType<Treffer>();
    m_arbeiter = new Sucharbeiter(m_lage);
    m_arbeiter->moveToThread(m_thread.get());
    connect(m_arbeiter, &Sucharbeiter::teilGeholt, this, &Hintergrundsuche::teilEmpfangen, Qt::QueuedConnection);
    m_frist.setSingleShot(true);
    m_frist.setInterval(suchzeiten::StandardFristMs);
    connect(&m_frist, &QTimer::timeout, this, &Hintergrundsuche::fristAbgelaufen);
    m_thread->setObjectName(QStringLiteral("Hintergrundsuche"));
    m_thread->start();
}

Hintergrundsuche::~Hintergrundsuche()
{
    Verwerfen();
    disconnect(m_arbeiter, nullptr, this, nullptr);
    suchzeiten::ArbeiterBeenden(m_thread, m_arbeiter);
}

quint64 Hintergrundsuche::Starten(const QString& sql, const std::optional<QString>& hinweis)
{
    if (hinweis) {
        Verwerfen();
        emit Fertig(*hinweis);
        return m_generation;
    }
    const quint64 g = ++m_generation;
    m_lage->neueste.store(g);
    const tirvo::Verbindungsdaten daten = tirvo::VerbindungsdatenLesen(m_verbindung);
    m_server = antwortetNicht(daten);
    {
        QMutexLocker lock(&m_lage->mutex);
        m_lage->wartend = Auftrag{g, sql, daten};
    }
    m_laeuft = true;
    m_frist.start();
    QMetaObject::invokeMethod(m_arbeiter, "abarbeiten", Qt::QueuedConnection);
    return g;
}

void Hintergrundsuche::Verwerfen()
{
    m_lage->neueste.store(++m_generation);
    m_laeuft = false;
    m_frist.stop();
    QMutexLocker lock(&m_lage->mutex);
    m_lage->wartend.reset();
}

bool Hintergrundsuche::Vorbereiten()
{
    return vorbereiten(m_arbeiter, m_verbindung, m_frist.interval());
}

std::optional<Hintergrundsuche::Auftrag> Hintergrundsuche::Auftragslage::naechster()
{
    QMutexLocker lock(&mutex);
    std::optional<Auftrag> a = std::move(wartend);
    wartend.reset();
    return a;
}

void Hintergrundsuche::teilEmpfangen(quint64 generation, const Treffer& teil, bool erster, bool letzter)
{
    if (generation != m_generation || !m_laeuft)
        return; // overtaken by a newer text, or given up
    if (!teil.fehler.isEmpty()) {
        beenden(teil.fehler);
        return;
    }
    m_frist.start();
    if (erster)
        m_liste->Oeffnen(teil);
    else
        m_liste->Anhaengen(teil.zeilen);
    if (letzter)
        m_laeuft = false;
    if (erster)
        emit Geoeffnet();
    if (letzter && generation == m_generation)
        beenden({});
}

void Hintergrundsuche::beenden(const QString& fehler)
{
    m_laeuft = false;
    m_frist.stop();
    emit Fertig(fehler);
}

void Hintergrundsuche::fristAbgelaufen()
{
    if (!m_laeuft)
        return;
    m_lage->neueste.store(++m_generation); // a late answer is dropped; a fetch still running stops
    beenden(m_server);
}

// The worker of TirvoAbfragen: one statement at a time, in the order asked.
class Abfragearbeiter final : public QObject
{
    Q_OBJECT
public:
    Abfragearbeiter() : m_name(neuerVerbindungsname()) {}
    const QString& name() const { return m_name; }

    void ausfuehrenFuer(quint64 nummer, const QString& sql, const tirvo::Verbindungsdaten& daten,
                        const std::shared_ptr<Treffer>& aus)
    {
        const QString fehler = ausfuehren(
            m_name, daten, sql, std::numeric_limits<int>::max(), m_spalten,
            [&](const Treffer& teil, bool, bool) {
                *aus = teil;
                return true;
            },
            [] { return false; });
        aus->fehler = fehler;
        emit erledigt(nummer);
    }
    void aufraeumen() { verbindungSchliessen(m_name); }

signals:
    void erledigt(quint64 nummer);

private:
    QString m_name;
    Spaltennamen m_spalten;
};

TirvoAbfragen::TirvoAbfragen(QObject* parent)
    : QObject(parent), m_thread(std::make_unique<QThread>()), m_arbeiter(new Abfragearbeiter)
{
    m_arbeiter->moveToThread(m_thread.get());
    m_thread->setObjectName(QStringLiteral("TirvoAbfragen"));
    m_thread->start();
}

TirvoAbfragen::~TirvoAbfragen()
{
    suchzeiten::ArbeiterBeenden(m_thread, m_arbeiter);
}

Treffer TirvoAbfragen::Abfragen(const QString& sql)
{
    static std::atomic<quint64> zaehler{0};
    const quint64 nummer = ++zaehler;
    auto aus = std::make_shared<Treffer>();
    const tirvo::Verbindungsdaten daten = tirvo::VerbindungsdatenLesen(m_verbindung);
    bool fertig = false;
    QEventLoop schleife;
    connect(m_arbeiter, &Abfragearbeiter::erledigt, &schleife, [&](quint64 n) {
        if (n == nummer) {
            fertig = true;
            schleife.quit();
        }
    });
    QTimer frist;
    frist.setSingleShot(true);
    connect(&frist, &QTimer::timeout, &schleife, &QEventLoop::quit);
    frist.start(m_fristMs);
    QMetaObject::invokeMethod(m_arbeiter,
                              [a = m_arbeiter, nummer, sql, daten, aus] { a->ausfuehrenFuer(nummer, sql, daten, aus); });
    schleife.exec(QEventLoop::ExcludeUserInputEvents);
    if (!fertig) {
        Treffer t;
        t.fehler = antwortetNicht(daten);
        return t;
    }
    return *aus;
}

bool TirvoAbfragen::Vorbereiten()
{
    return vorbereiten(m_arbeiter, m_verbindung, m_fristMs);
}

#include "hintergrundsuche.moc"
