#pragma once

#include <QApplication>

// The program's application object: a database or file error that a handler leaves uncaught reaches the user as a
// German message instead of ending the program.
class Anwendung final : public QApplication
{
    Q_OBJECT
public:
    Anwendung(int& argc, char** argv);
    bool notify(QObject* empfaenger, QEvent* ereignis) override;
};
