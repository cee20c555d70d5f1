#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QLocalServer;
class QLocalSocket;

// The program runs once per user session. A second start hands its complete command line to the running instance
// and waits until that instance has handled it; then it ends.
//
// A lock file stands in for the named mutex and orders the starts; a local socket server stands in for the hidden
// window that receives the command line. The message carries the command line as text (as the system gives it) and
// the exact argument list with the sender's current folder, so that no argument is split or merged on the way.

// "Last Win32 Error %d", with the code of the layer that failed.
class EinzelinstanzFehler final : public std::runtime_error
{
public:
    explicit EinzelinstanzFehler(int code);
    int Code() const { return m_code; }
    QString Text() const;

private:
    int m_code;
};

// The command-line text of an argument list (program path first), in the form SplitParamStr reads back.
QString KommandozeileAlsText(const QStringList& argumente);

class ZweiteInstanz final : public QObject
{
    Q_OBJECT
public:
    enum class Start {
        ErsteInstanz,    // go on starting; the lock is held until Bereitstellen()
        Uebergeben,      // a second start: the running instance has handled the command line; end with exit code 0
        NichtUebergeben, // a second start that could not hand over within 5000 ms; end with exit code 0
    };

    // Name of the guard: "AblavoTIRVO", or the value of ABLAVO_EINZELINSTANZ (tests run programs side by side).
    static QString StandardName();

    explicit ZweiteInstanz(const QString& name = StandardName(), QObject* parent = nullptr);
    ~ZweiteInstanz() override;

    // The guard; runs before the application object, any window and the settings database. argumente: the
    // process's arguments, program path first (main's argv). Throws EinzelinstanzFehler when a running instance
    // exists but cannot be reached.
    Start Pruefen(const QStringList& argumente);

    // First instance, once the application object exists: opens the receiver and gives the lock up.
    // Throws EinzelinstanzFehler when the receiver cannot be opened.
    void Bereitstellen();

    // Whether a first instance of this name runs and takes connections (the updater waits for its end).
    bool Antwortet(int fristMs = 500) const;

    // The command line received last (rcvStr, rcvValue) with its exact arguments and the sender's folder.
    QString rcvStr() const { return m_rcvStr; }
    int rcvValue() const { return m_rcvValue; }
    QStringList EmpfangeneArgumente() const { return m_rcvArgumente; }
    QString EmpfangenerOrdner() const { return m_rcvOrdner; }

    QString Name() const { return m_name; }
    QString ServerName() const { return m_serverName; }

signals:
    // After each reception. The sender waits until every slot connected directly has returned.
    void KommandozeileEmpfangen(const QString& text, const QStringList& argumente, const QString& arbeitsordner);

private:
    bool empfaengerVorhanden() const;
    Start uebergeben(const QStringList& argumente);
    void neueVerbindung();
    void lesen(QLocalSocket* socket);
    void abarbeiten();

    static constexpr qint32 AppNotifyValue = 0;
    static constexpr qint32 ForbidOtherInstance = 1;

    QString m_name;
    QString m_serverName;
    QLockFile m_mutex;
    bool m_mutexGehalten = false;
    QLocalServer* m_server = nullptr;
    QString m_rcvStr;
    qint32 m_rcvValue = 0;
    QStringList m_rcvArgumente;
    QString m_rcvOrdner;
    QList<QLocalSocket*> m_warteschlange;
    bool m_inBearbeitung = false;
};
