#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>

// Passes bytes between the clients and the Firebird test server on a thread of its own; frozen, it passes nothing
// (a silent network, a server that holds a statement); cut, it drops every connection and refuses new ones (a
// stopped server) until it listens again.
class Relais final : public QObject
{
public:
    Relais();
    ~Relais() override;
    bool Lauschen(quint16 port = 0);
    quint16 Port() const { return m_port; }
    void Einfrieren(bool an);
    // Frozen, a client has sent bytes that wait: a statement is held.
    bool HaeltZurueck();
    void Trennen();

private:
    template <typename F>
    void auf(F&& f)
    {
        QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::BlockingQueuedConnection);
    }
    bool lauschen(quint16 port);
    void Trennen_();
    void weiterreichen();

    QThread m_faden;
    std::unique_ptr<QTcpServer> m_server;
    QList<std::pair<QTcpSocket*, QTcpSocket*>> m_paare;
    bool m_eingefroren = false;
    quint16 m_port = 0;
};

// Opens TIRVOConn on the TIRVO test database through the relay.
bool uberRelaisVerbinden(quint16 port);
