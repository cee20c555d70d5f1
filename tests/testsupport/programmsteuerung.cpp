/*
 * Drives a running program over a local socket with JSON, one object per line in each direction.
 * Verbinden has to succeed first; commands then go through Senden, which writes one and blocks
 * until a line comes back or the time is up. Senden also keeps the error text and the window list
 * of an answer for later queries.
 */
#include "tests/testsupport/programmsteuerung.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>

bool Programmsteuerung::Verbinden(const QString& name, int ms)
{
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < ms) {
        m_socket.connectToServer(name);
        if (m_socket.waitForConnected(1000))
            return true;
        // The socket must be unconnected before the next connectToServer; the pause gives the
        // program time to start listening.
        m_socket.abort();
        QThread::msleep(100);
    }
    m_fehler = m_socket.errorString();
    return false;
}

QJsonObject Programmsteuerung::Senden(QJsonObject befehl, int ms)
{
    m_socket.write(QJsonDocument(befehl).toJson(QJsonDocument::Compact) + '\n');
    m_socket.flush();
    QElapsedTimer uhr;
    uhr.start();
    while (!m_socket.canReadLine()) {
        // qMax keeps the wait at 1 ms or more, because a negative timeout would wait without end.
        if (uhr.elapsed() > ms || m_socket.state() != QLocalSocket::ConnectedState ||
            !m_socket.waitForReadyRead(int(qMax<qint64>(1, ms - uhr.elapsed())))) {
            // The answer may have come in just before the connection closed, so the buffer is
            // checked once more.
            if (m_socket.canReadLine())
                break;
            m_fehler = "keine Antwort auf " + QString::fromUtf8(QJsonDocument(befehl).toJson(QJsonDocument::Compact));
            return {{"ok", false}, {"error", m_fehler}};
        }
    }
    const QJsonObject antwort = QJsonDocument::fromJson(m_socket.readLine()).object();
    if (!antwort.value("ok").toBool())
        m_fehler = antwort.value("error").toString();
    if (antwort.contains("windows"))
        m_fenster = antwort.value("windows").toArray();
    return antwort;
}

bool Programmsteuerung::Ausfuehren(const QString& cmd, const QJsonObject& lookup, const QJsonObject& werte)
{
    QJsonObject befehl = lookup;
    for (auto it = werte.begin(); it != werte.end(); ++it)
        befehl.insert(it.key(), it.value());
    // Inserted last, cmd wins over an equal key in either object, as `werte` wins over `lookup`.
    befehl.insert("cmd", cmd);
    return Senden(befehl).value("ok").toBool();
}

QJsonArray Programmsteuerung::Zustaende(const QJsonArray& lookups)
{
    return Senden({{"cmd", "state"}, {"widgets", lookups}}).value("widgets").toArray();
}

QJsonObject Programmsteuerung::Zustand(const QJsonObject& lookup)
{
    return Zustaende(QJsonArray{lookup}).at(0).toObject();
}

QJsonArray Programmsteuerung::Fenster()
{
    // No widgets are needed here: Senden stores the windows that come with the answer.
    Senden({{"cmd", "state"}, {"widgets", QJsonArray{}}});
    return m_fenster;
}

QJsonObject Programmsteuerung::Widget(const QString& name, const QString& in)
{
    QJsonObject l{{"name", name}};
    if (!in.isEmpty())
        l.insert("in", in);
    return l;
}

void Programmsteuerung::Beenden(QProcess& programm, Programmsteuerung* steuerung)
{
    if (programm.state() == QProcess::NotRunning)
        return;
    if (steuerung)
        steuerung->Ausfuehren("click", Widget("tbBeenden"));
    if (!programm.waitForFinished(10000)) {
        programm.kill();
        programm.waitForFinished(5000);
    }
}
