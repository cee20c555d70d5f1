#include "maintenance/updateantwort.h"
#include "maintenance/updatesignatur.h"
#include "maintenance/zipentpacken.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <list>
#include <sys/stat.h>
#include <zip.h>

using namespace wartung;

namespace {

QByteArray opensslSignieren(const QByteArray& text, const QString& schluessel)
{
    QTemporaryDir ordner;
    QFile datei(ordner.filePath("text"));
    datei.open(QIODevice::WriteOnly);
    datei.write(text);
    datei.close();
    QProcess openssl;
    openssl.start("openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", schluessel, "-in", datei.fileName()});
    openssl.waitForFinished();
    return openssl.readAllStandardOutput();
}

QString neuerSchluessel(const QTemporaryDir& ordner)
{
    const QString pfad = ordner.filePath("anderer.pem");
    QProcess openssl;
    openssl.start("openssl", {"genpkey", "-algorithm", "ed25519", "-out", pfad});
    openssl.waitForFinished();
    return pfad;
}

QByteArray erklaerung(const QString& datei, const QString& version, qint64 groesse, const QByteArray& inhalt)
{
    return "Produkt=AblavoTIRVO\nVersion=" + version.toUtf8() + "\nDatei=" + datei.toUtf8() +
           "\nZiel=<PROGRAMMPFAD>\\\nGroesse=" + QByteArray::number(groesse) + "\nSHA256=" +
           QCryptographicHash::hash(inhalt, QCryptographicHash::Sha256).toHex() + "\n";
}

// Name → content; a content starting with "->" makes a symbolic link.
QString zipBauen(const QTemporaryDir& ordner, const QList<std::pair<QString, QByteArray>>& eintraege)
{
    const QString pfad = ordner.filePath("update.zip");
    QFile::remove(pfad);
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(pfad).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    std::list<QByteArray> puffer; // read by zip_close
    for (const auto& [name, inhalt] : eintraege) {
        const QByteArray& kopie = puffer.emplace_back(inhalt.startsWith("->") ? inhalt.mid(2) : inhalt);
        zip_source_t* q = zip_source_buffer(z, kopie.constData(), zip_uint64_t(kopie.size()), 0);
        const zip_int64_t i = zip_file_add(z, name.toUtf8().constData(), q, ZIP_FL_ENC_UTF_8);
        if (inhalt.startsWith("->"))
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    zip_close(z);
    return pfad;
}

} // namespace

class TestUpdate : public QObject
{
    Q_OBJECT
private slots:
    void antwort_data();
    void antwort();
    void alteVersion_data();
    void alteVersion();
    void anfrageIstFuerDenServerLesbar();
    void signatur_data();
    void signatur();
    void versionen_data();
    void versionen();
    void zipVerweigert_data();
    void zipVerweigert();
    void zipEntpackt();
};

void TestUpdate::antwort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("aktuell");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("liste"); // FileID|url|relative target, or "verweigert"
    const QString satz = "Datei:%1#%2#1.0#x#03.711#2026#%3#%4+#";
    QTest::newRow("aktuell") << "<html>Die Version ist aktuell</html>" << true << "" << QStringList{};
    QTest::newRow("weder noch") << "Wartungsarbeiten" << false << "" << QStringList{};
    QTest::newRow("doppelte FileID")
        << "Update auf Version:03.711+#" + satz.arg("7", "AblavoTIRVOu.dat", "https://k.de/a", "<PROGRAMMPFAD>\\") +
               satz.arg("7", "anders.dat", "https://k.de/b", "<PROGRAMMPFAD>\\")
        << false << "03.711" << QStringList{"7|https://k.de/a|AblavoTIRVOu.dat"};
    QTest::newRow("Unterordner, Platzhalter klein, ohne Schema")
        << "Update auf Version:03.711+#" + satz.arg("1", "TrennSeite.pdf", "k.de/t.pdf", "<programmpfad>Vorlagen\\")
        << false << "03.711" << QStringList{"1|http://k.de/t.pdf|Vorlagen/TrennSeite.pdf"};
    QTest::newRow("HTTP gross bleibt") << satz.arg("1", "x.dll", "HTTPS://k.de/x", "<PROGRAMMPFAD>\\") << false << ""
                                       << QStringList{"1|HTTPS://k.de/x|x.dll"};
    QTest::newRow("ohne +# am Ende") << "Datei:1#x.dll#a#b#c#d#http://k.de/x#<PROGRAMMPFAD>\\" << false << ""
                                      << QStringList{"1|http://k.de/x|x.dll"};
    QTest::newRow("Ziel außerhalb") << satz.arg("1", "x.dll", "http://k.de/x", "C:\\Windows\\") << false << ""
                                    << QStringList{"verweigert"};
    QTest::newRow("Ziel mit ..") << satz.arg("1", "x.dll", "http://k.de/x", "<PROGRAMMPFAD>..\\..\\") << false << ""
                                 << QStringList{"verweigert"};
    QTest::newRow("Dateiname mit Ordner") << satz.arg("1", "..\\x.dll", "http://k.de/x", "<PROGRAMMPFAD>\\") << false
                                          << "" << QStringList{"verweigert"};
}

void TestUpdate::antwort()
{
    QFETCH(QString, text);
    QFETCH(QStringList, liste);
    QTemporaryDir programm;
    const UpdateAntwort a = UpdateAntwortLesen(text, programm.path());
    QTEST(a.aktuell, "aktuell");
    QTEST(a.neueVersion, "version");
    if (liste == QStringList{"verweigert"}) {
        QVERIFY(!a.verweigert.isEmpty());
        QVERIFY(a.dateien.isEmpty());
        return;
    }
    QStringList ist;
    for (const UpdateDatei& d : a.dateien)
        ist << d.dateiId + u'|' + d.url + u'|' + QDir(programm.path()).relativeFilePath(d.ziel);
    QCOMPARE(ist, liste);
}

void TestUpdate::alteVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("angezeigt");
    QTest::newRow("zweistellig") << "03.710" << "03.710";
    QTest::newRow("einstellig") << " 3.710 " << "03.710";
    QTest::newRow("ohne Punkt") << "3710" << "03710";
    QTest::newRow("Punkt vorn") << ".710" << "0.710";
}

void TestUpdate::alteVersion()
{
    QFETCH(QString, version);
    QTEST(AlteVersionAnzeigen(version), "angezeigt");
}

void TestUpdate::anfrageIstFuerDenServerLesbar()
{
    const QByteArray schluessel = "Kestrova";
    const QString url = UpdateAnfrageUrl("https://k.de/Download/updatea.php",
                                         {"pc-ü 1", "RECHNER", "Müller & Söhne", "03.710", 1234}, schluessel);
    QVERIFY(url.startsWith("https://k.de/Download/updatea.php?p1="));
    const auto entschluesseln = [&](const QString& wert) {
        QByteArray d = QByteArray::fromBase64(wert.toLatin1(), QByteArray::Base64UrlEncoding);
        for (qsizetype i = 0; i < d.size(); ++i)
            d[i] = char(d[i] ^ schluessel[i % schluessel.size()]);
        return QString::fromUtf8(d);
    };
    QStringList werte;
    for (const QString& teil : url.section(u'?', 1).split(u'&')) {
        QVERIFY(QRegularExpression("^p[1-5]=[A-Za-z0-9_-]*$").match(teil).hasMatch());
        werte << entschluesseln(teil.section(u'=', 1));
    }
    QCOMPARE(werte, (QStringList{"pc-ü 1", "RECHNER", "Müller & Söhne", "03.710", "1234"}));
}

void TestUpdate::signatur_data()
{
    QTest::addColumn<QString>("fall");
    QTest::addColumn<bool>("gueltig");
    QTest::newRow("gut") << "gut" << true;
    QTest::newRow("Byte geändert") << "geaendert" << false;
    QTest::newRow("anderer Schlüssel") << "anderer" << false;
    QTest::newRow("fehlt") << "fehlt" << false;
    QTest::newRow("abgeschnitten") << "abgeschnitten" << false;
}

void TestUpdate::signatur()
{
    QFETCH(QString, fall);
    QTemporaryDir ordner;
    const QByteArray text = erklaerung("AblavoTIRVOu.dat", "03.711", 5, "12345");
    const QString schluessel = fall == "anderer" ? neuerSchluessel(ordner) : QStringLiteral(ABLAVO_TESTSCHLUESSEL);
    QByteArray sig = opensslSignieren(text, schluessel).toBase64() + '\n' + text;
    if (fall == "geaendert")
        sig.replace("Groesse=5", "Groesse=6");
    if (fall == "fehlt")
        sig.clear();
    if (fall == "abgeschnitten")
        sig.chop(10);
    UpdateErklaerung e;
    QString fehler;
    QTEST(UpdateSignaturLesen(sig, UpdatePruefschluessel(), e, &fehler), "gueltig");
    if (fall != "gut") {
        QVERIFY(!fehler.isEmpty());
        return;
    }
    QCOMPARE(e.produkt, QString("AblavoTIRVO"));
    QCOMPARE(e.version, QString("03.711"));
    QCOMPARE(e.datei, QString("AblavoTIRVOu.dat"));
    QCOMPARE(e.ziel, QString("<PROGRAMMPFAD>\\"));
    QCOMPARE(e.groesse, 5);
    QCOMPARE(e.sha256, QCryptographicHash::hash("12345", QCryptographicHash::Sha256));
}

void TestUpdate::versionen_data()
{
    QTest::addColumn<QString>("neu");
    QTest::addColumn<QString>("alt");
    QTest::addColumn<bool>("neuer");
    QTest::newRow("neuer") << "03.711" << "03.710" << true;
    QTest::newRow("gleich") << "03.710" << "03.710" << false;
    QTest::newRow("älter") << "03.709" << "03.710" << false;
    QTest::newRow("Hauptversion") << "04.000" << "03.999" << true;
}

void TestUpdate::versionen()
{
    QFETCH(QString, neu);
    QFETCH(QString, alt);
    QTEST(VersionNeuer(neu, alt), "neuer");
}

void TestUpdate::zipVerweigert_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("inhalt");
    QTest::newRow("..") << "../../etc/x" << QByteArray("x");
    QTest::newRow("absolut") << "/etc/x" << QByteArray("x");
    QTest::newRow("Laufwerk") << "C:\\x" << QByteArray("x");
    QTest::newRow("UNC") << "\\\\srv\\x" << QByteArray("x");
    QTest::newRow(".. nach Backslash") << "sub\\..\\..\\x" << QByteArray("x");
    QTest::newRow("Verknüpfung") << "link" << QByteArray("->/etc/passwd");
    QTest::newRow("Groß/klein-Zwilling") << "a.dll" << QByteArray("x");
}

void TestUpdate::zipVerweigert()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, inhalt);
    QTemporaryDir ordner;
    QTemporaryDir ziel;
    const QString archiv = zipBauen(ordner, {{"A.dll", "erst"}, {name, inhalt}});
    QString fehler;
    QVERIFY(!ZipEntpacken(archiv, ziel.path(), 1 << 20, &fehler));
    QVERIFY2(fehler.contains(name), qPrintable(fehler));
    QVERIFY(QDir(ziel.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

void TestUpdate::zipEntpackt()
{
    QTemporaryDir ordner;
    QTemporaryDir ziel;
    const QString archiv = zipBauen(ordner, {{"AblavoTIRVOu.dat", "neu"}, {"Vorlagen/", ""}, {"Vorlagen/a.pdf", "pdf"}});
    QString fehler;
    QVERIFY2(ZipEntpacken(archiv, ziel.path(), 1 << 20, &fehler), qPrintable(fehler));
    QFile a(ziel.filePath("Vorlagen/a.pdf"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), QByteArray("pdf"));
    // A bomb: the header may claim anything; what counts is what inflates.
    const QString bombe = zipBauen(ordner, {{"null.bin", QByteArray(20 * 1024 * 1024, '\0')}});
    QVERIFY(!ZipEntpacken(bombe, ziel.path(), 1024 * 1024, &fehler));
    QVERIFY(fehler.contains("größer als 1 MB"));
}

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
