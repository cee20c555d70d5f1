#include "mail/curlbibliothek.h"

#include "common/programmmodul.h"

#include <QLibrary>

namespace curlbibliothek {
namespace {

template <class F> void aufloesen(QLibrary& bibliothek, F& funktion, const char* name)
{
    funktion = reinterpret_cast<F>(bibliothek.resolve(name));
    if (!funktion)
        throw programmmodul::ModulFehler(
            QStringLiteral("Der Bibliothek libcurl fehlt die Funktion %1; bitte installieren Sie libcurl neu.")
                .arg(QLatin1StringView(name))
                .toStdString());
}

Funktionen laden()
{
#ifdef Q_OS_WIN
    static QLibrary bibliothek(QStringLiteral("libcurl"));
#else
    static QLibrary bibliothek(QStringLiteral("curl"), 4);
#endif
    if (!bibliothek.load())
        throw programmmodul::ModulFehler(
            QStringLiteral("Die Bibliothek libcurl für den Mailversand fehlt: %1").arg(bibliothek.errorString()).toStdString());
    Funktionen f{};
    aufloesen(bibliothek, f.global_init, "curl_global_init");
    aufloesen(bibliothek, f.easy_init, "curl_easy_init");
    aufloesen(bibliothek, f.easy_setopt, "curl_easy_setopt");
    aufloesen(bibliothek, f.easy_perform, "curl_easy_perform");
    aufloesen(bibliothek, f.easy_getinfo, "curl_easy_getinfo");
    aufloesen(bibliothek, f.easy_cleanup, "curl_easy_cleanup");
    aufloesen(bibliothek, f.easy_strerror, "curl_easy_strerror");
    aufloesen(bibliothek, f.slist_append, "curl_slist_append");
    aufloesen(bibliothek, f.slist_free_all, "curl_slist_free_all");
    return f;
}

} // namespace

const Funktionen& curl()
{
    static const Funktionen funktionen = laden();
    return funktionen;
}

} // namespace curlbibliothek
