#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QString>

// The test side of the program's test control: connects to the running program's local server (the name given
// it in ABLAVO_TEST_STEUERUNG) and sends one command at a time. A lookup is a JSON object with `name`, `class`,
// `window`, `in`, `visibleOnly`, `nth`; `Widget` builds the usual one.
class Programmsteuerung final
{
public:
    // Tries until the program listens or the time is up.
    bool Verbinden(const QString& name, int ms = 30000);
    // The program's answer (`ok`, `error`, ...); an answer with `ok` false when the program does not answer.
    QJsonObject Senden(QJsonObject befehl, int ms = 60000);
    bool Ausfuehren(const QString& cmd, const QJsonObject& lookup, const QJsonObject& werte = {});

    // The state of one widget (`found` false when there is none) and of several at once.
    QJsonObject Zustand(const QJsonObject& lookup);
    QJsonArray Zustaende(const QJsonArray& lookups);
    // The visible top-level windows as the last state command saw them.
    QJsonArray Fenster();
    // Polls the state until `bedingung` holds for it (true) or the time is up.
    template <typename Bedingung>
    bool WartenBis(const QJsonObject& lookup, Bedingung&& bedingung, int ms = 15000);

    static QJsonObject Widget(const QString& name, const QString& in = {});
    // Ends a running program as its user does ("Beenden", through `steuerung` when there is one) and kills it when it
    // has not ended within 10 s.
    static void Beenden(QProcess& programm, Programmsteuerung* steuerung);
    QString LetzterFehler() const { return m_fehler; }

private:
    QLocalSocket m_socket;
    QString m_fehler;
    QJsonArray m_fenster;
};

template <typename Bedingung>
bool Programmsteuerung::WartenBis(const QJsonObject& lookup, Bedingung&& bedingung, int ms)
{
    for (int vergangen = 0;; vergangen += 50) {
        if (bedingung(Zustand(lookup)))
            return true;
        if (vergangen >= ms)
            return false;
        Senden({{"cmd", "wait"}, {"ms", 50}});
    }
}
