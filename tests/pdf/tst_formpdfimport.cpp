/*
 * Drives the PDF import window, the separate PDF viewer and the full-text window the way a user
 * does, through their buttons and menu entries. Each test gets a fresh test environment with two
 * generated documents and a fresh import window; results are read from the window, from its
 * signals and from the files on disk. Message boxes and file dialogs are answered through the
 * environment, so an answer has to be queued before the click that asks for it. Files for the
 * computer's standard reader go to a recording object instead of a real program.
 */
#include "assignment/formzuordnung.h"
#include "pdf/formkfzkennzeichen.h"
#include "pdf/formpdfimport.h"
#include "pdf/formpdfviewerfoxit.h"
#include "pdf/formvolltextanalyse.h"
#include "pdf/pdfbetrachter.h"
#include "pdf/volltextanalyse.h"
#include "pdffixtures.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "tests/testsupport/testumgebung.h"

#include <QAction>
#include <QDesktopServices>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlTableModel>
#include <QTimer>
#include <QCheckBox>
#include <QtTest>

#include <memory>

using pdffixtures::Seite;
using Seiten = QList<Seite>;

// Stands in for the computer's standard reader.
class StandardReader : public QObject
{
    Q_OBJECT
public:
    // The URLs received, in order. init empties the list, as the object itself lives through all
    // tests.
    QList<QUrl> geoeffnet;
public slots:
    void oeffnen(const QUrl& url) { geoeffnet.append(url); }
};

// init and cleanup run around each test, and around each data row of schlechteDateien. The test
// environment has to exist before pfad is used and to outlive the window.
class TestFormPDFImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void integrierterReaderOhneRegistrywert();
    void standardReaderAusRegistry();
    void readerUmschaltenOhneNeuesZeigen();
    void aenderungSpeichern();
    void abHierLoeschenAufErsterSeite();
    void pdfAnhaengenBleibtAus();
    void schliessenFragtNie();
    void kennzeichenNach300ms();
    void ohneAutomatik();
    void tabFolgtDemBlick();
    void dokumenttextSeitenweise();
    void schlechteDateien_data();
    void schlechteDateien();
    void pdfViewerFoxit();
    void volltextFensterUndKennzeichenliste();

private:
    QString pfad(const QString& name) const { return m_umgebung->Datei(name); }
    TformZuordnung* zuordnungEinbetten();
    std::unique_ptr<Testumgebung> m_umgebung;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TformPDFImport> m_form;
    StandardReader m_reader;
};

void TestFormPDFImport::init()
{
    m_umgebung = std::make_unique<Testumgebung>();
    // Qt calls the slot by its name, so renaming oeffnen would only show at run time. From here
    // on, opening a file: URL starts no program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_reader, "oeffnen");
    m_reader.geoeffnet.clear();
    // The tests rely on these pages: a.pdf has three, with the plate on the first, and b.pdf has
    // one without a plate.
    pdffixtures::TextPdf(pfad("a.pdf"), {"Kennzeichen: HH-AB 123\ngilt ab heute", "Seite 2", "Seite 3"});
    pdffixtures::TextPdf(pfad("b.pdf"), {"Anhang"});
    m_form = std::make_unique<TformPDFImport>();
    m_form->resize(1000, 700);
}

void TestFormPDFImport::cleanup()
{
    // The window goes first, because an embedded assignment form holds a reference to *m_dm. The
    // global DM is cleared before its object is deleted, and the environment with the test folder
    // goes last.
    m_form.reset();
    DM = nullptr;
    m_dm.reset();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    m_umgebung.reset();
}

// The window's own assignment form on a settings database of the test folder.
TformZuordnung* TestFormPDFImport::zuordnungEinbetten()
{
    // Returns null when the database cannot be created, and callers must check for that. QVERIFY
    // cannot be used here: on failure it executes a plain return, which does not compile in a
    // function with a result.
    m_dm = std::make_unique<TDM>();
    QString fehler;
    if (!m_dm->Erzeugen({}, &fehler)) {
        qWarning("%s", qPrintable(fehler));
        return nullptr;
    }
    DM = m_dm.get();
    auto* zuOrd = new TformZuordnung(*m_form, *m_dm, m_form.get());
    m_form->ZuordnungEinbetten(zuOrd);
    return zuOrd;
}

void TestFormPDFImport::integrierterReaderOhneRegistrywert()
{
    // The spy is connected before FormShow, as the signal comes during that call. Without a stored
    // value the integrated reader is the default.
    QSignalSpy zeigen(m_form.get(), &TformPDFImport::ZuordnungZeigen);
    m_form->FormShow();
    QCOMPARE(zeigen.count(), 1);
    QVERIFY(m_form->IntegrierterReaderAktiv());
    QVERIFY(m_form->actIntegriert()->isChecked());
    m_form->DateiZeigen(pfad("a.pdf"));
    QVERIFY(m_form->Betrachter()->IstOffen());
    QCOMPARE(m_form->Betrachter()->PageCount(), 3);
    QVERIFY(m_reader.geoeffnet.isEmpty());
}

void TestFormPDFImport::standardReaderAusRegistry()
{
    // Has to be stored before FormShow, where the window picks its reader; false stands for the
    // standard reader.
    registry::SchreibeBool(QStringLiteral("FoxitReader"), false);
    m_form->FormShow();
    QVERIFY(!m_form->IntegrierterReaderAktiv());
    QVERIFY(m_form->actStandard()->isChecked());
    m_form->DateiZeigen(pfad("a.pdf"));
    QCOMPARE(m_reader.geoeffnet, QList<QUrl>{QUrl::fromLocalFile(pfad("a.pdf"))});
    // The page tools have nothing to act on.
    const QByteArray vorher = [&] { QFile f(pfad("a.pdf")); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    m_form->Werkzeuge()->btn90->click();
    m_form->Werkzeuge()->btnSeiteLoeschen->click();
    QVERIFY(!m_form->Werkzeuge()->btnAenderungSpeichern->isEnabled());
    QFile f(pfad("a.pdf"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), vorher);

    // "Einstellung speichern" stores the checked entry.
    m_form->actStandard()->trigger();
    // The standard reader was active, so triggering its entry switched to the integrated one. The
    // last menu entry therefore stores true, replacing the false from above.
    QVERIFY(m_form->actIntegriert()->isChecked());
    m_form->menuReaderAuswaehlen()->actions().last()->trigger();
    QCOMPARE(registry::LeseBool(QStringLiteral("FoxitReader"), false), true);
}

void TestFormPDFImport::readerUmschaltenOhneNeuesZeigen()
{
    m_form->FormShow();
    m_form->DateiZeigen(pfad("a.pdf"));
    // Either entry switches to the other reader.
    m_form->actIntegriert()->trigger();
    QVERIFY(!m_form->IntegrierterReaderAktiv());
    QVERIFY(m_form->actStandard()->isChecked());
    QCOMPARE(m_reader.geoeffnet.size(), 1);
    // The document is closed by hand, so the file name checked below can only come from the switch
    // loading it again.
    m_form->Betrachter()->CloseFile();
    m_form->actIntegriert()->trigger();
    QVERIFY(m_form->IntegrierterReaderAktiv());
    QVERIFY(m_form->actIntegriert()->isChecked());
    QCOMPARE(m_form->Betrachter()->FileName(), pfad("a.pdf"));

    // Switching shows the document again, now in the other reader.
    m_form->actStandard()->trigger();
    QCOMPARE(m_reader.geoeffnet.size(), 2);
}

void TestFormPDFImport::aenderungSpeichern()
{
    m_form->show();
    m_form->FormShow();
    m_form->DateiZeigen(pfad("a.pdf"));
    PdfWerkzeuge* w = m_form->Werkzeuge();
    QVERIFY(!w->btnAenderungSpeichern->isEnabled());
    m_form->Betrachter()->SeiteZeigen(1);
    // The page change may arrive only with later events, so the test waits for it. The page tools
    // act on the current page, and a click too early would turn the first one.
    QTRY_COMPARE(m_form->Betrachter()->CurPage(), 1);
    w->btn90->click();
    QVERIFY(w->btnAenderungSpeichern->isEnabled());
    w->btn180->click();
    QCOMPARE(m_form->Betrachter()->CurPage(), 1);
    // Nothing reaches the file before "Änderung speichern".
    QCOMPARE(pdffixtures::Seiten(pfad("a.pdf")).at(1).drehung, 0);
    // Saving also disables the button again, since nothing is left to save.
    w->btnAenderungSpeichern->click();
    QVERIFY(!w->btnAenderungSpeichern->isEnabled());
    const Seiten gespeichert = pdffixtures::Seiten(pfad("a.pdf"));
    QCOMPARE(gespeichert.size(), 3);
    // The angles do not add up: 90 and then 180 gives 180, not 270. The button sets the rotation
    // of the page.
    QCOMPARE(gespeichert.at(1), (Seite{180, "Seite 2"}));
    QCOMPARE(m_form->Betrachter()->AngezeigteSeiten(), 3);

    // Replaced on disk by another program: shown anew after loading again.
    pdffixtures::TextPdf(pfad("a.pdf"), {"Neu"});
    // Showing the same path again must read the file again; the three pages shown before give way
    // to the single new one.
    m_form->DateiZeigen(pfad("a.pdf"));
    QCOMPARE(m_form->Betrachter()->AngezeigteSeiten(), 1);
    QVERIFY(!w->btnAenderungSpeichern->isEnabled());
}

void TestFormPDFImport::abHierLoeschenAufErsterSeite()
{
    m_form->show();
    m_form->FormShow();
    m_form->DateiZeigen(pfad("a.pdf"));
    QCOMPARE(m_form->Betrachter()->CurPage(), 0);
    // Every page would go, and saved, a file without pages would replace the document: the tool refuses.
    m_form->Werkzeuge()->btnAbHierLoeschen->click();
    QCOMPARE(m_form->Betrachter()->PageCount(), 3);
    const QList<Meldung> gezeigt = m_umgebung->Meldungen().Gezeigt();
    QCOMPARE(gezeigt.size(), 1);
    QVERIFY(gezeigt.first().text.startsWith(QStringLiteral("Es können nicht alle Seiten gelöscht werden")));
    QVERIFY(!m_form->Werkzeuge()->btnAenderungSpeichern->isEnabled());
    // From the second page on it removes what follows.
    m_form->Betrachter()->SeiteZeigen(1);
    QTRY_COMPARE(m_form->Betrachter()->CurPage(), 1);
    m_form->Werkzeuge()->btnAbHierLoeschen->click();
    // The current page goes as well: from index 1 on, two of three pages are removed and the first
    // remains.
    QCOMPARE(m_form->Betrachter()->PageCount(), 1);
    m_form->Werkzeuge()->btnSeiteLoeschen->click();
    // The last remaining page cannot be deleted with this button either, so the count stays 1.
    QCOMPARE(m_form->Betrachter()->PageCount(), 1);
    m_form->Werkzeuge()->btnAenderungSpeichern->click();
    QCOMPARE(pdffixtures::Seiten(pfad("a.pdf")).size(), 1);
}

void TestFormPDFImport::pdfAnhaengenBleibtAus()
{
    m_form->FormShow();
    m_form->DateiZeigen(pfad("a.pdf"));
    QVERIFY(m_form->Werkzeuge()->btnPDFAnhaengen->isEnabled());
    // The answer for the file dialog is queued first; the click then appends b.pdf, and 3 + 1
    // pages make 4.
    m_umgebung->Meldungen().PfadAntworten(pfad("b.pdf"));
    m_form->Werkzeuge()->btnPDFAnhaengen->click();
    QCOMPARE(m_form->Betrachter()->PageCount(), 4);
    QVERIFY(m_form->VorZuordnung());
    QVERIFY(!m_form->Betrachter()->IstOffen());
    m_form->DateiZeigen(pfad("b.pdf"));
    // The button was enabled for the first document. After the append and VorZuordnung it is off,
    // even for a document shown anew.
    QVERIFY(!m_form->Werkzeuge()->btnPDFAnhaengen->isEnabled());
}

void TestFormPDFImport::schliessenFragtNie()
{
    m_form->FormShow();
    m_form->DateiZeigen(pfad("a.pdf"));
    m_form->Werkzeuge()->btnSeiteLoeschen->click();
    QCOMPARE(m_form->Betrachter()->PageCount(), 2);
    // Hiding the file drops the unsaved deletion without a question: the window had two pages
    // left, while the file keeps its three.
    m_form->DateiVerbergen();
    QVERIFY(m_umgebung->Meldungen().Gezeigt().isEmpty());
    QCOMPARE(pdffixtures::Seiten(pfad("a.pdf")).size(), 3);
}

void TestFormPDFImport::kennzeichenNach300ms()
{
    m_form->FormShow();
    QSignalSpy gefunden(m_form.get(), &TformPDFImport::KennzeichenGefunden);
    m_form->DateiZeigen(pfad("a.pdf"));
    QVERIFY(m_form->Timer1()->isActive());
    QCOMPARE(m_form->Timer1()->interval(), 300);
    // The wait covers the 300 ms of the timer and the search itself. The timer must not be active
    // afterwards, or the search would repeat.
    QVERIFY(gefunden.wait(5000));
    QCOMPARE(gefunden.first().first().toString(), QStringLiteral("HH-AB 123"));
    QVERIFY(!m_form->Timer1()->isActive());
    // The assignment form's button runs the same search.
    m_form->KennzeichenSuchen();
    // No waiting here: started by hand, the search sends its signal before it returns.
    QCOMPARE(gefunden.count(), 2);
}

void TestFormPDFImport::ohneAutomatik()
{
    // The window's assignment form with "In neuen Dateien automatisch nach Kfz-Kennz. suchen" unticked.
    TformZuordnung* zuOrd = zuordnungEinbetten();
    QVERIFY(zuOrd);
    // Has to happen before DateiZeigen, which starts the timer. The check box is found through the
    // window because the assignment form is embedded in it.
    m_form->findChild<QCheckBox*>("cbAutoKfzSuche")->setChecked(false);
    m_form->FormShow();
    QCOMPARE(zuOrd->ZuordnungsTyp(), ztEinzelPDF);
    m_form->DateiZeigen(pfad("a.pdf"));
    QVERIFY(!m_form->Timer1()->isActive());
}

// The next widget Tab reaches from the one named.
static QString naechsterImFokus(QWidget* fenster, const char* name)
{
    QWidget* w = fenster->findChild<QWidget*>(QLatin1String(name));
    // The text returned for a missing widget appears in the failed comparison and says which name
    // was not found.
    if (!w)
        return QStringLiteral("(kein %1)").arg(QLatin1String(name));
    // The focus chain is a ring that also holds widgets Tab does not stop at, such as labels;
    // those are skipped. If no other widget takes Tab, the walk ends at the starting one.
    do
        w = w->nextInFocusChain();
    while (!(w->focusPolicy() & Qt::TabFocus));
    return w->objectName();
}

void TestFormPDFImport::tabFolgtDemBlick()
{
    // The main window moves the window's panel onto one of its tabs; Tab still goes from the form's last button
    // to the page tools beside it and from them into the document.
    TformZuordnung* zuOrd = zuordnungEinbetten();
    QVERIFY(zuOrd);
    QWidget reiter;
    QWidget* panel = m_form->findChild<QWidget*>("panelMain");
    panel->setParent(&reiter);
    // The panel must be back in its window before reiter is destroyed, since a widget deletes its
    // children. The guard is declared after reiter and so runs first, also when a check ends the
    // test early.
    const auto zurueck = qScopeGuard([&] { panel->setParent(m_form.get()); });
    m_form->FormShow();
    m_form->DateiZeigen(pfad("a.pdf"));
    QCOMPARE(naechsterImFokus(&reiter, "btnVertragAufrufen"), QStringLiteral("btn90"));
    QCOMPARE(naechsterImFokus(&reiter, "btnAenderungSpeichern"), QStringLiteral("FoxitPDFSDK1"));
}

void TestFormPDFImport::dokumenttextSeitenweise()
{
    // The proposals name the page a number stands on: the text goes to them page by page, the plates from all.
    const Dokumenttext text = m_form->DokumenttextLeser(pfad("a.pdf"))();
    QCOMPARE(text.seiten.size(), 3);
    QVERIFY(text.seiten.at(0).contains(QStringLiteral("HH-AB 123")));
    QCOMPARE(text.seiten.at(2).trimmed(), QStringLiteral("Seite 3"));
    QVERIFY(text.kennzeichen.contains(QStringLiteral("HH-AB 123")));
    // A file without content gives an empty page list instead of an error.
    QFile leer(pfad("leer.pdf"));
    QVERIFY(leer.open(QIODevice::WriteOnly));
    leer.close();
    QVERIFY(m_form->DokumenttextLeser(pfad("leer.pdf"))().seiten.isEmpty());
}

void TestFormPDFImport::schlechteDateien_data()
{
    QTest::addColumn<QByteArray>("inhalt");
    QTest::newRow("leer") << QByteArray();
    QTest::newRow("kein pdf") << QByteArray("Kennzeichen: HH-AB 123\r\n");
    // Starts like a PDF but refers to a pages object that does not exist and has no
    // cross-reference table, so a check of the header alone would accept it.
    QTest::newRow("kaputt") << QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
}

void TestFormPDFImport::schlechteDateien()
{
    QFETCH(QByteArray, inhalt);
    QFile f(pfad("schlecht.pdf"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
    f.close();
    m_form->FormShow();
    QSignalSpy gefunden(m_form.get(), &TformPDFImport::KennzeichenGefunden);
    m_form->DateiZeigen(pfad("schlecht.pdf"));
    QVERIFY(m_form->Betrachter()->Hinweis().startsWith(QStringLiteral("Die Datei ")));
    // With no document loaded the tools and the search must do nothing: no signal is sent,
    // although the "kein pdf" row contains a plate as plain text.
    m_form->Werkzeuge()->btn90->click();
    m_form->KennzeichenSuchen();
    QCOMPARE(gefunden.count(), 0);
    // The search leaves its outcome in the shared analysis object; a single line tells that the
    // file was no PDF.
    QCOMPARE(volltextanalyse().Zeilen(), QStringList{"Keine PDF-Datei"});
    // The next good document is shown normally.
    m_form->DateiZeigen(pfad("b.pdf"));
    QCOMPARE(m_form->Betrachter()->Hinweis(), QString());
    // A failed file must not leave its notice or state behind for the next document.
    QCOMPARE(m_form->Betrachter()->PageCount(), 1);
}

void TestFormPDFImport::pdfViewerFoxit()
{
    TformPDFViewerFoxit viewer;
    viewer.AusMastermenueZeigen();
    QVERIFY(viewer.isVisible());
    QVERIFY(viewer.btnPDFLaden()->isVisible());
    m_umgebung->Meldungen().PfadAntworten(pfad("a.pdf"));
    // The queued path answers the file dialog that this button opens.
    viewer.btnPDFLaden()->click();
    QCOMPARE(viewer.Betrachter()->PageCount(), 3);
    viewer.Werkzeuge()->btn270->click();
    QVERIFY(viewer.Werkzeuge()->btnAenderungSpeichern->isEnabled());
    viewer.Werkzeuge()->btnAenderungSpeichern->click();
    QCOMPARE(pdffixtures::Seiten(pfad("a.pdf")).at(0).drehung, 270);
    viewer.close();
    // Closing the window also closes the document, so the tools are disabled again.
    QVERIFY(!viewer.Betrachter()->IstOffen());
    QVERIFY(!viewer.Werkzeuge()->btnPDFAnhaengen->isEnabled());
    QVERIFY(!viewer.Werkzeuge()->btnAenderungSpeichern->isEnabled());
}

void TestFormPDFImport::volltextFensterUndKennzeichenliste()
{
    // A database of its own, declared before fenster so that it is destroyed after it.
    auto dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(dm->Erzeugen({}, &fehler), qPrintable(fehler));
    DM = dm.get();
    TformVolltextanalyse fenster;
    // Both answers are queued before the import starts: yes to the question, then the path of the
    // list. Two texts are expected afterwards, the question and the result.
    m_umgebung->Meldungen().Antworten(Knopf::Ja);
    m_umgebung->Meldungen().PfadAntworten(QuellDatei("settings/daten/kfz-unterscheidungszeichen.txt"));
    fenster.KfzKennzeichenEinlesenClick();
    const QStringList texte = m_umgebung->Meldungen().GezeigteTexte();
    QCOMPARE(texte.size(), 2);
    QVERIFY(texte.at(0).endsWith(QStringLiteral("Die Textdatei mit diesem Unterprogramm einlesen.\n\nWeiter?")));
    QVERIFY2(texte.at(1).startsWith(QStringLiteral("Es wurden 722 Kennzeichen und ")), qPrintable(texte.at(1)));

    fenster.KfzKennzeichenBearbeitenClick();
    TformKfzKennzeichen* liste = fenster.formKfzKennzeichen;
    QVERIFY(liste && liste->isVisible());
    QCOMPARE(liste->windowTitle(), QStringLiteral("Kfz-Kennzeichen"));
    // More rows than the 722 plates reported, because the import also reads the second group that
    // the message counts after "und".
    QVERIFY(liste->qryKennzeichen()->rowCount() > 722);
    QCOMPARE(liste->qryKennzeichen()->index(0, 0).data().toString(), QStringLiteral("A"));

    fenster.memoVolltext->setPlainText(QStringLiteral("Datum 01.02.2020\nAmtliches Kennzeichen: hh-ab 123"));
    fenster.btnDatumSuchenClick();
    fenster.btnKennzeichenSuchenClick();
    QCOMPARE(fenster.lbDatum->count(), 1);
    // The plate is found in lower case and listed in its normal upper-case form.
    QCOMPARE(fenster.lbKennzeichen->item(0)->text(), QStringLiteral("HH-AB 123"));
    // The list window shows a table of the database, so it is deleted while dm still exists. The
    // pointer in fenster is cleared so that it does not lead to the deleted window.
    delete liste;
    fenster.formKfzKennzeichen = nullptr;
    DM = nullptr;
}

QTEST_MAIN(TestFormPDFImport)
#include "tst_formpdfimport.moc"
