#pragma once

#ifdef ABLAVO_TEST_HOOKS

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

class QLocalServer;
class QLocalSocket;
class QWidget;

// Whole-program tests drive the running program through this: a local server that takes one JSON object per
// line and answers one per line. Widgets are found by object name and/or class, optionally below a top-level
// window (`window`: object name or class) and below an ancestor (`in`: object name), `visibleOnly` and `nth`
// (the n-th match, from 0) narrowing further. Actions that may open a modal window (clicks, keys) run just after the
// answer, so the next command is taken in while that window is open. Exists only in builds with test hooks.
//
// Commands (`cmd`): setText, click, check (`checked`), selectRow (`row`), setCurrentIndex (`index`),
// setCurrentText (`text`), doubleClick (optional `row`), trigger (an action of the widget by its `text`), key (`key`
// as QKeySequence text, optional `text`),
// state (`widgets`: a list of lookups), wait (`ms`), drop (onto the main window: `urls`, and `data` as format ->
// Base64 bytes).
class Teststeuerung final : public QObject
{
    Q_OBJECT
public:
    // Starts the server when the environment names one (ABLAVO_TEST_STEUERUNG); otherwise does nothing.
    static void StartenFallsGewuenscht();

private:
    explicit Teststeuerung(QObject* parent);
    void neueVerbindung();
    void lesen();
    void abarbeiten();
    QJsonObject ausfuehren(const QJsonObject& befehl);

    QLocalServer* m_server = nullptr;
    QPointer<QLocalSocket> m_socket;
    QByteArray m_puffer;
    int m_ausstehend = 0; // actions answered but not yet started
};

#endif
