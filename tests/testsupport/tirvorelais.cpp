/*
 * Forwards bytes between Firebird clients and the test server so that a test can hold back or cut
 * the traffic. The object lives on its own thread, and Lauschen, Einfrieren, HaeltZurueck and
 * Trennen hand their work over through auf, which blocks until it is done; so sockets and the
 * frozen flag are touched on that thread. Each client is paired with its own server connection,
 * and weiterreichen moves the waiting bytes of all pairs in both directions.
 */
#include "tests/testsupport/tirvorelais.h"

#include "tests/testsupport/firebirdtest.h"
#include "tirvo/tirvoconn.h"

#include <QSqlDatabase>

Relais::Relais()
{
    moveToThread(&m_faden);
    m_faden.start();
}

Relais::~Relais()
{
    // Sockets must be closed on the thread they live on, so this comes before quit. The call
    // blocks, so it must come from another thread; from m_faden itself it would deadlock.
    auf([this] {
        Trennen_();
        m_server.reset();
    });
    m_faden.quit();
    m_faden.wait();
}

bool Relais::Lauschen(quint16 port)
{
    bool ok = false;
    auf([&] { ok = lauschen(port); });
    return ok;
}

void Relais::Einfrieren(bool an)
{
    auf([&] {
        m_eingefroren = an;
        // Bytes that arrived while frozen have already sent their readyRead, so they are passed on
        // here.
        weiterreichen();
    });
}

bool Relais::HaeltZurueck()
{
    bool haelt = false;
    auf([&] {
        for (const auto& paar : m_paare)
            haelt = haelt || (m_eingefroren && paar.first->bytesAvailable() > 0);
    });
    return haelt;
}

void Relais::Trennen()
{
    auf([this] { Trennen_(); });
}

bool Relais::lauschen(quint16 port)
{
    m_server = std::make_unique<QTcpServer>();
    if (!m_server->listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_server->serverPort();
    connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_server->nextPendingConnection()) {
            auto* ziel = new QTcpSocket(this);
            client->setParent(this);
            m_paare << std::pair{client, ziel};
            ziel->connectToHost(firebirdtest::Server(), static_cast<quint16>(firebirdtest::Port()));
            connect(client, &QTcpSocket::readyRead, this, &Relais::weiterreichen);
            connect(ziel, &QTcpSocket::readyRead, this, &Relais::weiterreichen);
            connect(ziel, &QTcpSocket::connected, this, &Relais::weiterreichen);
        }
    });
    return true;
}

void Relais::Trennen_()
{
    if (m_server)
        m_server->close();
    for (auto& [client, ziel] : m_paare) {
        client->abort();
        ziel->abort();
    }
    m_paare.clear();
}

void Relais::weiterreichen()
{
    if (m_eingefroren)
        return;
    for (auto& [client, ziel] : m_paare) {
        // Until the server connection stands, the client's bytes stay in its buffer; the connected
        // signal leads back here.
        if (ziel->state() != QAbstractSocket::ConnectedState)
            continue;
        if (client->bytesAvailable())
            ziel->write(client->readAll());
        if (ziel->bytesAvailable())
            client->write(ziel->readAll());
    }
}

bool uberRelaisVerbinden(quint16 port)
{
    const QString name = QString::fromLatin1(tirvo::VerbindungsName);
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port);
    db.setDatabaseName(firebirdtest::TirvoTestDatenbank());
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setPassword(firebirdtest::Kennwort());
    return db.open();
}
