// Linked into the program itself, which thereby answers every dlopen of the process first.
//
// The embedded database engine looks for the ICU libraries by trying the version names from 4.0 to 7.19 one after
// the other, each of them twice and the bare major versions forty times: some 470 library searches until it meets
// the installed one, 15 to 20 ms at its start. Each search maps and unmaps the loader's cache and holds the
// loader's lock, which also stops the main thread's own library loads while the engine starts beside it.
//
// A name of the ICU family therefore goes to the loader only where the loader would find it: in its cache
// (/etc/ld.so.cache, read once) or as a file in a folder it searches for the asking library (its library path,
// LD_LIBRARY_PATH and the system's folders, as the loader itself tells). Any other such name, and one the loader
// has missed before, fails at once with the loader's own kind of message. Every other name goes to the loader as
// asked; so does everything when the cache is of a kind this does not read.
//
// The loader takes the program for the asking library now. A bare name asked by a library with a library path of
// its own is therefore looked up in that library's folders first and handed on with its path.

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using Oeffnen = void* (*)(const char*, int);

Oeffnen loaderOeffnen()
{
    static const auto oeffnen = reinterpret_cast<Oeffnen>(dlsym(RTLD_NEXT, "dlopen"));
    return oeffnen;
}

bool icuName(const char* datei) { return std::strncmp(datei, "libicu", 6) == 0; }

std::string dateiLesen(const char* pfad)
{
    std::string inhalt;
    const int fd = ::open(pfad, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return inhalt;
    char block[65536];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
        inhalt.append(block, std::size_t(n));
    ::close(fd);
    return inhalt;
}

template <typename T>
bool lesen(const std::string& daten, std::size_t stelle, T& wert)
{
    if (stelle > daten.size() || daten.size() - stelle < sizeof(T))
        return false;
    std::memcpy(&wert, daten.data() + stelle, sizeof(T));
    return true;
}

// The ICU names among the keys of the loader's cache (format 1.1, alone or after the old one); false when the
// cache is missing or of another kind.
bool cacheNamenLesen(std::set<std::string>& namen)
{
    static constexpr char Alt[] = "ld.so-1.7.0";
    static constexpr char Neu[] = "glibc-ld.so.cache1.1";
    constexpr std::size_t AltKopf = 16, AltEintrag = 12, NeuKopf = 48, NeuEintrag = 24;
    const std::string daten = dateiLesen("/etc/ld.so.cache");
    std::size_t beginn = 0;
    if (daten.compare(0, sizeof Alt - 1, Alt) == 0) {
        std::uint32_t alte = 0;
        if (!lesen(daten, sizeof Alt - 1 + 1, alte))
            return false;
        beginn = (AltKopf + std::size_t(alte) * AltEintrag + 7) & ~std::size_t(7);
    }
    if (daten.size() < beginn + NeuKopf || daten.compare(beginn, sizeof Neu - 1, Neu) != 0)
        return false;
    std::uint32_t anzahl = 0;
    if (!lesen(daten, beginn + 20, anzahl) || (daten.size() - beginn - NeuKopf) / NeuEintrag < anzahl)
        return false;
    // Each entry: flags, then the offsets of its name and its path from the start of this part.
    for (std::uint32_t i = 0; i < anzahl; ++i) {
        std::uint32_t schluessel = 0;
        lesen(daten, beginn + NeuKopf + std::size_t(i) * NeuEintrag + 4, schluessel);
        const std::size_t stelle = beginn + schluessel;
        const std::size_t ende = stelle < daten.size() ? daten.find('\0', stelle) : std::string::npos;
        if (ende == std::string::npos)
            return false;
        if (daten.compare(stelle, 6, "libicu") == 0)
            namen.insert(daten.substr(stelle, ende - stelle));
    }
    return true;
}

// The folders the loader searches for a name the library `map` asks for.
std::vector<std::string> suchordner(link_map* map)
{
    std::vector<std::string> ordner;
    Dl_serinfo groesse;
    if (dlinfo(map, RTLD_DI_SERINFOSIZE, &groesse) != 0)
        return ordner;
    std::vector<char> puffer(groesse.dls_size);
    auto* info = reinterpret_cast<Dl_serinfo*>(puffer.data());
    if (dlinfo(map, RTLD_DI_SERINFOSIZE, info) != 0 || dlinfo(map, RTLD_DI_SERINFO, info) != 0)
        return ordner;
    for (unsigned i = 0; i < info->dls_cnt; ++i)
        ordner.emplace_back(info->dls_serpath[i].dls_name);
    return ordner;
}

link_map* bibliothekBei(const void* adresse)
{
    Dl_info info;
    link_map* map = nullptr;
    return dladdr1(adresse, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ? map : nullptr;
}

bool eigenerSuchpfad(const link_map* map)
{
    for (const ElfW(Dyn)* d = map->l_ld; d && d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_RPATH || d->d_tag == DT_RUNPATH)
            return true;
    return false;
}

class Fundorte
{
public:
    bool Verfehlt(const char* datei, link_map* aufrufer)
    {
        const std::lock_guard<std::mutex> l(m_sperre);
        if (m_verfehlt.count(datei))
            return true;
        if (!m_cacheGelesen) {
            m_cacheBekannt = cacheNamenLesen(m_imCache);
            m_cacheGelesen = true;
        }
        if (!m_cacheBekannt || m_imCache.count(datei) || !aufrufer)
            return false;
        const std::vector<std::string>& ordner = ordnerVon(aufrufer);
        if (ordner.empty() || !pfadIn(ordner, datei).empty())
            return false;
        m_verfehlt.insert(datei);
        return true;
    }

    // The file `datei` in the first of the folders of a library with a library path of its own; empty otherwise.
    std::string EigenerFund(const char* datei, link_map* aufrufer)
    {
        if (!aufrufer || !eigenerSuchpfad(aufrufer))
            return {};
        const std::lock_guard<std::mutex> l(m_sperre);
        return pfadIn(ordnerVon(aufrufer), datei);
    }

    void Merken(const char* datei)
    {
        const std::lock_guard<std::mutex> l(m_sperre);
        m_verfehlt.insert(datei);
    }

private:
    // By the library's file: another library may later be loaded where an unloaded one was.
    const std::vector<std::string>& ordnerVon(link_map* map)
    {
        const std::string datei = map->l_name ? map->l_name : "";
        auto ordner = m_ordner.find(datei);
        if (ordner == m_ordner.end())
            ordner = m_ordner.emplace(datei, suchordner(map)).first;
        return ordner->second;
    }

    static std::string pfadIn(const std::vector<std::string>& ordner, const char* datei)
    {
        for (const std::string& o : ordner)
            if (const std::string pfad = o + '/' + datei; ::access(pfad.c_str(), F_OK) == 0)
                return pfad;
        return {};
    }

    std::mutex m_sperre;
    bool m_cacheGelesen = false;
    bool m_cacheBekannt = false;
    std::set<std::string> m_imCache;
    std::map<std::string, std::vector<std::string>> m_ordner;
    std::set<std::string> m_verfehlt;
};

// Made on first use and never destroyed: libraries are still opened and closed after static destructors ran.
Fundorte& fundorte()
{
    static auto* orte = new Fundorte;
    return *orte;
}

} // namespace

extern "C" void* dlopen(const char* datei, int modus)
{
    if (!datei || std::strchr(datei, '/'))
        return loaderOeffnen()(datei, modus);
    link_map* aufrufer = bibliothekBei(__builtin_return_address(0));
    const bool icu = icuName(datei);
    // A path below a file names nothing: the loader fails without a search and says why in dlerror().
    if (icu && fundorte().Verfehlt(datei, aufrufer))
        return loaderOeffnen()((std::string("/dev/null/") + datei).c_str(), modus);
    if (const std::string pfad = fundorte().EigenerFund(datei, aufrufer); !pfad.empty()) {
        // A library already there under that name is the one the loader would hand out, whoever asks.
        if (void* geladen = loaderOeffnen()(datei, modus | RTLD_NOLOAD))
            return geladen;
        return loaderOeffnen()(pfad.c_str(), modus);
    }
    void* bibliothek = loaderOeffnen()(datei, modus);
    if (!bibliothek && icu)
        fundorte().Merken(datei);
    return bibliothek;
}
