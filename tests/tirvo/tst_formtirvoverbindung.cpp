// The connection window's "Hilfe" goes through the program's help routine, with the page of the open tab.
#include "common/hilfe.h"
#include "tirvo/formtirvoverbindung.h"

#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

class TestFormTIRVOVerbindung : public QObject
{
    Q_OBJECT
private slots:
    void hilfeJeKarte();
};

void TestFormTIRVOVerbindung::hilfeJeKarte()
{
    QStringList gezeigt;
    // The recorder holds a reference to the local list, so it is taken out again below, before the
    // function returns.
    hilfe::ZeigenUeber([&gezeigt](const QString& adresse) { gezeigt << adresse; });
    TformTIRVOVerbindung fenster;
    QPushButton* hilfeKnopf = nullptr;
    // Finds the button by its caption, in which the ampersand marks the shortcut letter. A changed
    // caption leaves the pointer null and the check below stops the test before the click.
    for (QPushButton* b : fenster.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("&Hilfe"))
            hilfeKnopf = b;
    QVERIFY(hilfeKnopf);
    auto* karten = fenster.findChild<QTabWidget*>();
    QVERIFY(karten);
    karten->setCurrentIndex(0);
    hilfeKnopf->click();
    karten->setCurrentIndex(1);
    hilfeKnopf->click();
    hilfe::ZeigenUeber({});
    QCOMPARE(gezeigt, (QStringList{"qrc:/hilfe/verbindung.html", "qrc:/hilfe/odbcverbindung.html"}));
}

QTEST_MAIN(TestFormTIRVOVerbindung)
#include "tst_formtirvoverbindung.moc"
