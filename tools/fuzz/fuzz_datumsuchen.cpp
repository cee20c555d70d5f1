// Date search of the full-text analysis on arbitrary text.
#include "pdf/volltextanalyse.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse)
{
    if (groesse == 0)
        return 0;
    const int option = daten[0] % 3;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(daten) + 1, static_cast<qsizetype>(groesse - 1));
    Volltextanalyse analyse(nullptr);
    analyse.TextSetzen(text);
    analyse.DatumSuchen(option);
    if (option != 0 && analyse.lbDatum.size() > 1)
        __builtin_trap();
    for (const QString& datum : analyse.lbDatum) {
        if (datum.size() != 10 || !DatumLesen(datum))
            __builtin_trap();
    }
    return 0;
}
