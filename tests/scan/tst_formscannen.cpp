/*
 * Plays whole working sessions in the scan window: scanning, moving and deleting pages,
 * annotating, cutting out and handing over. Each test gets a new window from fenster(), calls
 * FormShow, which also deals with a scan file left from before, and then Scannen, which writes the
 * pages into the scan file. The checks compare that file on disk with what the thumbnails, the
 * main view and the undo text show. The temporary directory is the program folder for all tests
 * and is emptied before each one, so none sees files of another.
 */
#include "platform/meldungen.h"
#include "platform/programmordner.h"
#include "platform/registry.h"
#include "scan/formscannen.h"
#include "scan/seitendokument.h"
#include "scan/seitenansicht.h"
#include "scan/seitenleiste.h"
#include "scan/tiffseiten.h"
#include "tiffvorlagen.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns 0 for a missing or unreadable file, so such a file counts as one without pages.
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
    // Only borrowed: the message system owns the object after initTestCase.
    GeskripteteMeldungen* m_meldungen = nullptr;

    // Builds a window whose scanner delivers the given number of pages, plus a blank one at the
    // end if asked for. The feeder does not run dry: each call of Scannen delivers the same pages
    // again.
    std::unique_ptr<TformScannen> fenster(int seitenImEinzug, bool mitLeerseite = false)
    {
        auto f = std::make_unique<TformScannen>();
        auto scanner = std::make_unique<SkriptScanner>();
        for (int i = 1; i <= seitenImEinzug; ++i)
            scanner->seiten.append(tiffvorlagen::Seitenbild(i, 100, false, true));
        if (mitLeerseite) {
            // A4 at 100 dpi: 8.27 by 11.69 inches give 827 by 1169 pixels. Colour 0 of the table
            // is white, so filling with 0 makes an empty sheet.
            QImage leer(827, 1169, QImage::Format_Mono);
            leer.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            leer.fill(0);
            scanner->seiten.append(leer);
        }
        scanner->dpi = 100;
        // The scanner now belongs to the window, so its pages and resolution have to be set before
        // this line.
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
        // Taken before the move, since the local unique_ptr is empty afterwards.
        m_meldungen = meldungen.get();
        MeldungenEinsetzen(std::move(meldungen));
    }

    // QTest calls this before each test and each table row. The messages of the one before are
    // dropped, and the directory is deleted with all its files and created again under the same
    // path, because the program folder still points there.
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
        // Without a document there is no page to delete, so the tool is off until the first scan.
        QVERIFY(!f->Werkzeug(QStringLiteral("tbDeletePage"))->isEnabled());
        f->Scannen(false);
        const QString scandatei = f->Pfade().GetTempFilename();
        QCOMPARE(seiten(scandatei), 3);
        QCOMPARE(f->Dateien(), QStringList{scandatei});
        QCOMPARE(f->ImgThumbnail1()->ThumbCount(), 3);
        QVERIFY(f->Werkzeug(QStringLiteral("tbDeletePage"))->isEnabled());
        f->Scannen(false);
        QCOMPARE(seiten(scandatei), 6);
        // Makes page 2 the displayed one, which is the place where the insert mode below puts the
        // new pages.
        emit f->ImgThumbnail1()->ThumbClick(2);
        f->Werkzeug(QStringLiteral("tbInsert"))->setChecked(true);
        f->Scannen(false);
        QCOMPARE(seiten(scandatei), 9);
        // One scan is one undo step, however many pages it brought.
        QCOMPARE(f->Dokument()->RueckgaengigText(), QStringLiteral("Rückgängig: Scan von 3 Seiten"));
        QVERIFY(m_meldungen->Gezeigt().isEmpty());
    }

    void ziehenLoeschenRueckgaengig()
    {
        auto f = fenster(6);
        f->FormShow();
        f->Scannen(false);
        const QString scandatei = f->Pfade().GetTempFilename();
        // Takes page numbers from 1 and reads the file anew on each call, so zwei keeps the old
        // data of page 2 for comparison after the move.
        const auto streifen = [&](int s) { return tiffvorlagen::Streifen(scandatei, s - 1); };
        const QList<QByteArray> zwei = streifen(2);
        // Page 2 goes in front of the old page 5, which gives the order 1 3 4 2 5 6. It is
        // therefore looked for at 4, and view and mark must have followed it there.
        emit f->ImgThumbnail1()->SeiteGezogen(2, 5);
        QCOMPARE(streifen(4), zwei);
        QCOMPARE(f->ImgEdit1()->Seite(), 4);
        QCOMPARE(f->ImgThumbnail1()->Markiert(), QList<int>{4});
        f->Werkzeug(QStringLiteral("tbRueckgaengig"))->trigger();
        QCOMPARE(streifen(2), zwei);
        f->Werkzeug(QStringLiteral("tbDeletePages"))->trigger();
        // With its last page the scan file itself disappears. Tools that need a page are switched
        // off, but scanning and undo stay available.
        QVERIFY(!QFile::exists(scandatei));
        QCOMPARE(f->ImgThumbnail1()->ThumbCount(), 0);
        QVERIFY(f->Dateien().isEmpty());
        QVERIFY(!f->Werkzeug(QStringLiteral("tbDrehenLinks"))->isEnabled());
        QVERIFY(f->Werkzeug(QStringLiteral("tbScan"))->isEnabled());
        QCOMPARE(f->Werkzeug(QStringLiteral("tbRueckgaengig"))->toolTip(), QStringLiteral("Rückgängig: Alle Seiten löschen"));
        f->Werkzeug(QStringLiteral("tbRueckgaengig"))->trigger();
        // Undo has to create the file again, with all six pages.
        QCOMPARE(seiten(scandatei), 6);
    }

    void leereSeiteWirdVorgeschlagen()
    {
        auto f = fenster(2, true);
        f->FormShow();
        f->Scannen(false);
        // The window was never shown, so isVisible would be false in any case; isVisibleTo tells
        // whether the hint would appear along with its window.
        QVERIFY(f->LeereSeitenHinweis()->isVisibleTo(f.get()));
        QCOMPARE(f->LeereSeitenHinweis()->text(), QStringLiteral("Leere Seiten erkannt: 3"));
        // The blank page is only pointed out: it stays in the file as page 3.
        QCOMPARE(seiten(f->Pfade().GetTempFilename()), 3);
    }

    void uebergabeVorbereiten()
    {
        auto f = fenster(3);
        f->FormShow();
        QString FileName;
        bool LetzteSeiteTIF = false;
        // The first argument asks for the marked pages, the second for a PDF. FileName and
        // LetzteSeiteTIF are filled by the call. With nothing scanned it fails with a message that
        // carries a help context.
        QVERIFY(!f->VorZuordnung(false, false, FileName, LetzteSeiteTIF));
        QCOMPARE(m_meldungen->GezeigteTexte(), QStringList{QStringLiteral("Kein Bild in der Anzeige!")});
        QCOMPARE(m_meldungen->Gezeigt().first().hilfeKontext, 9501);
        f->Scannen(false);
        f->MarkierteSeitenZuordnen = true;
        // Takes away any mark, so that asking for the marked pages finds none and is refused.
        f->ImgThumbnail1()->DeselectAllThumbs();
        QVERIFY(!f->VorZuordnung(true, false, FileName, LetzteSeiteTIF));
        QVERIFY(m_meldungen->GezeigteTexte().last().startsWith(QStringLiteral("Keine Seite markiert!")));
        // Pages 1 and 3 of three marked: a two-page part file, the document keeps page 2.
        const QString scandatei = f->Pfade().GetTempFilename();
        // Remembers page 2 before its neighbours leave; afterwards the same data must be found as
        // the only page of the scan file.
        const QList<QByteArray> zwei = tiffvorlagen::Streifen(scandatei, 1);
        f->ImgThumbnail1()->Markieren(1);
        f->ImgThumbnail1()->Markieren(3);
        QVERIFY(f->VorZuordnung(true, true, FileName, LetzteSeiteTIF));
        // False as page 2 stays behind; the call further down hands over this last page and gets
        // true.
        QVERIFY(!LetzteSeiteTIF);
        QCOMPARE(seiten(scandatei), 1);
        QCOMPARE(tiffvorlagen::Streifen(scandatei, 0), zwei);
        // sImageName2 names the part file taken from the document; FileName names the PDF that is
        // handed over.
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

    // A drag with an annotation tool adds the annotation to the displayed page (one undoable step, the page's data
    // untouched); a click in selection mode picks it and the Delete key removes it.
    void anmerkungZeichnenUndLoeschen_data()
    {
        // werkzeug is both the data of the menu entry and the value of the tool. weg is the path
        // of the mouse and klick the point clicked later, both in widget coordinates.
        QTest::addColumn<int>("werkzeug");
        QTest::addColumn<QList<QPoint>>("weg");
        QTest::addColumn<QPoint>("klick");
        const QList<QPoint> diagonal{{30, 30}, {90, 70}};
        QTest::newRow("Freihand Linie") << 2 << QList<QPoint>{{30, 30}, {60, 40}, {90, 70}} << QPoint(60, 40);
        QTest::newRow("Textmarker") << 3 << diagonal << QPoint(60, 50);
        QTest::newRow("Gerade Linie") << 4 << diagonal << QPoint(60, 50);
        // An outline is hit only near its edge, so the click goes to the left side at x = 30. In
        // the rows with a click at (60, 50) that point is the middle of the diagonal from (30, 30)
        // to (90, 70).
        QTest::newRow("Rechteck") << 5 << diagonal << QPoint(30, 50);
        QTest::newRow("Rechteck, gefüllt") << 6 << diagonal << QPoint(60, 50);
    }

    void anmerkungZeichnenUndLoeschen()
    {
        QFETCH(int, werkzeug);
        QFETCH(QList<QPoint>, weg);
        QFETCH(QPoint, klick);
        auto f = fenster(2);
        f->FormShow();
        f->Scannen(false);
        f->show();
        // A fixed zoom makes the same widget points meet the same spots of the page in each row.
        f->ImgEdit1()->SetZoom(100);
        const QString scandatei = f->Pfade().GetTempFilename();
        const QList<QByteArray> vorher = tiffvorlagen::Streifen(scandatei, 0);
        QAction* eintrag = nullptr;
        // Looks the entry up by its data, so the order and wording of the menu do not matter.
        for (QAction* a : f->puWerkzeugWaehlen()->actions())
            if (a->data().toInt() == werkzeug)
                eintrag = a;
        QVERIFY(eintrag);
        eintrag->trigger();
        QWidget* flaeche = f->ImgEdit1()->Flaeche();
        QTest::mousePress(flaeche, Qt::LeftButton, {}, weg.first());
        // The moves include the end point, so the pointer is already there when the button is
        // released.
        for (const QPoint& p : weg.mid(1))
            QTest::mouseMove(flaeche, p);
        QTest::mouseRelease(flaeche, Qt::LeftButton, {}, weg.last());
        const anmerkungen::Liste liste = f->Dokument()->Anmerkungen(1);
        QCOMPARE(liste.size(), 1);
        QCOMPARE(int(liste.first().art), werkzeug);
        // Annotations are kept in page coordinates, so the widget point has to be converted before
        // comparing.
        QCOMPARE(liste.first().punkte.first(), f->ImgEdit1()->Seitenpunkt(weg.first()));
        QVERIFY(f->bAnnotationenVorhanden);
        QCOMPARE(f->ImgEdit1()->Anmerkungen(), liste);
        QCOMPARE(tiffvorlagen::Streifen(scandatei, 0), vorher);
        QCOMPARE(f->Dokument()->RueckgaengigText(), QStringLiteral("Rückgängig: Anmerkung hinzufügen"));

        // Goes back to selection mode; with the drawing tool still active, the click below would
        // not pick the annotation.
        f->Werkzeug(QStringLiteral("tbZoom"))->trigger();
        QTest::mouseClick(flaeche, Qt::LeftButton, {}, klick);
        // Holds positions in the page's list, so 0 is the annotation just drawn.
        QCOMPARE(f->ImgEdit1()->AusgewaehlteAnmerkungen(), QList<int>{0});
        // The key goes to the view itself, the mouse events to the surface inside it.
        QTest::keyClick(f->ImgEdit1(), Qt::Key_Delete);
        QVERIFY(f->Dokument()->Anmerkungen(1).isEmpty());
        QVERIFY(!f->bAnnotationenVorhanden);
        QCOMPARE(f->Dokument()->RueckgaengigText(), QStringLiteral("Rückgängig: Anmerkung löschen"));
        QVERIFY(m_meldungen->Gezeigt().isEmpty());
    }

    // "Palette einblenden" shows the palette and its hint; closing it goes back to selecting and zooming.
    // "Markierten Bereich vergrößern" is offered in selection mode only.
    void paletteUndVergroessern()
    {
        auto f = fenster(1);
        f->FormShow();
        f->Scannen(false);
        f->show();
        // This number opens the palette instead of choosing a drawing tool, and the hint is the
        // one message it brings.
        f->WerkzeugWaehlen(10);
        QVERIFY(f->Palette()->isVisible());
        QCOMPARE(m_meldungen->GezeigteTexte(),
                 QStringList{QStringLiteral("Hinweis: \rBei einigen Systemen können die Werkzeuge \rnur mit der rechten "
                                            "Maustaste ausgewählt werden.")});
        f->WerkzeugWaehlen(7);
        QCOMPARE(f->ImgEdit1()->Werkzeug(), anmerkungen::Werkzeug::Notiz);
        // Closes the dialog the way Escape does. The note tool chosen before must not stay active,
        // and neither may panning.
        f->Palette()->reject();
        QCOMPARE(f->ImgEdit1()->Werkzeug(), anmerkungen::Werkzeug::Keins);
        QVERIFY(!f->ImgEdit1()->PanModus());

        auto* popup = f->findChild<QMenu*>(QStringLiteral("popupOCR"));
        // The entry is taken by position, so its text is checked before the test relies on it.
        QAction* vergroessern = popup->actions().first();
        QCOMPARE(vergroessern->text(), QStringLiteral("Markierten Bereich vergrößern"));
        QWidget* flaeche = f->ImgEdit1()->Flaeche();
        QTest::mousePress(flaeche, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(flaeche, QPoint(60, 40));
        QTest::mouseRelease(flaeche, Qt::LeftButton, {}, QPoint(60, 40));
        // Shows the whole page first, which gives a zoom value that enlarging the small area must
        // exceed.
        f->ImgEdit1()->FitTo(Seitenansicht::Einpassen::Ganz);
        const int eingepasst = f->ImgEdit1()->Zoom();
        // Stands in for the right click and brings the entries up to date. The menu opens without
        // blocking the test and is hidden by hand further down.
        emit f->ImgEdit1()->Kontextmenue(QPoint(5, 5));
        QVERIFY(vergroessern->isEnabled());
        vergroessern->trigger();
        QVERIFY(f->ImgEdit1()->Zoom() > eingepasst);
        popup->hide();
        // Switches to panning; the entry must now be disabled although an area was selected
        // before.
        f->Werkzeug(QStringLiteral("tbVerschieben"))->trigger();
        emit f->ImgEdit1()->Kontextmenue(QPoint(5, 5));
        QVERIFY(!vergroessern->isEnabled());
        popup->hide();
    }

    // The cut-out: the selected area, or the whole page without a selection; each save gets a name of its own
    // while the earlier cut-out is still there.
    void ausschnittSpeichern()
    {
        auto f = fenster(1);
        f->FormShow();
        f->Scannen(false);
        f->show();
        f->ImgEdit1()->SetZoom(100);
        // The result tells whether a selected area was cut out. Without one it is false, yet the
        // whole page is still written and AusschnittDatei names it.
        QVERIFY(!f->AusschnittSpeichern());
        const QString ganz = f->AusschnittDatei;
        QVERIFY(ganz.endsWith(QStringLiteral("WNKOCR.TIF")));
        const QImage seite = tiffvorlagen::Referenz(f->Pfade().GetTempFilename(), 0);
        QCOMPARE(tiffvorlagen::Referenz(ganz, 0), seite);
        f->Werkzeug(QStringLiteral("tbZoom"))->trigger();
        QWidget* flaeche = f->ImgEdit1()->Flaeche();
        QTest::mousePress(flaeche, Qt::LeftButton, {}, QPoint(20, 30));
        QTest::mouseMove(flaeche, QPoint(70, 90));
        QTest::mouseRelease(flaeche, Qt::LeftButton, {}, QPoint(70, 90));
        // The selection is in page pixels, not widget points, so it can be used directly to cut
        // the reference picture.
        const QRect auswahl = f->ImgEdit1()->Auswahl();
        QVERIFY(f->AusschnittSpeichern());
        // The first cut-out still exists under the plain name, so the second gets a number and the
        // first is left untouched.
        QVERIFY(f->AusschnittDatei.endsWith(QStringLiteral("WNKOCR_1.TIF")));
        QVERIFY(QFile::exists(ganz));
        const QImage teil = tiffvorlagen::Referenz(f->AusschnittDatei, 0);
        QCOMPARE(teil.size(), auswahl.size());
        QCOMPARE(teil, seite.copy(auswahl));
    }

    // With annotations the TIFF for TIRVO carries them as pixels; a PDF gets them drawn over its page while the
    // scan file keeps them as annotations.
    void uebergabeMitAnmerkungen()
    {
        auto f = fenster(2);
        f->FormShow();
        f->Scannen(false);
        const QString scandatei = f->Pfade().GetTempFilename();
        // Covers 10 to 50 both ways, so the pixel read at (30, 30) further down is its centre.
        const anmerkungen::Liste quadrat{anmerkungen::Neu(anmerkungen::Werkzeug::RechteckGefuellt, {10, 10}, {50, 50}, 100)};
        QVERIFY(f->Dokument()->AnmerkungenSetzen(2, quadrat, QStringLiteral("Anmerkung hinzufügen")));
        QString FileName;
        bool LetzteSeiteTIF = false;
        // The PDF has to come first: handing over the TIFF turns the annotations into pixels, and
        // after that the scan file has none left to keep.
        QVERIFY(f->VorZuordnung(false, true, FileName, LetzteSeiteTIF));
        QVERIFY(FileName.endsWith(QStringLiteral(".pdf")));
        QVERIFY(HatAnmerkungen(scandatei));
        QVERIFY(f->VorZuordnung(false, false, FileName, LetzteSeiteTIF));
        // Without a PDF the scan file itself is handed over, not a copy.
        QCOMPARE(FileName, scandatei);
        QVERIFY(!HatAnmerkungen(scandatei));
        const QRgb mitte = tiffvorlagen::Referenz(scandatei, 1).pixel(30, 30);
        QVERIFY(qBlue(mitte) > 200 && qRed(mitte) < 60);
        QVERIFY(m_meldungen->Gezeigt().isEmpty());
    }

    // A leftover scan file that cannot be read is put aside (not deleted, not listed) with a German message.
    void kaputteScandateiBeiseite()
    {
        auto f = fenster(1);
        // The name is known before FormShow, so the damaged file can be placed where FormShow will
        // look for it.
        const QString scandatei = f->Pfade().GetTempFilename();
        QFile kaputt(scandatei);
        QVERIFY(kaputt.open(QIODevice::WriteOnly));
        kaputt.write("II*\0kaputt");
        kaputt.close();
        f->FormShow();
        QVERIFY(!QFile::exists(scandatei));
        // The file is renamed with .defekt added, which keeps its content and frees the name for
        // the next scan.
        QVERIFY(QFile::exists(scandatei + QStringLiteral(".defekt")));
        QVERIFY(f->Dateien().isEmpty());
        QVERIFY(m_meldungen->GezeigteTexte().first().contains(QStringLiteral("zur Seite gelegt")));
    }
};

QTEST_MAIN(TstFormScannen)
#include "tst_formscannen.moc"
