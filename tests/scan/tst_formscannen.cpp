#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "platform/registry.h"
#include "scan/formscannen.h"
#include "scan/seitenansicht.h"
#include "scan/seitenleiste.h"
#include "scan/tiffseiten.h"
#include "tiffvorlagen.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

int seiten(const QString& pfad)
{
    auto datei = tiffseiten::Lesedatei::Oeffnen(pfad, nullptr);
    return datei ? datei->Seitenzahl() : 0;
}

} // namespace

// The scan window offscreen with a scripted scanner and scripted messages.
class TstFormScannen : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    GeskripteteMeldungen* m_meldungen = nullptr;

    std::unique_ptr<TformScannen> fenster(int seitenImEinzug, bool mitLeerseite = false)
    {
        auto f = std::make_unique<TformScannen>();
        auto scanner = std::make_unique<SkriptScanner>();
        for (int i = 1; i <= seitenImEinzug; ++i)
            scanner->seiten.append(tiffvorlagen::Seitenbild(i, 100, false, true));
        if (mitLeerseite) {
            QImage leer(827, 1169, QImage::Format_Mono);
            leer.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            leer.fill(0);
            scanner->seiten.append(leer);
        }
        scanner->dpi = 100;
        f->ScannerSetzen(std::move(scanner));
        f->resize(1400, 900);
        return f;
    }

private slots:
    void initTestCase()
    {
        programmordner::Festlegen(m_dir.path());
        registry::SpeicherortUmlenken(m_dir.filePath(QStringLiteral("registry.ini")));
        auto meldungen = std::make_unique<GeskripteteMeldungen>();
        m_meldungen = meldungen.get();
        MeldungenEinsetzen(std::move(meldungen));
    }

    void init()
    {
        m_meldungen->Leeren();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // No file shown: the scan starts the scan file; then "Bilder anhängen" adds at the end, "Bilder einfügen"
    // before the displayed page.
    void scannenAnhaengenEinfuegen()
    {
        auto f = fenster(3);
        f->FormShow();
        QVERIFY(f->Dateien().isEmpty());
        QVERIFY(!f->Werkzeug(QStringLiteral("tbDeletePage"))->isEnabled());
        f->Scannen(false);
        const QString scandatei = f->Pfade().GetTempFilename();
        QCOMPARE(seiten(scandatei), 3);
        QCOMPARE(f->Dateien(), QStringList{scandatei});
        QCOMPARE(f->ImgThumbnail1()->ThumbCount(), 3);
        QVERIFY(f->Werkzeug(QStringLiteral("tbDeletePage"))->isEnabled());
        f->Scannen(false);
        QCOMPARE(seiten(scandatei), 6);
        emit f->ImgThumbnail1()->ThumbClick(2);
        f->Werkzeug(QStringLiteral("tbInsert"))->setChecked(true);
        f->Scannen(false);
        QCOMPARE(seiten(scandatei), 9);
        QCOMPARE(f->Dokument()->RueckgaengigText(), QStringLiteral("Rückgängig: Scan von 3 Seiten"));
        QVERIFY(m_meldungen->Gezeigt().isEmpty());
    }

    void ziehenLoeschenRueckgaengig()
    {
        auto f = fenster(6);
        f->FormShow();
        f->Scannen(false);
        const QString scandatei = f->Pfade().GetTempFilename();
        const auto streifen = [&](int s) { return tiffvorlagen::Streifen(scandatei, s - 1); };
        const QList<QByteArray> zwei = streifen(2);
        emit f->ImgThumbnail1()->SeiteGezogen(2, 5);
        QCOMPARE(streifen(4), zwei);
        QCOMPARE(f->ImgEdit1()->Seite(), 4);
        QCOMPARE(f->ImgThumbnail1()->Markiert(), QList<int>{4});
        f->Werkzeug(QStringLiteral("tbRueckgaengig"))->trigger();
        QCOMPARE(streifen(2), zwei);
        f->Werkzeug(QStringLiteral("tbDeletePages"))->trigger();
        QVERIFY(!QFile::exists(scandatei));
        QCOMPARE(f->ImgThumbnail1()->ThumbCount(), 0);
        QVERIFY(f->Dateien().isEmpty());
        QVERIFY(!f->Werkzeug(QStringLiteral("tbDrehenLinks"))->isEnabled());
        QVERIFY(f->Werkzeug(QStringLiteral("tbScan"))->isEnabled());
        QCOMPARE(f->Werkzeug(QStringLiteral("tbRueckgaengig"))->toolTip(), QStringLiteral("Rückgängig: Alle Seiten löschen"));
        f->Werkzeug(QStringLiteral("tbRueckgaengig"))->trigger();
        QCOMPARE(seiten(scandatei), 6);
    }

    void leereSeiteWirdVorgeschlagen()
    {
        auto f = fenster(2, true);
        f->FormShow();
        f->Scannen(false);
        QVERIFY(f->LeereSeitenHinweis()->isVisibleTo(f.get()));
        QCOMPARE(f->LeereSeitenHinweis()->text(), QStringLiteral("Leere Seiten erkannt: 3"));
        QCOMPARE(seiten(f->Pfade().GetTempFilename()), 3);
    }

    void uebergabeVorbereiten()
    {
        auto f = fenster(3);
        f->FormShow();
        QString FileName;
        bool LetzteSeiteTIF = false;
        QVERIFY(!f->VorZuordnung(false, false, FileName, LetzteSeiteTIF));
        QCOMPARE(m_meldungen->GezeigteTexte(), QStringList{QStringLiteral("Kein Bild in der Anzeige!")});
        QCOMPARE(m_meldungen->Gezeigt().first().hilfeKontext, 9501);
        f->Scannen(false);
        f->MarkierteSeitenZuordnen = true;
        f->ImgThumbnail1()->DeselectAllThumbs();
        QVERIFY(!f->VorZuordnung(true, false, FileName, LetzteSeiteTIF));
        QVERIFY(m_meldungen->GezeigteTexte().last().startsWith(QStringLiteral("Keine Seite markiert!")));
        // Pages 1 and 3 of three marked: a two-page part file, the document keeps page 2.
        const QString scandatei = f->Pfade().GetTempFilename();
        const QList<QByteArray> zwei = tiffvorlagen::Streifen(scandatei, 1);
        f->ImgThumbnail1()->Markieren(1);
        f->ImgThumbnail1()->Markieren(3);
        QVERIFY(f->VorZuordnung(true, true, FileName, LetzteSeiteTIF));
        QVERIFY(!LetzteSeiteTIF);
        QCOMPARE(seiten(scandatei), 1);
        QCOMPARE(tiffvorlagen::Streifen(scandatei, 0), zwei);
        QCOMPARE(seiten(f->sImageName2), 2);
        QCOMPARE(FileName, f->NeuerName);
        QVERIFY(FileName.endsWith(QStringLiteral("Temp.pdf")));
        QVERIFY(QFileInfo::exists(FileName));
        // A PDF of that name exists: the next gets _1.
        f->ImgThumbnail1()->Markieren(1);
        QVERIFY(f->VorZuordnung(false, true, FileName, LetzteSeiteTIF));
        QVERIFY(LetzteSeiteTIF);
        QVERIFY2(FileName.endsWith(QStringLiteral(".pdf")), qPrintable(FileName));
    }

    // A leftover scan file that cannot be read is put aside (not deleted, not listed) with a German message.
    void kaputteScandateiBeiseite()
    {
        auto f = fenster(1);
        const QString scandatei = f->Pfade().GetTempFilename();
        QFile kaputt(scandatei);
        QVERIFY(kaputt.open(QIODevice::WriteOnly));
        kaputt.write("II*\0kaputt");
        kaputt.close();
        f->FormShow();
        QVERIFY(!QFile::exists(scandatei));
        QVERIFY(QFile::exists(scandatei + QStringLiteral(".defekt")));
        QVERIFY(f->Dateien().isEmpty());
        QVERIFY(m_meldungen->GezeigteTexte().first().contains(QStringLiteral("zur Seite gelegt")));
    }
};

QTEST_MAIN(TstFormScannen)
#include "tst_formscannen.moc"
