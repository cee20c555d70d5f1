// The program's answer to library searches: a name of the ICU family goes to the loader only where the loader would
// find it, and one missed once fails at once afterwards; every other name goes to the loader as asked, a bare name
// from a library with a library path of its own found in that path.
#include <QFile>
#include <QTest>

#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" void* attrappeOeffnen(const char* name);

namespace {

// The ICU that Qt brought into the process, as the loader knows it (libicuuc.so.NN).
QByteArray geladenesIcu()
{
    QByteArray name;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* ziel) {
            const char* basis = std::strrchr(info->dlpi_name, '/');
            if (basis && std::strncmp(basis + 1, "libicuuc.so.", 12) == 0) {
                *static_cast<QByteArray*>(ziel) = QByteArray(basis + 1);
                return 1;
            }
            return 0;
        },
        &name);
    // libicuuc.so.72.1 is the file; the name asked for is its soname
    const int zweiterPunkt = name.indexOf('.', name.indexOf(".so.") + 4);
    return zweiterPunkt > 0 ? name.left(zweiterPunkt) : name;
}

QString fehlertext()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

class TestBibliothekssuche : public QObject
{
    Q_OBJECT
private slots:
    void namen_data();
    void namen();
    void verfehlterNameWirdNichtWiederGesucht();
    void eigenerSuchpfadEinerBibliothek();
};

void TestBibliothekssuche::namen_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("gefunden");
    QTest::newRow("das geladene ICU") << geladenesIcu() << true;
    QTest::newRow("ICU-Version, die es nicht gibt") << QByteArray("libicuuc.so.5_2") << false;
    QTest::newRow("ICU i18n, die es nicht gibt") << QByteArray("libicui18n.so.419") << false;
    QTest::newRow("andere Bibliothek, die es nicht gibt") << QByteArray("libgibtsnicht.so.1") << false;
    QTest::newRow("andere Bibliothek") << QByteArray("libz.so.1") << true;
}

void TestBibliothekssuche::namen()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, gefunden);
    QVERIFY(name.startsWith("lib"));
    // Twice: the second answer, from what the first search found, is the same and says why.
    for (int mal = 0; mal < 2; ++mal) {
        void* bibliothek = dlopen(name.constData(), RTLD_LAZY);
        const QString fehler = fehlertext();
        QCOMPARE(bibliothek != nullptr, gefunden);
        if (bibliothek)
            dlclose(bibliothek);
        else
            QVERIFY2(fehler.contains(QString::fromLatin1(name)), qPrintable(fehler));
    }
}

void TestBibliothekssuche::verfehlterNameWirdNichtWiederGesucht()
{
    // The test program's library path is this folder; names below start as ICU's do.
    const QString ordner = QStringLiteral(ABLAVO_SUCHORDNER);
    const QString verfehlt = ordner + QStringLiteral("/libicuattrappe.so.1");
    const QString neu = ordner + QStringLiteral("/libicuattrappe.so.2");
    QFile::remove(verfehlt);
    QFile::remove(neu);
    const auto aufraeumen = qScopeGuard([&] {
        QFile::remove(verfehlt);
        QFile::remove(neu);
    });
    QVERIFY(!dlopen("libicuattrappe.so.1", RTLD_LAZY));
    QVERIFY(QFile::copy(QStringLiteral(ABLAVO_ATTRAPPE), verfehlt));
    QVERIFY(QFile::copy(QStringLiteral(ABLAVO_ATTRAPPE), neu));

    QVERIFY(!dlopen("libicuattrappe.so.1", RTLD_LAZY));
    QVERIFY(fehlertext().contains(QStringLiteral("libicuattrappe.so.1")));
    void* gefunden = dlopen("libicuattrappe.so.2", RTLD_LAZY);
    QVERIFY2(gefunden, qPrintable(fehlertext()));
    using Funktion = int (*)();
    QCOMPARE(reinterpret_cast<Funktion>(dlsym(gefunden, "attrappe"))(), 42);
    dlclose(gefunden);
}

void TestBibliothekssuche::eigenerSuchpfadEinerBibliothek()
{
    // The helper library's own library path names a folder the test program's does not: a bare name the library
    // asks for is found there, as the loader finds it for that library.
    const QString dort = QStringLiteral(ABLAVO_EIGENER_ORDNER "/libnurdort.so");
    QFile::remove(dort);
    const auto aufraeumen = qScopeGuard([&] { QFile::remove(dort); });
    QVERIFY(QFile::copy(QStringLiteral(ABLAVO_ATTRAPPE), dort));
    QVERIFY(!dlopen("libnurdort.so", RTLD_LAZY));
    void* gefunden = attrappeOeffnen("libnurdort.so");
    QVERIFY2(gefunden, qPrintable(fehlertext()));
    dlclose(gefunden);
}

QTEST_GUILESS_MAIN(TestBibliothekssuche)
#include "tst_bibliothekssuche.moc"
