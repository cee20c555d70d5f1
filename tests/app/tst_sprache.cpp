// Qt's own texts and the number and date forms are German even on a system that speaks English.
#include "app/sprache.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

// The tests rely on main having set up the German texts and locale before the first of them runs.
class TestSprache : public QObject
{
    Q_OBJECT
private slots:
    void standardknoepfe_data();
    void standardknoepfe();
    void dateidialog();
    void zahlenUndDaten();
};

void TestSprache::standardknoepfe_data()
{
    // The buttons travel through the table as int and are cast back to the enum in
    // standardknoepfe.
    QTest::addColumn<int>("knopf");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << static_cast<int>(QDialogButtonBox::Cancel) << "Abbrechen";
    QTest::newRow("Open") << static_cast<int>(QDialogButtonBox::Open) << "Öffnen";
    QTest::newRow("Save") << static_cast<int>(QDialogButtonBox::Save) << "Speichern";
    QTest::newRow("Yes") << static_cast<int>(QDialogButtonBox::Yes) << "Ja";
    QTest::newRow("No") << static_cast<int>(QDialogButtonBox::No) << "Nein";
    QTest::newRow("Close") << static_cast<int>(QDialogButtonBox::Close) << "Schließen";
}

void TestSprache::standardknoepfe()
{
    QFETCH(int, knopf);
    QFETCH(QString, text);
    const auto art = static_cast<QDialogButtonBox::StandardButton>(knopf);
    QDialogButtonBox leiste{QDialogButtonBox::StandardButtons{art}};
    // The mnemonic mark is removed, so "&Ja" and "Ja" compare equal.
    QCOMPARE(leiste.button(art)->text().remove(QLatin1Char('&')), text);
}

// Qt's own file dialog, as the platforms without a native one show it.
void TestSprache::dateidialog()
{
    QFileDialog dialog(nullptr, QStringLiteral("PDF-Datei auswählen"), QDir::tempPath());
    // Makes Qt build the dialog from its own widgets; the labels and buttons of a native dialog
    // could not be found as children.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    QStringList texte;
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        texte << l->text();
    for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        texte << b->text().remove(QLatin1Char('&'));
    QVERIFY2(texte.contains(QStringLiteral("Suchen in:")), qPrintable(texte.join(QLatin1Char('|'))));
    QVERIFY2(texte.contains(QStringLiteral("Öffnen")), qPrintable(texte.join(QLatin1Char('|'))));
    QVERIFY2(texte.contains(QStringLiteral("Abbrechen")), qPrintable(texte.join(QLatin1Char('|'))));
    // The counter-check: no label may have kept its English text.
    QVERIFY(!texte.contains(QStringLiteral("Look in:")));
}

void TestSprache::zahlenUndDaten()
{
    // QLocale() is the application's default locale, so this tests what code without a locale of
    // its own gets: dots between thousands and a decimal comma.
    QCOMPARE(QLocale().toString(1234567.5, 'f', 2), QStringLiteral("1.234.567,50"));
    QCOMPARE(QLocale().toString(QDate(2024, 3, 1), QStringLiteral("dddd, d. MMMM yyyy")),
             QStringLiteral("Freitag, 1. März 2024"));
}

// A main of its own instead of a QTEST macro, because the environment has to be set before
// QApplication is constructed and the German set-up has to follow it, ahead of the tests.
int main(int argc, char** argv)
{
    // An English system: without the German set-up every text above would be English.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    qputenv("LANGUAGE", "en");
    QApplication anwendung(argc, argv);
    sprache::DeutschEinrichten(anwendung);
    TestSprache test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sprache.moc"
