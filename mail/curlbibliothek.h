#pragma once

#include <curl/curl.h>

// libcurl is loaded with the first mail transfer, not with the program: it brings TLS, Kerberos, LDAP, SSH
// and more libraries along, whose loading would otherwise lengthen every start. The functions the mail
// transfers use.
namespace curlbibliothek {

struct Funktionen
{
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// Loaded on the first call and kept; thread-safe. Throws programmmodul::ModulFehler when libcurl is missing.
const Funktionen& curl();

} // namespace curlbibliothek
