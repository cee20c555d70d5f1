// The road of a document through the whole program on a demo program folder: a PDF sent to the running program,
// shown in the PDF import tab, its plate read from its text, the contract picked, document type and date chosen,
// and handed over into the TIRVO inbox (copy with side file, or XML envelope); and a folder of PDFs taken in with
// its subfolders; TIRVO brought to the chosen customer and contract by keys to its window on an X display. The
// program runs as a process and is driven through its test control.
#include "platform/registry.h"
#include "tests/testsupport/programmsteuerung.h"
#include "tests/testsupport/testumgebung.h"
#include "tests/testsupport/xanzeige.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

// From Xlib (the names of key symbols); its header's macros clash with Qt's names.
extern "C" char* XKeysymToString(unsigned long keysym);

namespace {

constexpr int ztEinzelPDF = 0;

QJsonObject pdfTab(const QString& name) { return Programmsteuerung::Widget(name, "tsPDFImport"); }
const QJsonObject Pdfansicht{{"class", "QPdfView"}, {"in", "tsPDFImport"}};
const QJsonObject Kalender{{"window", "TformKalender2015"}, {"visibleOnly", true}};

// The contract a demo document belongs to, read from the TIRVO demo database before the program opens it.
struct Vertragsdaten
{
    QString kennzeichen, tirvoid, kundeId, vnr, nachname, vorname;
};

QByteArray windows1252(const QString& text)
{
    // The side file's texts here stay within Latin-1, where Windows-1252 agrees with it.
    for (QChar c : text)
        if (c.unicode() > 0xFF || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            qFatal("outside Latin-1: %s", qPrintable(text));
    return text.toLatin1();
}

// A stand-in TIRVO window on the display: the key events it received, as "druck KEYSYM MODIFIKATOREN echt" lines.
class Tirvoattrappe
{
public:
    Tirvoattrappe(const QString& anzeige, const QString& titel, bool einmal)
    {
        QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
        umwelt.insert("DISPLAY", anzeige);
        m_prozess.setProcessEnvironment(umwelt);
        QStringList argumente{"TMainForm", titel};
        if (einmal)
            argumente << "--einmal";
        m_prozess.start(Programm("tirvoattrappe"), argumente);
        m_bereit = m_prozess.waitForReadyRead(10000) && m_prozess.readLine().trimmed() == "bereit";
    }
    ~Tirvoattrappe()
    {
        m_prozess.kill();
        m_prozess.waitForFinished(5000);
    }
    bool Bereit() const { return m_bereit; }
    QStringList Tastendruecke()
    {
        m_ausgabe += QString::fromUtf8(m_prozess.readAllStandardOutput());
        QStringList druecke;
        for (const QString& zeile : m_ausgabe.split('\n', Qt::SkipEmptyParts))
            if (zeile.startsWith("druck "))
                druecke << zeile.mid(6);
        return druecke;
    }

private:
    QProcess m_prozess;
    QString m_ausgabe;
    bool m_bereit = false;
};

QString druck(const char* symbol, const char* modifikatoren = "-")
{
    return QString("%1 %2 echt").arg(symbol, modifikatoren);
}

// What a typed text gives at the window: capitals with Shift, every other character as its own key.
QStringList getippt(const QString& text)
{
    QStringList druecke;
    for (QChar c : text) {
        const bool gross = c >= 'A' && c <= 'Z';
        if (gross)
            druecke << druck("Shift_L");
        druecke << druck(XKeysymToString(c.unicode()), gross ? "Shift" : "-");
    }
    return druecke;
}

// A contract number: capitals with Shift, the arithmetic signs from the keypad, the rest upper-cased as keys.
QStringList nummerGetippt(const QString& nummer)
{
    QStringList druecke;
    const QHash<QChar, const char*> rechenzeichen{
        {'-', "KP_Subtract"}, {'+', "KP_Add"}, {'/', "KP_Divide"}, {'*', "KP_Multiply"}};
    for (QChar c : nummer) {
        if (c.isUpper()) {
            druecke << druck("Shift_L") << druck(XKeysymToString(c.unicode()), "Shift");
        } else if (rechenzeichen.contains(c)) {
            druecke << druck(rechenzeichen.value(c));
        } else {
            druecke << druck(XKeysymToString(c.unicode()));
        }
    }
    return druecke;
}

QStringList klassischesMenue(const char* suche)
{
    return {druck("Alt_L"), druck("y", "Mod1"), druck("1"), druck(suche)};
}

} // namespace

class TestDokumentenweg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sendenAn_data();
    void sendenAn();
    void verzeichnisMitUnterverzeichnissen();
    void mailUebergeben();
    void scanUebergeben();
    void tirvoAufrufen_data();
    void tirvoAufrufen();

private:
    QString pfad(const QString& relativ) const { return QDir(m_umgebung->Ordner()).filePath(relativ); }
    QString eingang() const { return pfad("TIRVOScan"); }
    // The document gets its name after the side file: a hand-over is done when both are in the inbox.
    bool uebergabeFertig(const QString& name, const QString& endung) const
    {
        const QDir ordner(eingang());
        return QTest::qWaitFor([&] { return ordner.exists(name + ".ini") && ordner.exists(name + endung); }, 20000);
    }
    void starten(const QString& ordnerAntwort = {}, const QString& anzeige = {});
    bool zweiterStart(const QStringList& dateien);
    Vertragsdaten vertragZumKennzeichen(const QString& kennzeichen);
    static QString kennzeichenAusPdf(const QString& datei);
    int uebergabezaehler();
    QJsonObject zustand(const QJsonObject& lookup) { return m_st->Zustand(lookup); }
    bool warten(const QJsonObject& lookup, const std::function<bool(const QJsonObject&)>& bedingung)
    {
        return m_st->WartenBis(lookup, bedingung, 20000);
    }
    // From the plate found in the shown document to a pressed hand-over button; returns the name field's text.
    void zuordnenUndUebergeben(const Vertragsdaten& v, bool xml, bool quelleLoeschen, QString* name,
                               QByteArray* erwarteteSeitendatei, const QString& tab = "tsPDFImport");
    QStringList meldungen() const;

    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<QProcess> m_programm;
    std::unique_ptr<Programmsteuerung> m_st;
    std::unique_ptr<XAnzeige> m_anzeige;
    QString m_steuerName;
    QString m_sperren;
};

void TestDokumentenweg::init()
{
    m_umgebung = std::make_unique<Testumgebung>();
    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ABLAVO_BUILD", qEnvironmentVariable("ABLAVO_BUILD_DIR"));
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    demo.start(QuellDatei("scripts/demo-data"), {m_umgebung->Ordner()});
    QVERIFY(demo.waitForFinished(240000));
    QCOMPARE(demo.exitCode(), 0);
    // Every process that opens the embedded demo database uses the folder's own lock directory.
    QProcess bash;
    bash.start("bash", {"-c", "source \"$1\"; printf %s \"$FIREBIRD_LOCK\"", "_", pfad("env")});
    QVERIFY(bash.waitForFinished(10000));
    m_sperren = QString::fromLocal8Bit(bash.readAllStandardOutput());
    QVERIFY(!m_sperren.isEmpty());
    qputenv("FIREBIRD_LOCK", m_sperren.toLocal8Bit());
}

void TestDokumentenweg::cleanup()
{
    if (m_programm)
        Programmsteuerung::Beenden(*m_programm, m_st.get());
    m_programm.reset();
    m_st.reset();
    m_anzeige.reset();
    m_umgebung.reset();
}

Vertragsdaten TestDokumentenweg::vertragZumKennzeichen(const QString& kennzeichen)
{
    // Through the database's own tool in a process of its own: the embedded engine stays out of this one.
    Vertragsdaten v;
    v.kennzeichen = kennzeichen;
    QString k = kennzeichen;
    k.replace("'", "''");
    QProcess isql;
    isql.start("isql-fb", {"-user", "SYSDBA", "-ch", "UTF8", "-q", pfad("tirvo/tirvo-demo.fdb")});
    isql.write(("SET LIST ON;\nselect v.TIRVOIDNR, v.\"KEY\", v.VNR, c.NACHNAME, c.VORNAME from VT_KFZ k "
                "join VERTRAG v on v.TIRVOIDNR = k.\"KEY\" join KUNDE c on c.TIRVOIDNR = v.\"KEY\" "
                "where k.KFZ102 = '" + k + "' and v.IS_HISTORIE = 0 and c.IS_HISTORIE = 0;\n").toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(30000))
        return v;
    QHash<QString, QString> spalten;
    for (const QString& zeile : QString::fromUtf8(isql.readAllStandardOutput()).split('\n')) {
        const auto m = QRegularExpression("^(\\S+)\\s+(.*)$").match(zeile.trimmed());
        if (m.hasMatch())
            spalten.insert(m.captured(1), m.captured(2).trimmed());
    }
    v.tirvoid = spalten.value("TIRVOIDNR");
    v.kundeId = spalten.value("KEY");
    v.vnr = spalten.value("VNR");
    v.nachname = spalten.value("NACHNAME");
    v.vorname = spalten.value("VORNAME");
    return v;
}

QString TestDokumentenweg::kennzeichenAusPdf(const QString& datei)
{
    QPdfDocument pdf;
    if (pdf.load(datei) != QPdfDocument::Error::None)
        return {};
    const auto m = QRegularExpression("Kennzeichen: ([^,]+),").match(pdf.getAllText(0).text());
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

int TestDokumentenweg::uebergabezaehler()
{
    int summe = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "einstellungen");
        db.setDatabaseName(pfad("AblavoTIRVO.db"));
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q("select count(*), sum(psum) from pcs", db);
            // One workstation in this folder: this computer.
            if (q.next() && q.value(0).toInt() == 1)
                summe = q.value(1).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("einstellungen");
    return summe;
}

QStringList TestDokumentenweg::meldungen() const
{
    QFile f(pfad("meldungen.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

void TestDokumentenweg::starten(const QString& ordnerAntwort, const QString& anzeige)
{
    m_steuerName = "ablavo-steuerung-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    m_programm = std::make_unique<QProcess>();
    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    umwelt.insert("QT_QPA_PLATFORM", "offscreen");
    umwelt.insert("ABLAVO_TEST_ANMELDEN", "Benutzer 1");
    umwelt.insert("ABLAVO_TEST_ZUSTAND", pfad("zustand.json"));
    umwelt.insert("ABLAVO_TEST_MELDUNGEN", pfad("meldungen.txt"));
    umwelt.insert("ABLAVO_TEST_STEUERUNG", m_steuerName);
    if (!ordnerAntwort.isEmpty())
        umwelt.insert("ABLAVO_TEST_ORDNER", ordnerAntwort);
    // The windows stay offscreen; the remote control of TIRVO works on the display when one is named.
    if (anzeige.isEmpty())
        umwelt.remove("DISPLAY");
    else
        umwelt.insert("DISPLAY", anzeige);
    m_programm->setProcessEnvironment(umwelt);
    m_programm->setWorkingDirectory(m_umgebung->Ordner());
    m_programm->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    registry::SchreibeString(QStringLiteral("UpdateCheckURL"), {}); // the program asks no update server
    m_programm->start(Programm("AblavoTIRVO"));
    m_st = std::make_unique<Programmsteuerung>();
    QVERIFY(m_st->Verbinden(m_steuerName));
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile f(pfad("zustand.json"));
            return f.open(QIODevice::ReadOnly) &&
                   QJsonDocument::fromJson(f.readAll()).object().value("titel").toString().contains(
                       "Angemeldet als Benutzer 1");
        },
        60000));
}

bool TestDokumentenweg::zweiterStart(const QStringList& dateien)
{
    QProcess zweiter;
    QProcessEnvironment umwelt = QProcessEnvironment::systemEnvironment();
    umwelt.insert("QT_QPA_PLATFORM", "offscreen");
    zweiter.setProcessEnvironment(umwelt);
    zweiter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    zweiter.start(Programm("AblavoTIRVO"), dateien);
    return zweiter.waitForFinished(30000) && zweiter.exitStatus() == QProcess::NormalExit &&
           zweiter.exitCode() == 0;
}

void TestDokumentenweg::zuordnenUndUebergeben(const Vertragsdaten& v, bool xml, bool quelleLoeschen,
                                              QString* name, QByteArray* erwarteteSeitendatei, const QString& tab)
{
    auto imTab = [&](const QString& widget) { return Programmsteuerung::Widget(widget, tab); };
    const QJsonObject kfzliste{{"class", "QTableView"}, {"in", tab}, {"visibleOnly", true}};
    // The automatic plate search puts the plate from the text on the plate page, which lists the contract.
    QVERIFY(warten(imTab("editKfzKennzeichen"), [&](const QJsonObject& z) { return z["text"] == v.kennzeichen; }));
    QCOMPARE(zustand(imTab("pcSeiten"))["text"].toString(), "Kfz-Kennzeichen");
    QVERIFY(warten(kfzliste, [](const QJsonObject& z) { return z["rows"].toInt() == 1; }));
    const QJsonArray zeile = zustand(kfzliste)["cells"].toArray().at(0).toArray();
    QCOMPARE(zeile.at(0).toString(), v.kennzeichen);
    QVERIFY2(zeile.contains(v.vnr), qPrintable(QJsonDocument(zeile).toJson()));
    QVERIFY(zeile.contains(v.nachname + ", " + v.vorname));

    QVERIFY(m_st->Ausfuehren("selectRow", kfzliste, {{"row", 0}}));
    QVERIFY(m_st->Ausfuehren("setCurrentText", imTab("cboxBelegart"), {{"text", "Police"}}));
    QVERIFY(m_st->Ausfuehren("setCurrentText", imTab("cboxDokTyp"), {{"text", "BESTÄTIGUNG"}}));
    QVERIFY(m_st->Ausfuehren("setText", imTab("editBelegdatum"), {{"text", "03.02.2025"}}));
    // The calendar opens modally on the typed date; OK keeps it.
    QVERIFY(m_st->Ausfuehren("doubleClick", imTab("editBelegdatum")));
    QJsonObject monat = Kalender;
    monat.insert("name", "lblMonat");
    QVERIFY(warten(monat, [](const QJsonObject& z) { return z["found"].toBool(); }));
    QCOMPARE(zustand(monat)["text"].toString(), "Februar 2025");
    QJsonObject ok = Kalender;
    ok.insert("name", "btnOK");
    QVERIFY(m_st->Ausfuehren("click", ok));
    QVERIFY(warten(monat, [](const QJsonObject& z) { return !z["found"].toBool(); }));
    QCOMPARE(zustand(imTab("editBelegdatum"))["text"].toString(), "03.02.2025");
    QVERIFY(m_st->Ausfuehren("click", imTab(xml ? "rbXML" : "rbVerzeichnis")));
    QVERIFY(m_st->Ausfuehren("check", imTab("cbQuelldateiLoeschen"), {{"checked", quelleLoeschen}}));

    // The scheme of the demo folder: document type, last name, first name, contract number, date.
    QString vnr = v.vnr;
    vnr.replace('/', '_');
    const QString erwarteterName = QStringList{"Police", v.nachname, v.vorname, vnr, "03.02.2025"}.join('_');
    QVERIFY(warten(imTab("editDateiname"), [&](const QJsonObject& z) { return z["text"] == erwarteterName; }));
    *name = erwarteterName;

    QByteArrayList zeilen{"TABLENAME=VERTRAG", "TIRVOIDNR=" + windows1252(v.tirvoid)};
    QByteArrayList anhang;
    QString zugriff = zustand(imTab("cboxZugriff"))["text"].toString().replace("; ", ";").trimmed() + ";";
    if (zugriff != ";")
        anhang << "ZUGRIFF=" + windows1252(zugriff);
    anhang << "DOKTYP=" + windows1252("BESTÄTIGUNG");
    zeilen << "" << anhang;
    *erwarteteSeitendatei = zeilen.join("\r\n") + "\r\n";

    const QJsonObject knopf = zustand(imTab("btnUebergeben"));
    QVERIFY(knopf["enabled"].toBool());
    QCOMPARE(knopf["text"].toString(), "Datei an TIRVO übergeben");
    QVERIFY(m_st->Ausfuehren("click", imTab("btnUebergeben")));
}

void TestDokumentenweg::sendenAn_data()
{
    QTest::addColumn<bool>("xml");
    QTest::addColumn<bool>("quelleLoeschen");
    QTest::newRow("copy with side file, source deleted") << false << true;
    QTest::newRow("XML envelope, source kept") << true << false;
}

void TestDokumentenweg::sendenAn()
{
    QFETCH(bool, xml);
    QFETCH(bool, quelleLoeschen);
    const QString quelle = QDir::toNativeSeparators(pfad("Dokumente/Versicherungsschein Kfz.pdf"));
    QFile q(quelle);
    QVERIFY(q.open(QIODevice::ReadOnly));
    const QByteArray pdf = q.readAll();
    q.close();
    const Vertragsdaten v = vertragZumKennzeichen(kennzeichenAusPdf(quelle));
    QVERIFY(!v.kennzeichen.isEmpty());
    QVERIFY(!v.tirvoid.isEmpty());

    starten();
    const int zaehlerVorher = uebergabezaehler();
    QVERIFY(zaehlerVorher >= 0);

    // "Senden an": a second start with the file hands it to the running program and ends.
    QVERIFY(zweiterStart({quelle}));
    QFile zf(pfad("zustand.json"));
    QVERIFY(zf.open(QIODevice::ReadOnly));
    const QJsonObject start = QJsonDocument::fromJson(zf.readAll()).object();
    QCOMPARE(start["kommandozeilen"].toInt(), 1);
    QCOMPARE(start["pdfModus"].toInt(), ztEinzelPDF);
    QCOMPARE(start["pdfDatei"].toString(), quelle);
    QCOMPARE(zustand(Programmsteuerung::Widget("PageControlMain"))["text"].toString(), "PDF-Import");
    const QJsonObject ansicht = zustand(Pdfansicht);
    QCOMPARE(ansicht["pdfStatus"].toInt(), 2); // ready
    QCOMPARE(ansicht["pageCount"].toInt(), 1);
    QVERIFY(ansicht["pdfTitle"].toString().contains(v.vnr));
    // The automatic plate search is on without a click.
    QVERIFY(zustand(pdfTab("cbAutoKfzSuche"))["checked"].toBool());
    // "Einstellungsbuttons im Zuordnungsbereich zeigen" is ticked from the first start, and the buttons show.
    for (const char* knopf : {"btnBelegarten", "btnSchema", "btnVerzeichnisse"})
        QVERIFY2(zustand(pdfTab(knopf))["visible"].toBool(), knopf);

    QString name;
    QByteArray seitendatei;
    zuordnenUndUebergeben(v, xml, quelleLoeschen, &name, &seitendatei);
    if (QTest::currentTestFailed())
        return;

    if (!xml) {
        const QString kopie = QDir(eingang()).filePath(name + ".pdf");
        const QString ini = QDir(eingang()).filePath(name + ".ini");
        QVERIFY2(uebergabeFertig(name, ".pdf"), qPrintable(meldungen().join('\n')));
        QCOMPARE(QDir(eingang()).entryList(QDir::Files), (QStringList{name + ".ini", name + ".pdf"}));
        QFile k(kopie);
        QVERIFY(k.open(QIODevice::ReadOnly));
        QCOMPARE(k.readAll(), pdf);
        QFile s(ini);
        QVERIFY(s.open(QIODevice::ReadOnly));
        QCOMPARE(s.readAll(), seitendatei);
        // No dialog: the form's status line names the file that reached the inbox.
        const QString status = "An TIRVO übergeben: " + QDir::toNativeSeparators(kopie);
        QVERIFY(warten(pdfTab("lblUebergabeStatus"), [&](const QJsonObject& z) { return z["text"] == status; }));
    } else {
        const QString umschlag = QDir(eingang()).filePath("TIRVOXML/" + name + ".xml");
        QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(umschlag); }, 20000),
                 qPrintable(meldungen().join('\n')));
        QCOMPARE(QDir(eingang()).entryList(QDir::Files), QStringList());
        QFile u(umschlag);
        QVERIFY(u.open(QIODevice::ReadOnly));
        const QByteArray inhalt = u.readAll();
        QVERIFY2(inhalt.startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"), inhalt.left(80).constData());
        QXmlStreamReader leser(inhalt);
        QStringList pfadNamen;
        QHash<QString, QString> werte;
        QString kodierung;
        while (!leser.atEnd()) {
            leser.readNext();
            if (leser.isStartDocument()) {
                kodierung = leser.documentEncoding().toString();
            } else if (leser.isStartElement()) {
                pfadNamen << leser.name().toString();
            } else if (leser.isCharacters() && !leser.isWhitespace()) {
                werte[pfadNamen.join('/')] += leser.text().toString();
            } else if (leser.isEndElement()) {
                pfadNamen.removeLast();
            }
        }
        QVERIFY2(!leser.hasError(), qPrintable(leser.errorString()));
        QCOMPARE(kodierung, "iso-8859-1");
        QCOMPARE(werte["ENVELOPE/KUNDEN/KUNDE/TIRVOIDNR"], v.kundeId);
        QCOMPARE(werte["ENVELOPE/KUNDEN/KUNDE/NACHNAME"], v.nachname);
        QCOMPARE(werte["ENVELOPE/VERTRAG/TIRVOIDNR"], v.tirvoid);
        QCOMPARE(werte["ENVELOPE/DOKUMENTE/BRIEFE/TITEL"], quelle);
        QCOMPARE(werte["ENVELOPE/DOKUMENTE/BRIEFE/ERSTELLT"], "03.02.2025");
        const QString rohdaten = werte["ENVELOPE/DOKUMENTE/BRIEFE/RAWDATA"];
        QVERIFY(!rohdaten.contains('='));
        QCOMPARE(rohdaten.size(), (pdf.size() * 8 + 5) / 6);
        const auto entschluesselt = QByteArray::fromBase64Encoding(rohdaten.toLatin1());
        QVERIFY(entschluesselt);
        QCOMPARE(*entschluesselt, pdf);
        QVERIFY(!werte.contains("ENVELOPE/TERMINE/TERMIN/TIRVOIDNR"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(uebergabezaehler(), zaehlerVorher + 1, 10000);
    // The source goes after the viewer has let it go.
    if (quelleLoeschen)
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(quelle); }, 10000));
    else
        QVERIFY(QFile::exists(quelle));
    // The list is empty now: nothing is shown, the plate page is reset.
    QVERIFY(warten(pdfTab("lbDateien"), [](const QJsonObject& z) { return z["rows"].toInt() == 0; }));
    QCOMPARE(zustand(Pdfansicht)["pageCount"].toInt(), 0);
    QCOMPARE(zustand(pdfTab("editKfzKennzeichen"))["text"].toString(), QString());
    QVERIFY(!zustand(pdfTab("btnUebergeben"))["enabled"].toBool());
    QCOMPARE(meldungen(), QStringList());
}

void TestDokumentenweg::verzeichnisMitUnterverzeichnissen()
{
    const QString dokumente = QDir::toNativeSeparators(pfad("Dokumente"));
    const QString werkstatt = QDir::toNativeSeparators(pfad("Dokumente/Posteingang/Werkstattrechnung.pdf"));
    QFile q(werkstatt);
    QVERIFY(q.open(QIODevice::ReadOnly));
    const QByteArray pdf = q.readAll();
    q.close();
    const Vertragsdaten v = vertragZumKennzeichen(kennzeichenAusPdf(werkstatt));
    QVERIFY(!v.tirvoid.isEmpty());

    starten(dokumente);
    QVERIFY(m_st->Ausfuehren("click", Programmsteuerung::Widget("tbVerzMitUVerz")));
    QVERIFY(warten(pdfTab("lbDateien"), [](const QJsonObject& z) { return z["rows"].toInt() == 5; }));
    QStringList liste;
    for (const QJsonValue& zeile : zustand(pdfTab("lbDateien"))["cells"].toArray())
        liste << zeile.toArray().at(0).toString();
    liste.sort();
    const QStringList erwartet{dokumente + "/Beitragsanpassung.pdf", dokumente + "/Posteingang/Kündigungsbestätigung.pdf",
                               dokumente + "/Posteingang/Werkstattrechnung.pdf", dokumente + "/Schadenmeldung.pdf",
                               dokumente + "/Versicherungsschein Kfz.pdf"};
    QCOMPARE(liste, erwartet);
    QCOMPARE(zustand(Programmsteuerung::Widget("PageControlMain"))["text"].toString(), "PDF-Import");
    QVERIFY(zustand(pdfTab("lbDateien"))["visible"].toBool()); // several files: ztPDF shows the list
    // The first file is chosen once the form has read its lists (it waits for TIRVO meanwhile, the window painting).
    QVERIFY(warten(pdfTab("lbDateien"), [](const QJsonObject& z) { return z["currentRow"].toInt() == 0; }));

    // The user picks the workshop bill in the list.
    QStringList ungeordnet;
    for (const QJsonValue& zeile : zustand(pdfTab("lbDateien"))["cells"].toArray())
        ungeordnet << zeile.toArray().at(0).toString();
    QVERIFY(m_st->Ausfuehren("selectRow", pdfTab("lbDateien"), {{"row", int(ungeordnet.indexOf(werkstatt))}}));
    QString name;
    QByteArray seitendatei;
    zuordnenUndUebergeben(v, false, true, &name, &seitendatei);
    if (QTest::currentTestFailed())
        return;
    const QString ini = QDir(eingang()).filePath(name + ".ini");
    QVERIFY2(uebergabeFertig(name, ".pdf"), qPrintable(meldungen().join('\n')));
    QFile k(QDir(eingang()).filePath(name + ".pdf"));
    QVERIFY(k.open(QIODevice::ReadOnly));
    QCOMPARE(k.readAll(), pdf);
    QFile s(ini);
    QVERIFY(s.open(QIODevice::ReadOnly));
    QCOMPARE(s.readAll(), seitendatei);
    QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(werkstatt); }, 10000));

    // The entry is gone; the first remaining entry is selected and shown.
    QVERIFY(warten(pdfTab("lbDateien"), [](const QJsonObject& z) { return z["rows"].toInt() == 4; }));
    const QJsonObject danach = zustand(pdfTab("lbDateien"));
    QCOMPARE(danach["currentRow"].toInt(), 0);
    ungeordnet.removeAll(werkstatt);
    QCOMPARE(danach["cells"].toArray().at(0).toArray().at(0).toString(), ungeordnet.first());
    QVERIFY(warten(Pdfansicht, [](const QJsonObject& z) { return z["pageCount"].toInt() == 1; }));
    QCOMPARE(meldungen(), QStringList());
}

void TestDokumentenweg::mailUebergeben()
{
    // A mail with the demo policy attached: the plate in the attachment's text leads to the contract.
    const QString pdf = pfad("Dokumente/Versicherungsschein Kfz.pdf");
    QFile anhang(pdf);
    QVERIFY(anhang.open(QIODevice::ReadOnly));
    const QByteArray inhalt = "From: \"Erika Mustermann\" <erika@example.org>\r\nTo: post@agentur.example\r\n"
                              "Subject: =?ISO-8859-1?Q?K=FCndigung_meiner_Hausratversicherung?=\r\n"
                              "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=GRENZE\r\n\r\n"
                              "--GRENZE\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n\r\nAnbei die Police.\r\n"
                              "--GRENZE\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; "
                              "filename=\"Police.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                              anhang.readAll().toBase64() + "\r\n--GRENZE--\r\n";
    const QString mail = QDir::toNativeSeparators(pfad("Dokumente/kuendigung-mit-police.eml"));
    QFile q(mail);
    QVERIFY(q.open(QIODevice::WriteOnly));
    q.write(inhalt);
    q.close();
    const Vertragsdaten v = vertragZumKennzeichen(kennzeichenAusPdf(pdf));
    QVERIFY(!v.tirvoid.isEmpty());
    // "EML-Datei" is answered with the mail.
    qputenv("ABLAVO_TEST_DATEIEN", mail.toLocal8Bit());
    starten();
    qunsetenv("ABLAVO_TEST_DATEIEN");
    auto imTab = [](const QString& name) { return Programmsteuerung::Widget(name, "tsMailimport"); };
    QVERIFY(m_st->Ausfuehren("click", Programmsteuerung::Widget("btnEmlImport")));
    QVERIFY(warten(imTab("lblBetreff"), [](const QJsonObject& z) {
        return z["text"].toString() == QString::fromUtf8("Betreff: Kündigung meiner Hausratversicherung");
    }));
    QVERIFY(zustand(imTab("panelMailansicht"))["visible"].toBool());
    // New mails are not searched unless the user asks: "Kfz-Kennzeichen suchen".
    QCOMPARE(zustand(imTab("cbAutoKfzSuche"))["checked"].toBool(), false);
    QVERIFY(m_st->Ausfuehren("click", imTab("btnKfzSuchen")));
    QString name;
    QByteArray seitendatei;
    zuordnenUndUebergeben(v, false, false, &name, &seitendatei, "tsMailimport");
    if (QTest::currentTestFailed())
        return;
    const QString ini = QDir(eingang()).filePath(name + ".ini");
    QVERIFY2(uebergabeFertig(name, ".eml"), qPrintable(meldungen().join('\n')));
    QCOMPARE(QDir(eingang()).entryList(QDir::Files), (QStringList{name + ".eml", name + ".ini"}));
    QFile kopie(QDir(eingang()).filePath(name + ".eml"));
    QVERIFY(kopie.open(QIODevice::ReadOnly));
    QCOMPARE(kopie.readAll(), inhalt);
    QFile s(ini);
    QVERIFY(s.open(QIODevice::ReadOnly));
    QCOMPARE(s.readAll(), seitendatei);
    // Handed over: the list is empty and the viewer hidden.
    QVERIFY(warten(imTab("lbDateien"), [](const QJsonObject& z) { return z["rows"].toInt() == 0; }));
    QVERIFY(warten(imTab("panelMailansicht"), [](const QJsonObject& z) { return !z["visible"].toBool(); }));
    QCOMPARE(meldungen(), QStringList());
}

void TestDokumentenweg::scanUebergeben()
{
    // The demo policy's contract, looked up by its plate typed in the scan tab.
    const Vertragsdaten v = vertragZumKennzeichen(kennzeichenAusPdf(pfad("Dokumente/Versicherungsschein Kfz.pdf")));
    QVERIFY(!v.tirvoid.isEmpty());
    qputenv("ABLAVO_TEST_SCANNER", "3");
    starten();
    qunsetenv("ABLAVO_TEST_SCANNER");
    auto imTab = [](const QString& name) { return Programmsteuerung::Widget(name, "tsScan"); };
    QVERIFY(m_st->Ausfuehren("click", Programmsteuerung::Widget("tbScan")));
    QVERIFY(warten(Programmsteuerung::Widget("PageControlMain"),
                   [](const QJsonObject& z) { return z["text"].toString() == "Scannen"; }));
    QVERIFY(warten(imTab("tbScan"), [](const QJsonObject& z) { return z["enabled"].toBool(); }));
    QVERIFY(m_st->Ausfuehren("click", imTab("tbScan")));
    // The scan is over when the form has taken the scan file as its file.
    QVERIFY(warten(imTab("lbDateien"), [](const QJsonObject& z) { return z["rows"].toInt() == 1 && z["currentRow"].toInt() == 0; }));
    const auto scandateien = [&] {
        QStringList gefunden;
        QDirIterator it(m_umgebung->Ordner(), {"*.tif", "*.TIF"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            gefunden << it.next();
        return gefunden;
    };
    const QStringList scan = scandateien();
    QCOMPARE(scan.size(), 1);

    // No text recognition here: the plate is typed on the plate page (opening a page empties its fields).
    QVERIFY(m_st->Ausfuehren("setCurrentIndex", imTab("pcSeiten"), {{"index", 2}}));
    QVERIFY(warten(imTab("pcSeiten"), [](const QJsonObject& z) { return z["text"].toString() == "Kfz-Kennzeichen"; }));
    QVERIFY(m_st->Ausfuehren("setText", imTab("editKfzKennzeichen"), {{"text", v.kennzeichen}}));
    QCOMPARE(zustand(imTab("cboxSpeichernAls"))["text"].toString(), "PDF");
    QString name;
    QByteArray seitendatei;
    zuordnenUndUebergeben(v, false, true, &name, &seitendatei, "tsScan");
    if (QTest::currentTestFailed())
        return;
    const QString ini = QDir(eingang()).filePath(name + ".ini");
    QVERIFY2(uebergabeFertig(name, ".pdf"), qPrintable(meldungen().join('\n')));
    QCOMPARE(QDir(eingang()).entryList(QDir::Files), (QStringList{name + ".ini", name + ".pdf"}));
    QPdfDocument pdf;
    QCOMPARE(pdf.load(QDir(eingang()).filePath(name + ".pdf")), QPdfDocument::Error::None);
    QCOMPARE(pdf.pageCount(), 3);
    QFile s(ini);
    QVERIFY(s.open(QIODevice::ReadOnly));
    QCOMPARE(s.readAll(), seitendatei);
    // The whole scan went: the scan file and its PDF are gone and the list is empty.
    QVERIFY(warten(imTab("lbDateien"), [](const QJsonObject& z) { return z["rows"].toInt() == 0; }));
    QVERIFY(QTest::qWaitFor([&] { return scandateien().isEmpty(); }, 10000));
    QVERIFY(!QFile::exists(QFileInfo(scan.first()).path() + "/" + QFileInfo(scan.first()).completeBaseName() + ".pdf"));
    QCOMPARE(meldungen(), QStringList());
}

void TestDokumentenweg::tirvoAufrufen_data()
{
    QTest::addColumn<int>("attrappen");
    QTest::addColumn<bool>("obersteSchliesstNachErsterTaste");
    QTest::newRow("ein TIRVO-Fenster") << 1 << false;
    QTest::newRow("zwei, das oberste schließt nach der ersten Taste") << 2 << true;
    QTest::newRow("kein TIRVO") << 0 << false;
}

void TestDokumentenweg::tirvoAufrufen()
{
    QFETCH(int, attrappen);
    QFETCH(bool, obersteSchliesstNachErsterTaste);
    // The display outlives the program, which cleanup ends.
    m_anzeige = std::make_unique<XAnzeige>();
    const XAnzeige& anzeige = *m_anzeige;
    QVERIFY2(anzeige.Fehler().isEmpty(), qPrintable(anzeige.Fehler()));
    std::vector<std::unique_ptr<Tirvoattrappe>> tirvo;
    for (int i = 0; i < attrappen; ++i) {
        const bool einmal = obersteSchliesstNachErsterTaste && i == attrappen - 1; // the last one shown is on top
        tirvo.push_back(std::make_unique<Tirvoattrappe>(anzeige.Name(), QString("TIRVO.5 - Kunde %1").arg(i), einmal));
        QVERIFY(tirvo.back()->Bereit());
        QTRY_VERIFY_WITH_TIMEOUT(anzeige.Fenstertitel().contains(QString("TIRVO.5 - Kunde %1").arg(i)), 10000);
    }
    starten({}, anzeige.Name());

    const auto suche = [](const QString& name) { return Programmsteuerung::Widget(name, "tsSuchen"); };
    QCOMPARE(zustand(Programmsteuerung::Widget("PageControlMain"))["text"].toString(), "Kunde/Vertrag suchen");
    QVERIFY(m_st->Ausfuehren("setText", suche("editName"), {{"text", "Müller"}}));
    QVERIFY(m_st->Ausfuehren("click", suche("btnKundeSuchen")));
    QVERIFY(warten(suche("lvKunden"), [](const QJsonObject& z) { return z["rows"].toInt() > 0; }));
    QVERIFY(m_st->Ausfuehren("selectRow", suche("lvKunden"), {{"row", 0}}));
    const QJsonArray kunde = zustand(suche("lvKunden"))["cells"].toArray().at(0).toArray();
    const QString name = kunde.at(0).toString(), plz = kunde.at(2).toString();
    QVERIFY2(name.startsWith("Müller"), qPrintable(name));
    QVERIFY(warten(suche("btnKundeAufrufen"), [](const QJsonObject& z) {
        return z["visible"].toBool() && z["enabled"].toBool();
    }));
    QVERIFY(m_st->Ausfuehren("click", suche("btnKundeAufrufen")));

    const QStringList kundeErwartet = klassischesMenue("k") + getippt(name) + QStringList{druck("Tab")} + getippt(plz) +
                                      QStringList{druck("Return")};
    const QString nichtGesendet = "Die Daten konnten nicht an TIRVO gesendet werden.";
    if (attrappen == 0) {
        QTRY_VERIFY_WITH_TIMEOUT(meldungen().join('\n').contains("TIRVO ist nicht gestartet!"), 15000);
        return;
    }
    if (obersteSchliesstNachErsterTaste) {
        // The top-most window got the first key and went; the sequence stops, the other window gets nothing.
        QTRY_VERIFY_WITH_TIMEOUT(meldungen().join('\n').contains(nichtGesendet), 15000);
        // The stand-in's record may come after the message on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(tirvo.back()->Tastendruecke(), QStringList{druck("Alt_L")}, 10000);
        QCOMPARE(tirvo.front()->Tastendruecke(), QStringList());
        return;
    }
    Tirvoattrappe& t = *tirvo.front();
    QTRY_COMPARE_WITH_TIMEOUT(t.Tastendruecke().size(), kundeErwartet.size(), 15000);
    QCOMPARE(t.Tastendruecke(), kundeErwartet);

    // The selected contract of the customer: its number with Shift for capitals and the keypad for signs.
    QVERIFY(warten(suche("lvKundenVertraege"), [](const QJsonObject& z) { return z["rows"].toInt() > 0; }));
    QVERIFY(m_st->Ausfuehren("selectRow", suche("lvKundenVertraege"), {{"row", 0}}));
    const QString vnr = zustand(suche("lvKundenVertraege"))["cells"].toArray().at(0).toArray().at(0).toString();
    QVERIFY2(QRegularExpression("[A-Z].*[-/]").match(vnr).hasMatch(), qPrintable(vnr)); // capitals and signs
    QVERIFY(m_st->Ausfuehren("click", suche("btnVertragAufrufen")));
    const QStringList vertragErwartet =
        kundeErwartet + klassischesMenue("d") + QStringList{druck("y"), druck("0"), druck("2")} + nummerGetippt(vnr);
    QTRY_COMPARE_WITH_TIMEOUT(t.Tastendruecke().size(), vertragErwartet.size(), 15000);
    QCOMPARE(t.Tastendruecke(), vertragErwartet);
    QCOMPARE(meldungen(), QStringList());
}

QTEST_GUILESS_MAIN(TestDokumentenweg)
#include "tst_dokumentenweg.moc"
