/*
 * Checks which buttons a message box shows and that asking for help does not answer the question.
 * Zeigen blocks until a button is pressed, so each test queues its press beforehand with a zero
 * timer, which fires inside the event loop of the open box.
 */
#include "platform/meldungendialoge.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Presses the button with `text` of the message box that is open next.
static void spaeterDruecken(const QString& text)
{
    QTimer::singleShot(0, [text] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                for (QAbstractButton* b : box->buttons()) {
                    // The comparison includes the "&" of the shortcut, so callers pass "&Nein",
                    // not "Nein".
                    if (b->text() == text) {
                        b->click();
                        return;
                    }
                }
            }
        }
        QFAIL(qPrintable("kein Knopf " + text));
    });
}

class TestMeldungenDialoge : public QObject
{
    Q_OBJECT
private slots:
    void hilfeLaesstMeldungOffen();
    void ohneKontextKeinHilfeknopf();
};

void TestMeldungenDialoge::hilfeLaesstMeldungOffen()
{
    QList<int> gezeigt;
    MeldungenDialoge dienst([&](int kontext) {
        gezeigt << kontext;
        // Queued from within the help callback, this press answers the question once help has been
        // shown.
        spaeterDruecken("&Nein");
    });
    spaeterDruecken("&Hilfe");
    const Knopf k = dienst.Zeigen({MeldungsArt::Frage, "Weiter?", Knopf::Ja | Knopf::Nein, 1000});
    QCOMPARE(gezeigt, QList<int>{1000});
    QCOMPARE(k, Knopf::Nein);
}

void TestMeldungenDialoge::ohneKontextKeinHilfeknopf()
{
    bool hilfe = false;
    MeldungenDialoge dienst([&](int) { hilfe = true; });
    QStringList knoepfe;
    // The references stay valid because Zeigen returns only after this has run and pressed a
    // button.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                for (QAbstractButton* b : box->buttons())
                    knoepfe << b->text();
                box->buttons().first()->click();
            }
        }
    });
    QCOMPARE(dienst.Zeigen({MeldungsArt::Information, "Fertig.", static_cast<unsigned>(Knopf::Ok), 0}), Knopf::Ok);
    QCOMPARE(knoepfe, QStringList{"OK"});
    // Context 0 means no help: neither a button nor a call of the callback.
    QVERIFY(!hilfe);
}

QTEST_MAIN(TestMeldungenDialoge)
#include "tst_meldungendialoge.moc"
