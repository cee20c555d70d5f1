/*
 * Drives a TformTIRVOInfo window against a live TIRVO database, with an environment, data module
 * and viewer windows built anew for each test row. A test sets a customer id, reads the lists back
 * through their models and labels, and asks for a document by its row. Loading reports through the
 * signal DokumentGeladen: its first argument is the file path, its second the error text, empty on
 * success. The spy is therefore attached before the document is requested. Messages to the user
 * are read back from the environment.
 */
#include "tirvo/formtirvoinfo.h"

#include "mail/formmailansehen.h"
#include "platform/registry.h"
#include "scan/formbeleganzeige.h"
#include "settings/benutzer.h"
#include "settings/dm.h"
#include "tirvo/dokumentinhalt.h"
#include "tirvo/tirvoconn.h"

#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"
#include "tests/tirvo/tirvoinhalt.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>


using Liste = TformTIRVOInfo::Liste;
Q_DECLARE_METATYPE(TformTIRVOInfo::Liste)

// The document view against the TIRVO test database: its lists (folders, filters, sorting, the claim area, the
// failing statement), each kind of document shown in its display with the file's bytes equal to TIRVO's content,
// the archive folder used before MEMO, and every fault of a stored content ending in a message and no file.
class TestFormTIRVOInfo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ordnerfilter_data();
    void ordnerfilter();
    void ohneOrdner();
    void gleicherKundeBehaeltOrdner();
    void erstelltAmZweimal();
    void vertraegeUndSchadenbereich();
    void fehlerhafterBefehl();
    void anzeigen_data();
    void anzeigen();
    void fehler_data();
    void fehler();
    void neuerKlickGewinnt();
    void fenstereinstellung();
    void archiv();

private:
    int zeileMitTitel(Liste liste, const QString& titel) const;
    QStringList titelSpalte(Liste liste) const;
    QStringList tempDateien() const;

    // Declared in the order init() builds them, so plain member destruction would also run from
    // the window back to the environment, as cleanup() does.
    std::unique_ptr<Testumgebung> umgebung;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TformMailansehen> mail;
    std::unique_ptr<TformBeleganzeige> bild;
    std::unique_ptr<TformTIRVOInfo> f;
};

namespace {


// Yields empty bytes when the file cannot be opened, so a comparison with a non-empty content
// fails instead of crashing.
QByteArray lesen(const QString& datei)
{
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QtTest runs no test function once initTestCase has failed or skipped, so one requirement here
// covers the whole class.
void TestFormTIRVOInfo::initTestCase()
{
    FIREBIRD_ERFORDERLICH();
}

// Runs before each data row, not just once per test function. A failed QVERIFY2 returns at once
// and QtTest then leaves out the test function, so no test meets a half-built fixture.
void TestFormTIRVOInfo::init()
{
    umgebung = std::make_unique<Testumgebung>();
    dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(dm->Erzeugen({}, &fehler), qPrintable(fehler));
    // The global DM has to point to this row's data module before the windows are constructed
    // below.
    DM = dm.get();
    dm->ComputerdatenErmitteln();
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
    mail = std::make_unique<TformMailansehen>();
    bild = std::make_unique<TformBeleganzeige>();
    f = std::make_unique<TformTIRVOInfo>();
    // The window fetches its viewers through these callbacks and receives plain pointers;
    // ownership stays with the test, so the viewers have to outlive f.
    f->Mailansicht = [this] { return mail.get(); };
    f->Bildansicht = [this] { return bild.get(); };
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
}

// Tears down in reverse order: f goes first because its callbacks hand out mail and bild, and DM
// is cleared before its module is destroyed so that the global never dangles. Resetting an empty
// pointer does nothing, so an init() that stopped halfway is covered too.
void TestFormTIRVOInfo::cleanup()
{
    f.reset();
    bild.reset();
    mail.reset();
    DM = nullptr;
    dm.reset();
    umgebung.reset();
}

// Reads column 0 in the order the view's model currently has, so callers can check sorting as well
// as content.
QStringList TestFormTIRVOInfo::titelSpalte(Liste liste) const
{
    QStringList aus;
    const QAbstractItemModel* m = f->Dokumentliste(liste)->model();
    for (int z = 0; z < m->rowCount(); ++z)
        aus << m->index(z, 0).data().toString();
    return aus;
}

// The row number is the one DokumentZeigen takes. The first row wins if a title occurs twice, and
// a missing title gives -1.
int TestFormTIRVOInfo::zeileMitTitel(Liste liste, const QString& titel) const
{
    return int(titelSpalte(liste).indexOf(titel));
}

// Returns file names without paths and without subfolders. QDir sorts them by name, so two
// snapshots are equal exactly when the folder holds the same file names.
QStringList TestFormTIRVOInfo::tempDateien() const
{
    return QDir(dm->TempPfad()).entryList(QDir::Files);
}

// The folder filters split the 13 documents of customer K000008 without overlap: 10 + 2 + 1 = 13.
// The column "erste" holds just the head of the expected list.
void TestFormTIRVOInfo::ordnerfilter_data()
{
    QTest::addColumn<QString>("ordner");
    QTest::addColumn<QString>("anzahl");
    QTest::addColumn<QStringList>("erste");
    QTest::newRow("Alle") << "Alle" << "Dokumente (13):" << QStringList{"Tabelle", "Mail Unterlagen"};
    QTest::newRow("Standardordner") << "Standardordner" << "Dokumente (10):" << QStringList{"Tabelle", "Mail Unterlagen"};
    QTest::newRow("Korrespondenz") << "Korrespondenz" << "Dokumente (2):"
                                   << QStringList{"Foto Schaden", "Vorlage Anschreiben"};
    // The quote in this folder name would end a SQL literal early if it reached the statement
    // undoubled.
    QTest::newRow("mit Hochkomma") << "Kunde's Briefe" << "Dokumente (1):" << QStringList{"Brief an Frau Schmidt"};
}

void TestFormTIRVOInfo::ordnerfilter()
{
    QFETCH(QString, ordner);
    QFETCH(QString, anzahl);
    QFETCH(QStringList, erste);
    f->SetKundeTIRVOIDNR(QStringLiteral("K000008"));
    auto* combo = f->findChild<QComboBox*>(QStringLiteral("cbKundeOrdner"));
    // The two fixed entries, "Alle" and "Standardordner", plus the customer's own two folders.
    QCOMPARE(combo->count(), 4);
    const int i = combo->findText(ordner);
    QVERIFY(i >= 0);
    combo->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // test emits it to act as one.
    emit combo->activated(i);
    QCOMPARE(f->findChild<QLabel*>(QStringLiteral("lblKundeAnzahl"))->text(), anzahl);
    // Compares only as many titles as the row names; the rest of the list is covered by the count
    // in the label.
    QCOMPARE(titelSpalte(Liste::Kunde).mid(0, erste.size()), erste);
    QVERIFY(umgebung->Meldungen().GezeigteTexte().isEmpty());
}

// A customer without folders of its own still gets the two fixed entries, and its document appears
// under "Alle".
void TestFormTIRVOInfo::ohneOrdner()
{
    f->SetKundeTIRVOIDNR(QStringLiteral("K000010"));
    auto* combo = f->findChild<QComboBox*>(QStringLiteral("cbKundeOrdner"));
    QStringList eintraege;
    for (int i = 0; i < combo->count(); ++i)
        eintraege << combo->itemText(i);
    // The extra parentheses keep the preprocessor from splitting the braced list into macro
    // arguments at its comma.
    QCOMPARE(eintraege, (QStringList{"Alle", "Standardordner"}));
    QCOMPARE(combo->currentText(), QStringLiteral("Alle"));
    QCOMPARE(titelSpalte(Liste::Kunde), QStringList{"Ohne Ordner"});
}

// Setting the same customer again must not throw away the chosen folder: the list still has the 2
// documents of "Korrespondenz", not all 13.
void TestFormTIRVOInfo::gleicherKundeBehaeltOrdner()
{
    f->SetKundeTIRVOIDNR(QStringLiteral("K000008"));
    auto* combo = f->findChild<QComboBox*>(QStringLiteral("cbKundeOrdner"));
    f->OrdnerWaehlen(Liste::Kunde, QStringLiteral("Korrespondenz"));
    f->SetKundeTIRVOIDNR(QStringLiteral("K000008"));
    QCOMPARE(combo->currentText(), QStringLiteral("Korrespondenz"));
    QCOMPARE(titelSpalte(Liste::Kunde).size(), 2);
    // A customer without that folder shows all of its documents.
    f->SetKundeTIRVOIDNR(QStringLiteral("K000010"));
    QCOMPARE(combo->currentText(), QStringLiteral("Alle"));
}

// The list starts with the newest document first. One click on the date column reverses it, and a
// second click restores the first order.
void TestFormTIRVOInfo::erstelltAmZweimal()
{
    f->SetKundeTIRVOIDNR(QStringLiteral("K000001"));
    const QStringList neuesteZuerst = titelSpalte(Liste::Kunde);
    QCOMPARE(neuesteZuerst, (QStringList{"Tabelle", "Kündigung", "Police Kfz"}));
    QHeaderView* kopf = f->Dokumentliste(Liste::Kunde)->horizontalHeader();
    const int erstelltAm = 2;
    // Ties the fixed column number to its heading, so a moved column fails here and not in a
    // confusing sort result.
    QCOMPARE(kopf->model()->headerData(erstelltAm, Qt::Horizontal).toString(), QStringLiteral("Erstellt am"));
    emit kopf->sectionClicked(erstelltAm);
    QCOMPARE(titelSpalte(Liste::Kunde), (QStringList{"Police Kfz", "Kündigung", "Tabelle"}));
    // The direction is kept as SQL text that follows the sort column. A blank means ascending,
    // SQL's default; the descending form is the "DESC" seen in fehlerhafterBefehl.
    QCOMPARE(f->KundeDokSort(), QStringLiteral(" "));
    emit kopf->sectionClicked(erstelltAm);
    QCOMPARE(titelSpalte(Liste::Kunde), neuesteZuerst);
}

// Contract V000001 has claim documents and V000002 has none, so switching between them shows the
// claim area appear and disappear.
void TestFormTIRVOInfo::vertraegeUndSchadenbereich()
{
    f->SetKundeTIRVOIDNR(QStringLiteral("K000001"));
    QCOMPARE(f->findChild<QLabel*>(QStringLiteral("lblVertraege"))->text(), QStringLiteral("Alle Verträge des Kunden (2) "));
    auto* schaden = f->findChild<QWidget*>(QStringLiteral("panelSchaden"));
    f->SetVertragTIRVOIDNR(QStringLiteral("V000001"));
    QCOMPARE(f->VertragTIRVOIDNR(), QStringLiteral("V000001"));
    QCOMPARE(f->findChild<QLabel*>(QStringLiteral("lblVNR"))->text(), QStringLiteral("KF-123.456/78"));
    QCOMPARE(f->findChild<QLabel*>(QStringLiteral("lblPraemie"))->text(), QStringLiteral("45,50"));
    QCOMPARE(titelSpalte(Liste::Vertrag), (QStringList{"Nachtrag Police", "Anfrage Rückruf"}));
    // isVisibleTo tells whether the panel would show if the window did, so the result does not
    // depend on the window's own state.
    QVERIFY(schaden->isVisibleTo(f.get()));
    QCOMPARE(f->findChild<QLabel*>(QStringLiteral("lblSchadenAnzahl"))->text(), QStringLiteral("Schadendokumente (2):"));
    QCOMPARE(titelSpalte(Liste::Schaden), (QStringList{"Rechnung Glas", "Schadenmeldung"}));
    // The claim list has no folder column.
    QCOMPARE(f->Dokumentliste(Liste::Schaden)->model()->columnCount(), 8);

    f->SetVertragTIRVOIDNR(QStringLiteral("V000002"));
    // Setting the id from code also moves the selection in the contract list, here to the second
    // row.
    QCOMPARE(f->Vertragsliste()->currentIndex().row(), 1);
    QVERIFY(!schaden->isVisibleTo(f.get()));
    QVERIFY(titelSpalte(Liste::Vertrag).isEmpty());

    // Folding changes the list's height between 137 and 16 and swaps the two buttons, so that just
    // the one for the opposite action is visible. The same heights appear as stored values in
    // fenstereinstellung().
    f->VertragslisteZeigen(false);
    QCOMPARE(f->Vertragsliste()->height(), 16);
    QVERIFY(f->findChild<QWidget*>(QStringLiteral("btnVertraegeZeigen"))->isVisibleTo(f.get()));
    QVERIFY(!f->findChild<QWidget*>(QStringLiteral("btnVertraegeVerbergen"))->isVisibleTo(f.get()));
    f->VertragslisteZeigen(true);
    QCOMPARE(f->Vertragsliste()->height(), 137);
}

// Forces a failing statement through a sort column that does not exist, and checks that the
// message carries the complete statement.
void TestFormTIRVOInfo::fehlerhafterBefehl()
{
    f->SetKundeDokSortCol(QStringLiteral("GIBTESNICHT"));
    f->SetKundeTIRVOIDNR(QStringLiteral("K'1"));
    const QStringList texte = umgebung->Meldungen().GezeigteTexte();
    QVERIFY(!texte.isEmpty());
    // The sort column reloads the list at once (still without a customer), then the customer loads it.
    QCOMPARE(texte.size(), 2);
    // The quote in the id arrives doubled, K'1 as 'K''1', so the one thing wrong with the
    // statement is its sort column.
    QCOMPARE(texte.last(),
             QStringLiteral("Fehler beim Öffnen der Kundendokumente. Befehl:\r"
                            "select BRIEFE.TIRVOIDNR, BRIEFE.BEARBDAT, BRIEFE.BEARBZEIT, BRIEFE.BFTYP,BRIEFE.DMS_DATUM, "
                            "BRIEFE.ERSTELLT, BRIEFE.ERSTELLTZEIT,  BRIEFE.DMS_TYP, BRIEFE.TITEL, BRIEFE.VONAN, "
                            "BRIEFE.COMPRESSION, LINKOBJECT.ORDNER  from BRIEFE left join LINKOBJECT ON "
                            "BRIEFE.TIRVOIDNR=LINKOBJECT.KEY  where BRIEFE.KEY='K''1'  order by GIBTESNICHT DESC "));
    QCOMPARE(f->findChild<QLabel*>(QStringLiteral("lblKundeAnzahl"))->text(), QStringLiteral("Dokumente (0):"));
}

// "anzeige" is the object name of the widget that has to be visible. An empty "endung" marks the
// row whose document has no display.
void TestFormTIRVOInfo::anzeigen_data()
{
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("anzeige");
    QTest::addColumn<QString>("endung");
    QTest::newRow("komprimiertes PDF im Betrachter") << "Brief an Frau Schmidt" << "B000101" << "panelPDF" << "pdf";
    QTest::newRow("Vorlage als Text") << "Vorlage Anschreiben" << "B000102" << "RichEdit" << "rtf";
    QTest::newRow("JPG im Browser") << "Foto Schaden" << "B000103" << "WebBrowser" << "jpg";
    QTest::newRow("komprimiertes PNG im Browser") << "Skizze" << "B000104" << "WebBrowser" << "png";
    QTest::newRow("TIF im Bildbetrachter") << "Scan" << "B000111" << "panelTIF" << "tif";
    QTest::newRow("Mail im Mailbetrachter") << "Mail Unterlagen" << "B000112" << "panelMail" << "eml";
    QTest::newRow("nicht anzeigbar") << "Tabelle" << "B000113" << "panelNichtAnzeigbar" << "";
}

void TestFormTIRVOInfo::anzeigen()
{
    QFETCH(QString, titel);
    QFETCH(QString, id);
    QFETCH(QString, anzeige);
    QFETCH(QString, endung);
    f->SetKundeTIRVOIDNR(QStringLiteral("K000008"));
    const int zeile = zeileMitTitel(Liste::Kunde, titel);
    QVERIFY(zeile >= 0);
    QSignalSpy geladen(f.get(), &TformTIRVOInfo::DokumentGeladen);
    f->DokumentZeigen(Liste::Kunde, zeile);
    // The signal may come during the call or later from the event loop. wait() notices only new
    // signals, so the spy is checked first.
    QVERIFY(!geladen.isEmpty() || geladen.wait(20000));
    const QString datei = geladen.first().at(0).toString();
    QVERIFY(f->findChild<QWidget*>(anzeige)->isVisibleTo(f.get()));
    if (endung.isEmpty()) {
        QCOMPARE(geladen.first().at(1).toString(),
                 QStringLiteral("Dieses Dokument kann von Ablavo (noch) nicht angezeigt werden."));
        return;
    }
    QCOMPARE(geladen.first().at(1).toString(), QString());
    QCOMPARE(QFileInfo(datei).suffix(), endung);
    // Compares the whole content, so a truncated or altered file fails even where suffix and
    // display are right.
    QVERIFY(lesen(datei) == TirvoInhalt(id));
    // Exactly one display may be visible; a panel left over from another kind of document fails
    // with its name.
    for (const char* andere : {"panelPDF", "RichEdit", "WebBrowser", "panelTIF", "panelMail", "panelNichtAnzeigbar"})
        if (anzeige != QLatin1String(andere))
            QVERIFY2(!f->findChild<QWidget*>(QString::fromLatin1(andere))->isVisibleTo(f.get()), andere);
    // Only the template is also checked as rendered text, without formatting and outer white
    // space.
    if (id == QLatin1String("B000102"))
        QCOMPARE(f->findChild<QTextEdit*>(QStringLiteral("RichEdit"))->toPlainText().trimmed(),
                 QStringLiteral("Vorlage für Anna Schmidt"));
    QVERIFY(umgebung->Meldungen().GezeigteTexte().isEmpty());
}

// "grund" is the bare reason. It is expected as the signal's error text and, behind a fixed first
// sentence, in the message shown to the user.
void TestFormTIRVOInfo::fehler_data()
{
    QTest::addColumn<QString>("titel");
    QTest::addColumn<QString>("grund");
    QTest::newRow("beschädigt") << "Beschädigt" << QString::fromUtf8(dokumentinhalt::MeldungBeschaedigt);
    QTest::newRow("abgeschnitten") << "Abgeschnitten" << QString::fromUtf8(dokumentinhalt::MeldungAbgeschnitten);
    QTest::newRow("Bombe über der Grenze des Benutzers")
        << "Sehr groß" << QStringLiteral("Das Dokument ist größer als 1 MB und wird nicht angezeigt.");
    QTest::newRow("1 auf unkomprimierten Bytes") << "Falsch gekennzeichnet"
                                                 << QString::fromUtf8(dokumentinhalt::MeldungKeinZlib);
    QTest::newRow("ohne Inhalt") << "Ohne Inhalt" << QString::fromUtf8(dokumentinhalt::MeldungKeinInhalt);
}

void TestFormTIRVOInfo::fehler()
{
    QFETCH(QString, titel);
    QFETCH(QString, grund);
    // Lowers the size limit to 1 MB before anything is loaded; the row "Sehr groß" depends on it
    // and names the same limit in its text.
    registry::SchreibeInteger(QString::fromLatin1(dokumentinhalt::GrenzeRegistrierwert), 1);
    f->SetKundeTIRVOIDNR(QStringLiteral("K000008"));
    // Snapshot taken before the load, so the later comparison shows whether a failed document left
    // a file behind.
    const QStringList vorher = tempDateien();
    QSignalSpy geladen(f.get(), &TformTIRVOInfo::DokumentGeladen);
    f->DokumentZeigen(Liste::Kunde, zeileMitTitel(Liste::Kunde, titel));
    QVERIFY(geladen.wait(20000));
    QCOMPARE(geladen.first().at(1).toString(), grund);
    QCOMPARE(umgebung->Meldungen().GezeigteTexte(),
             QStringList{QStringLiteral("Das Dokument kann nicht angezeigt werden.\r") + grund});
    QCOMPARE(tempDateien(), vorher);
    // The lists stay usable: the next document is shown.
    geladen.clear();
    f->DokumentZeigen(Liste::Kunde, zeileMitTitel(Liste::Kunde, QStringLiteral("Foto Schaden")));
    QVERIFY(geladen.wait(20000));
    QCOMPARE(geladen.first().at(1).toString(), QString());
}

// Both requests are made without returning to the event loop in between, so the second arrives
// before any queued result of the first is delivered.
void TestFormTIRVOInfo::neuerKlickGewinnt()
{
    f->SetKundeTIRVOIDNR(QStringLiteral("K000008"));
    QSignalSpy geladen(f.get(), &TformTIRVOInfo::DokumentGeladen);
    f->DokumentZeigen(Liste::Kunde, zeileMitTitel(Liste::Kunde, QStringLiteral("Brief an Frau Schmidt")));
    f->DokumentZeigen(Liste::Kunde, zeileMitTitel(Liste::Kunde, QStringLiteral("Foto Schaden")));
    QVERIFY(geladen.wait(20000));
    // Whatever the first click had begun is dropped: only the second document arrives and stays on disk.
    QTRY_COMPARE(tempDateien(), QStringList{QFileInfo(geladen.first().at(0).toString()).fileName()});
    // The first document is a PDF, so the suffix alone tells which of the two was delivered.
    QCOMPARE(QFileInfo(geladen.first().at(0).toString()).suffix(), QStringLiteral("jpg"));
    QVERIFY(f->findChild<QWidget*>(QStringLiteral("WebBrowser"))->isVisibleTo(f.get()));
    // A dropped load must stay silent as well: it may not report, not even with an error.
    QCOMPARE(geladen.size(), 1);
}

// Saves the layout and checks the stored values, then changes two of them and opens a second
// window to see them applied.
void TestFormTIRVOInfo::fenstereinstellung()
{
    f->SetKundeTIRVOIDNR(QStringLiteral("K000001"));
    f->SetVertragTIRVOIDNR(QStringLiteral("V000002"));
    // Puts the window into the normal state, which is the value expected under TIRVOInfoWS.
    f->showNormal();
    f->FenstereinstellungSpeichern();
    QCOMPARE(umgebung->Meldungen().GezeigteTexte(), QStringList{QStringLiteral("Einstellungen gespeichert.")});
    const QStringList& e = dm->FensterEinstellungen;
    QCOMPARE(benutzer::Wert(e, QStringLiteral("TIRVOInfoWS")), std::optional<QString>(QStringLiteral("normal")));
    // Position and size depend on the desktop, so only their presence is checked.
    for (const char* name : {"TIRVOInfoLeft", "TIRVOInfoTop", "TIRVOInfoHeight", "TIRVOInfoWidth", "TIRVOInfoDatenW",
                             "TIRVOInfoPKundeH"})
        QVERIFY2(benutzer::Wert(e, QString::fromLatin1(name)).has_value(), name);
    QCOMPARE(benutzer::Wert(e, QStringLiteral("TIRVOInfoPVertrH")), std::optional<QString>(QStringLiteral("137")));
    // No claim document: the claim area's height is not stored.
    QVERIFY(!benutzer::Wert(e, QStringLiteral("TIRVOInfoShdHeight")).has_value());

    // A new window takes the stored list area width and the folded contract list.
    benutzer::WertSetzen(dm->FensterEinstellungen, QStringLiteral("TIRVOInfoDatenW"), QStringLiteral("420"));
    benutzer::WertSetzen(dm->FensterEinstellungen, QStringLiteral("TIRVOInfoPVertrH"), QStringLiteral("16"));
    // Constructed only after the values were changed in the data module's list. Being local, it is
    // gone before cleanup() destroys that module.
    TformTIRVOInfo neu;
    neu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&neu));
    QCOMPARE(neu.findChild<QSplitter*>(QStringLiteral("splitterDaten"))->sizes().value(0), 420);
    QCOMPARE(neu.Vertragsliste()->height(), 16);
}

void TestFormTIRVOInfo::archiv()
{
    // A database of its own, whose archive folder is a folder of this test.
    QString fehler;
    const QString kopie = firebirdtest::TirvoKopieAnlegen(QStringLiteral("dokumentanzeige_archiv"), &fehler);
    QVERIFY2(!kopie.isEmpty(), qPrintable(fehler));
    // Replaces the connection from init(), so the update of REGISTRY below reaches the copy and
    // not the shared test database.
    QVERIFY2(firebirdtest::TirvoVerbinden(kopie, &fehler), qPrintable(fehler));
    // The trailing separator belongs to the stored value: AuslagerungsPfad() is later compared
    // with exactly this text.
    const QString archiv = umgebung->Datei(QStringLiteral("archiv")) + QDir::separator();
    QVERIFY(QDir().mkpath(archiv + QStringLiteral("2023")));
    QSqlQuery q(tirvo::TIRVOConn());
    q.prepare(QStringLiteral("update REGISTRY set VAL_CHAR = ? where MAINKEY = 'DMS/ARCHIV'"));
    q.addBindValue(archiv);
    QVERIFY(q.exec());
    // The document lies in a year folder under its id, here 2023 and B000110.pdf.
    const QString archiviert = archiv + QStringLiteral("2023") + QDir::separator() + QStringLiteral("B000110.pdf");
    {
        // The enclosing block ends the file's lifetime, which writes and closes it before the
        // window looks for it.
        QFile pdf(archiviert);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        // The bytes of another document serve as content, since the test checks the path and not
        // what the file holds.
        pdf.write(TirvoInhalt(QStringLiteral("B000002")));
    }

    // A window of its own, created once the archive folder is registered; f was built while the
    // other database was connected.
    TformTIRVOInfo ansicht;
    ansicht.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ansicht));
    QCOMPARE(ansicht.AuslagerungsPfad(), archiv);
    ansicht.SetKundeTIRVOIDNR(QStringLiteral("K000008"));
    QSignalSpy geladen(&ansicht, &TformTIRVOInfo::DokumentGeladen);
    const QAbstractItemModel* m = ansicht.Dokumentliste(Liste::Kunde)->model();
    int zeile = -1;
    for (int z = 0; z < m->rowCount(); ++z)
        if (m->index(z, 0).data().toString() == QLatin1String("Ausgelagert"))
            zeile = z;
    ansicht.DokumentZeigen(Liste::Kunde, zeile);
    QVERIFY(!geladen.isEmpty() || geladen.wait(20000));
    // The archived file is reported under its own path, so it is shown from where it lies and not
    // from a copy in the temp folder.
    QCOMPARE(geladen.first().at(0).toString(), archiviert);
    // A document that is not in the archive still comes from MEMO.
    geladen.clear();
    ansicht.SetKundeTIRVOIDNR(QStringLiteral("K000010"));
    ansicht.DokumentZeigen(Liste::Kunde, 0);
    QVERIFY(!geladen.isEmpty() || geladen.wait(20000));
    // The temp folder is what tells a document unpacked from MEMO from an archived one.
    QVERIFY(geladen.first().at(0).toString().startsWith(dm->TempPfad()));
}

QTEST_MAIN(TestFormTIRVOInfo)
#include "tst_formtirvoinfo.moc"
