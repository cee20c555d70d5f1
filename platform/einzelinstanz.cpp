#include "platform/einzelinstanz.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr quint32 Kennung = 0x41545a49; // "ATZI"
constexpr quint32 Fassung = 1;
constexpr quint32 HoechsteLaenge = 64u * 1024u * 1024u;
constexpr int MutexWarten = 5000;

QString ordnerFuerSchutz()
{
    // Per user: the session's runtime folder (only the user may enter it), else the temporary folder, where the
    // names carry the user.
    const QString laufzeit = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!laufzeit.isEmpty() && QFileInfo(laufzeit).isDir())
        return laufzeit;
    return QDir::tempPath();
}

QString benutzerKennung()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

void schreibeZahl(QByteArray& ziel, quint32 zahl)
{
    const auto be = qToBigEndian(zahl);
    ziel.append(reinterpret_cast<const char*>(&be), sizeof be);
}

void schreibeText(QByteArray& ziel, const QString& text)
{
    schreibeZahl(ziel, quint32(text.size()));
    for (const QChar c : text) {
        const auto be = qToBigEndian(c.unicode());
        ziel.append(reinterpret_cast<const char*>(&be), sizeof be);
    }
}

// Frame: length, then identifier, version, dwData, text, folder, number of arguments, arguments.
QByteArray nachricht(const QString& text, const QStringList& argumente, const QString& ordner, qint32 dwData)
{
    QByteArray inhalt;
    schreibeZahl(inhalt, Kennung);
    schreibeZahl(inhalt, Fassung);
    schreibeZahl(inhalt, quint32(dwData));
    schreibeText(inhalt, text);
    schreibeText(inhalt, ordner);
    schreibeZahl(inhalt, quint32(argumente.size()));
    for (const QString& a : argumente)
        schreibeText(inhalt, a);
    QByteArray rahmen;
    schreibeZahl(rahmen, quint32(inhalt.size()));
    return rahmen + inhalt;
}

// Reads a message; every length is checked against what is left.
class Leser
{
public:
    explicit Leser(QByteArrayView daten) : m_daten(daten) {}
    bool Zahl(quint32& zahl)
    {
        if (m_daten.size() - m_pos < 4)
            return false;
        zahl = qFromBigEndian<quint32>(m_daten.data() + m_pos);
        m_pos += 4;
        return true;
    }
    bool Text(QString& text)
    {
        quint32 laenge = 0;
        if (!Zahl(laenge) || quint64(laenge) * 2 > quint64(m_daten.size() - m_pos))
            return false;
        text.resize(laenge);
        for (quint32 i = 0; i < laenge; ++i)
            text[i] = QChar(qFromBigEndian<quint16>(m_daten.data() + m_pos + 2 * qsizetype(i)));
        m_pos += 2 * qsizetype(laenge);
        return true;
    }
    bool AmEnde() const { return m_pos == m_daten.size(); }

private:
    QByteArrayView m_daten;
    qsizetype m_pos = 0;
};

} // namespace

EinzelinstanzFehler::EinzelinstanzFehler(int code)
    : std::runtime_error("Last Win32 Error " + std::to_string(code)), m_code(code)
{
}

QString EinzelinstanzFehler::Text() const
{
    return QStringLiteral("Last Win32 Error %1").arg(m_code);
}

QString KommandozeileAlsText(const QStringList& argumente)
{
    // Quoted as the program's own splitting reads it back: a parameter with blanks or control characters between
    // double quotes. A double quote inside a parameter has no such form; the exact list travels beside the text.
    QStringList teile;
    for (const QString& a : argumente) {
        const bool quoten = std::any_of(a.begin(), a.end(), [](QChar c) { return c.unicode() <= u' '; });
        teile << (quoten ? u'"' + a + u'"' : a);
    }
    return teile.join(u' ');
}

QString ZweiteInstanz::StandardName()
{
    const QString name = qEnvironmentVariable("ABLAVO_EINZELINSTANZ");
    return name.isEmpty() ? QStringLiteral("AblavoTIRVO") : name;
}

ZweiteInstanz::ZweiteInstanz(const QString& name, QObject* parent)
    : QObject(parent),
      m_name(name),
#ifdef Q_OS_WIN
      m_serverName(name + u'-' + benutzerKennung()),
#else
      m_serverName(QDir(ordnerFuerSchutz()).filePath(name + u'-' + benutzerKennung() + QStringLiteral(".socket"))),
#endif
      m_mutex(QDir(ordnerFuerSchutz()).filePath(name + u'-' + benutzerKennung() + QStringLiteral(".lock")))
{
    // Only a dead holder makes the lock stale, never its age.
    m_mutex.setStaleLockTime(0);
}

ZweiteInstanz::~ZweiteInstanz()
{
    if (m_server)
        m_server->close();
    if (m_mutexGehalten)
        m_mutex.unlock();
    m_rcvStr.clear();
}

ZweiteInstanz::Start ZweiteInstanz::Pruefen(const QStringList& argumente)
{
    // Wait for the lock in short steps, so that no start misses a short free moment between hand-offs.
    QDeadlineTimer frist(MutexWarten);
    for (;;) {
        if (m_mutex.tryLock(0)) {
            m_mutexGehalten = true;
            break;
        }
        if (m_mutex.error() != QLockFile::LockFailedError) {
            // The lock cannot be made here at all; the receiver alone decides then.
            break;
        }
        if (frist.hasExpired())
            return Start::NichtUebergeben;
        QThread::msleep(10);
    }

    const Start start = uebergeben(argumente);
    if (start != Start::ErsteInstanz && m_mutexGehalten) {
        m_mutex.unlock();
        m_mutexGehalten = false;
    }
    return start;
}

bool ZweiteInstanz::empfaengerVorhanden() const
{
#ifdef Q_OS_WIN
    const QString rohr = QStringLiteral("\\\\.\\pipe\\") + m_serverName;
    return WaitNamedPipeW(reinterpret_cast<const wchar_t*>(rohr.utf16()), 1) || GetLastError() != ERROR_FILE_NOT_FOUND;
#else
    return QFileInfo::exists(m_serverName);
#endif
}

bool ZweiteInstanz::Antwortet(int fristMs) const
{
    if (!empfaengerVorhanden())
        return false;
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    const bool verbunden = probe.waitForConnected(fristMs);
    probe.abort();
    return verbunden;
}

ZweiteInstanz::Start ZweiteInstanz::uebergeben(const QStringList& argumente)
{
    // Without a receiver this is the first instance; it needs no socket before its application object exists.
    if (!empfaengerVorhanden())
        return Start::ErsteInstanz;

    // Sockets need an application object; a second start lives only through this call, so it gets a bare one.
    int argc = 1;
    char programm[] = "AblavoTIRVO";
    char* argv[] = {programm, nullptr};
    std::unique_ptr<QCoreApplication> behelf;
    if (!QCoreApplication::instance())
        behelf = std::make_unique<QCoreApplication>(argc, argv);

    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    if (!probe.waitForConnected(MutexWarten)) {
        const auto fehler = probe.error();
        // Left behind by an instance that ended abnormally.
        if (fehler == QLocalSocket::ServerNotFoundError || fehler == QLocalSocket::ConnectionRefusedError)
            return Start::ErsteInstanz;
        throw EinzelinstanzFehler(static_cast<int>(fehler));
    }

#ifdef Q_OS_WIN
    const QString text = QString::fromWCharArray(GetCommandLineW());
#else
    const QString text = KommandozeileAlsText(argumente);
#endif
    probe.write(nachricht(text, argumente, QDir::currentPath(), AppNotifyValue));
    while (probe.bytesToWrite() > 0 && probe.state() == QLocalSocket::ConnectedState)
        probe.waitForBytesWritten(1000);
    // As with a sent window message: wait until the running instance has handled it, however long that takes,
    // unless it goes away. The answer itself is not used.
    while (probe.bytesAvailable() < qint64(sizeof(qint32)) && probe.state() == QLocalSocket::ConnectedState)
        probe.waitForReadyRead(1000);
    probe.abort();
    return Start::Uebergeben;
}

void ZweiteInstanz::Bereitstellen()
{
    if (m_server)
        return;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ZweiteInstanz::neueVerbindung);
    if (!m_server->listen(m_serverName)) {
        // Left behind by an instance that ended abnormally: nobody answered on it while we hold the lock.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName)) {
            const int code = static_cast<int>(m_server->serverError());
            delete m_server;
            m_server = nullptr;
            throw EinzelinstanzFehler(code);
        }
    }
    if (m_mutexGehalten) {
        m_mutex.unlock();
        m_mutexGehalten = false;
    }
}

void ZweiteInstanz::neueVerbindung()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { lesen(socket); });
        lesen(socket);
    }
}

void ZweiteInstanz::lesen(QLocalSocket* socket)
{
    if (m_warteschlange.contains(socket) || socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    quint32 laenge = 0;
    Leser(socket->peek(sizeof(quint32))).Zahl(laenge);
    if (laenge > HoechsteLaenge) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32)) + laenge)
        return;
    m_warteschlange << socket;
    abarbeiten();
}

void ZweiteInstanz::abarbeiten()
{
    // A handler that waits lets events in; a further command line waits until the one before it is done.
    if (m_inBearbeitung)
        return;
    m_inBearbeitung = true;
    while (!m_warteschlange.isEmpty()) {
        QLocalSocket* socket = m_warteschlange.takeFirst();
        quint32 laenge = 0;
        const QByteArray rahmen = socket->read(sizeof(quint32));
        Leser(rahmen).Zahl(laenge);
        const QByteArray inhalt = socket->read(laenge);
        Leser ein(inhalt);
        quint32 kennung = 0;
        quint32 fassung = 0;
        quint32 dwData = 0;
        quint32 anzahl = 0;
        QString text;
        QString ordner;
        QStringList argumente;
        bool gut = ein.Zahl(kennung) && kennung == Kennung && ein.Zahl(fassung) && fassung == Fassung &&
                   ein.Zahl(dwData) && ein.Text(text) && ein.Text(ordner) && ein.Zahl(anzahl);
        for (quint32 i = 0; gut && i < anzahl; ++i) {
            QString a;
            gut = ein.Text(a);
            argumente << a;
        }
        if (!gut || !ein.AmEnde()) {
            socket->abort();
            continue;
        }
        m_rcvStr = text;
        m_rcvValue = static_cast<qint32>(dwData);
        m_rcvArgumente = argumente;
        m_rcvOrdner = ordner;
        emit KommandozeileEmpfangen(text, argumente, ordner);
        if (socket->state() == QLocalSocket::ConnectedState) {
            QByteArray antwort;
            schreibeZahl(antwort, quint32(ForbidOtherInstance));
            socket->write(antwort);
            socket->flush();
            socket->disconnectFromServer();
        }
    }
    m_inBearbeitung = false;
}
