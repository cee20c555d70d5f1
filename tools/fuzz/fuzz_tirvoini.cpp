// Feeds arbitrary bytes through everything the connection set-up does with TIRVO's settings file.
#include "tirvo/tirvoini.h"
#include "tirvo/tirvoverbindung.h"

#include "platform/registry.h"

#include <QDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registry::SpeicherortUmlenken(QDir::temp().filePath(QStringLiteral("fuzz_tirvoini_registry.ini")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray inhalt(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const tirvo::IniZeilen ini = tirvo::IniZeilenAus(inhalt);
    const QStringList liste = tirvo::MandantenListe(ini);
    QStringList namen{QString()};
    for (const QString& eintrag : liste)
        namen << tirvo::MandantenName(eintrag);
    for (const QString& name : namen) {
        const tirvo::IniVerbindung v = tirvo::IniVerbindungsdaten(ini.zeilen, name, QStringLiteral("C:\\TIRVO"));
        tirvo::ConnStrWerte w;
        w.vendorLib = v.vendorLib;
        w.passwort = v.passwort;
        w.ip = v.ip.value_or(QString());
        w.port = v.port.value_or(QString());
        w.pfad = v.pfad;
        const QString s = tirvo::VerbindungsstringBauen(w);
        const tirvo::Verbindungsziel z = tirvo::VerbindungszielAus(s);
        (void)tirvo::PasswortVerdeckt(s);
        (void)z;
    }
    // The same bytes as an own connection string.
    const QString eigener = QString::fromUtf8(inhalt.left(4096));
    (void)tirvo::VerbindungszielAus(eigener);
    (void)tirvo::PasswortVerdeckt(eigener);
    return 0;
}
