#pragma once

#include "platform/meldungen.h"

#include <QString>
#include <QTemporaryDir>

// A temporary program folder with its own per-user values, and a scripted message service. Child processes
// started by the test inherit both through the environment.
class Testumgebung final
{
public:
    Testumgebung();
    ~Testumgebung();

    QString Ordner() const { return m_ordner.path(); }
    QString Datei(const QString& name) const;
    GeskripteteMeldungen& Meldungen() { return *m_meldungen; }

private:
    QTemporaryDir m_ordner;
    GeskripteteMeldungen* m_meldungen = nullptr;
};

// Path of a file below the source tree (fixtures, data).
QString QuellDatei(const QString& relativ);
// Path of a program built into the build tree: bin/ holds the programs users run, werkzeuge/ every other tool.
QString Programm(const QString& name);
