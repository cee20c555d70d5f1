#include "assignment/formzuordnung.h"
#include "settings/dm.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    DM->Ausfuehren("update einstellungen set Dateiname = '<@TZ_@><@belegart@><@nachname@><@vorname@><@vertragsnummer@><@datumjjjj@>'");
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

QTEST_MAIN(TestFormZuordnung)
#include "tst_formzuordnung.moc"
