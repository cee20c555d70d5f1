// Plate check and plate search of the full-text analysis on arbitrary text (OCR and PDF text are outside input).
#include "pdf/volltextanalyse.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(daten), static_cast<qsizetype>(groesse));
    Volltextanalyse analyse(nullptr);
    analyse.KzListeOrg = {QStringLiteral("MÜ"), QStringLiteral("MÜ")};
    analyse.KzListeFalsch = {QStringLiteral("MU"), QStringLiteral("MUE")};
    analyse.FindeKennzeichen(text);
    analyse.TextSetzen(text);
    analyse.KennzeichenSuchen(false);
    analyse.KennzeichenSuchen(true);
    for (const QString& kennzeichen : analyse.lbKennzeichen) {
        // A plate is at most 11 characters plus the blank before its digits, and starts with its district code.
        if (kennzeichen.size() > 13 || !kennzeichen.contains(QLatin1Char('-')) || !kennzeichen.at(0).isLetter())
            __builtin_trap();
    }
    return 0;
}
