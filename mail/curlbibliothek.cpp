/*
 * Binds the libcurl functions for the mail transfers at run time, in one table of pointers that is
 * filled on first use and shared by later callers.
 */
#include "mail/curlbibliothek.h"

#include "common/programmmodul.h"

namespace curlbibliothek {
namespace {

Funktionen laden()
{
    using programmmodul::Aufloesen;
    QLibrary& bibliothek =
        programmmodul::Systembibliothek({"curl", 4, "libcurl"}, QStringLiteral("den Mailversand"));
    Funktionen f{};
    Aufloesen(bibliothek, f.global_init, "curl_global_init");
    Aufloesen(bibliothek, f.easy_init, "curl_easy_init");
    Aufloesen(bibliothek, f.easy_setopt, "curl_easy_setopt");
    Aufloesen(bibliothek, f.easy_perform, "curl_easy_perform");
    Aufloesen(bibliothek, f.easy_getinfo, "curl_easy_getinfo");
    Aufloesen(bibliothek, f.easy_cleanup, "curl_easy_cleanup");
    Aufloesen(bibliothek, f.easy_strerror, "curl_easy_strerror");
    Aufloesen(bibliothek, f.slist_append, "curl_slist_append");
    Aufloesen(bibliothek, f.slist_free_all, "curl_slist_free_all");
    return f;
}

} // namespace

const Funktionen& curl()
{
    // Initialised once even when several threads arrive together; if laden throws, the next call
    // tries again.
    static const Funktionen funktionen = laden();
    return funktionen;
}

} // namespace curlbibliothek
