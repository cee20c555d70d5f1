#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>

// A small HTTP server on 127.0.0.1 for tests: each path answers as configured, also in the faulty ways a real
// server or network does (a status, a stall, a body cut short).
class HttpTestserver final : public QObject
{
    Q_OBJECT
public:
    struct Antwort
    {
        int status = 200;
        QByteArray inhalt;
        bool stocken = false;     // sends the header and then nothing
        bool abschneiden = false; // announces the whole length, sends half, closes
    };

    HttpTestserver();
    QString Adresse() const; // "http://127.0.0.1:PORT"
    void Setzen(const QString& pfad, const Antwort& antwort) { m_antworten.insert(pfad, antwort); }
    const QStringList& Anfragen() const { return m_anfragen; } // path and query of every request

private:
    void beantworten(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QString, Antwort> m_antworten;
    QStringList m_anfragen;
};
