// Linked into the program itself, which thereby answers every dlopen of the process first.
//
// The embedded database engine looks for the ICU libraries by trying the version names from 4.0 to 7.19 one after
// the other, each of them twice and the bare major versions forty times: some 470 library searches until it meets
// the installed one, 15 to 20 ms at its start. Each search holds the loader's lock and unmaps its cache, which
// also stops the main thread's own library loads while the engine starts beside it. A name of the ICU family the
// loader has not found once is not looked for again in this process: it fails at once, with the loader's message.
// Every other name, and a name that was found, goes to the loader as asked.

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

using Oeffnen = void* (*)(const char*, int);

Oeffnen loaderOeffnen()
{
    static const auto oeffnen = reinterpret_cast<Oeffnen>(dlsym(RTLD_NEXT, "dlopen"));
    return oeffnen;
}

bool icuName(const char* datei) { return std::strncmp(datei, "libicu", 6) == 0 && !std::strchr(datei, '/'); }

// Made on first use and never destroyed: libraries are still opened and closed after static destructors ran.
std::mutex& verfehltSperre()
{
    static auto* sperre = new std::mutex;
    return *sperre;
}

std::set<std::string>& verfehlt()
{
    static auto* namen = new std::set<std::string>;
    return *namen;
}

} // namespace

extern "C" void* dlopen(const char* datei, int modus)
{
    if (!datei || !icuName(datei))
        return loaderOeffnen()(datei, modus);
    {
        const std::lock_guard<std::mutex> l(verfehltSperre());
        // A path below a file names nothing: the loader fails without a search and says why in dlerror().
        if (verfehlt().count(datei))
            return loaderOeffnen()((std::string("/dev/null/") + datei).c_str(), modus);
    }
    void* bibliothek = loaderOeffnen()(datei, modus);
    if (!bibliothek) {
        const std::lock_guard<std::mutex> l(verfehltSperre());
        verfehlt().insert(datei);
    }
    return bibliothek;
}
