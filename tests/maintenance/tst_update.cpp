/*
 * Exercises the update code from the server's text answer to the files placed in the program
 * folder: parsing the answer, building the request URL, checking signed statements, comparing
 * versions, unpacking archives and the complete run. The helpers in the anonymous namespace make
 * the inputs: a statement is written, signed through the openssl program and put beside its
 * content on a local HTTP server. The run tests pass Updatelauf a hand-made file list and compare
 * the folder before and after through baum. The openssl program must be startable, because signing
 * and key creation both run it as a child process.
 */
#include "maintenance/updateantwort.h"
#include "maintenance/updatelauf.h"
#include "maintenance/updatesignatur.h"
#include "maintenance/zipentpacken.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <list>
#include <sys/stat.h>
#include <zip.h>

#include "tests/testsupport/httptestserver.h"

using namespace wartung;

namespace {

// Returns the raw signature bytes that openssl writes to standard output; callers encode them in
// Base64 themselves. The option -rawin hands over the message itself instead of a digest, which
// Ed25519 needs. A failed call is not reported here; it shows up in the checks of the calling
// test.
QByteArray opensslSignieren(const QByteArray& text, const QString& schluessel)
{
    QTemporaryDir ordner;
    QFile datei(ordner.filePath("text"));
    datei.open(QIODevice::WriteOnly);
    datei.write(text);
    // Closing flushes the buffered bytes. The child process opens the file by name and would
    // otherwise read an incomplete text.
    datei.close();
    QProcess openssl;
    openssl.start("openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", schluessel, "-in", datei.fileName()});
    // Has to finish before the function returns, because ordner deletes the input file when it
    // goes out of scope.
    openssl.waitForFinished();
    return openssl.readAllStandardOutput();
}

// Writes a fresh Ed25519 key into the caller's folder, so the key file lives just as long as that
// folder. It does not match the key from UpdatePruefschluessel, which gives signatur a well-formed
// signature by the wrong signer.
QString neuerSchluessel(const QTemporaryDir& ordner)
{
    const QString pfad = ordner.filePath("anderer.pem");
    QProcess openssl;
    openssl.start("openssl", {"genpkey", "-algorithm", "ed25519", "-out", pfad});
    openssl.waitForFinished();
    return pfad;
}

// Builds the text that gets signed, one field per line, each ended by a line feed. The signature
// covers these exact bytes, so order, line ends and the lower-case hex of the hash all count. The
// size is a parameter of its own and must be passed to match inhalt, as with 5 and "12345" in
// signatur.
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
    // Each call uses the same file name, so a second archive in the same folder replaces the
    // first, and a path returned earlier then leads to the new one. zipEntpackt does this and is
    // done with its first archive by then.
    QFile::remove(pfad);
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(pfad).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    std::list<QByteArray> puffer; // read by zip_close
    for (const auto& [name, inhalt] : eintraege) {
        // The 0 at the end of the next call leaves the bytes in our ownership: libzip neither
        // copies nor frees them, so puffer has to live until the archive is closed. For a link the
        // two marker characters are cut off, and "->/etc/passwd" is stored as "/etc/passwd", since
        // a zip keeps a link's target as its content.
        const QByteArray& kopie = puffer.emplace_back(inhalt.startsWith("->") ? inhalt.mid(2) : inhalt);
        zip_source_t* q = zip_source_buffer(z, kopie.constData(), zip_uint64_t(kopie.size()), 0);
        const zip_int64_t i = zip_file_add(z, name.toUtf8().constData(), q, ZIP_FL_ENC_UTF_8);
        // The Unix file mode sits in the upper 16 bits of the external attributes, hence the
        // shift. Without this an unpacker would see an ordinary file that merely contains a path.
        if (inhalt.startsWith("->"))
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    // The archive is written only now; before this call there is nothing to read at pfad.
    zip_close(z);
    return pfad;
}

// Every file below `ordner` with its content hash, to see that a refused update touched nothing.
QStringList baum(const QString& ordner)
{
    // Folders are listed too. Opening one as a file fails and reads nothing, so a folder gets the
    // hash of empty content, and an added or removed empty folder still changes the list.
    QStringList zeilen;
    QDirIterator it(ordner, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        QFile f(pfad);
        f.open(QIODevice::ReadOnly);
        zeilen << QDir(ordner).relativeFilePath(pfad) + u' ' +
                      QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    // QDirIterator promises no order, so only sorted lists can be compared. The order goes by
    // character code: "Vorlagen " comes before "Vorlagen/a.pdf", and upper case comes before lower
    // case.
    zeilen.sort();
    return zeilen;
}

// Offers `inhalt` at `pfad` with its signed statement at pfad + ".sig".
void anbieten(HttpTestserver& server, const QString& pfad, const QByteArray& inhalt, const QString& dateiNeu,
              const QString& version = "03.711")
{
    // The statement is made from the very content offered, so size and hash agree. Tests that need
    // a mismatch set one of the two answers again afterwards. dateiNeu is the name inside the
    // statement and may differ from the one in the URL.
    const QByteArray text = erklaerung(dateiNeu, version, inhalt.size(), inhalt);
    // Both flags stay false for a normal answer; updateVerweigert sets the first for a stalled
    // transfer and the second for one that is cut off.
    server.Setzen(pfad, {200, inhalt, false, false});
    server.Setzen(pfad + ".sig",
                  {200, opensslSignieren(text, QStringLiteral(ABLAVO_TESTSCHLUESSEL)).toBase64() + '\n' + text, false, false});
}

// Fills by hand the entry that UpdateAntwortLesen would otherwise produce, so the run can be
// tested without a server answer. The ID is simply the file name, and ziel lies directly in
// ordner, matching the bare placeholder in zielVerz.
UpdateDatei datei(const HttpTestserver& server, const QString& pfad, const QString& dateiNeu, const QString& ordner)
{
    UpdateDatei d;
    d.dateiId = dateiNeu;
    d.dateiNeu = dateiNeu;
    d.zielVerz = "<PROGRAMMPFAD>\\";
    d.url = server.Adresse() + pfad;
    d.ziel = QDir(ordner).filePath(dateiNeu);
    return d;
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs its partner once per row. The class has
// no fields: each test makes its own folders and server, so the tests do not depend on their
// order.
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
    void updateHerunterladen();
    void updateVerweigert_data();
    void updateVerweigert();
};

void TestUpdate::antwort_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("aktuell");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("liste"); // FileID|url|relative target, or "verweigert"
    // One file record: eight fields separated by '#', of which only ID (%1), file name (%2), URL
    // (%3) and target folder (%4) vary, closed by "+#". The four are filled in by a single arg
    // call, so a percent sign inside a value would not be replaced again.
    const QString satz = "Datei:%1#%2#1.0#x#03.711#2026#%3#%4+#";
    QTest::newRow("aktuell") << "<html>Die Version ist aktuell</html>" << true << "" << QStringList{};
    // An answer that says neither "current" nor names a version must not be taken for "current":
    // the flag stays false, and version and list stay empty.
    QTest::newRow("weder noch") << "Wartungsarbeiten" << false << "" << QStringList{};
    // When an ID occurs twice, the first record wins and the second is dropped without counting as
    // a refusal.
    QTest::newRow("doppelte FileID")
        << "Update auf Version:03.711+#" + satz.arg("7", "AblavoTIRVOu.dat", "https://k.de/a", "<PROGRAMMPFAD>\\") +
               satz.arg("7", "anders.dat", "https://k.de/b", "<PROGRAMMPFAD>\\")
        << false << "03.711" << QStringList{"7|https://k.de/a|AblavoTIRVOu.dat"};
    QTest::newRow("Unterordner, Platzhalter klein, ohne Schema")
        << "Update auf Version:03.711+#" + satz.arg("1", "TrennSeite.pdf", "k.de/t.pdf", "<programmpfad>Vorlagen\\")
        << false << "03.711" << QStringList{"1|http://k.de/t.pdf|Vorlagen/TrennSeite.pdf"};
    // The scheme is recognised whatever its case, so no second one is put in front, and its
    // spelling is left alone.
    QTest::newRow("HTTP gross bleibt") << satz.arg("1", "x.dll", "HTTPS://k.de/x", "<PROGRAMMPFAD>\\") << false << ""
                                       << QStringList{"1|HTTPS://k.de/x|x.dll"};
    QTest::newRow("ohne +# am Ende") << "Datei:1#x.dll#a#b#c#d#http://k.de/x#<PROGRAMMPFAD>\\" << false << ""
                                      << QStringList{"1|http://k.de/x|x.dll"};
    // This row and the next two must be refused: a target without the placeholder, one that climbs
    // out of the program folder, and a file name that brings its own path.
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
    // A refusal has to give a reason and leave no file in the list, so a caller cannot go on with
    // part of an answer.
    if (liste == QStringList{"verweigert"}) {
        QVERIFY(!a.verweigert.isEmpty());
        QVERIFY(a.dateien.isEmpty());
        return;
    }
    QStringList ist;
    // The program folder is a new temporary one in each run, so the target is compared relative to
    // it.
    for (const UpdateDatei& d : a.dateien)
        ist << d.dateiId + u'|' + d.url + u'|' + QDir(programm.path()).relativeFilePath(d.ziel);
    QCOMPARE(ist, liste);
}

void TestUpdate::alteVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("angezeigt");
    // Blanks around the version are dropped. At most one zero is put in front: "3.710" becomes
    // "03.710", but ".710" becomes "0.710" and not "00.710".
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
    // Undoes the encoding in reverse order: Base64url first, then XOR with the key repeated over
    // the bytes, then UTF-8. With an eight-byte key, byte 8 meets the first key byte again. The
    // conversion to text must come last, because the XOR works on single bytes and "ü" takes two.
    const auto entschluesseln = [&](const QString& wert) {
        QByteArray d = QByteArray::fromBase64(wert.toLatin1(), QByteArray::Base64UrlEncoding);
        for (qsizetype i = 0; i < d.size(); ++i)
            d[i] = char(d[i] ^ schluessel[i % schluessel.size()]);
        return QString::fromUtf8(d);
    };
    QStringList werte;
    for (const QString& teil : url.section(u'?', 1).split(u'&')) {
        // Values may hold only the Base64url alphabet, without '=' padding. That is why the '&'
        // and the umlauts in "Müller & Söhne" cannot break the splitting at '&' and '='.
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
    // The layout of a .sig answer: the signature in Base64 on the first line, then the signed text
    // unchanged. The cases below alter this finished answer, so the signature was made over the
    // untouched text.
    QByteArray sig = opensslSignieren(text, schluessel).toBase64() + '\n' + text;
    if (fall == "geaendert")
        sig.replace("Groesse=5", "Groesse=6");
    if (fall == "fehlt")
        sig.clear();
    // Cuts off the final line feed and the last nine hex digits of the hash; the signature line
    // itself stays complete.
    if (fall == "abgeschnitten")
        sig.chop(10);
    UpdateErklaerung e;
    QString fehler;
    QTEST(UpdateSignaturLesen(sig, UpdatePruefschluessel(), e, &fehler), "gueltig");
    // Each refused case also has to explain itself in fehler. The fields of e are only checked
    // after a valid signature.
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
    // An equal version is not newer, so the same version is not offered as an update. The last row
    // shows that the main version decides before the part after the dot.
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
    // Drive letters, UNC paths and backslashes must be recognised on systems where they are
    // ordinary characters in a file name as well. "sub\..\..\x" goes one folder down and two up,
    // so it ends outside the target.
    QTest::newRow("Laufwerk") << "C:\\x" << QByteArray("x");
    QTest::newRow("UNC") << "\\\\srv\\x" << QByteArray("x");
    QTest::newRow(".. nach Backslash") << "sub\\..\\..\\x" << QByteArray("x");
    QTest::newRow("Verknüpfung") << "link" << QByteArray("->/etc/passwd");
    // Differs only in case from the "A.dll" that zipVerweigert packs first; on a file system that
    // ignores case, one would overwrite the other.
    QTest::newRow("Groß/klein-Zwilling") << "a.dll" << QByteArray("x");
}

void TestUpdate::zipVerweigert()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, inhalt);
    QTemporaryDir ordner;
    QTemporaryDir ziel;
    // The harmless entry comes first on purpose: the target must stay empty even though the bad
    // entry only follows after it. The limit of 1 << 20 bytes is far above these contents, so size
    // cannot be the reason for the refusal.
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
    // A name ending in a slash is a folder entry without content; it must be accepted beside the
    // file that lies in it.
    const QString archiv = zipBauen(ordner, {{"AblavoTIRVOu.dat", "neu"}, {"Vorlagen/", ""}, {"Vorlagen/a.pdf", "pdf"}});
    QString fehler;
    QVERIFY2(ZipEntpacken(archiv, ziel.path(), 1 << 20, &fehler), qPrintable(fehler));
    QFile a(ziel.filePath("Vorlagen/a.pdf"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), QByteArray("pdf"));
    // A bomb: the header may claim anything; what counts is what inflates.
    const QString bombe = zipBauen(ordner, {{"null.bin", QByteArray(20 * 1024 * 1024, '\0')}});
    // 20 MiB of equal bytes shrink to a small archive, while the limit is 1 MiB, so the size of
    // the archive file gives no hint. The message has to name the limit.
    QVERIFY(!ZipEntpacken(bombe, ziel.path(), 1024 * 1024, &fehler));
    QVERIFY(fehler.contains("größer als 1 MB"));
}

void TestUpdate::updateHerunterladen()
{
    QTemporaryDir programm;
    QTemporaryDir arbeit;
    QFile alt(programm.filePath("Vorlagen/a.pdf"));
    // QFile does not create missing folders, so this has to come before the open.
    QDir(programm.path()).mkpath("Vorlagen");
    alt.open(QIODevice::WriteOnly);
    alt.write("alte Vorlage");
    alt.close();
    HttpTestserver server;
    anbieten(server, "/d/AblavoTIRVOu.dat", "neues Programm", "AblavoTIRVOu.dat");
    // The archive is built in arbeit and not in programm, where it would turn up in the final
    // listing.
    QFile zip(zipBauen(arbeit, {{"Vorlagen/a.pdf", "neue Vorlage"}, {"updKern.dll", "Kern"}}));
    zip.open(QIODevice::ReadOnly);
    anbieten(server, "/d/paket.zip", zip.readAll(), "paket.zip");
    QNetworkAccessManager netz;
    // 03.711 is the announced version, which anbieten also signs by default, and 03.710 the
    // installed one.
    Updatelauf lauf(programm.path(), "03.711", "03.710", UpdatePruefschluessel(), netz);
    QStringList schritte;
    const UpdatelaufErgebnis e =
        lauf.Ausfuehren({datei(server, "/d/AblavoTIRVOu.dat", "AblavoTIRVOu.dat", programm.path()),
                         datei(server, "/d/paket.zip", "paket.zip", programm.path())},
                        [&](int i, int n) { schritte << QStringLiteral("Datei %1 von %2").arg(i).arg(n); }, {});
    QVERIFY2(e.erfolgreich, qPrintable(e.ursachen.join('\n')));
    QCOMPARE(schritte, (QStringList{"Datei 1 von 2", "Datei 2 von 2"}));
    const auto hash = [](const QByteArray& b) {
        return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
    };
    // The whole listing is compared, not just the new files: the archive is replaced by its
    // contents, and no package, signature or temporary file may stay behind.
    QCOMPARE(baum(programm.path()), (QStringList{"AblavoTIRVOu.dat " + hash("neues Programm"), "Vorlagen " + hash(""),
                                                 "Vorlagen/a.pdf " + hash("neue Vorlage"), "updKern.dll " + hash("Kern")}));
}

void TestUpdate::updateVerweigert_data()
{
    QTest::addColumn<QString>("fall");
    // The row name is also the switch that updateVerweigert compares with. A name without a branch
    // there would leave a valid update, and the test would fail because the run succeeds.
    for (const char* f : {"404", "500", "stockt", "abgeschnitten", "ohne Signatur", "Signatur einer anderen Datei",
                          "Paket verändert", "ältere Version", "unzulässiger Eintrag"})
        QTest::newRow(f) << QString::fromUtf8(f);
}

void TestUpdate::updateVerweigert()
{
    QFETCH(QString, fall);
    QTemporaryDir programm;
    QTemporaryDir arbeit;
    QFile vorhanden(programm.filePath("AblavoTIRVO"));
    vorhanden.open(QIODevice::WriteOnly);
    vorhanden.write("altes Programm");
    vorhanden.close();
    const QStringList vorher = baum(programm.path());
    HttpTestserver server;
    // A good first file: nothing of it may be placed when the second fails.
    anbieten(server, "/d/gut.dll", "gut", "updgut.dll");
    const QByteArray inhalt = "neues Programm";
    // In these two cases the signature itself is valid and only the statement does not fit: it
    // names another file, or a version below the installed 03.710.
    anbieten(server, "/d/AblavoTIRVOu.dat", inhalt, fall == "Signatur einer anderen Datei" ? "andere.dat" : "AblavoTIRVOu.dat",
             fall == "ältere Version" ? "03.709" : "03.711");
    if (fall == "404")
        server.Setzen("/d/AblavoTIRVOu.dat", {404, "weg", false, false});
    if (fall == "500")
        server.Setzen("/d/AblavoTIRVOu.dat", {500, "kaputt", false, false});
    if (fall == "stockt")
        server.Setzen("/d/AblavoTIRVOu.dat", {200, inhalt, true, false});
    if (fall == "abgeschnitten")
        server.Setzen("/d/AblavoTIRVOu.dat", {200, inhalt, false, true});
    if (fall == "ohne Signatur")
        server.Setzen("/d/AblavoTIRVOu.dat.sig", {404, "", false, false});
    // The altered content has the same length as the signed one, 14 bytes, so the size still
    // agrees and only the hash can tell them apart.
    if (fall == "Paket verändert")
        server.Setzen("/d/AblavoTIRVOu.dat", {200, "neues Programn", false, false});
    QList<UpdateDatei> dateien{datei(server, "/d/gut.dll", "updgut.dll", programm.path()),
                               datei(server, "/d/AblavoTIRVOu.dat", "AblavoTIRVOu.dat", programm.path())};
    if (fall == "unzulässiger Eintrag") {
        QFile zip(zipBauen(arbeit, {{"../../ausserhalb.txt", "x"}}));
        zip.open(QIODevice::ReadOnly);
        anbieten(server, "/d/paket.zip", zip.readAll(), "paket.zip");
        // Replaces the second entry, so the failing file is at index 1 in all cases, as the check
        // of fehlgeschlagen expects.
        dateien[1] = datei(server, "/d/paket.zip", "paket.zip", programm.path());
    }
    QNetworkAccessManager netz;
    Updatelauf lauf(programm.path(), "03.711", "03.710", UpdatePruefschluessel(), netz);
    // Shortens the wait for a stalled transfer, so the "stockt" row ends quickly. It must be set
    // before Ausfuehren.
    lauf.stillstandMs = 300;
    const UpdatelaufErgebnis e = lauf.Ausfuehren(dateien, {}, {});
    QVERIFY(!e.erfolgreich);
    // Only the second file counts as failed, although the first one is not placed either. In the
    // next line value(0) gives an empty string for an empty list, so a missing cause fails the
    // check instead of crashing.
    QCOMPARE(e.fehlgeschlagen, QStringList{dateien[1].ziel});
    QVERIFY(!e.ursachen.value(0).isEmpty());
    QCOMPARE(baum(programm.path()), vorher);
    QVERIFY(!QFile::exists(QDir(arbeit.path()).filePath("../ausserhalb.txt")));
}

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
