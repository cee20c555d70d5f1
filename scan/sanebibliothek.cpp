/*
 * Loads libsane at run time and fills a table with the addresses of its functions, which sane()
 * keeps for all later calls.
 */
#include "scan/sanebibliothek.h"

#include "common/programmmodul.h"

namespace sanebibliothek {
namespace {

Funktionen laden()
{
    using programmmodul::Aufloesen;
    QLibrary& bibliothek = programmmodul::Systembibliothek({"sane", 1, "libsane"}, QStringLiteral("den Scanner"));
    Funktionen f{};
    // The field types come from sane.h, but the compiler can't compare them with the string, so
    // each name must match its field exactly.
    Aufloesen(bibliothek, f.init, "sane_init");
    Aufloesen(bibliothek, f.exit, "sane_exit");
    Aufloesen(bibliothek, f.get_devices, "sane_get_devices");
    Aufloesen(bibliothek, f.open, "sane_open");
    Aufloesen(bibliothek, f.close, "sane_close");
    Aufloesen(bibliothek, f.get_option_descriptor, "sane_get_option_descriptor");
    Aufloesen(bibliothek, f.control_option, "sane_control_option");
    Aufloesen(bibliothek, f.start, "sane_start");
    Aufloesen(bibliothek, f.get_parameters, "sane_get_parameters");
    Aufloesen(bibliothek, f.read, "sane_read");
    Aufloesen(bibliothek, f.cancel, "sane_cancel");
    return f;
}

} // namespace

const Funktionen& sane()
{
    // If laden() throws, the static stays uninitialised and the next call tries again.
    static const Funktionen funktionen = laden();
    return funktionen;
}

} // namespace sanebibliothek
