#include "app/hauptfenster.h"

#include "platform/registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace hauptfenster {
namespace {

void walk(const QString& pfad, bool tief, QStringList& dateien, QSet<QString>& besucht, std::atomic<int>* gefunden)
{
    QDirIterator it(pfad, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QChar trenner = QDir::separator();
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = info.fileName();
        if (!info.isDir()) {
            if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
                dateien.append(pfad + name);
                if (gefunden)
                    gefunden->fetch_add(1, std::memory_order_relaxed);
            }
        } else if (tief && !name.startsWith(QLatin1Char('.'))) {
            // A link back up the tree would otherwise never end the walk: each real folder is walked once.
            const QString echt = info.canonicalFilePath();
            if (besucht.contains(echt))
                continue;
            besucht.insert(echt);
            walk(pfad + name + trenner, tief, dateien, besucht, gefunden);
        }
    }
}

constexpr const char* AusgelieferteServiceRechner[] = {"KESTROVA-SERVICE1", "KESTROVA-SERVICE2"};

} // namespace

QStringList PdfDateienSuchen(const QString& pfad, bool mitUnterverzeichnissen, std::atomic<int>* gefunden)
{
    QStringList dateien;
    QSet<QString> besucht;
    besucht.insert(QFileInfo(pfad).canonicalFilePath());
    walk(pfad, mitUnterverzeichnissen, dateien, besucht, gefunden);
    return dateien;
}

QString KeinePdfMeldung(const QString& pfad)
{
    return QStringLiteral("Im Verzeichnis\n%1\nwurden keine PDF-Dateien gefunden.\nDieses Funktion sucht nur nach "
                          "PDF-Dateien!")
        .arg(pfad);
}

void FensterplatzSpeichern(const Fensterplatz& platz)
{
    if (platz.maximiert) {
        registry::SchreibeInteger(QStringLiteral("AVMax"), 1);
        return;
    }
    registry::SchreibeInteger(QStringLiteral("AVMax"), 0);
    registry::SchreibeInteger(QStringLiteral("AVHeight"), platz.rahmen.height());
    registry::SchreibeInteger(QStringLiteral("AVWidth"), platz.rahmen.width());
    registry::SchreibeInteger(QStringLiteral("AVLeft"), platz.rahmen.left());
    registry::SchreibeInteger(QStringLiteral("AVTop"), platz.rahmen.top());
}

std::optional<GespeicherterPlatz> FensterplatzLesen()
{
    if (!registry::WertExistiert(QStringLiteral("AVMax")))
        return std::nullopt;
    GespeicherterPlatz platz;
    if (registry::LeseInteger(QStringLiteral("AVMax")) == 1) {
        platz.maximieren = true;
        return platz;
    }
    if (registry::LeseInteger(QStringLiteral("AVMax")) != 0)
        return platz;
    auto lesen = [](const char* name) -> std::optional<int> {
        const QString n = QString::fromLatin1(name);
        if (!registry::WertExistiert(n))
            return std::nullopt;
        return registry::LeseInteger(n);
    };
    platz.links = lesen("AVLeft");
    platz.oben = lesen("AVTop");
    platz.hoehe = lesen("AVHeight");
    platz.breite = lesen("AVWidth");
    return platz;
}

QRect Anwenden(const GespeicherterPlatz& platz, QRect rahmen)
{
    if (platz.links)
        rahmen.moveLeft(*platz.links);
    if (platz.oben)
        rahmen.moveTop(*platz.oben);
    if (platz.hoehe)
        rahmen.setHeight(*platz.hoehe);
    if (platz.breite)
        rahmen.setWidth(*platz.breite);
    return rahmen;
}

QStringList ServiceRechner()
{
    const QString wert = registry::LeseString(QStringLiteral("ServiceRechner"));
    if (registry::WertExistiert(QStringLiteral("ServiceRechner")))
        return wert.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList liste;
    for (const char* name : AusgelieferteServiceRechner)
        liste.append(QString::fromLatin1(name));
    return liste;
}

bool IstServiceRechner(const QString& pcName)
{
    for (const QString& name : ServiceRechner()) {
        if (name.trimmed().compare(pcName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool Tastenfolge::Losgelassen(int taste, bool strg, bool umschalt, bool alt)
{
    // Releasing Ctrl itself ends the state "Ctrl held".
    if (strg && !umschalt && !alt && taste != Qt::Key_Control) {
        if (taste > 0 && taste <= 0xFF)
            m_sTest += QChar(taste);
    } else {
        m_sTest.clear();
    }
    return m_sTest == QLatin1String(Folge);
}

} // namespace hauptfenster
