#include "tirvo/vorwaermung.h"

#include "platform/programmordner.h"
#include "settings/dm.h"

#include <QFileInfo>
#include <QSqlDatabase>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tirvo {

namespace {

// A connection of Qt's driver lives on the thread that made it: the warm-up's thread opens it, holds it until it
// is released, and closes it itself.
struct Vorwaermung
{
    std::mutex sperre;
    std::condition_variable geaendert;
    bool angemeldet = false; // the attachment is open, or failed
    bool freigegeben = false;
    std::thread faden;
};

std::mutex laufendeSperre;
std::shared_ptr<Vorwaermung> laufende;
std::atomic<int> zaehler{0}; // a warm-up left to finish by itself keeps its connection's name

void halten(const std::shared_ptr<Vorwaermung>& w, const Verbindungsziel& ziel)
{
    const QString name = QStringLiteral("TIRVOVorwaermung%1").arg(zaehler++);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(ziel.datenbank);
        db.setUserName(ziel.benutzer);
        db.open();
        std::unique_lock<std::mutex> l(w->sperre);
        w->angemeldet = true;
        w->geaendert.notify_all();
        w->geaendert.wait(l, [&] { return w->freigegeben; });
        l.unlock();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

std::optional<Verbindungsziel> EingebettetesZiel()
{
    GespeicherteVerbindung g;
    try {
        g = GespeicherteVerbindungLesen();
    } catch (const DatenbankFehler&) {
        return std::nullopt; // the connection check makes the table whole and tells
    }
    QString connStr = g.eigener;
    if (connStr.isEmpty()) {
        if (g.ip.isEmpty() || g.ip == QLatin1String(StandardIP) || g.pfad.isEmpty())
            return std::nullopt;
        ConnStrWerte werte;
        werte.tirvo5 = g.tirvover == QLatin1String("5");
        werte.vendorLib = g.vendorlib;
        werte.tirvoOrdner = programmordner::Pfad();
        werte.ip = g.ip;
        werte.port = g.port.isEmpty() ? QString::fromLatin1(StandardPort) : g.port;
        werte.pfad = g.pfad;
        connStr = VerbindungsstringBauen(werte);
    }
    // Only where the file lies and who opens it count: an own string's password may still be sealed.
    Verbindungsziel ziel = VerbindungszielAus(connStr);
    ziel.passwort.clear();
    if (ziel.odbc || !ziel.server.isEmpty() || !QFileInfo(ziel.datenbank).isFile())
        return std::nullopt;
    return ziel;
}

void VorwaermungStarten(const Verbindungsziel& ziel)
{
    std::lock_guard<std::mutex> l(laufendeSperre);
    if (laufende)
        return;
    laufende = std::make_shared<Vorwaermung>();
    laufende->faden = std::thread(halten, laufende, ziel);
}

void VorwaermungAbwarten(int fristMs)
{
    std::shared_ptr<Vorwaermung> w;
    {
        std::lock_guard<std::mutex> l(laufendeSperre);
        w = laufende;
    }
    if (!w)
        return;
    std::unique_lock<std::mutex> l(w->sperre);
    w->geaendert.wait_for(l, std::chrono::milliseconds(fristMs), [&] { return w->angemeldet; });
}

void VorwaermungBeenden()
{
    std::shared_ptr<Vorwaermung> w;
    {
        std::lock_guard<std::mutex> l(laufendeSperre);
        w.swap(laufende);
    }
    if (!w)
        return;
    bool angemeldet = false;
    {
        std::lock_guard<std::mutex> l(w->sperre);
        w->freigegeben = true;
        angemeldet = w->angemeldet;
        w->geaendert.notify_all();
    }
    // One still attaching (a file that does not answer) closes by itself when it is through.
    if (angemeldet)
        w->faden.join();
    else
        w->faden.detach();
}

} // namespace tirvo
