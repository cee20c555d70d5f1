// The physical limit of a durable hand-over, for the benchmark beside the program's: for each file a bare loop
// copies it in the kernel to a temporary name, flushes it, writes a small side file under a temporary name,
// flushes that, and renames both. No collision rule, no checks, no process per file.
//   bench_uebergabe_anker ZIEL DATEI...
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fehler(const std::string& was)
{
    std::fprintf(stderr, "%s: %s\n", was.c_str(), std::strerror(errno));
    return false;
}

bool uebergeben(const std::string& ziel, const std::string& quelle)
{
    std::string name = quelle.substr(quelle.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    const std::string tempDokument = ziel + "/~" + name + ".ablavo";
    const std::string tempIni = ziel + "/~" + name + ".ini.ablavo";

    const int ein = ::open(quelle.c_str(), O_RDONLY | O_CLOEXEC);
    if (ein < 0)
        return fehler(quelle);
    const int aus = ::open(tempDokument.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (aus < 0)
        return fehler(tempDokument);
    for (;;) {
        const ssize_t n = ::copy_file_range(ein, nullptr, aus, nullptr, 4 * 1024 * 1024, 0);
        if (n == 0)
            break;
        if (n < 0)
            return fehler(quelle);
    }
    ::close(ein);
    if (::fsync(aus) != 0 || ::close(aus) != 0)
        return fehler(tempDokument);

    static const char seitendatei[] = "TABLENAME=VERTRAG\r\nTIRVOIDNR=V100\r\n";
    const int ini = ::open(tempIni.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (ini < 0 || ::write(ini, seitendatei, sizeof seitendatei - 1) != sizeof seitendatei - 1 || ::fsync(ini) != 0
        || ::close(ini) != 0)
        return fehler(tempIni);

    if (::renameat2(AT_FDCWD, tempIni.c_str(), AT_FDCWD, (ziel + "/" + name + ".ini").c_str(), RENAME_NOREPLACE) != 0
        || ::renameat2(AT_FDCWD, tempDokument.c_str(), AT_FDCWD, (ziel + "/" + name + ".pdf").c_str(),
                       RENAME_NOREPLACE) != 0)
        return fehler(name);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("bench_uebergabe_anker ZIEL DATEI...\n", stderr);
        return 2;
    }
    for (int i = 2; i < argc; ++i)
        if (!uebergeben(argv[1], argv[i]))
            return 1;
    return 0;
}
