// The window "SQL Select-Befehle für TIRVO": stored texts, the trial on the TIRVO test database, closing.
#include "settings/dm.h"
#include "tests/testsupport/firebirdtest.h"
#include "tests/testsupport/testumgebung.h"
#include "tirvo/formsqlbefehletirvo.h"
#include "tirvo/formwerteingeben.h"
#include "tirvo/tirvoconn.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

// Drives the form through its public widgets, with a fresh environment, settings store and pair of
// windows for every test function and every data row. Message boxes are answered and recorded by
// the environment, while the value window is a real one, answered by a timer.
class TestFormSQLBefehleTIRVO : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Testumgebung> umgebung;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TformWertEingeben> wert;
    std::unique_ptr<TformSQLBefehleTIRVO> form;
    // Counts the answers given to the value window, so a test can tell whether the form asked at
    // all.
    int wertFragen = 0;

    // Answers the next value window: the text, then OK or closing without OK.
    void WertAntworten(const QString& text, bool ok)
    {
        // The timer fires only when an event loop runs, so it has to be queued before the trial
        // opens the window. The window is its context object: a timer that never fired is dropped
        // when cleanup() destroys the window.
        QTimer::singleShot(0, wert.get(), [this, text, ok] {
            ++wertFragen;
            wert->editWert->setText(text);
            if (ok)
                wert->btnOK->click();
            else
                wert->reject();
        });
    }

    // Runs one trial: selects the tab, puts the statement into it, queues the answer and calls the
    // handler. The page of the tab must itself be a QPlainTextEdit. The handler is called directly
    // and not through the button, so a disabled button would not stop it; probe() checks that
    // state separately.
    void Probe(int tab, const QString& befehl, const QString& eingabe, bool ok = true)
    {
        form->pcSQL->setCurrentIndex(tab);
        qobject_cast<QPlainTextEdit*>(form->pcSQL->widget(tab))->setPlainText(befehl);
        WertAntworten(eingabe, ok);
        form->btnAbfrageTestenClick();
    }

private slots:
    void init()
    {
        umgebung = std::make_unique<Testumgebung>();
        dm = std::make_unique<TDM>();
        QString fehler;
        QVERIFY2(dm->Erzeugen({}, &fehler), qPrintable(fehler));
        // The global pointer is set before the windows are built, so they find the settings store
        // of this test.
        DM = dm.get();
        wert = std::make_unique<TformWertEingeben>();
        form = std::make_unique<TformSQLBefehleTIRVO>();
        form->WertFenster = wert.get();
        wertFragen = 0;
    }

    void cleanup()
    {
        // The reverse of the order in init(): the form holds a plain pointer to the value window
        // and must go before it.
        form.reset();
        wert.reset();
        dm.reset();
        umgebung.reset();
    }

    // The templates are asked for while the form has never been shown, so they must come from the
    // stored settings and not depend on show(). The stored CR LF line ends come back as plain LF.
    void vorlageVorDemErstenZeigen()
    {
        dm->Ausfuehren("update einstellungen set IniInhaltVertrag=?, IniInhaltKunde=?",
                       {"TABLENAME=VERTRAG\r\nTIRVOIDNR=<@TIRVOIDNR@>\r\nGEPRÜFT=JA", ""});
        QCOMPARE(form->VertragIniInhalt(), QString("TABLENAME=VERTRAG\nTIRVOIDNR=<@TIRVOIDNR@>\nGEPRÜFT=JA"));
        // an empty template is replaced by the delivered one, so a side file always names its record
        QCOMPARE(form->KundeIniInhalt(), QString("TABLENAME=KUNDE\nTIRVOIDNR=<@TIRVOIDNR@>"));
        // Filling in the delivered template must not count as an edit, or closing would ask to
        // save something the user never typed.
        QVERIFY(!form->Geaendert());
    }

    void schliessenMitAenderung_data()
    {
        QTest::addColumn<bool>("speichern");
        QTest::newRow("yes saves") << true;
        QTest::newRow("no discards") << false;
    }

    void schliessenMitAenderung()
    {
        QFETCH(bool, speichern);
        form->show();
        form->memoKFZ->setPlainText("select TIRVOIDNR from VT_KFZ");
        QVERIFY(form->Geaendert());
        // The answer has to be in place before reject(), which asks the question while it runs.
        umgebung->Meldungen().Antworten(speichern ? Knopf::Ja : Knopf::Nein);
        form->reject();
        QCOMPARE(umgebung->Meldungen().GezeigteTexte(),
                 QStringList{"Möchten Sie die letzten Änderungen speichern?"});
        const tirvo::SelectEinstellungen e = tirvo::SelectEinstellungenLesen(*dm);
        QCOMPARE(e.SelectKFZVertrag, speichern ? QString("select TIRVOIDNR from VT_KFZ") : QString());
        // Clears the first question from the record, so that the last check sees only what the
        // second closing shows.
        umgebung->Meldungen().Leeren();
        form->show();
        // Showing the form again reloads the texts. After Nein the stored text is still empty, so
        // the delivered statement appears and not the discarded one.
        QCOMPARE(form->memoKFZ->toPlainText(),
                 speichern ? QString("select TIRVOIDNR from VT_KFZ") : tirvo::KfzSelectString());
        form->reject();
        QVERIFY(umgebung->Meldungen().GezeigteTexte().isEmpty());
    }

    void ohneVerbindungGesperrt()
    {
        // A connection left in this process by another test would unlock the button. It has to go
        // before show(), after which the button's state is checked.
        QSqlDatabase::removeDatabase(tirvo::VerbindungsName);
        form->show();
        QVERIFY(!form->btnAbfrageTesten->isEnabled());
        QVERIFY(form->gridErgebnis->isHidden());
    }

    void probe_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("meldungen");
        QTest::addColumn<bool>("rasterSichtbar");
        QTest::addColumn<int>("fragen");
        // probe() writes this text into the status label before the trial; rows that expect it
        // again prove that the label was not touched.
        const QString vorher = "vorher";
        // The placeholder occurs twice, but the value is asked for only once.
        QTest::newRow("first SUCHTEXT only")
            << 0 << "select TIRVOIDNR from KUNDE where IS_HISTORIE=0 and (TIRVOIDNR='SUCHTEXT' or VNAME='SUCHTEXT')"
            << "K000003" << true << "Ein Treffer!" << QStringList{} << true << 1;
        // The quote in the value must not end the SQL literal early; the trial finds its one row
        // instead of reporting an error.
        QTest::newRow("quote in the value")
            << 1 << "select TIRVOIDNR from KUNDE where IS_HISTORIE=0 and VNAME like 'SUCHTEXT%'"
            << "O'Br" << true << "Ein Treffer!" << QStringList{} << true << 1;
        // An empty value turns the pattern into '%', which matches every name that is not NULL,
        // and joining two tables without a condition yields enough rows for the cap of 25. Naming
        // IS_HISTORIE in the field list is enough to keep the hint away.
        QTest::newRow("25 rows")
            << 2 << "select first 25 K.TIRVOIDNR, K.IS_HISTORIE from KUNDE K, VERTRAG V where K.VNAME like 'SUCHTEXT%'"
            << "" << true << "25 Treffer!" << QStringList{} << true << 1;
        QTest::newRow("no row")
            << 0 << "select TIRVOIDNR from KUNDE where IS_HISTORIE=0 and VNAME='SUCHTEXT'" << "Niemand" << true
            << "Keine Treffer!" << QStringList{"Kein Treffer!"} << false << 1;
        QTest::newRow("without TIRVOIDNR")
            << 0 << "select VNAME from KUNDE where IS_HISTORIE=0 and VNAME='SUCHTEXT'" << "x" << true << vorher
            << QStringList{"Der Select-Befehl ist ungültig, weil das Feld TIRVOIDNR nicht enthalten ist!"} << false << 1;
        // The hint about IS_HISTORIE is only advice: the four rows are counted and shown all the
        // same.
        QTest::newRow("without IS_HISTORIE")
            << 0 << "select TIRVOIDNR from KUNDE where VNAME like 'SUCHTEXT%'" << "Mü" << true << "4 Treffer!"
            << QStringList{"Der Selectbefehl sollte IS_HISTORIE=0 als Einschränkung enthalten, damit nur aktuelle "
                           "Daten gelistet werden!"}
            << true << 1;
        // The window was answered once, but without OK nothing runs: no message, no grid, the old
        // status.
        QTest::newRow("closed without OK")
            << 0 << "select TIRVOIDNR from KUNDE where IS_HISTORIE=0" << "x" << false << vorher << QStringList{}
            << false << 1;
        QTest::newRow("template tab does nothing")
            << 3 << "select TIRVOIDNR from KUNDE where IS_HISTORIE=0" << "x" << true << vorher << QStringList{}
            << false << 0;
    }

    void probe()
    {
        FIREBIRD_ERFORDERLICH();
        QString fehler;
        // Connects before show(), because the button is expected to be enabled right after it.
        QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
        QFETCH(int, tab);
        QFETCH(QString, befehl);
        QFETCH(QString, eingabe);
        QFETCH(bool, ok);
        QFETCH(QString, status);
        QFETCH(QStringList, meldungen);
        QFETCH(bool, rasterSichtbar);
        QFETCH(int, fragen);
        form->show();
        QVERIFY(form->btnAbfrageTesten->isEnabled());
        form->lblStatus->setText("vorher");
        Probe(tab, befehl, eingabe, ok);
        // For the template tab the expected 0 holds at once; in the other rows this allows the
        // timer's answer to arrive.
        QTRY_COMPARE(wertFragen, fragen);
        QCOMPARE(form->lblStatus->text(), status);
        QCOMPARE(umgebung->Meldungen().GezeigteTexte(), meldungen);
        QCOMPARE(form->gridErgebnis->isVisible(), rasterSichtbar);
        if (rasterSichtbar)
            for (int s = 0; s < form->gridErgebnis->model()->columnCount(); ++s)
                QVERIFY(form->gridErgebnis->columnWidth(s) <= 150);
        // the value window keeps its text for the next trial
        if (fragen)
            QCOMPARE(wert->editWert->text(), eingabe);
        // Probe() has replaced a tab's text, so the form counts as changed; this keeps an answer
        // ready for the question about saving.
        umgebung->Meldungen().Antworten(Knopf::Nein);
    }

    void probeFehler()
    {
        FIREBIRD_ERFORDERLICH();
        QString fehler;
        QVERIFY2(firebirdtest::TirvoVerbinden(&fehler), qPrintable(fehler));
        form->show();
        // The misspelt "wher" makes the database reject the statement. TIRVOIDNR and IS_HISTORIE
        // are both present, so the single message must be the database error and not one of the
        // form's own checks.
        Probe(0, "select TIRVOIDNR from KUNDE wher IS_HISTORIE=0 and VNAME='SUCHTEXT'", "x");
        QCOMPARE(umgebung->Meldungen().Gezeigt().size(), 1);
        QCOMPARE(umgebung->Meldungen().Gezeigt().first().art, MeldungsArt::Fehler);
        QVERIFY(form->isVisible());
        QVERIFY(form->gridErgebnis->isHidden());
        umgebung->Meldungen().Antworten(Knopf::Nein);
    }
};

// Widgets need a full QApplication, so this program requires a platform plugin to run.
QTEST_MAIN(TestFormSQLBefehleTIRVO)
#include "tst_formsqlbefehletirvo.moc"
