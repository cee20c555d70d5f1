#include "assignment/formdateinameeinstellung.h"
#include "assignment/formzuordnung.h"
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
    void kfzAbZeichenKeineZahl();
    void suchAbSchreibtRegistry();
    void gesellschaftSchaltetXmlTerminAb();
    void terminPanel();
    void prozesslisteZurVorgangSeite();
    void vertragsfilter();
    void datumDrehenLeer();
    void schemaFenster();
    void modusSuchen();
    void kalenderDoppelklick();
    void hilfe();
    void schemaFensterOhneAenderung();
    void pfeilRunterInDieListe();
    void sucheOhneTreffergrund_data();
    void sucheOhneTreffergrund();
    void tastenpufferLeeren();
    void uebergebenInDenEingang();
    void auslassenUndLoeschen();

private:
    std::unique_ptr<Testumgebung> umgebung;
    std::unique_ptr<TDM> dm;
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
    DM = dm.get();
    DM->Ausfuehren("update einstellungen set Dateiname = "
                   "'<@TZ_@><@belegart@><@nachname@><@vorname@><@vertragsnummer@><@datumjjjj@>'");
    form = std::make_unique<TformZuordnung>();
    form->SetZuordnungsTyp(ztPDF);
    form->FormShow();
    form->Dateiliste->Hinzufuegen("/ablage/brief.pdf");
    form->Dateiliste->SetItemIndex(0);
    form->DateilisteChange();
    form->editBelegdatum->setText("15.03.2024");
}

void TestFormZuordnung::cleanup()
{
    form.reset();
    DM = nullptr;
    dm.reset();
    umgebung.reset();
}

void TestFormZuordnung::kundeVertragName()
{
    QCOMPARE(form->FileName, QString("/ablage/brief.pdf"));
    form->editName->setText("O'Bri*");
    form->btnKundeSuchen->click();
    Trefferliste* kunden = form->Liste(tListe::Kunden);
    QCOMPARE(kunden->Anzahl(), 1);
    QCOMPARE(form->KundeAktName, QString("O'Brien, Sean"));
    // With the contracts shown, the first contract is selected and its number enters the name.
    QVERIFY(form->Liste(tListe::KundenVertraege)->Offen());
    QVERIFY(form->Liste(tListe::KundenVertraege)->Anzahl() > 0);
    QVERIFY(form->btnUebergeben->isEnabled());
    const QString vnr = form->Liste(tListe::KundenVertraege)->Wert(0, "VNR").toString();
    QCOMPARE(form->editDateiname->text(), "O_Brien_Sean_" + GueltigerDateiname(vnr) + "_2024-03-15");
}

void TestFormZuordnung::kfzEnterUnterMinimum()
{
    form->SeiteOeffnen(tSeite::spKfzKennzeichen);
    form->KfzMinZeichen = 5;
    QTest::keyClicks(form->editKfzKennzeichen, "K-OB");
    QVERIFY(!form->Liste(tListe::KfzVertraege)->Offen());
    QVERIFY(!form->SucheLaeuft());
    QTest::keyClick(form->editKfzKennzeichen, Qt::Key_Return);
    QTRY_VERIFY(form->Liste(tListe::KfzVertraege)->Offen());
    QCOMPARE(form->Liste(tListe::KfzVertraege)->Anzahl(), 2);
    QCOMPARE(form->lblKfzStatus->text(), QString("2 Treffer!"));
    QVERIFY(!form->EnterGedrueckt);
}

void TestFormZuordnung::vorgangGesellschaft()
{
    form->SeiteOeffnen(tSeite::spVorgang);
    form->editVoNr->setText("VG-1003");
    form->btnVorgangSuchen->click();
    QCOMPARE(form->Liste(tListe::Vorgaenge)->Anzahl(), 1);
    QCOMPARE(form->KundeAktName, QString("Nordstern Versicherung AG"));
    QCOMPARE(form->VertragAktNR, QString());
    QCOMPARE(form->lblVorgangName->text(), QString("Verknüpfter Name: Nordstern Versicherung AG"));
    QCOMPARE(form->lblVorgangVertrag->text(), QString());
    QCOMPARE(form->editDateiname->text(), QString("Nordstern Versicherung AG_2024-03-15"));
}

void TestFormZuordnung::keineAuswahl()
{
    bool verborgen = false;
    form->DateiVerbergen = [&](QObject*) { verborgen = true; };
    form->Dateiliste->SetItemIndex(-1);
    form->DateilisteChange();
    QVERIFY(verborgen);
    QVERIFY(form->FileName.isEmpty());
    QVERIFY(!form->btnUebergeben->isEnabled());
}

void TestFormZuordnung::modusScanUndEmail()
{
    form->SetZuordnungsTyp(ztScan);
    QVERIFY(form->cbQuelldateiLoeschen->isChecked());
    QVERIFY(form->cbQuelldateiLoeschen->isHidden());
    QVERIFY(!form->LetzteSeiteTIF);
    form->SetZuordnungsTyp(ztEmail);
    QVERIFY(!form->cbQuelldateiLoeschen->isChecked());
    QVERIFY(!form->cbQuelldateiLoeschen->isHidden());
}

void TestFormZuordnung::zeigenVorgaben()
{
    // Rights: only the system entry ticked; the target directory row without several directories.
    QCOMPARE(form->Zugriff(), QString("TIRVO-Anwender (System)"));
    QCOMPARE(form->cboxZugriff->count(), 3);
    QVERIFY(form->cboxZielverzeichnis->isHidden());
    QCOMPARE(form->rbVerzeichnis->text(), QString("Verzeichnis"));
    QVERIFY(form->gbTermin->isHidden());
    QVERIFY(!form->btnUebergeben->isEnabled());

    // With several target directories the drop-down shows them, the first chosen.
    registry::SchreibeInteger("MehrereVerz", 1);
    verzeichnisse::TabelleSicherstellen(*DM);
    DM->Ausfuehren(
        "insert into verzeichnisse (bezeichnung, verzeichnis) values ('Zentrale', '/eingang/zentrale')");
    DM->Ausfuehren("insert into verzeichnisse (bezeichnung, verzeichnis) values ('Anna', '/eingang/anna')");
    form->ZielverzeichnisRegel();
    QVERIFY(!form->cboxZielverzeichnis->isHidden());
    QCOMPARE(form->rbVerzeichnis->text(), QString("Verzeichnis:"));
    QCOMPARE(form->cboxZielverzeichnis->currentText(), QString("Anna"));
    QCOMPARE(form->Zielverzeichnis(), QString("/eingang/anna"));
}

void TestFormZuordnung::kfzAbZeichenKeineZahl()
{
    registry::SchreibeString("KfzAbZeichen", "zwei");
    registry::SchreibeString("VertragAbZeichen", "4");
    form->FormShow();
    QCOMPARE(form->KfzMinZeichen, 2);
    QCOMPARE(form->cboxKfzAb->currentText(), QString("2"));
    QCOMPARE(form->VertragMinZeichen, 4);
    QCOMPARE(form->cboxVertragAb->currentText(), QString("4"));
    // Showing writes nothing back.
    QCOMPARE(registry::LeseString("KfzAbZeichen"), QString("zwei"));
}

void TestFormZuordnung::suchAbSchreibtRegistry()
{
    form->cboxVertragAb->setCurrentText("5");
    QCOMPARE(form->VertragMinZeichen, 5);
    QCOMPARE(registry::LeseString("VertragAbZeichen"), QString("5"));
    form->cboxGesellAb->setCurrentText("x");
    QCOMPARE(form->GesellMinZeichen, 2);
    QCOMPARE(form->cboxGesellAb->currentText(), QString("2"));
    QCOMPARE(registry::LeseString("GesellAbZeichen"), QString("2"));
}

void TestFormZuordnung::gesellschaftSchaltetXmlTerminAb()
{
    form->SeiteOeffnen(tSeite::spVertragsnummer);
    form->rbXMLTermin->click();
    form->SeiteOeffnen(tSeite::spGesellschaft);
    QVERIFY(form->rbXML->isChecked());
    QVERIFY(!form->rbXMLTermin->isEnabled());
    form->SeiteOeffnen(tSeite::spVertragsnummer);
    QVERIFY(form->rbXMLTermin->isEnabled());
    QVERIFY(!form->rbXMLTermin->isChecked());
}

void TestFormZuordnung::terminPanel()
{
    form->SeiteOeffnen(tSeite::spVertragsnummer);
    form->rbXMLTermin->click();
    QVERIFY(!form->gbTermin->isHidden());
    // Filled on first opening from TIRVO's users, the first chosen for both.
    QCOMPARE(form->cboxVon->count(), 4);
    QCOMPARE(form->cboxVon->currentText(), QString("ANNA"));
    QCOMPARE(form->cboxFuer->currentText(), QString("ANNA"));
    QCOMPARE(form->TerminAngaben().prio, QString("3.Normal"));
    QCOMPARE(form->TerminAngaben().datum, QDateTime::currentDateTime().addSecs(24 * 3600).date());
    QCOMPARE(form->TerminAngaben().terminZu, TerminZu::KeineWahl);
    form->rbArtAufgabe->click();
    QVERIFY(form->dateEnde->isHidden());
    form->rbArtTermin->click();
    QVERIFY(!form->dateEnde->isHidden());
    // Assignment "Kunde" on the customer page closes it; "Vertrag" opens it again.
    form->SeiteOeffnen(tSeite::spKundeVertrag);
    QVERIFY(!form->gbTermin->isHidden());
    form->rbKunde->click();
    QVERIFY(form->gbTermin->isHidden());
    form->rbVertrag->click();
    QVERIFY(!form->gbTermin->isHidden());
    form->rbVerzeichnis->click();
    QVERIFY(form->gbTermin->isHidden());
}

void TestFormZuordnung::prozesslisteZurVorgangSeite()
{
    form->editName->setText("Müller, H");
    form->btnKundeSuchen->click();
    QCOMPARE(form->Liste(tListe::Kunden)->Anzahl(), 1);
    form->ProzesslisteSchalten(tListe::Kunden, true);
    Trefferliste* vorgaenge = form->Prozessliste(tListe::Kunden);
    QVERIFY(vorgaenge->Offen());
    // The customer's processes, newest first; appointments are not processes.
    QCOMPARE(vorgaenge->Anzahl(), 2);
    QCOMPARE(vorgaenge->Wert(0, "NUMMER").toString(), QString("VG-1001"));
    QVERIFY(form->actVorgaengeKunde->isChecked());
    QVERIFY(!form->actVorgangInTirvo->isVisible());
    form->ZurVorgangSeite(tListe::Kunden);
    QCOMPARE(form->AktuelleSeite(), tSeite::spVorgang);
    QCOMPARE(form->editVoNr->text(), QString("VG-1001"));
    QVERIFY(!form->MitVorgangStarten);
    QVERIFY(form->VoNr.isEmpty());
    QCOMPARE(form->Liste(tListe::Vorgaenge)->Anzahl(), 1);
    QCOMPARE(form->KundeAktName, QString("Müller, Hans"));

    // The plate page's switch shows the processes of the selected contract.
    form->SeiteOeffnen(tSeite::spKfzKennzeichen);
    form->cbVorgaengeKfz->click();
    QTest::keyClicks(form->editKfzKennzeichen, "M-HM");
    QTRY_VERIFY(form->Liste(tListe::KfzVertraege)->Offen());
    QTRY_VERIFY(form->Prozessliste(tListe::KfzVertraege)->Offen());
    QCOMPARE(form->Prozessliste(tListe::KfzVertraege)->Wert(0, "NUMMER").toString(), QString("VG-1002"));
}

void TestFormZuordnung::vertragsfilter()
{
    form->editName->setText("Müller, H");
    form->btnKundeSuchen->click();
    Trefferliste* vertraege = form->Liste(tListe::KundenVertraege);
    QCOMPARE(vertraege->Anzahl(), 2);
    // Shorter than "Suche ab" (3): no condition; from three characters on the prefix filters.
    QTest::keyClicks(form->editVertragFilter, "HR");
    QCOMPARE(vertraege->Anzahl(), 2);
    QTest::keyClicks(form->editVertragFilter, "-");
    QCOMPARE(vertraege->Anzahl(), 1);
    QCOMPARE(vertraege->Wert(0, "VNR").toString(), QString("HR-2020-0815"));
    form->editVertragFilter->clear();
    QTest::keyClicks(form->editVertragFilter, "x");
    QCOMPARE(vertraege->Anzahl(), 2);
    form->cboxFilterStatus->setCurrentText("STORNO");
    emit form->cboxFilterStatus->activated(form->cboxFilterStatus->currentIndex());
    QCOMPARE(vertraege->Anzahl(), 0);
    QVERIFY(!form->btnUebergeben->isEnabled());
    // A "Suche ab" that is not a number stops the row selection with a message.
    form->cboxFilterStatus->setCurrentIndex(0);
    form->cboxFilterAb->setCurrentText("drei");
    emit form->cboxFilterStatus->activated(0);
    QCOMPARE(umgebung->Meldungen().GezeigteTexte().size(), 1);
    QVERIFY(!vertraege->Offen());
}

void TestFormZuordnung::datumDrehenLeer()
{
    form->editBelegdatum->clear();
    form->btnDatumAuf->click();
    QCOMPARE(form->editBelegdatum->text(), QDate::currentDate().addDays(1).toString("dd.MM.yyyy"));
    form->btnDatumAb->click();
    form->btnDatumAb->click();
    QCOMPARE(form->editBelegdatum->text(), QDate::currentDate().addDays(-1).toString("dd.MM.yyyy"));
}

void TestFormZuordnung::schemaFenster()
{
    // The scheme window: "Belegart" unticked and saved; the document type row goes, the name follows.
    QTimer::singleShot(0, [] {
        auto* f = qobject_cast<TformDateinameEinstellung*>(QApplication::activeModalWidget());
        QVERIFY(f);
        QCOMPARE(f->lbFelder->item(0)->text(), QString("Belegart"));
        QCOMPARE(f->lbFelder->item(0)->checkState(), Qt::Checked);
        QCOMPARE(f->editTrennzeichen->text(), QString("_"));
        f->lbFelder->item(0)->setCheckState(Qt::Unchecked);
        f->lbFelder->setCurrentRow(1); // "Nachname Kunde" below "Vorname Kunde"
        f->btnRunter->click();
        f->editTrennzeichen->setText("-");
        f->cbMitBelegdatum->setChecked(false);
        f->btnSpeichern->click();
    });
    form->SchemaEinstellen();
    QSqlQuery q = DM->Abfrage("select Dateiname, MitBeldat from einstellungen");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("<@TZ-@><@vorname@><@nachname@><@vertragsnummer@><@datumjjjj@>"));
    QCOMPARE(q.value(1).toInt(), 0);
    QVERIFY(!form->cboxBelegart->isVisibleTo(form.get()));
    QVERIFY(!form->editBelegdatum->isVisibleTo(form.get()));
    QCOMPARE(form->editDateiname->text(), QString());
}

void TestFormZuordnung::modusSuchen()
{
    form->SetZuordnungsTyp(ztSuchen);
    form->FormShow();
    QVERIFY(form->btnUebergeben->isHidden());
    QVERIFY(form->btnHilfe->isHidden());
    QVERIFY(form->cbMaskeLeeren->isHidden());
    QVERIFY(!form->editDateiname->isVisibleTo(form.get()));
    QVERIFY(!form->cbVorgaengeKunde->isHidden());
    QVERIFY(!form->cbVorgaengeKunde->isChecked());
    // "Vorgänge zeigen" of the customer page switches both process lists.
    form->editName->setText("Müller, H");
    form->btnKundeSuchen->click();
    form->cbVorgaengeKunde->click();
    QVERIFY(form->ProzesslisteAn(tListe::Kunden));
    QVERIFY(form->ProzesslisteAn(tListe::KundenVertraege));
    QVERIFY(form->Prozessliste(tListe::KundenVertraege)->Offen());
    QCOMPARE(form->Prozessliste(tListe::KundenVertraege)->Wert(0, "NUMMER").toString(), QString("VG-1002"));
    // No appointment panel in the search mode.
    form->rbXMLTermin->setChecked(true);
    form->TerminPanelRegel();
    QVERIFY(form->gbTermin->isHidden());
}

void TestFormZuordnung::kalenderDoppelklick()
{
    QDate gewuenscht(2000, 1, 1);
    connect(form.get(), &TformZuordnung::KalenderGewuenscht, this, [&](const QDate& d) { gewuenscht = d; });
    QString angezeigt;
    QTimer::singleShot(0, [&] {
        auto* k = qobject_cast<TformKalender2015*>(QApplication::activeModalWidget());
        QVERIFY(k);
        angezeigt = k->Datum();
        k->setDatum("01.02.2025");
        k->accept();
    });
    QTest::mouseDClick(form->editBelegdatum, Qt::LeftButton);
    QCOMPARE(gewuenscht, QDate(2024, 3, 15));
    QCOMPARE(angezeigt, QString("15.03.2024"));
    QCOMPARE(form->editBelegdatum->text(), QString("01.02.2025"));
    // Cancelled: the field keeps its date.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    QTest::mouseDClick(form->editBelegdatum, Qt::LeftButton);
    QCOMPARE(form->editBelegdatum->text(), QString("01.02.2025"));
}

void TestFormZuordnung::hilfe()
{
    QSignalSpy spy(form.get(), &TformZuordnung::HilfeGewuenscht);
    form->btnHilfe->click();
    form->SetZuordnungsTyp(ztScan);
    form->btnHilfe->click();
    form->SetZuordnungsTyp(ztEmail);
    QVERIFY(form->btnHilfe->isHidden());
    form->btnHilfe->click();
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QString("PDF-Import"));
    QCOMPARE(spy.at(1).at(0).toString(), QString("Scannen"));
}

void TestFormZuordnung::schemaFensterOhneAenderung()
{
    TformDateinameEinstellung fenster;
    // Unchanged list: both values are saved all the same, the window answers Cancel.
    QTimer::singleShot(0, [&] {
        fenster.editTrennzeichen->setText("");
        fenster.btnSpeichern->click();
    });
    QCOMPARE(fenster.exec(), int(QDialog::Rejected));
    QCOMPARE(fenster.DateinameAufbau(),
             QString("<@TZ@><@belegart@><@nachname@><@vorname@><@vertragsnummer@><@datumjjjj@>"));
    // "NICHT speichern" writes nothing.
    QTimer::singleShot(0, [&] {
        fenster.lbFelder->item(0)->setCheckState(Qt::Unchecked);
        fenster.cbMitBelegdatum->setChecked(false);
        fenster.btnAbbrechen->click();
    });
    QCOMPARE(fenster.exec(), int(QDialog::Rejected));
    QSqlQuery q = DM->Abfrage("select Dateiname, MitBeldat from einstellungen");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(),
             QString("<@TZ@><@belegart@><@nachname@><@vorname@><@vertragsnummer@><@datumjjjj@>"));
    QCOMPARE(q.value(1).toInt(), 1);
}

// A keystroke search that cannot find rows says why in its status line, never "Keine Treffer!".
void TestFormZuordnung::sucheOhneTreffergrund_data()
{
    QTest::addColumn<QString>("getippt");
    QTest::addColumn<bool>("ohneTabellen"); // on a database without TIRVO's tables, so the statement fails
    QTest::addColumn<QString>("anfang");
    QTest::addColumn<QString>("enthaelt");
    QTest::newRow("failing statement") << "KF" << true << "Fehler in der TIRVO-Datenbank: " << "VERTRAG";
    QTest::newRow("euro") << "KF-€" << false
                          << "Der Suchtext enthält Zeichen, die in TIRVO nicht vorkommen können: " << "€";
    QTest::newRow("CJK") << "東京" << false
                         << "Der Suchtext enthält Zeichen, die in TIRVO nicht vorkommen können: " << "東 京";
}

void TestFormZuordnung::sucheOhneTreffergrund()
{
    QFETCH(QString, getippt);
    QFETCH(bool, ohneTabellen);
    QFETCH(QString, anfang);
    QFETCH(QString, enthaelt);
    const auto zurueck = qScopeGuard([] { firebirdtest::TirvoVerbinden(nullptr); });
    if (ohneTabellen) {
        QString fehler;
        const QString leer = firebirdtest::LeereDatenbankAnlegen("zuordnung_ohne_tabellen.fdb", &fehler);
        QVERIFY2(!leer.isEmpty(), qPrintable(fehler));
        QVERIFY2(firebirdtest::TirvoVerbinden(leer, &fehler), qPrintable(fehler));
    }
    form->SeiteOeffnen(tSeite::spVertragsnummer);
    form->editVertragsnummer->setText(getippt);
    QTRY_VERIFY(!form->SucheLaeuft());
    const QString status = form->lblVertragStatus->text();
    QVERIFY2(status.startsWith(anfang) && status.contains(enthaelt), qPrintable(status));
    QVERIFY(!form->btnUebergeben->isEnabled());
}

void TestFormZuordnung::pfeilRunterInDieListe()
{
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->SeiteOeffnen(tSeite::spKfzKennzeichen);
    form->editKfzKennzeichen->setFocus();
    QTest::keyClick(form->editKfzKennzeichen, Qt::Key_Down); // no list yet: stays
    QVERIFY(form->editKfzKennzeichen->hasFocus());
    QTest::keyClicks(form->editKfzKennzeichen, "M-HM");
    QTRY_VERIFY(form->Liste(tListe::KfzVertraege)->Offen());
    QTest::keyClick(form->editKfzKennzeichen, Qt::Key_Down);
    QVERIFY(!form->editKfzKennzeichen->hasFocus());
    QVERIFY(qobject_cast<QTableView*>(QApplication::focusWidget()));
}

void TestFormZuordnung::tastenpufferLeeren()
{
    QLineEdit feld;
    feld.show();
    const auto taste = [&] {
        QCoreApplication::postEvent(&feld, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    };
    taste();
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
    registry::SchreibeString(verzeichnisse::RegTirvoExpPfad, inbox);
    DM->ComputerdatenErmitteln();
    DM->SetPC();
    DM->Ausfuehren("insert into belegarten (Belegart) values ('Police')");
    DM->Ausfuehren("create table dokumententypen (doktyp varchar(255))");
    DM->Ausfuehren("insert into dokumententypen (doktyp) values ('Brief')");
    const QString erste = umgebung->Datei("scan 1.pdf");
    const QString zweite = umgebung->Datei("scan 2.pdf");
    QVERIFY(Schreiben(erste, "%PDF-1.4 erste"));
    QVERIFY(Schreiben(zweite, "%PDF-1.4 zweite"));
    int vorher = 0;
    QStringList gezeigt;
    form->VorBelegzuordnung = [&](QObject*) { return ++vorher > 0; };
    form->DateiZeigen = [&](QObject*) { gezeigt << form->FileName; };
    form->FormShow();
    form->Dateiliste->Leeren();
    form->Dateiliste->Hinzufuegen(QStringList{erste, zweite});
    form->Dateiliste->SetItemIndex(0);
    form->DateilisteChange();

    form->cboxBelegart->setCurrentIndex(form->cboxBelegart->findText("Police"));
    form->cboxDokTyp->setCurrentIndex(form->cboxDokTyp->findText("Brief"));
    form->editBelegdatum->setText("15.03.2024");
    form->SeiteOeffnen(tSeite::spVertragsnummer);
    form->editVertragsnummer->setText("KF-777");
    QTRY_VERIFY(form->Liste(tListe::Vertraege)->Offen());
    QCOMPARE(form->Liste(tListe::Vertraege)->Anzahl(), 1);
    QVERIFY(form->btnUebergeben->isEnabled());
    QCOMPARE(form->editDateiname->text(), QString("Police_O_Brien_Sean_KF-777.001_2024-03-15"));

    form->btnUebergeben->click();
    QCOMPARE(umgebung->Meldungen().GezeigteTexte(), QStringList());
    QCOMPARE(vorher, 1);
    const QString name = inbox + "/Police_O_Brien_Sean_KF-777.001_2024-03-15";
    QCOMPARE(Eintraege(inbox), QStringList({"Police_O_Brien_Sean_KF-777.001_2024-03-15.ini",
                                            "Police_O_Brien_Sean_KF-777.001_2024-03-15.pdf"}));
    QCOMPARE(Inhalt(name + ".pdf"), QByteArray("%PDF-1.4 erste"));
    QCOMPARE(Inhalt(name + ".ini"), QByteArray("TABLENAME=VERTRAG\r\nTIRVOIDNR=V000003\r\n\r\n"
                                               "ZUGRIFF=TIRVO-Anwender (System);\r\nDOKTYP=Brief\r\n"));
    QVERIFY(QFileInfo::exists(erste)); // "Quelldatei löschen" was not ticked
    QSqlQuery q = DM->Abfrage("select psum from pcs where pcid = ?", {DM->PCID});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);

    // The entry is gone, the next file is shown, the contract page starts afresh.
    QCOMPARE(form->Dateiliste->Pfade(), QStringList({zweite}));
    QCOMPARE(form->Dateiliste->ItemIndex(), 0);
    QCOMPARE(form->FileName, zweite);
    QCOMPARE(gezeigt, QStringList({erste, zweite}));
    QCOMPARE(form->editVertragsnummer->text(), QString());
    QVERIFY(!form->Liste(tListe::Vertraege)->Offen());
    QCOMPARE(form->editDateiname->text(), QString());
    QVERIFY(!form->btnUebergeben->isEnabled());
}

void TestFormZuordnung::auslassenUndLoeschen()
{
    const QString a = umgebung->Datei("a.pdf"), b = umgebung->Datei("b.pdf"), c = umgebung->Datei("c.pdf");
    for (const QString& p : {a, b, c})
        QVERIFY(Schreiben(p, "%PDF"));
    form->Dateiliste->Leeren();
    form->Dateiliste->Hinzufuegen(QStringList{a, b, c});
    form->Dateiliste->SetItemIndex(1);
    form->DateilisteChange();
    form->LetzteSeiteTIF = false;

    // Skipping takes the entry off the list and shows the first one left; the file stays.
    form->btnAuslassen->click();
    QVERIFY(form->LetzteSeiteTIF);
    QCOMPARE(form->Dateiliste->Pfade(), QStringList({a, c}));
    QCOMPARE(form->FileName, a);
    QVERIFY(QFileInfo::exists(b));

    // Deleting lets the host release the file first, then removes file and entry.
    bool verborgen = false;
    form->DateiVerbergen = [&](QObject*) { verborgen = true; };
    form->btnLoeschen->click();
    QVERIFY(verborgen);
    QVERIFY(!QFileInfo::exists(a));
    QCOMPARE(form->Dateiliste->Pfade(), QStringList({c}));
    QCOMPARE(form->FileName, c);
    QCOMPARE(umgebung->Meldungen().GezeigteTexte(), QStringList());
}

QTEST_MAIN(TestFormZuordnung)
#include "tst_formzuordnung.moc"
