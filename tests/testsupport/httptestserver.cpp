/*
 * Answers HTTP requests from a table of prepared replies. Each accepted socket calls beantworten
 * when bytes arrive, which logs the target, looks up its path and writes the reply. This all
 * happens in signal handlers, so the object's thread must run its event loop.
 */
#include "httptestserver.h"

#include <QTcpSocket>
#include <QUrl>

HttpTestserver::HttpTestserver()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { beantworten(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString HttpTestserver::Adresse() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

void HttpTestserver::beantworten(QTcpSocket* socket)
{
    // Until the blank line after the headers is there, peek leaves the bytes buffered for the next
    // readyRead.
    if (!socket->canReadLine() || !socket->peek(1 << 16).contains("\r\n\r\n"))
        return;
    const QList<QByteArray> zeile = socket->readLine().trimmed().split(' ');
    socket->readAll();
    if (zeile.size() < 2)
        return;
    const QString ziel = QString::fromUtf8(zeile[1]);
    m_anfragen << ziel;
    // The lookup drops the query, the log keeps it: /a?x=1 is answered as /a.
    const auto a = m_antworten.constFind(QUrl(ziel).path());
    const Antwort antwort = a != m_antworten.cend() ? *a : Antwort{404, "nicht gefunden", false, false};
    socket->write("HTTP/1.1 " + QByteArray::number(antwort.status) + " X\r\nContent-Length: " +
                  QByteArray::number(antwort.inhalt.size()) + "\r\nConnection: close\r\n\r\n");
    if (antwort.stocken) {
        socket->flush();
        return;
    }
    socket->write(antwort.abschneiden ? antwort.inhalt.left(antwort.inhalt.size() / 2) : antwort.inhalt);
    socket->disconnectFromHost();
}
