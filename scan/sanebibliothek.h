#pragma once

#include <sane/sane.h>

// libsane is loaded with the first use of a scanner, not with the program: it brings USB and device libraries
// along, whose loading would otherwise lengthen every start. The functions the scanning uses.
namespace sanebibliothek {

struct Funktionen
{
    decltype(&::sane_init) init;
    decltype(&::sane_exit) exit;
    decltype(&::sane_get_devices) get_devices;
    decltype(&::sane_open) open;
    decltype(&::sane_close) close;
    decltype(&::sane_get_option_descriptor) get_option_descriptor;
    decltype(&::sane_control_option) control_option;
    decltype(&::sane_start) start;
    decltype(&::sane_get_parameters) get_parameters;
    decltype(&::sane_read) read;
    decltype(&::sane_cancel) cancel;
};

// Loaded on the first call and kept; thread-safe. Throws programmmodul::ModulFehler when libsane is missing.
const Funktionen& sane();

} // namespace sanebibliothek
