#pragma once

#include <QList>
#include <QString>

// The update server's answer and the request that asks for it.
namespace wartung {

struct UpdateDatei
{
    QString dateiId;
    QString url;     // with "http://" in front when it had no scheme
    QString ziel;    // target path in the program folder
    QString dateiNeu;
    QString zielVerz;
};

struct UpdateAntwort
{
    bool aktuell = false;       // "Die Version ist aktuell"
    bool hatDateien = false;    // the text names at least one "Datei:"
    QString neueVersion;        // after "Update auf Version:" up to "+#"
    QList<UpdateDatei> dateien; // in order, each FileID once
    QString verweigert;         // German reason when a record would write outside the program folder
};

// Reads the answer; targets are resolved against the program folder (placeholder "<PROGRAMMPFAD>").
UpdateAntwort UpdateAntwortLesen(const QString& text, const QString& programmOrdner);

// The version shown as the old one: "3.710" becomes "03.710".
QString AlteVersionAnzeigen(const QString& version);

// c(x): the request values enciphered for the update server (XOR with the agreed key, then Base64 in its URL
// form without padding, so the value needs no further encoding).
QString UpdateChiffre(const QString& wert, const QByteArray& schluessel);

struct UpdateAnfrage
{
    QString pcId;
    QString computer;
    QString benutzer;
    QString version;
    qint64 psum = 0;
};

QString UpdateAnfrageUrl(const QString& pruefAdresse, const UpdateAnfrage& a, const QByteArray& schluessel);

} // namespace wartung
