/*
 * Turns the update server's text answer into download records and builds the address that asks for
 * it. Reading scans the text for fixed markers: a file record runs from "Datei:" to "+#", is split
 * at "#", and has its target resolved against the program folder. One record with an inadmissible
 * target empties the whole list and leaves a reason instead, so a caller never gets part of a
 * refused update. On the request side each value is enciphered on its own and then joined in as a
 * numbered parameter. No state is kept between calls.
 */
#include "maintenance/updateantwort.h"

#include <QDir>
#include <QSet>

namespace wartung {

namespace {

constexpr auto Platzhalter = "<PROGRAMMPFAD>";

bool enthaeltOrdnerteile(const QString& name)
{
    // The name is later joined to a folder that has already been checked, so a separator, a drive
    // colon or a dot name would undo that check.
    return name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(u':') || name == u"." ||
           name == u"..";
}

// The target folder inside the program folder, or empty when it would lead out of it.
QString zielOrdner(const QString& zielVerz, const QString& programmOrdner)
{
    const qsizetype stelle = zielVerz.indexOf(QLatin1String(Platzhalter), 0, Qt::CaseInsensitive);
    if (stelle < 0)
        return {};
    QString rest = zielVerz;
    rest.remove(stelle, qsizetype(qstrlen(Platzhalter)));
    rest.replace(u'\\', u'/');
    const QString basis = QDir::cleanPath(QDir(programmOrdner).absolutePath());
    const QString ordner = QDir::cleanPath(basis + u'/' + rest);
    // cleanPath has resolved any "..": with "C:/Prog", "<PROGRAMMPFAD>\Daten" gives
    // "C:/Prog/Daten", while "<PROGRAMMPFAD>\..\Prog2" gives "C:/Prog2". The slash in the prefix
    // keeps that neighbour out, which a bare "C:/Prog" would let through.
    if (ordner != basis && !ordner.startsWith(basis + u'/'))
        return {};
    return ordner;
}

} // namespace

UpdateAntwort UpdateAntwortLesen(const QString& text, const QString& programmOrdner)
{
    UpdateAntwort a;
    a.aktuell = text.contains(QLatin1String("Die Version ist aktuell"));
    const QLatin1String versionMarke("Update auf Version:");
    if (const qsizetype v = text.indexOf(versionMarke); v >= 0) {
        const qsizetype anfang = v + versionMarke.size();
        const qsizetype ende = text.indexOf(QLatin1String("+#"), anfang);
        if (ende >= 0)
            a.neueVersion = text.mid(anfang, ende - anfang);
    }
    QSet<QString> gesehen;
    const QLatin1String dateiMarke("Datei:");
    for (qsizetype d = text.indexOf(dateiMarke); d >= 0; d = text.indexOf(dateiMarke, d + dateiMarke.size())) {
        a.hatDateien = true;
        const qsizetype anfang = d + dateiMarke.size();
        const qsizetype ende = text.indexOf(QLatin1String("+#"), anfang);
        // A last record without "+#" runs to the end of the text, which is what length -1 means to
        // mid().
        const QStringList felder = text.mid(anfang, ende < 0 ? -1 : ende - anfang).split(u'#');
        if (felder.size() < 8)
            continue;
        UpdateDatei datei;
        datei.dateiId = felder[0];
        datei.dateiNeu = felder[1];
        datei.url = felder[6];
        // The target is the last field and may itself contain "#", so everything from field 7 on
        // is joined again.
        datei.zielVerz = felder.mid(7).join(u'#');
        // The first record with an ID wins; a repeat is dropped before its target is looked at.
        if (gesehen.contains(datei.dateiId))
            continue;
        gesehen.insert(datei.dateiId);
        const QString ordner = zielOrdner(datei.zielVerz, programmOrdner);
        if (ordner.isEmpty() || enthaeltOrdnerteile(datei.dateiNeu)) {
            a.verweigert = QStringLiteral("Die Update-Datei \"%1\" mit dem Ziel \"%2\" läge außerhalb des Programmordners.")
                               .arg(datei.dateiNeu, datei.zielVerz);
            a.dateien.clear();
            return a;
        }
        datei.ziel = QDir(ordner).filePath(datei.dateiNeu);
        if (!datei.url.startsWith(QLatin1String("HTTP"), Qt::CaseInsensitive))
            datei.url.prepend(QLatin1String("http://"));
        a.dateien.append(datei);
    }
    return a;
}

QString AlteVersionAnzeigen(const QString& version)
{
    const QString v = version.trimmed();
    const qsizetype punkt = v.indexOf(u'.');
    // A dot at index 0 or 1, or none at all (-1), gets the leading zero; "03.710" has its dot at 2
    // and stays as it is.
    return punkt <= 1 ? QStringLiteral("0") + v : v;
}

QString UpdateChiffre(const QString& wert, const QByteArray& schluessel)
{
    QByteArray daten = wert.toUtf8();
    // The key repeats over the UTF-8 bytes. Testing for an empty key here also keeps the modulo
    // below from dividing by zero.
    for (qsizetype i = 0; i < daten.size() && !schluessel.isEmpty(); ++i)
        daten[i] = char(daten[i] ^ schluessel[i % schluessel.size()]);
    return QString::fromLatin1(daten.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString UpdateAnfrageUrl(const QString& pruefAdresse, const UpdateAnfrage& a, const QByteArray& schluessel)
{
    // The enciphered values use only letters, digits, "-" and "_", which URL encoding keeps as they are.
    const auto c = [&](const QString& x) { return UpdateChiffre(x, schluessel); };
    return pruefAdresse + QStringLiteral("?p1=") + c(a.pcId) + QStringLiteral("&p2=") + c(a.computer) +
           QStringLiteral("&p3=") + c(a.benutzer) + QStringLiteral("&p4=") + c(a.version) + QStringLiteral("&p5=") +
           c(QString::number(a.psum));
}

} // namespace wartung
