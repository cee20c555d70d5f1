/*
 * Builds TIFF stacks from strings of letters, lets the scan window split them and compares the
 * resulting documents with the source pages strip by strip. initTestCase redirects the program
 * folder and the registry into a temporary directory, installs scripted messages and renders the
 * sheets and content pages that seite() hands out; init empties the program folder before each
 * test row. The window tests write the scan file, call FormShow, set the options and only then run
 * SeitenTrennen. The remaining tests call the seitentrennung functions directly, without a window.
 */
#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "platform/registry.h"
#include "scan/formscannen.h"
#include "scan/formtrennungpruefen.h"
#include "scan/seitentrennung.h"
#include "scan/tiffseiten.h"
#include "stapel.h"
#include "tiffvorlagen.h"
#include "trennblaetter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <tiffio.h>

// QTest passes data columns through QVariant, so the optional used as a column in
// barcodeFuerDateiname_data needs a metatype.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Used both for rendering the pages and as the resolution written into the files, so the two
// agree.
constexpr int Dpi = 150;

// Returns 0 when the file cannot be opened, which lets the tests use a count of 0 as the sign that
// the scan file is gone.
int seiten(const QString& pfad)
{
    auto datei = tiffseiten::Lesedatei::Oeffnen(pfad, nullptr);
    return datei ? datei->Seitenzahl() : 0;
}

} // namespace

// Stacks with separator sheets rendered from the shipped PDFs, split by the scan window.
class TstSeitentrennung : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_pdfs;
    // Not owned: the object is handed over in initTestCase, and this pointer stays behind to read
    // and clear the messages.
    GeskripteteMeldungen* m_meldungen = nullptr;
    QImage m_barcodeBlatt, m_textBlatt;
    // Index 0 is page 'a'; initTestCase fills six entries, so the letters run from 'a' to 'f'.
    QList<QImage> m_inhalt;

    // A page of a stack written as letters: B barcode sheet, T text sheet, a–z content pages (each its own).
    QImage seite(QChar c) const
    {
        if (c == QLatin1Char('B'))
            return m_barcodeBlatt;
        if (c == QLatin1Char('T'))
            return m_textBlatt;
        // 'd' gives index 3. The index is not checked here, so a stack may use only letters for
        // which initTestCase has rendered a page.
        return m_inhalt[c.unicode() - 'a'];
    }

    // Returns void because QVERIFY leaves the function with a plain return. A failure here marks
    // the test as failed, but does not by itself end the calling test.
    void stapelSchreiben(const QString& pfad, const QString& stapel) const
    {
        tiffseiten::Schreibdatei datei;
        QVERIFY(datei.Anlegen(pfad));
        for (QChar c : stapel)
            QVERIFY(datei.BildSchreiben(seite(c), Dpi, Dpi, tiffseiten::Kompression::G4));
        QVERIFY(datei.Abschliessen());
    }

    // Gives a test its own window of fixed size. FormShow is left to the caller, because the scan
    // file has to be on disk before it runs.
    std::unique_ptr<TformScannen> fenster()
    {
        auto f = std::make_unique<TformScannen>();
        f->resize(1400, 900);
        return f;
    }

private slots:
    void initTestCase()
    {
        // Both redirections come before the first window is created, so that the windows work in
        // the temporary directory and not in the user's settings.
        programmordner::Festlegen(m_dir.filePath(QStringLiteral("programm")));
        registry::SpeicherortUmlenken(m_dir.filePath(QStringLiteral("registry.ini")));
        auto meldungen = std::make_unique<GeskripteteMeldungen>();
        // The pointer has to be taken before the move, which leaves the unique_ptr empty.
        m_meldungen = meldungen.get();
        MeldungenEinsetzen(std::move(meldungen));
        m_pdfs = m_dir.filePath(QStringLiteral("pdf"));
        QString fehler;
        // The sheet images below are rendered from these PDFs, so writing them has to succeed
        // first; hundertSeiten_data uses the same folder later.
        QVERIFY2(trennblaetter::BlaetterSchreiben(m_pdfs, &fehler), qPrintable(fehler));
        using trennblaetter::Lage;
        const auto blatt = [&](const QString& name) {
            return trennblaetter::Gescannt(
                trennblaetter::Blattbild(QDir(m_pdfs).filePath(name), Dpi, Lage::Gerade, 0, false, 1), false);
        };
        m_barcodeBlatt = blatt(trennblaetter::BarcodeBlatt);
        m_textBlatt = blatt(trennblaetter::TextBlatt);
        // The page number i + 1 makes the pages differ, so a swapped or lost page shows up when
        // strips are compared. Page 'f' is kept out of the stacks and marks documents that existed
        // before.
        for (int i = 0; i < 6; ++i)
            m_inhalt.append(trennblaetter::Gescannt(
                trennblaetter::Inhaltsseite(i + 1, Dpi, trennblaetter::Ecke::Briefkopf, 7), false));
    }

    // QTest calls this before each test function and each data row. Without the emptied folder,
    // documents left by an earlier row would shift the numbers and turn up in the file lists.
    void init()
    {
        m_meldungen->Leeren();
        QDir(programmordner::Pfad()).removeRecursively();
        QDir().mkpath(programmordner::Pfad());
    }

    // The documents of a stack: "000:ab" is the file _000 with pages a and b, in that order.
    void stapelTrennen_data()
    {
        QTest::addColumn<QString>("stapel");
        QTest::addColumn<bool>("barcode");
        QTest::addColumn<bool>("text");
        QTest::addColumn<QStringList>("vorhanden");
        QTest::addColumn<QStringList>("dokumente");
        const QStringList keine;
        // A sheet at the very start opens no new number: the pages after it still become 000, and
        // the second sheet moves on to 001.
        QTest::newRow("Blatt vorn") << "BabBc" << true << false << keine << QStringList{"000:ab", "001:c"};
        QTest::newRow("Blatt dazwischen") << "aBb" << true << false << keine << QStringList{"000:a", "001:b"};
        // The number advances at a sheet even when no page lies between two sheets: the first B
        // leaves it at 000, the second raises it to 001, and no file 000 is written.
        QTest::newRow("zwei Blätter") << "BBa" << true << false << keine << QStringList{"001:a"};
        // A closing sheet leaves no empty document behind.
        QTest::newRow("Blatt zuletzt") << "aB" << true << false << keine << QStringList{"000:a"};
        // A number already taken on disk shifts the whole run: with _000 present, the documents
        // become 001 and 002.
        QTest::newRow("000 vorhanden") << "BabBc" << true << false << QStringList{"000"} << QStringList{"001:ab", "002:c"};
        QTest::newRow("ohne Blatt") << "abc" << true << false << keine << QStringList{"000:abc"};
        QTest::newRow("Textblatt") << "TabTc" << false << true << keine << QStringList{"000:ab", "001:c"};
        // With only the barcode option on, a text sheet counts as content, so all five pages stay
        // together, sheets included.
        QTest::newRow("Textblatt ohne Text") << "TabTc" << true << false << keine << QStringList{"000:TabTc"};
        // Both kinds of sheet share one numbering: the leading B keeps 000 for a, T moves on to
        // 001 for b, and the second B to 002 for c.
        QTest::newRow("beide") << "BaTbBc" << true << true << keine << QStringList{"000:a", "001:b", "002:c"};
    }
    // Runs a row forwards and back: split the stack, check files and pages, then undo and check
    // that the former state has returned.
    void stapelTrennen()
    {
        QFETCH(QString, stapel);
        QFETCH(bool, barcode);
        QFETCH(bool, text);
        QFETCH(QStringList, vorhanden);
        QFETCH(QStringList, dokumente);
        auto f = fenster();
        const QString scandatei = f->Pfade().GetTempFilename();
        // Cuts the four characters of the extension and adds an underscore; a three-digit number
        // and ".tif" then complete a document name.
        const QString stamm = scandatei.left(scandatei.size() - 4) + QLatin1Char('_');
        // These files must be there before the run, as their numbers influence the numbering.
        for (const QString& v : vorhanden)
            stapelSchreiben(stamm + v + QStringLiteral(".tif"), QStringLiteral("f"));
        stapelSchreiben(scandatei, stapel);
        QList<QList<QByteArray>> rohseiten;
        // The strips are read now because the separation removes the scan file; they serve as
        // reference for the documents and for the undo.
        for (int s = 0; s < stapel.size(); ++s)
            rohseiten.append(tiffvorlagen::Streifen(scandatei, s));
        f->FormShow();
        f->BarcodeTrennung = barcode;
        f->TextTrennung = text;
        f->SeitenTrennen();
        QVERIFY2(m_meldungen->Gezeigt().isEmpty(), qPrintable(m_meldungen->GezeigteTexte().join(QLatin1Char('\n'))));
        QCOMPARE(seiten(scandatei), 0);
        QStringList erwartet;
        // Documents from before the run have to stay listed beside the new ones.
        for (const QString& v : vorhanden)
            erwartet.append(stamm + v + QStringLiteral(".tif"));
        for (const QString& d : dokumente) {
            const QString datei = stamm + d.left(3) + QStringLiteral(".tif");
            erwartet.append(datei);
            // In "001:c" the first three characters are the number, and the pages start at index
            // 4, behind the colon.
            const QString inhalt = d.mid(4);
            QCOMPARE(seiten(datei), int(inhalt.size()));
            // indexOf finds the first page with that letter. For "TabTc" the second T is thus
            // compared with page 0, which holds the same image and so the same strips.
            for (int s = 0; s < inhalt.size(); ++s)
                QCOMPARE(tiffvorlagen::Streifen(datei, s), rohseiten[stapel.indexOf(inhalt[s])]);
        }
        // Both lists are sorted, so the order in which the window lists its files is not tested.
        erwartet.sort();
        QStringList gelistet = f->Dateien();
        gelistet.sort();
        QCOMPARE(gelistet, erwartet);

        // The whole separation is one step to undo: the scan file comes back byte for byte, its documents go.
        f->Werkzeug(QStringLiteral("tbRueckgaengig"))->trigger();
        QVERIFY2(m_meldungen->Gezeigt().isEmpty(), qPrintable(m_meldungen->GezeigteTexte().join(QLatin1Char('\n'))));
        QCOMPARE(seiten(scandatei), int(stapel.size()));
        for (int s = 0; s < stapel.size(); ++s)
            QCOMPARE(tiffvorlagen::Streifen(scandatei, s), rohseiten[s]);
        // After the undo, the list may hold just the earlier documents and the restored scan file.
        QStringList danach;
        for (const QString& v : vorhanden)
            danach.append(stamm + v + QStringLiteral(".tif"));
        danach.append(scandatei);
        danach.sort();
        gelistet = f->Dateien();
        gelistet.sort();
        QCOMPARE(gelistet, danach);
        for (const QString& d : dokumente)
            QVERIFY(!QFile::exists(stamm + d.left(3) + QStringLiteral(".tif")));
    }

    // A document changed after the separation keeps the separation from being undone (pages would be lost).
    void geaendertesDokumentSperrtRueckgaengig()
    {
        auto f = fenster();
        const QString scandatei = f->Pfade().GetTempFilename();
        stapelSchreiben(scandatei, QStringLiteral("aBbc"));
        f->FormShow();
        f->BarcodeTrennung = true;
        f->SeitenTrennen();
        // "aBbc" splits into _000 with a and _001 with b and c, hence the two pages expected next.
        const QString zweites = scandatei.left(scandatei.size() - 4) + QStringLiteral("_001.tif");
        QCOMPARE(seiten(zweites), 2);
        // Rewriting the document with one page is the change that has to block the undo.
        stapelSchreiben(zweites, QStringLiteral("b"));
        f->DateiZeigen(zweites);
        m_meldungen->Leeren();
        f->Werkzeug(QStringLiteral("tbRueckgaengig"))->trigger();
        QCOMPARE(m_meldungen->GezeigteTexte().size(), 1);
        QVERIFY(m_meldungen->GezeigteTexte().first().startsWith(QStringLiteral("Die Trennung kann nicht mehr")));
        // The refused undo touches nothing: the scan file stays gone, and the document keeps its
        // one changed page.
        QCOMPARE(seiten(scandatei), 0);
        QCOMPARE(seiten(zweites), 1);
    }

    // The review before writing: each decision changes the documents as the plain run would make them of the
    // same sheets; "Abbrechen" writes nothing and leaves the scan file as it was.
    void pruefen_data()
    {
        QTest::addColumn<QStringList>("schritte");
        QTest::addColumn<bool>("uebernehmen");
        QTest::addColumn<QStringList>("dokumente");
        // Steps name pages of "aBbcBd" by index from 0: the sheets are 1 and 4, the content pages
        // 0, 2, 3 and 5.
        QTest::newRow("unverändert") << QStringList{} << true << QStringList{"000:a", "001:bc", "002:d"};
        QTest::newRow("abbrechen") << QStringList{"entfernen 1"} << false << QStringList{};
        // Once its separation is removed, the sheet at index 1 is kept as an ordinary page, so 000
        // becomes "aBbc".
        QTest::newRow("entfernen") << QStringList{"entfernen 1"} << true << QStringList{"000:aBbc", "001:d"};
        // Page 3 (c) turns into a separator and drops out of the documents. It and the sheet at 4
        // then follow each other, so 002 is skipped and d becomes 003.
        QTest::newRow("hinzufügen") << QStringList{"hinzufuegen 3"} << true << QStringList{"000:a", "001:b", "003:d"};
        // The separation moves from index 1 to index 2: the sheet B stays in 000 as a page, while
        // b is dropped as the new separator.
        QTest::newRow("verschieben") << QStringList{"verschieben 1 2"} << true << QStringList{"000:aB", "001:c", "002:d"};
        // The undo takes back just the last step, so the result equals that of the row with the
        // single removal.
        QTest::newRow("rückgängig") << QStringList{"entfernen 1", "hinzufuegen 3", "rueckgaengig"} << true
                                    << QStringList{"000:aBbc", "001:d"};
    }
    void pruefen()
    {
        QFETCH(QStringList, schritte);
        QFETCH(bool, uebernehmen);
        QFETCH(QStringList, dokumente);
        auto f = fenster();
        const QString scandatei = f->Pfade().GetTempFilename();
        const QString stamm = scandatei.left(scandatei.size() - 4) + QLatin1Char('_');
        const QString stapel = QStringLiteral("aBbcBd");
        stapelSchreiben(scandatei, stapel);
        QList<QList<QByteArray>> rohseiten;
        for (int s = 0; s < stapel.size(); ++s)
            rohseiten.append(tiffvorlagen::Streifen(scandatei, s));
        f->FormShow();
        f->BarcodeTrennung = true;
        f->TrennungPruefen = true;
        QStringList vorher;
        // Stands in for showing the dialog: it performs the row's steps on the form, and its
        // return value decides between writing and cancelling.
        f->TrennungPruefenZeigen = [&](TformTrennungPruefen& pruefen) {
            // The labels are collected before the first step, so they show what the analysis found
            // and are the same in every row.
            for (int s = 0; s < stapel.size(); ++s)
                vorher.append(TformTrennungPruefen::Beschriftung(pruefen.Pruefung(), pruefen.Pruefung().Dokumente(), s));
            for (const QString& schritt : std::as_const(schritte)) {
                // "verschieben 1 2" splits into the name of the step and the page indexes 1 and 2,
                // which are selected before the step is called.
                const QStringList teile = schritt.split(QLatin1Char(' '));
                QList<int> seiten;
                for (int i = 1; i < teile.size(); ++i)
                    seiten.append(teile[i].toInt());
                pruefen.Auswaehlen(seiten);
                if (teile[0] == QLatin1String("entfernen"))
                    pruefen.TrennungEntfernen();
                else if (teile[0] == QLatin1String("hinzufuegen"))
                    pruefen.TrennungHinzufuegen();
                else if (teile[0] == QLatin1String("verschieben"))
                    pruefen.TrennungVerschieben();
                else
                    pruefen.Rueckgaengig();
            }
            return uebernehmen;
        };
        f->SeitenTrennen();
        // Also proves that the review was reached, since the list would be empty otherwise.
        // Documents and their pages are counted from 1 in the labels, and sheets have no page
        // number.
        QCOMPARE(vorher, (QStringList{"Dokument 1, Seite 1", "Trennblatt (Barcode)", "Dokument 2, Seite 1",
                                      "Dokument 2, Seite 2", "Trennblatt (Barcode)", "Dokument 3, Seite 1"}));
        QCOMPARE(seiten(scandatei), uebernehmen ? 0 : int(stapel.size()));
        QStringList erwartet;
        for (const QString& d : dokumente) {
            const QString datei = stamm + d.left(3) + QStringLiteral(".tif");
            erwartet.append(QFileInfo(datei).fileName());
            const QString inhalt = d.mid(4);
            QCOMPARE(seiten(datei), int(inhalt.size()));
            for (int s = 0; s < inhalt.size(); ++s)
                QCOMPARE(tiffvorlagen::Streifen(datei, s), rohseiten[stapel.indexOf(inhalt[s])]);
        }
        // The pattern asks for a 0 after the underscore, so the scan file itself does not match.
        // entryList sorts by name by default, which is the order of the expected numbers; a
        // surplus document would fail here.
        QCOMPARE(QDir(QFileInfo(scandatei).path()).entryList({QFileInfo(stamm).fileName() + QStringLiteral("0*.tif")}, QDir::Files),
                 erwartet);
    }

    // With both options a page carrying the barcode never reaches recognition; a text sheet does.
    void barcodeVorText()
    {
        int erkannt = 0;
        // Answers with a separator text for whatever image it gets, so a page counted as content
        // cannot have been passed to it with both options on.
        const seitentrennung::TextFunktion zaehler = [&](const QImage&) {
            ++erkannt;
            return QStringLiteral("TrennSeite");
        };
        const seitentrennung::Optionen beide{true, true};
        QCOMPARE(int(seitentrennung::SeitePruefen(m_barcodeBlatt, beide, zaehler).fund), int(seitentrennung::Fund::Barcode));
        QCOMPARE(erkannt, 0);
        QCOMPARE(int(seitentrennung::SeitePruefen(m_textBlatt, beide, zaehler).fund), int(seitentrennung::Fund::Text));
        QCOMPARE(erkannt, 1);
        // A content page with writing in the probe band is not looked at.
        QCOMPARE(int(seitentrennung::SeitePruefen(m_inhalt[0], beide, zaehler).fund), int(seitentrennung::Fund::Inhalt));
        // The count still stands at 1 from the text sheet, so the content page was sorted out
        // before recognition.
        QCOMPARE(erkannt, 1);
    }

    // A page that cannot be decoded stops the run before anything is written, with a message naming it.
    void defekteSeite()
    {
        auto f = fenster();
        const QString scandatei = f->Pfade().GetTempFilename();
        stapelSchreiben(scandatei, QStringLiteral("aBbc"));
        // The third page claims a compression no decoder knows.
        TIFF* tif = TIFFOpen(QFile::encodeName(scandatei).constData(), "r");
        // Directories count from 0, so 2 is the third page. Its offset has to be read before the
        // file is closed.
        QVERIFY(tif && TIFFSetDirectory(tif, 2));
        const quint64 verzeichnis = TIFFCurrentDirOffset(tif);
        TIFFClose(tif);
        QFile datei(scandatei);
        QVERIFY(datei.open(QIODevice::ReadWrite));
        QByteArray alles = datei.readAll();
        // The directory starts with its number of entries, two bytes with the low byte first.
        const int eintraege = quint8(alles[qsizetype(verzeichnis)]) | quint8(alles[qsizetype(verzeichnis) + 1]) << 8;
        bool gesetzt = false;
        for (int e = 0; e < eintraege; ++e) {
            // Entries are 12 bytes long and follow the two-byte count: entry 3 starts 2 + 36 = 38
            // bytes into the directory.
            const qsizetype wo = qsizetype(verzeichnis) + 2 + 12 * e;
            // The tag is in the first two bytes of the entry: 259 is stored as 3 and then 1. The
            // value starts at byte 8, where a two-byte number occupies the first two bytes.
            if (quint8(alles[wo]) == (TIFFTAG_COMPRESSION & 0xFF) && quint8(alles[wo + 1]) == TIFFTAG_COMPRESSION >> 8) {
                alles[wo + 8] = char(0x39);
                alles[wo + 9] = char(0x30);
                gesetzt = true;
            }
        }
        // Without this check, a file that was left unpatched would be tested as if it were
        // damaged.
        QVERIFY(gesetzt);
        datei.seek(0);
        datei.write(alles);
        datei.close();
        const QByteArray vorher = alles;
        f->FormShow();
        m_meldungen->Leeren();
        f->BarcodeTrennung = true;
        f->SeitenTrennen();
        QCOMPARE(m_meldungen->GezeigteTexte().size(), 1);
        // The message counts from 1, so directory 2 is reported as page 3.
        QVERIFY2(m_meldungen->GezeigteTexte().first().startsWith(QStringLiteral("Seite 3 der Scandatei")),
                 qPrintable(m_meldungen->GezeigteTexte().first()));
        QFile nachher(scandatei);
        QVERIFY(nachher.open(QIODevice::ReadOnly));
        // The comparison is with the patched bytes, not with the stack as first written.
        QCOMPARE(nachher.readAll(), vorher);
        QCOMPARE(QDir(QFileInfo(scandatei).path()).entryList({QStringLiteral("*_0*.tif")}, QDir::Files), QStringList{});
    }

    // The generated stack of 100 pages: every sheet is found (upside down, skewed with speckles, faint), codes
    // of other kinds and other Interleaved 2 of 5 data on content pages split nothing; as lineart and as grey.
    void hundertSeiten_data()
    {
        QTest::addColumn<QString>("stapel");
        QTest::addColumn<QList<int>>("blaetter");
        trennblaetter::Stapelangaben angaben;
        angaben.dpi = Dpi;
        angaben.grauZiel = m_dir.filePath(QStringLiteral("stapel-grau.tif"));
        const QString schwarzweiss = m_dir.filePath(QStringLiteral("stapel.tif"));
        QString fehler;
        const QList<int> blaetter = trennblaetter::StapelSchreiben(m_pdfs, schwarzweiss, angaben, &fehler);
        // A failure here leaves the function before any row is added; the ten sheet positions are
        // the reference for both files.
        QVERIFY2(blaetter.size() == 10, qPrintable(fehler));
        QTest::newRow("schwarzweiß") << schwarzweiss << blaetter;
        QTest::newRow("Graustufen") << angaben.grauZiel << blaetter;
    }
    void hundertSeiten()
    {
        QFETCH(QString, stapel);
        QFETCH(QList<int>, blaetter);
        std::atomic_int fertig{0};
        std::atomic_bool abbrechen{false};
        // Only the barcode option is on, so finding a sheet here does not depend on text
        // recognition.
        const seitentrennung::Analyse analyse = seitentrennung::Analysieren(stapel, {true, false}, fertig, abbrechen);
        QVERIFY2(analyse.Gut(), qPrintable(analyse.fehler));
        QCOMPARE(fertig.load(), 100);
        // Collects the page indexes in ascending order; a missed sheet and a wrongly split content
        // page would both make the lists differ.
        QList<int> gefunden;
        for (int s = 0; s < analyse.seiten.size(); ++s)
            if (analyse.seiten[s].IstTrennseite())
                gefunden.append(s);
        QCOMPARE(gefunden, blaetter);
    }

    // The barcode for a document's name: a code on its first page first, else the rest of its sheet's code.
    void barcodeFuerDateiname_data()
    {
        QTest::addColumn<int>("ecke");
        QTest::addColumn<QStringList>("blatt");
        QTest::addColumn<std::optional<QString>>("barcode");
        using trennblaetter::Ecke;
        // The eight digits 99881122 mark a separator sheet; what follows them, here 00471100, is
        // the part usable for a name.
        const QStringList langesBlatt{QStringLiteral("I2/5:9988112200471100")};
        // The sheet has a number as well, so this row shows that the code on the page takes
        // precedence.
        QTest::newRow("Code 128 auf Seite 1") << int(Ecke::Code128) << langesBlatt << std::optional<QString>("A-4-4711");
        QTest::newRow("Blatt mit Nummer") << int(Ecke::Briefkopf) << langesBlatt << std::optional<QString>("00471100");
        // Nothing follows the eight marking digits, so the result is an empty optional and not an
        // empty string.
        QTest::newRow("Blatt ohne Nummer") << int(Ecke::Briefkopf) << QStringList{QStringLiteral("I2/5:99881122")}
                                           << std::optional<QString>();
        QTest::newRow("keins") << int(Ecke::Briefkopf) << QStringList{} << std::optional<QString>();
    }
    void barcodeFuerDateiname()
    {
        QFETCH(int, ecke);
        QFETCH(QStringList, blatt);
        QFETCH(std::optional<QString>, barcode);
        const QString pfad = m_dir.filePath(QStringLiteral("dokument.tif"));
        tiffseiten::Schreibdatei datei;
        QVERIFY(datei.Anlegen(pfad));
        // The column carries the corner as an int, which is cast back to the enum here.
        const QImage seite = trennblaetter::Inhaltsseite(4, Dpi, static_cast<trennblaetter::Ecke>(ecke), 7);
        QVERIFY(datei.BildSchreiben(trennblaetter::Gescannt(seite, false), Dpi, Dpi, tiffseiten::Kompression::G4));
        QVERIFY(datei.Abschliessen());
        QCOMPARE(seitentrennung::BarcodeFuerDateiname(pfad, blatt), barcode);
    }

    // The flag is set before the analysis starts, so it has to be seen before the first page is
    // counted as done: fertig stays 0, and the result is marked as cancelled and not as good.
    void abbrechenSchreibtNichts()
    {
        const QString pfad = m_dir.filePath(QStringLiteral("abbruch.tif"));
        stapelSchreiben(pfad, QStringLiteral("aBbc"));
        std::atomic_int fertig{0};
        std::atomic_bool abbrechen{true};
        const seitentrennung::Analyse analyse = seitentrennung::Analysieren(pfad, {true, false}, fertig, abbrechen);
        QVERIFY(analyse.abgebrochen);
        QVERIFY(!analyse.Gut());
        QCOMPARE(fertig.load(), 0);
    }
};

QTEST_MAIN(TstSeitentrennung)
#include "tst_seitentrennung.moc"
