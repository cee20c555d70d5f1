#pragma once

#include <QByteArray>
#include <QString>

// Signed updates: beside every file of an update lies address + ".sig", a statement of what the file is, signed
// with the maker's Ed25519 key. The program holds only the public key; nothing is placed that it cannot check.
namespace wartung {

struct UpdateErklaerung
{
    QString produkt;
    QString version;
    QString datei;   // DateiNeu of the answer
    QString ziel;    // ZielVerz of the answer
    qint64 groesse = -1;
    QByteArray sha256; // raw bytes
};

// ".sig": the Base64 signature on the first line, then the statement it signs, "Name=Wert" lines.
bool UpdateSignaturLesen(const QByteArray& sigDatei, const QByteArray& oeffentlicherSchluessel, UpdateErklaerung& aus,
                         QString* fehler);

// The statement as the signing tool writes it and UpdateSignaturLesen reads it.
QByteArray UpdateErklaerungText(const UpdateErklaerung& e);

// The public key compiled into this build.
QByteArray UpdatePruefschluessel();

// "03.711" is newer than "03.710"; numbers compared part by part.
bool VersionNeuer(const QString& neu, const QString& alt);

} // namespace wartung
