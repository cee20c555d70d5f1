// Feeds arbitrary bytes, as a stored document content in arbitrary pieces, through the document view's writer:
// zlib streams (valid, corrupt, truncated, bombs) and plain bytes, under a cap. The writer must never write past
// the cap and must end every input with success or a German reason.
#include "tirvo/dokumentinhalt.h"

#include <QIODevice>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Counts what it is given and keeps nothing, so that a bomb costs no memory here.
class Senke final : public QIODevice
{
public:
    Senke() { open(QIODevice::WriteOnly); }
    qint64 geschrieben = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 laenge) override
    {
        geschrieben += laenge;
        return laenge;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // First byte: compressed or not and the size of the pieces; the rest is the content.
    const bool komprimiert = data[0] & 1;
    const qsizetype stueck = 1 + (data[0] >> 1) * 257 + data[1];
    constexpr qint64 Grenze = 8 * 1024 * 1024;
    Senke senke;
    dokumentinhalt::Inhaltsschreiber s(senke, komprimiert, Grenze, QStringLiteral("8 MB"));
    const char* inhalt = reinterpret_cast<const char*>(data + 2);
    const auto laenge = static_cast<qsizetype>(size - 2);
    bool ok = true;
    for (qsizetype i = 0; ok && i < laenge; i += stueck)
        ok = s.Schreiben(inhalt + i, std::min(stueck, laenge - i));
    ok = ok && s.Abschliessen();
    if (senke.geschrieben > Grenze || ok != s.Fehler().isEmpty() || !komprimiert && ok && senke.geschrieben != laenge)
        std::abort();
    return 0;
}
