#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

// Opening files and addresses with the system's programs. The program uses one service, so a test can put a
// recording one in its place and see every path and address the program hands to the system.
class Dateioeffner
{
public:
    enum class Ergebnis { Geoeffnet, KeinProgramm, Fehler };
    virtual ~Dateioeffner() = default;
    // The system's "Open" for a file.
    virtual Ergebnis Oeffnen(const QString& pfad) = 0;
    // The system's choice of a program for a file (no program is associated with its type); false when this
    // system offers no such choice.
    virtual bool OeffnenMit(const QString& pfad) = 0;
    // A web or mail address with the system's handler.
    virtual bool AdresseOeffnen(const QUrl& adresse) = 0;
};

Dateioeffner& oeffner();
void OeffnerEinsetzen(std::unique_ptr<Dateioeffner> dienst);

// Opens nothing; records what it was asked, in order ("oeffnen:PATH", "oeffnenMit:PATH", "adresse:URL").
class AufzeichnenderOeffner final : public Dateioeffner
{
public:
    Ergebnis Oeffnen(const QString& pfad) override;
    bool OeffnenMit(const QString& pfad) override;
    bool AdresseOeffnen(const QUrl& adresse) override;
    QStringList Aufrufe;
    // What Oeffnen answers.
    Ergebnis Antwort = Ergebnis::Geoeffnet;
};
