/*
 * Drives the assignment form through its own controls and checks what it finds, displays, stores
 * and asks of its host. Before each test a new environment, settings database and form are built
 * with one PDF selected, while the TIRVO connection is opened once and shared, so a test that
 * swaps it has to put it back. Controls are reached by object name, search state through Kern(),
 * and the form's calls to its surroundings are collected in host.aufrufe. Button searches are
 * checked straight after the click; keystroke searches finish later and are awaited with
 * QTRY_VERIFY.
 */
#include "assignment/formdateinameeinstellung.h"
#include "assignment/formzuordnung.h"
#include "assignment/hintergrundsuche.h"
#include "tests/assignment/hostdouble.h"
#include "assignment/tastenpuffer.h"
#include "calendar/formkalender2015.h"
#include "platform/registry.h"
#include "settings/dm.h"
#include "settings/verzeichnisse.h"
#include "tests/assignment/uebergabetest.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"
#include "tirvo/tirvoconn.h"

#include <QSqlQuery>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>


// Expected names, numbers and row counts, such as "VG-1001" or the four users, come from the TIRVO
// database connected in initTestCase. Changing its data means changing the expectations here.
class TestFormZuordnung : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void kundeVertragName();
    void kfzEnterUnterMinimum();
    void vorgangGesellschaft();
    void keineAuswahl();
    void modusScanUndEmail();
    void zeigenVorgaben();
    void suchAbSchreibtRegistry();
    void terminPanel();
    void prozesslisteZurVorgangSeite();
    void vertragsfilter();
    void datumDrehenLeer();
    void schemaFenster();
    void modusSuchen();
    void kalenderDoppelklick();
    void hilfe();
    void dokumenteZeigenSchalten();
    void schemaFensterOhneAenderung();
    void pfeilRunterInDieListe();
    void tabInLesereihenfolge();
    void sucheOhneTreffergrund_data();
    void sucheOhneTreffergrund();
    void knopfsucheZuLang_data();
    void knopfsucheZuLang();
    void tastenpufferLeeren();
    void uebergebenInDenEingang();
    void auslassenUndLoeschen();

private:
    // A control of the form by its object name.
    template <class T> T* w(const char* name) const
    {
        // The lookup covers nested children and matches type as well as name, so asking for a
        // QLabel under a QLineEdit's name also finds nothing. Aborting there names the control
        // instead of letting the caller crash on a null pointer.
        T* c = form->findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    std::unique_ptr<Testumgebung> umgebung;
    std::unique_ptr<TDM> dm;
    Hostdouble host;
    // Last member, hence destroyed first: the form is constructed with host and *dm, which have to
    // outlive it.
    std::unique_ptr<TformZuordnung> form;
};

void TestFormZuordnung::initTestCase()
{
    FIREBIRD_ERFORDERLICH();
    QString fehler;
    QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
}

void TestFormZuordnung::init()
{
    umgebung = std::make_unique<Testumgebung>();
    dm = std::make_unique<TDM>();
    QString fehler;
    QVERIFY2(dm->Erzeugen({}, &fehler), qPrintable(fehler));
    // The global has to point at this test's database before the statements below and the form use
    // it; cleanup clears it again so it never dangles between tests.
    DM = dm.get();
    // The scheme starts with its separator ("_" after TZ), followed by the fields in order. Fields
    // without a value drop out together with their separator, so without a document type the name
    // begins with the surname.
    DM->Ausfuehren("update einstellungen set Dateiname = "
                   "'<@TZ_@><@belegart@><@nachname@><@vorname@><@vertragsnummer@><@datumjjjj@>'");
    host.aufrufe.clear();
    form = std::make_unique<TformZuordnung>(host, *dm);
    form->SetZuordnungsTyp(ztPDF);
    form->FormShow();
    form->Dateiliste()->Hinzufuegen("/ablage/brief.pdf");
    form->Dateiliste()->SetItemIndex(0);
    // Selecting an index is followed by the change handler, which makes the form take over the
    // entry: FileName() and the host's display depend on it.
    form->DateilisteChange();
    // This date shows up as "2024-03-15" at the end of the names expected in the tests.
    w<QLineEdit>("editBelegdatum")->setText("15.03.2024");
}

void TestFormZuordnung::cleanup()
{
    // The form goes first, while the global and the database it was built on still exist.
    form.reset();
    DM = nullptr;
    dm.reset();
    umgebung.reset();
}

void TestFormZuordnung::kundeVertragName()
{
    QCOMPARE(form->FileName(), QString("/ablage/brief.pdf"));
    // The apostrophe has to get through the search as plain text, and the star stands for the rest
    // of the name.
    w<QLineEdit>("editName")->setText("O'Bri*");
    w<QPushButton>("btnKundeSuchen")->click();
    Trefferliste* kunden = form->Kern().Liste(tListe::Kunden);
    QCOMPARE(kunden->Anzahl(), 1);
    QCOMPARE(form->Kern().KundeAktName, QString("O'Brien, Sean"));
    // With the contracts shown, the first contract is selected and its number enters the name.
    QVERIFY(form->Kern().Liste(tListe::KundenVertraege)->Offen());
    QVERIFY(form->Kern().Liste(tListe::KundenVertraege)->Anzahl() > 0);
    QVERIFY(w<QPushButton>("btnUebergeben")->isEnabled());
    const QString vnr = form->Kern().Liste(tListe::KundenVertraege)->Wert(0, "VNR").toString();
    // In the file name "O'Brien, Sean" becomes "O_Brien_Sean": the apostrophe is replaced, and
    // surname and first name are joined by the separator. The contract number goes through the
    // same cleaning, so the expectation follows whatever number the first row holds.
    QCOMPARE(w<QLineEdit>("editDateiname")->text(), "O_Brien_Sean_" + GueltigerDateiname(vnr) + "_2024-03-15");
}

void TestFormZuordnung::kfzEnterUnterMinimum()
{
    form->SeiteOeffnen(tSeite::spKfzKennzeichen);
    // "K-OB" has four characters, one short of this minimum, so typing alone must not start a
    // search.
    form->Kern().KfzMinZeichen = 5;
    QTest::keyClicks(w<QLineEdit>("editKfzKennzeichen"), "K-OB");
    QVERIFY(!form->Kern().Liste(tListe::KfzVertraege)->Offen());
    QVERIFY(!form->Kern().SucheLaeuft());
    // Enter overrides the minimum and searches with the same four characters.
    QTest::keyClick(w<QLineEdit>("editKfzKennzeichen"), Qt::Key_Return);
    QTRY_VERIFY(form->Kern().Liste(tListe::KfzVertraege)->Offen());
    QCOMPARE(form->Kern().Liste(tListe::KfzVertraege)->Anzahl(), 2);
    QCOMPARE(w<QLabel>("lblKfzStatus")->text(), QString("2 Treffer!"));
    // The override holds for one search; left set, it would let later short inputs search too.
    QVERIFY(!form->Kern().EnterGedrueckt);
}

void TestFormZuordnung::vorgangGesellschaft()
{
    form->SeiteOeffnen(tSeite::spVorgang);
    // This process belongs to a company and has no contract, so first name and contract number are
    // both empty. The file name shrinks to company and date, with no doubled separators and with
    // the spaces inside the company name kept.
    w<QLineEdit>("editVoNr")->setText("VG-1003");
    w<QPushButton>("btnVorgangSuchen")->click();
    QCOMPARE(form->Kern().Liste(tListe::Vorgaenge)->Anzahl(), 1);
    QCOMPARE(form->Kern().KundeAktName, QString("Nordstern Versicherung AG"));
    QCOMPARE(form->Kern().VertragAktNR, QString());
    QCOMPARE(w<QLabel>("lblVorgangName")->text(), QString("Verknüpfter Name: Nordstern Versicherung AG"));
    QCOMPARE(w<QLabel>("lblVorgangVertrag")->text(), QString());
    QCOMPARE(w<QLineEdit>("editDateiname")->text(), QString("Nordstern Versicherung AG_2024-03-15"));
}

void TestFormZuordnung::keineAuswahl()
{
    // Drops the calls recorded during init, so the list compared below holds just the reaction to
    // losing the selection.
    host.aufrufe.clear();
    form->Dateiliste()->SetItemIndex(-1);
    form->DateilisteChange();
    QCOMPARE(host.aufrufe, QStringList{"DateiVerbergen"});
    QVERIFY(form->FileName().isEmpty());
    QVERIFY(!w<QPushButton>("btnUebergeben")->isEnabled());
}

void TestFormZuordnung::modusScanUndEmail()
{
    form->SetZuordnungsTyp(ztScan);
    QVERIFY(w<QCheckBox>("cbQuelldateiLoeschen")->isChecked());
    // The form isn't shown in this test, so isVisible() would be false for every control.
    // isHidden() reports whether the control itself was hidden, which is what the mode decides.
    QVERIFY(w<QCheckBox>("cbQuelldateiLoeschen")->isHidden());
    QVERIFY(!form->LetzteSeiteTIF());
    form->SetZuordnungsTyp(ztEmail);
    // Leaving scan mode must take back the forced tick as well as show the box again; a tick
    // carried over would delete the source file of an e-mail hand-over.
    QVERIFY(!w<QCheckBox>("cbQuelldateiLoeschen")->isChecked());
    QVERIFY(!w<QCheckBox>("cbQuelldateiLoeschen")->isHidden());
}

void TestFormZuordnung::zeigenVorgaben()
{
    // The rights as the drop-down lists them; the target directory row without several directories.
    QCOMPARE(w<QComboBox>("cboxZugriff")->count(), 3);
    QCOMPARE(w<QComboBox>("cboxZugriff")->lineEdit()->text(), QString("TIRVO-Anwender (System)"));
    QVERIFY(w<QComboBox>("cboxZielverzeichnis")->isHidden());
    QCOMPARE(w<QRadioButton>("rbVerzeichnis")->text(), QString("Verzeichnis"));
    QVERIFY(w<QGroupBox>("gbTermin")->isHidden());
    QVERIFY(!w<QPushButton>("btnUebergeben")->isEnabled());

    // With several target directories the drop-down shows them, the first chosen.
    registry::SchreibeInteger("MehrereVerz", 1);
    // The table has to exist before the two inserts.
    verzeichnisse::TabelleSicherstellen(*DM);
    DM->Ausfuehren(
        "insert into verzeichnisse (bezeichnung, verzeichnis) values ('Zentrale', '/eingang/zentrale')");
    DM->Ausfuehren("insert into verzeichnisse (bezeichnung, verzeichnis) values ('Anna', '/eingang/anna')");
    // Applies the registry switch and the new rows to the open form without building it again.
    form->ZielverzeichnisRegel();
    QVERIFY(!w<QComboBox>("cboxZielverzeichnis")->isHidden());
    QCOMPARE(w<QRadioButton>("rbVerzeichnis")->text(), QString("Verzeichnis:"));
    // "Anna" was inserted after "Zentrale", so the drop-down doesn't follow the order of
    // insertion.
    QCOMPARE(w<QComboBox>("cboxZielverzeichnis")->currentText(), QString("Anna"));
}

void TestFormZuordnung::suchAbSchreibtRegistry()
{
    // Changing the text is enough: the number reaches both the search core and the registry
    // without a save step.
    w<QComboBox>("cboxVertragAb")->setCurrentText("5");
    QCOMPARE(form->Kern().VertragMinZeichen, 5);
    QCOMPARE(registry::LeseString("VertragAbZeichen"), QString("5"));
    // Text that isn't a number falls back to 2, and the fallback is written to all three places:
    // core, drop-down and registry.
    w<QComboBox>("cboxGesellAb")->setCurrentText("x");
    QCOMPARE(form->Kern().GesellMinZeichen, 2);
    QCOMPARE(w<QComboBox>("cboxGesellAb")->currentText(), QString("2"));
    QCOMPARE(registry::LeseString("GesellAbZeichen"), QString("2"));
}

void TestFormZuordnung::terminPanel()
{
    form->SeiteOeffnen(tSeite::spVertragsnummer);
    // click() rather than setChecked(), so the form reacts as it does to the user.
    w<QRadioButton>("rbXMLTermin")->click();
    QVERIFY(!w<QGroupBox>("gbTermin")->isHidden());
    // Filled on first opening from TIRVO's users, the first chosen for both.
    QCOMPARE(w<QComboBox>("cboxVon")->count(), 4);
    QCOMPARE(w<QComboBox>("cboxVon")->currentText(), QString("ANNA"));
    QCOMPARE(w<QComboBox>("cboxFuer")->currentText(), QString("ANNA"));
    QCOMPARE(form->Kern().UebergabedatenErzeugen().termin.prio, QString("3.Normal"));
    // Expected is the date 24 hours from now, not the next calendar day; near midnight on a day
    // when the clocks change the two can differ.
    QCOMPARE(form->Kern().UebergabedatenErzeugen().termin.datum, QDateTime::currentDateTime().addSecs(24 * 3600).date());
    QCOMPARE(form->Kern().UebergabedatenErzeugen().termin.terminZu, TerminZu::KeineWahl);
    // A task has no end date, an appointment does, so the field follows the kind chosen.
    w<QRadioButton>("rbArtAufgabe")->click();
    QVERIFY(w<QDateEdit>("dateEnde")->isHidden());
    w<QRadioButton>("rbArtTermin")->click();
    QVERIFY(!w<QDateEdit>("dateEnde")->isHidden());
    // Assignment "Kunde" on the customer page closes it; "Vertrag" opens it again.
    form->SeiteOeffnen(tSeite::spKundeVertrag);
    // Changing the page keeps the panel open, because "Vertrag" is still the assignment there.
    QVERIFY(!w<QGroupBox>("gbTermin")->isHidden());
    w<QRadioButton>("rbKunde")->click();
    QVERIFY(w<QGroupBox>("gbTermin")->isHidden());
    w<QRadioButton>("rbVertrag")->click();
    QVERIFY(!w<QGroupBox>("gbTermin")->isHidden());
    w<QRadioButton>("rbVerzeichnis")->click();
    QVERIFY(w<QGroupBox>("gbTermin")->isHidden());
}

void TestFormZuordnung::prozesslisteZurVorgangSeite()
{
    // Surname and the start of the first name, divided by a comma, narrow the search to one
    // customer.
    w<QLineEdit>("editName")->setText("Müller, H");
    w<QPushButton>("btnKundeSuchen")->click();
    QCOMPARE(form->Kern().Liste(tListe::Kunden)->Anzahl(), 1);
    // Called on the core instead of through the control; the action checked below must follow even
    // so.
    form->Kern().ProzesslisteSchalten(tListe::Kunden, true);
    Trefferliste* vorgaenge = form->Kern().Prozessliste(tListe::Kunden);
    QVERIFY(vorgaenge->Offen());
    // The customer's processes, newest first; appointments are not processes.
    QCOMPARE(vorgaenge->Anzahl(), 2);
    QCOMPARE(vorgaenge->Wert(0, "NUMMER").toString(), QString("VG-1001"));
    QVERIFY(form->findChild<QAction*>("actVorgaengeKunde")->isChecked());
    QVERIFY(!form->findChild<QAction*>("actVorgangInTirvo")->isVisible());
    // Takes the number of the selected process, here the first row's VG-1001, to the process page
    // and searches for it there.
    form->Kern().ZurVorgangSeite(tListe::Kunden);
    QCOMPARE(form->AktuelleSeite(), tSeite::spVorgang);
    QCOMPARE(w<QLineEdit>("editVoNr")->text(), QString("VG-1001"));
    // The number carried over and its flag are used up by the jump. If they stayed set, they would
    // still be waiting the next time the page is opened.
    QVERIFY(!form->Kern().MitVorgangStarten);
    QVERIFY(form->Kern().VoNr.isEmpty());
    QCOMPARE(form->Kern().Liste(tListe::Vorgaenge)->Anzahl(), 1);
    QCOMPARE(form->Kern().KundeAktName, QString("Müller, Hans"));

    // The plate page's switch shows the processes of the selected contract.
    form->SeiteOeffnen(tSeite::spKfzKennzeichen);
    // Switched on before there is a contract, so the process list has to open by itself once the
    // search has selected one.
    w<QCheckBox>("cbVorgaengeKfz")->click();
    QTest::keyClicks(w<QLineEdit>("editKfzKennzeichen"), "M-HM");
    QTRY_VERIFY(form->Kern().Liste(tListe::KfzVertraege)->Offen());
    QTRY_VERIFY(form->Kern().Prozessliste(tListe::KfzVertraege)->Offen());
    QCOMPARE(form->Kern().Prozessliste(tListe::KfzVertraege)->Wert(0, "NUMMER").toString(), QString("VG-1002"));
}

void TestFormZuordnung::vertragsfilter()
{
    w<QLineEdit>("editName")->setText("Müller, H");
    w<QPushButton>("btnKundeSuchen")->click();
    Trefferliste* vertraege = form->Kern().Liste(tListe::KundenVertraege);
    QCOMPARE(vertraege->Anzahl(), 2);
    // Shorter than "Suche ab" (3): no condition; from three characters on the prefix filters.
    QTest::keyClicks(w<QLineEdit>("editVertragFilter"), "HR");
    QCOMPARE(vertraege->Anzahl(), 2);
    QTest::keyClicks(w<QLineEdit>("editVertragFilter"), "-");
    QCOMPARE(vertraege->Anzahl(), 1);
    QCOMPARE(vertraege->Wert(0, "VNR").toString(), QString("HR-2020-0815"));
    w<QLineEdit>("editVertragFilter")->clear();
    // A single character is below the limit again, so the earlier prefix must not linger: both
    // contracts return although none of them would need to start with "x".
    QTest::keyClicks(w<QLineEdit>("editVertragFilter"), "x");
    QCOMPARE(vertraege->Anzahl(), 2);
    w<QComboBox>("cboxFilterStatus")->setCurrentText("STORNO");
    // Qt sends activated() for a choice made by the user, not for a change from code, so the test
    // emits it itself.
    emit w<QComboBox>("cboxFilterStatus")->activated(w<QComboBox>("cboxFilterStatus")->currentIndex());
    QCOMPARE(vertraege->Anzahl(), 0);
    // With no contract left in the list there is nothing to assign the document to.
    QVERIFY(!w<QPushButton>("btnUebergeben")->isEnabled());
    // A "Suche ab" that is not a number stops the row selection with a message.
    w<QComboBox>("cboxFilterStatus")->setCurrentIndex(0);
    // Changing the limit shows no message yet; the next row selection reads it and fails.
    w<QComboBox>("cboxFilterAb")->setCurrentText("drei");
    emit w<QComboBox>("cboxFilterStatus")->activated(0);
    QCOMPARE(umgebung->Meldungen().GezeigteTexte().size(), 1);
    // The list is closed rather than left with the rows of the previous filter.
    QVERIFY(!vertraege->Offen());
}

void TestFormZuordnung::datumDrehenLeer()
{
    w<QLineEdit>("editBelegdatum")->clear();
    w<QToolButton>("btnDatumAuf")->click();
    QCOMPARE(w<QLineEdit>("editBelegdatum")->text(), QDate::currentDate().addDays(1).toString("dd.MM.yyyy"));
    w<QToolButton>("btnDatumAb")->click();
    w<QToolButton>("btnDatumAb")->click();
    QCOMPARE(w<QLineEdit>("editBelegdatum")->text(), QDate::currentDate().addDays(-1).toString("dd.MM.yyyy"));
}

void TestFormZuordnung::schemaFenster()
{
    // The scheme window: "Belegart" unticked and saved; the document type row goes, the name follows.
    QTimer::singleShot(0, [] {
        // Runs inside the window's own event loop. SchemaEinstellen() doesn't return until the
        // window is closed, so these steps are queued before the call.
        auto* f = qobject_cast<TformDateinameEinstellung*>(QApplication::activeModalWidget());
        QVERIFY(f);
        QCOMPARE(f->lbFelder->item(0)->text(), QString("Belegart"));
        QCOMPARE(f->lbFelder->item(0)->checkState(), Qt::Checked);
        QCOMPARE(f->editTrennzeichen->text(), QString("_"));
        f->lbFelder->item(0)->setCheckState(Qt::Unchecked);
        // After moving down, the surname comes behind the first name, as the saved scheme below
        // shows.
        f->lbFelder->setCurrentRow(1); // "Nachname Kunde" below "Vorname Kunde"
        f->btnRunter->click();
        f->editTrennzeichen->setText("-");
        f->cbMitBelegdatum->setChecked(false);
        f->btnSpeichern->click();
    });
    form->SchemaEinstellen();
    QSqlQuery q = DM->Abfrage("select Dateiname, MitBeldat from einstellungen");
    QVERIFY(q.next());
    // All three edits in one string: "-" as separator, no document type, first name before
    // surname. The date field stays in the scheme even though it is switched off; the separate
    // column MitBeldat, now 0, decides about it.
    QCOMPARE(q.value(0).toString(), QString("<@TZ-@><@vorname@><@nachname@><@vertragsnummer@><@datumjjjj@>"));
    QCOMPARE(q.value(1).toInt(), 0);
    // isVisibleTo() asks whether the control would appear if the form were shown, so a hidden
    // container around it counts too.
    QVERIFY(!w<QComboBox>("cboxBelegart")->isVisibleTo(form.get()));
    QVERIFY(!w<QLineEdit>("editBelegdatum")->isVisibleTo(form.get()));
    // No customer is selected and the date no longer takes part, so no field has a value and the
    // name is empty despite the date set in init.
    QCOMPARE(w<QLineEdit>("editDateiname")->text(), QString());
}

void TestFormZuordnung::modusSuchen()
{
    form->SetZuordnungsTyp(ztSuchen);
    // Shown again after the change of mode, since init already ran FormShow() for PDF import.
    form->FormShow();
    QVERIFY(w<QPushButton>("btnUebergeben")->isHidden());
    QVERIFY(w<QPushButton>("btnHilfe")->isHidden());
    QVERIFY(w<QCheckBox>("cbMaskeLeeren")->isHidden());
    QVERIFY(!w<QLineEdit>("editDateiname")->isVisibleTo(form.get()));
    QVERIFY(!w<QCheckBox>("cbVorgaengeKunde")->isHidden());
    QVERIFY(!w<QCheckBox>("cbVorgaengeKunde")->isChecked());
    // "Vorgänge zeigen" of the customer page switches both process lists.
    w<QLineEdit>("editName")->setText("Müller, H");
    w<QPushButton>("btnKundeSuchen")->click();
    // One click has to switch the lists of both the customer and the contract, which is why both
    // are checked.
    w<QCheckBox>("cbVorgaengeKunde")->click();
    QVERIFY(form->Kern().ProzesslisteAn(tListe::Kunden));
    QVERIFY(form->Kern().ProzesslisteAn(tListe::KundenVertraege));
    QVERIFY(form->Kern().Prozessliste(tListe::KundenVertraege)->Offen());
    QCOMPARE(form->Kern().Prozessliste(tListe::KundenVertraege)->Wert(0, "NUMMER").toString(), QString("VG-1002"));
    // No appointment panel in the search mode.
    w<QRadioButton>("rbXMLTermin")->setChecked(true);
    form->Kern().TerminPanelRegel();
    QVERIFY(w<QGroupBox>("gbTermin")->isHidden());
}

void TestFormZuordnung::kalenderDoppelklick()
{
    // A date the form never uses: if the signal didn't arrive, the comparison below would fail on
    // it.
    QDate gewuenscht(2000, 1, 1);
    connect(form.get(), &TformZuordnung::KalenderGewuenscht, this, [&](const QDate& d) { gewuenscht = d; });
    QString angezeigt;
    QTimer::singleShot(0, [&] {
        // The calendar is modal, so the double click further down returns only after accept()
        // here. The date shown is read before it is changed.
        auto* k = qobject_cast<TformKalender2015*>(QApplication::activeModalWidget());
        QVERIFY(k);
        angezeigt = k->Datum();
        k->setDatum("01.02.2025");
        k->accept();
    });
    QTest::mouseDClick(w<QLineEdit>("editBelegdatum"), Qt::LeftButton);
    // The signal carries the date that stood in the field, not the one picked afterwards.
    QCOMPARE(gewuenscht, QDate(2024, 3, 15));
    QCOMPARE(angezeigt, QString("15.03.2024"));
    QCOMPARE(w<QLineEdit>("editBelegdatum")->text(), QString("01.02.2025"));
    // Cancelled: the field keeps its date.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    QTest::mouseDClick(w<QLineEdit>("editBelegdatum"), Qt::LeftButton);
    QCOMPARE(w<QLineEdit>("editBelegdatum")->text(), QString("01.02.2025"));
}

void TestFormZuordnung::hilfe()
{
    QSignalSpy spy(form.get(), &TformZuordnung::HilfeGewuenscht);
    w<QPushButton>("btnHilfe")->click();
    form->SetZuordnungsTyp(ztScan);
    w<QPushButton>("btnHilfe")->click();
    form->SetZuordnungsTyp(ztEmail);
    QVERIFY(w<QPushButton>("btnHilfe")->isHidden());
    // click() also works on a hidden button, so this shows that the e-mail mode itself asks for no
    // help; the spy stays at two signals.
    w<QPushButton>("btnHilfe")->click();
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QString("PDF-Import"));
    QCOMPARE(spy.at(1).at(0).toString(), QString("Scannen"));
}

void TestFormZuordnung::dokumenteZeigenSchalten()
{
    auto* box = w<QCheckBox>("cbDokumenteZeigen");
    QVERIFY(!box->isHidden());
    // Expected are three signals from four changes: on, then closed by the view without a signal,
    // then on and off again.
    QSignalSpy spy(form.get(), &TformZuordnung::DokumentanzeigeGeschaltet);
    box->click();
    QVERIFY(form->DokumenteZeigen());
    // The view closed by its own close box unticks the box without asking to close it again.
    form->DokumentanzeigeGeschlossen();
    QVERIFY(!box->isChecked());
    box->click();
    box->click();
    QCOMPARE(spy.size(), 3);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    QCOMPARE(spy.at(2).at(0).toBool(), false);
}

void TestFormZuordnung::schemaFensterOhneAenderung()
{
    // Used without the assignment form, straight on the settings that init stored.
    TformDateinameEinstellung fenster;
    // Unchanged list: both values are saved all the same, the window answers Cancel.
    QTimer::singleShot(0, [&] {
        fenster.editTrennzeichen->setText("");
        fenster.btnSpeichern->click();
    });
    // The result tells whether the field list changed, not whether something was saved: the empty
    // separator does reach the database, as the check at the end shows.
    QCOMPARE(fenster.exec(), int(QDialog::Rejected));
    QCOMPARE(fenster.DateinameAufbau(),
             QString("<@TZ@><@belegart@><@nachname@><@vorname@><@vertragsnummer@><@datumjjjj@>"));
    // "NICHT speichern" writes nothing.
    QTimer::singleShot(0, [&] {
        // The same window object is opened a second time, now with changes that must be thrown
        // away.
        fenster.lbFelder->item(0)->setCheckState(Qt::Unchecked);
        fenster.cbMitBelegdatum->setChecked(false);
        fenster.btnAbbrechen->click();
    });
    QCOMPARE(fenster.exec(), int(QDialog::Rejected));
    QSqlQuery q = DM->Abfrage("select Dateiname, MitBeldat from einstellungen");
    QVERIFY(q.next());
    // Still the state after the first run: empty separator, "Belegart" present and the date
    // switched on.
    QCOMPARE(q.value(0).toString(),
             QString("<@TZ@><@belegart@><@nachname@><@vorname@><@vertragsnummer@><@datumjjjj@>"));
    QCOMPARE(q.value(1).toInt(), 1);
}

// A keystroke search that cannot find rows says why in its status line, never "Keine Treffer!".
void TestFormZuordnung::sucheOhneTreffergrund_data()
{
    QTest::addColumn<tSeite>("seite");
    QTest::addColumn<QString>("feld");
    QTest::addColumn<QString>("statuszeile");
    QTest::addColumn<QString>("getippt");
    QTest::addColumn<bool>("ohneTabellen"); // on a database without TIRVO's tables, so the statement fails
    QTest::addColumn<QString>("anfang");
    QTest::addColumn<QString>("enthaelt");
    // Fills in page, field and status label for the contract page; returning the row lets each
    // case append just its text and the expected message.
    const auto vertrag = [](const char* name) -> QTestData& {
        return QTest::newRow(name) << tSeite::spVertragsnummer << QStringLiteral("editVertragsnummer")
                                   << QStringLiteral("lblVertragStatus");
    };
    vertrag("failing statement") << "KF" << true << "Fehler in der TIRVO-Datenbank: " << "VERTRAG";
    vertrag("euro") << "KF-€" << false << "Der Suchtext enthält Zeichen, die in TIRVO nicht vorkommen können: "
                    << "€";
    // The message names the characters one by one, hence the space between them in the expected
    // text.
    vertrag("CJK") << "東京" << false << "Der Suchtext enthält Zeichen, die in TIRVO nicht vorkommen können: "
                   << "東 京";
    // Longer than the searched column (metadata of the test database) or than a literal may be.
    vertrag("contract number longer than its column")
        << QString(31, QLatin1Char('1')) << false << "Der Suchtext für „Vertragsnummer“ ist länger, als TIRVO"
        << "höchstens 30 Zeichen";
    // An extreme length must end in the same column message, not in a database error about an
    // oversized statement.
    vertrag("20000 characters") << QString(20000, QLatin1Char('K')) << false
                                << "Der Suchtext für „Vertragsnummer“ ist länger, als TIRVO" << "höchstens 30 Zeichen";
    // 21 characters against a limit of 20, and below 61 against 60: each is one over, so an
    // off-by-one in the check would show.
    QTest::newRow("plate longer than its column")
        << tSeite::spKfzKennzeichen << "editKfzKennzeichen" << "lblKfzStatus" << QString(21, QLatin1Char('M')) << false
        << "Der Suchtext für „Kfz-Kennzeichen“ ist länger, als TIRVO" << "höchstens 20 Zeichen";
    QTest::newRow("insurer longer than its column")
        << tSeite::spGesellschaft << "editGesellschaft" << "lblGesellStatus" << QString(61, QLatin1Char('a')) << false
        << "Der Suchtext für „Gesellschaft“ ist länger, als TIRVO" << "höchstens 60 Zeichen";
}

void TestFormZuordnung::sucheOhneTreffergrund()
{
    QFETCH(tSeite, seite);
    QFETCH(QString, feld);
    QFETCH(QString, statuszeile);
    QFETCH(QString, getippt);
    QFETCH(bool, ohneTabellen);
    QFETCH(QString, anfang);
    QFETCH(QString, enthaelt);
    // Restores the shared connection however the test ends. A failing QVERIFY returns early, and
    // without the guard the tests after it would search the empty database.
    const auto zurueck = qScopeGuard([] { firebirdtest::TirvoVerbinden(nullptr); });
    if (ohneTabellen) {
        QString fehler;
        // The database can be connected to but lacks the tables, so it is the statement that fails
        // and not the connection.
        const QString leer = firebirdtest::LeereDatenbankAnlegen("zuordnung_ohne_tabellen.fdb", &fehler);
        QVERIFY2(!leer.isEmpty(), qPrintable(fehler));
        QVERIFY2(firebirdtest::TirvoVerbinden(leer, &fehler), qPrintable(fehler));
    }
    form->SeiteOeffnen(seite);
    w<QLineEdit>(qPrintable(feld))->setText(getippt);
    // Waits until no search is running; a text refused beforehand may never start one, and then
    // this is true at once.
    QTRY_VERIFY(!form->Kern().SucheLaeuft());
    const QString status = w<QLabel>(qPrintable(statuszeile))->text();
    QVERIFY2(status.startsWith(anfang) && status.contains(enthaelt), qPrintable(status));
    // Whatever the reason, a search without rows must leave nothing to hand over.
    QVERIFY(!w<QPushButton>("btnUebergeben")->isEnabled());
}

// A search by button with a text longer than its column says so and lists nothing.
void TestFormZuordnung::knopfsucheZuLang_data()
{
    QTest::addColumn<tSeite>("seite");
    QTest::addColumn<QString>("feld");
    QTest::addColumn<QString>("knopf");
    // Names the list the button would have filled, so the test can check that it stays closed.
    QTest::addColumn<tListe>("liste");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("postal code") << tSeite::spKundeVertrag << "editPLZ" << "btnKundeSuchen" << tListe::Kunden
                                 << "Der Suchtext für „PLZ“ ist länger, als TIRVO in diesem Feld speichert "
                                    "(höchstens 10 Zeichen).";
    QTest::newRow("claim number") << tSeite::spSchaden << "editSNR" << "btnSchadenSuchen" << tListe::Schaeden
                                  << "Der Suchtext für „S-NR“ ist länger, als TIRVO in diesem Feld speichert "
                                     "(höchstens 30 Zeichen).";
    QTest::newRow("process number") << tSeite::spVorgang << "editVoNr" << "btnVorgangSuchen" << tListe::Vorgaenge
                                    << "Der Suchtext für „VoNr“ ist länger, als TIRVO in diesem Feld speichert "
                                       "(höchstens 20 Zeichen).";
}

void TestFormZuordnung::knopfsucheZuLang()
{
    QFETCH(tSeite, seite);
    QFETCH(QString, feld);
    QFETCH(QString, knopf);
    QFETCH(tListe, liste);
    QFETCH(QString, meldung);
    // Starts from an empty record, so the comparison below proves exactly one message.
    umgebung->Meldungen().Leeren();
    form->SeiteOeffnen(seite);
    // 40 digits exceed all three limits used here (10, 30 and 20), so one text serves every row.
    w<QLineEdit>(qPrintable(feld))->setText(QString(40, QLatin1Char('1')));
    w<QPushButton>(qPrintable(knopf))->click();
    QCOMPARE(umgebung->Meldungen().GezeigteTexte(), QStringList{meldung});
    QVERIFY(!form->Kern().Liste(liste)->Offen());
}

void TestFormZuordnung::pfeilRunterInDieListe()
{
    // Keyboard focus needs a real window on screen, unlike most checks in this class.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->SeiteOeffnen(tSeite::spKfzKennzeichen);
    w<QLineEdit>("editKfzKennzeichen")->setFocus();
    QTest::keyClick(w<QLineEdit>("editKfzKennzeichen"), Qt::Key_Down); // no list yet: stays
    QVERIFY(w<QLineEdit>("editKfzKennzeichen")->hasFocus());
    QTest::keyClicks(w<QLineEdit>("editKfzKennzeichen"), "M-HM");
    // The list has to be open before the second Down, otherwise the key would stay in the field as
    // it did above.
    QTRY_VERIFY(form->Kern().Liste(tListe::KfzVertraege)->Offen());
    QTest::keyClick(w<QLineEdit>("editKfzKennzeichen"), Qt::Key_Down);
    QVERIFY(!w<QLineEdit>("editKfzKennzeichen")->hasFocus());
    QVERIFY(qobject_cast<QTableView*>(QApplication::focusWidget()));
}

void TestFormZuordnung::tabInLesereihenfolge()
{
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The focus widget can be null; an empty name then fails the comparison instead of crashing
    // the test.
    const auto fokusName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    // Along the customer page's first rows, as they read.
    w<QLineEdit>("editName")->setFocus();
    QStringList weg;
    for (int i = 0; i < 4; ++i) {
        // Each Tab goes to whatever has the focus now, so the path comes from the form's own tab
        // order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        weg << fokusName();
    }
    QCOMPARE(weg, QStringList({"editPLZ", "editOrt", "btnKundeSuchen", "cbVertraegeZeigen"}));

    // Into a record list and out again: the arrows move the row, Tab and Shift+Tab leave the list.
    form->SeiteOeffnen(tSeite::spVertragsnummer);
    QTest::keyClicks(w<QLineEdit>("editVertragsnummer"), "KF-");
    // At least two rows are needed, or Down could not move from row 0 to row 1.
    QTRY_VERIFY(form->Kern().Liste(tListe::Vertraege)->Anzahl() > 1);
    auto* liste = w<QTableView>("lvVertraege");
    liste->setFocus();
    QTest::keyClick(liste, Qt::Key_Down);
    QCOMPARE(form->Kern().AusgewaehlteZeile(tListe::Vertraege), 1);
    QVERIFY(liste->hasFocus());
    // By default a QTableView uses Tab to step through its cells; this list has to let the focus
    // go.
    QTest::keyClick(liste, Qt::Key_Tab);
    QVERIFY(!liste->hasFocus());
    // Rules out that the focus merely moved to a widget inside the list, such as an editor or a
    // header.
    QVERIFY(!liste->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(liste->hasFocus());
    // Backwards the focus leaves for the control before the list, so neither direction is a trap.
    QTest::keyClick(liste, Qt::Key_Backtab);
    QCOMPARE(fokusName(), QString("cbVorgaengeVertrag"));
}

void TestFormZuordnung::tastenpufferLeeren()
{
    QLineEdit feld;
    feld.show();
    // Posting only queues the key, as if it had been typed while the program was busy. The event
    // queue takes ownership of the event, so it must be created with new.
    const auto taste = [&] {
        QCoreApplication::postEvent(&feld, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    };
    taste();
    // The key is still waiting here. It has to be removed, not delivered, or the field would read
    // "a" below.
    ClearKeyboardBuffer();
    QCoreApplication::processEvents();
    QCOMPARE(feld.text(), QString());
    // Afterwards keys arrive again.
    taste();
    QCoreApplication::processEvents();
    QCOMPARE(feld.text(), QString("a"));
}

void TestFormZuordnung::uebergebenInDenEingang()
{
    const QString inbox = umgebung->Datei("eingang");
    // The inbox path goes into the registry before the computer data is read and the PC
    // registered. The row for this PC is needed at the end, where its counter is checked.
    registry::SchreibeString(verzeichnisse::RegTirvoExpPfad, inbox);
    DM->ComputerdatenErmitteln();
    DM->SetPC();
    DM->Ausfuehren("insert into belegarten (Belegart) values ('Police')");
    // The test creates the table of document types itself, so the drop-down has an entry "Brief"
    // to choose.
    DM->Ausfuehren("create table dokumententypen (doktyp varchar(255))");
    DM->Ausfuehren("insert into dokumententypen (doktyp) values ('Brief')");
    const QString erste = umgebung->Datei("scan 1.pdf");
    const QString zweite = umgebung->Datei("scan 2.pdf");
    QVERIFY(Schreiben(erste, "%PDF-1.4 erste"));
    QVERIFY(Schreiben(zweite, "%PDF-1.4 zweite"));
    host.eingang = inbox;
    // Run again because init showed the form before these types existed; the drop-downs need them
    // for findText() to succeed.
    form->FormShow();
    form->Dateiliste()->Leeren();
    form->Dateiliste()->Hinzufuegen(QStringList{erste, zweite});
    form->Dateiliste()->SetItemIndex(0);
    // Cleared after the list was filled, so the record starts with showing the first file.
    host.aufrufe.clear();
    form->DateilisteChange();

    w<QComboBox>("cboxBelegart")->setCurrentIndex(w<QComboBox>("cboxBelegart")->findText("Police"));
    w<QComboBox>("cboxDokTyp")->setCurrentIndex(w<QComboBox>("cboxDokTyp")->findText("Brief"));
    w<QLineEdit>("editBelegdatum")->setText("15.03.2024");
    form->SeiteOeffnen(tSeite::spVertragsnummer);
    w<QLineEdit>("editVertragsnummer")->setText("KF-777");
    // The search is still under way after setText(); name and button depend on the contract it
    // selects.
    QTRY_VERIFY(form->Kern().Liste(tListe::Vertraege)->Offen());
    QCOMPARE(form->Kern().Liste(tListe::Vertraege)->Anzahl(), 1);
    QVERIFY(w<QPushButton>("btnUebergeben")->isEnabled());
    // Now every field of the scheme has a value: document type, surname, first name, contract
    // number, date.
    QCOMPARE(w<QLineEdit>("editDateiname")->text(), QString("Police_O_Brien_Sean_KF-777.001_2024-03-15"));

    w<QPushButton>("btnUebergeben")->click();
    QCOMPARE(umgebung->Meldungen().GezeigteTexte(), QStringList());
    // The host showed the file, released it before the copy, learned of the completed hand-over after the
    // next file was shown.
    QCOMPARE(host.aufrufe, QStringList({"DateiZeigen " + erste, "TirvoExpPfad", "VorBelegzuordnung " + erste,
                                        "DateiZeigen " + zweite, "NachBelegzuordnung"}));
    const QString name = inbox + "/Police_O_Brien_Sean_KF-777.001_2024-03-15";
    // Document and description share one base name and are the only entries, so no temporary file
    // may remain in the inbox.
    QCOMPARE(Eintraege(inbox), QStringList({"Police_O_Brien_Sean_KF-777.001_2024-03-15.ini",
                                            "Police_O_Brien_Sean_KF-777.001_2024-03-15.pdf"}));
    QCOMPARE(Inhalt(name + ".pdf"), QByteArray("%PDF-1.4 erste"));
    // The contract page decides on the table and the record number. The comparison is byte for
    // byte, including the CRLF line ends and the blank line between assignment and document data.
    QCOMPARE(Inhalt(name + ".ini"), QByteArray("TABLENAME=VERTRAG\r\nTIRVOIDNR=V000003\r\n\r\n"
                                               "ZUGRIFF=TIRVO-Anwender (System);\r\nDOKTYP=Brief\r\n"));
    QVERIFY(QFileInfo::exists(erste)); // "Quelldatei löschen" was not ticked
    // One hand-over raises this PC's counter by one; the new settings database started without
    // any.
    QSqlQuery q = DM->Abfrage("select psum from pcs where pcid = ?", {DM->PCID});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);

    // The entry is gone, the next file is shown, the contract page starts afresh.
    QCOMPARE(form->Dateiliste()->Pfade(), QStringList({zweite}));
    // The second file moved up to index 0 when the first entry was removed.
    QCOMPARE(form->Dateiliste()->ItemIndex(), 0);
    QCOMPARE(form->FileName(), zweite);
    // Contract number, list and name are all cleared, so the next file can't be handed over to the
    // previous contract by mistake.
    QCOMPARE(w<QLineEdit>("editVertragsnummer")->text(), QString());
    QVERIFY(!form->Kern().Liste(tListe::Vertraege)->Offen());
    QCOMPARE(w<QLineEdit>("editDateiname")->text(), QString());
    QVERIFY(!w<QPushButton>("btnUebergeben")->isEnabled());
}

void TestFormZuordnung::auslassenUndLoeschen()
{
    const QString a = umgebung->Datei("a.pdf"), b = umgebung->Datei("b.pdf"), c = umgebung->Datei("c.pdf");
    for (const QString& p : {a, b, c})
        QVERIFY(Schreiben(p, "%PDF"));
    form->Dateiliste()->Leeren();
    form->Dateiliste()->Hinzufuegen(QStringList{a, b, c});
    // Starts in the middle, so the test can tell whether the form goes on to the first entry or to
    // the following one.
    form->Dateiliste()->SetItemIndex(1);
    form->DateilisteChange();
    // Set to false so the check after the click proves that skipping turns it back on.
    form->SetLetzteSeiteTIF(false);

    // Skipping takes the entry off the list and shows the first one left; the file stays.
    w<QPushButton>("btnAuslassen")->click();
    QVERIFY(form->LetzteSeiteTIF());
    QCOMPARE(form->Dateiliste()->Pfade(), QStringList({a, c}));
    // After b is skipped the form shows a, the first entry left, not its successor c.
    QCOMPARE(form->FileName(), a);
    QVERIFY(QFileInfo::exists(b));

    // Deleting lets the host release the file first, then removes file and entry.
    host.aufrufe.clear();
    w<QPushButton>("btnLoeschen")->click();
    // The file is hidden before it is removed, since a viewer still holding it open could block
    // the deletion; c is shown after that.
    QCOMPARE(host.aufrufe, QStringList({"TirvoExpPfad", "DateiVerbergen", "DateiZeigen " + c}));
    QVERIFY(!QFileInfo::exists(a));
    QCOMPARE(form->Dateiliste()->Pfade(), QStringList({c}));
    QCOMPARE(form->FileName(), c);
    QCOMPARE(umgebung->Meldungen().GezeigteTexte(), QStringList());
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestFormZuordnung)
#include "tst_formzuordnung.moc"
