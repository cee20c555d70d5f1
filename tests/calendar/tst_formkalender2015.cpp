/*
 * Drives the calendar dialog through its real widgets, looked up by object name, and checks the
 * date it returns, its labels, the cells of the sheet and in places the painted pixels. A date set
 * by text, click, list, year box or button ends up in the same current date, from which sheet,
 * month label and OK button are refreshed. The grid has a header in row 0 and week numbers in
 * column 0; rows 1 to 6 and columns 1 to 7 hold the days, Monday first. Modal runs need their
 * closing action queued beforehand.
 */
#include "calendar/formkalender2015.h"
#include "tests/testsupport/testumgebung.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

namespace {

// Centre of a cell in grid coordinates, for use as a mouse position. It asks the grid for its own
// cell geometry, so the tests need no pixel sizes.
QPoint mitte(int zeile, int spalte)
{
    return TKalenderGitter::ZellenRechteck(zeile, spalte).center();
}

// Delivers a hover directly and synchronously, so labels can be checked on the next line and the
// real pointer plays no part. As no button is pressed, Qt passes the event on only if the widget
// has mouse tracking switched on.
void mausBewegen(QWidget* widget, const QPoint& punkt)
{
    QMouseEvent bewegung(QEvent::MouseMove, QPointF(punkt), widget->mapToGlobal(QPointF(punkt)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &bewegung);
}

} // namespace

// Every test builds its own dialog, so a selected date or nation does not carry over. What
// outlives a dialog is put back in init().
class TestFormKalender2015 : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row. The holiday names are static in THolidays and
    // switching to Austria changes them, so they are restored first; the environment must exist
    // before a dialog is created.
    void init()
    {
        THolidays::NamenZuruecksetzen();
        m_umgebung = std::make_unique<Testumgebung>();
    }
    // Runs after the test function has returned, when its local dialog is already destroyed, so
    // the environment outlives the dialog.
    void cleanup() { m_umgebung.reset(); }

    void september2024();
    void februar2024Gemalt();
    void heuteRingAufGewaehltemTag();
    void vorVom31Januar();
    void doppelklickSchliesstMitOk();
    void waehlenModal_data();
    void waehlenModal();
    void ungueltigesDatum();
    void mausUeberTag();
    void monatsliste();
    void jahrTippen();
    void jahrPfeile();
    void heute();
    void nation();
    void positionAmBildschirmrand();

private:
    // Owned from init() to cleanup(). ungueltigesDatum() reads the recorded messages from it.
    std::unique_ptr<Testumgebung> m_umgebung;
};

// September 2024 begins on a Sunday and so needs all six day rows: the 1st is in the last column
// of row 1, the 30th in the first column of row 6.
void TestFormKalender2015::september2024()
{
    TformKalender2015 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Kalender"));
    form.setDatum(QStringLiteral("15.09.2024"));
    auto* grid = form.findChild<TKalenderGitter*>(QStringLiteral("gridKalender"));
    QVERIFY(grid);
    QCOMPARE(grid->size(), QSize(200, 140));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("lblMonat"))->text(), QStringLiteral("September 2024"));
    // The caption is the date followed by two blanks, which are part of the expected text.
    QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("btnOK"))->text(), QStringLiteral("15.09.2024  "));
    QCOMPARE(form.findChild<QListWidget*>(QStringLiteral("lbMonat"))->currentItem()->text(),
             QStringLiteral("09"));
    QCOMPARE(form.findChild<QSpinBox*>(QStringLiteral("editJahr"))->value(), 2024);
    TKalenderBlatt& blatt = form.Blatt();
    QCOMPARE(blatt.Zelle(1, 7).text, QStringLiteral("1"));
    // Week numbers by ISO rules: Sunday the 1st still belongs to week 35, and Monday the 30th
    // opens week 40.
    QCOMPARE(blatt.Zelle(1, 0).text, QStringLiteral("35"));
    QCOMPARE(blatt.Zelle(6, 1).text, QStringLiteral("30"));
    QCOMPARE(blatt.Zelle(6, 0).text, QStringLiteral("40"));
    // Row 3 runs from the 9th to the 15th. The cell carries two marks at once: yellow background
    // for the selected day and red text for the Sunday.
    QCOMPARE(blatt.Zelle(3, 7).hintergrund, KalenderFarbe::Gelb);
    QCOMPARE(blatt.Zelle(3, 7).schrift, KalenderFarbe::Rot);
    QCOMPARE(blatt.Zelle(5, 1).schrift, KalenderFarbe::Blau); // Herbstanfang
}

// Compares what is painted with what the sheet holds. The month starts on a Thursday, so the 14th
// is in row 3, column 3, and the 29th in row 5, column 4.
void TestFormKalender2015::februar2024Gemalt()
{
    TformKalender2015 form;
    form.setDatum(QStringLiteral("14.02.2024"));
    form.show();
    auto* grid = form.findChild<TKalenderGitter*>(QStringLiteral("gridKalender"));
    const QImage bild = grid->grab().toImage();
    // Samples one pixel just inside the top left corner, away from the text, to get the
    // background. rgb() fills the top byte with the alpha value, so it is masked off before
    // comparing with the colour constants.
    const auto pixel = [&bild](int zeile, int spalte) {
        return bild.pixelColor(TKalenderGitter::ZellenRechteck(zeile, spalte).topLeft() + QPoint(1, 1))
                   .rgb() &
               0xFFFFFF;
    };
    QCOMPARE(pixel(0, 3), KalenderFarbe::Silber);
    QCOMPARE(pixel(2, 0), KalenderFarbe::Silber);
    QCOMPARE(pixel(3, 3), KalenderFarbe::Gelb); // 14.02.
    QCOMPARE(pixel(3, 4), KalenderFarbe::Weiss);
    // 14.02.2024 is Ash Wednesday, a special day, hence the blue text on the yellow of the
    // selection.
    QCOMPARE(form.Blatt().Zelle(3, 3).schrift, KalenderFarbe::Blau);
    QCOMPARE(form.Blatt().Zelle(1, 5).text, QStringLiteral("2"));
    QCOMPARE(form.Blatt().Zelle(5, 4).text, QStringLiteral("29"));
    // The month ends in row 5, so row 6 stays empty and shows no week number either.
    QVERIFY(form.Blatt().Zelle(6, 1).text.isEmpty());
    QVERIFY(form.Blatt().Zelle(6, 0).text.isEmpty());
}

// Today's ring and the yellow selection have to be visible together when today is the selected
// day.
void TestFormKalender2015::heuteRingAufGewaehltemTag()
{
    TformKalender2015 form;
    const QDate heute = QDate::currentDate();
    form.setDatum(heute.toString(QStringLiteral("dd.MM.yyyy")));
    form.show();
    // Declared outside the loops because the position is used after them. The inner loop stops at
    // today's column or runs on to 8, which means that today is not in this row.
    int zeile = 1, spalte = 1;
    for (; zeile < 7; ++zeile) {
        for (spalte = 1; spalte < 8 && form.Blatt().TagDerZelle(zeile, spalte) != heute; ++spalte) {
        }
        if (spalte < 8)
            break;
    }
    const KalenderZelle zelle = form.Blatt().Zelle(zeile, spalte);
    QVERIFY(zelle.heuteRing);
    QCOMPARE(zelle.hintergrund, KalenderFarbe::Gelb);
    const QImage bild = form.findChild<TKalenderGitter*>(QStringLiteral("gridKalender"))->grab().toImage();
    const QRect rechteck = TKalenderGitter::ZellenRechteck(zeile, spalte);
    // The ring passes the middle of the upper edge but leaves the corner free, so one pixel shows
    // the red and the other the yellow below it.
    QCOMPARE(bild.pixelColor(rechteck.center().x(), rechteck.top() + 1), QColor(Qt::red));
    QCOMPARE(bild.pixelColor(rechteck.topLeft() + QPoint(1, 1)), QColor(Qt::yellow));
}

// A month step keeps the day if it exists and otherwise takes the last day of the month.
// 29.02.2024 is reached from 31.01. forwards and from 31.03. backwards.
void TestFormKalender2015::vorVom31Januar()
{
    TformKalender2015 form;
    form.setDatum(QStringLiteral("31.01.2024"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnVor")), Qt::LeftButton);
    QCOMPARE(form.Datum(), QStringLiteral("29.02.2024"));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("lblMonat"))->text(), QStringLiteral("Februar 2024"));
    QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("btnOK"))->text(), QStringLiteral("29.02.2024  "));
    form.setDatum(QStringLiteral("31.03.2024"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnZurueck")), Qt::LeftButton);
    QCOMPARE(form.Datum(), QStringLiteral("29.02.2024"));
}

// A single click selects and leaves the dialog open; a double click selects and accepts in one go.
void TestFormKalender2015::doppelklickSchliesstMitOk()
{
    TformKalender2015 form;
    form.setDatum(QStringLiteral("15.09.2024"));
    form.show();
    auto* grid = form.findChild<TKalenderGitter*>(QStringLiteral("gridKalender"));
    // A click on an empty cell or the header changes nothing.
    QTest::mouseClick(grid, Qt::LeftButton, {}, mitte(1, 1));
    QTest::mouseClick(grid, Qt::LeftButton, {}, mitte(0, 3));
    QCOMPARE(form.Datum(), QStringLiteral("15.09.2024"));
    QVERIFY(form.isVisible());
    // Row 4 of September 2024 runs from the 16th to the 22nd, so column 3 is Wednesday the 18th.
    QTest::mouseClick(grid, Qt::LeftButton, {}, mitte(4, 3));
    QCOMPARE(form.Datum(), QStringLiteral("18.09.2024"));
    QVERIFY(form.isVisible());
    QTest::mouseDClick(grid, Qt::LeftButton, {}, mitte(6, 1));
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.Datum(), QStringLiteral("30.09.2024"));
}

void TestFormKalender2015::waehlenModal_data()
{
    QTest::addColumn<QString>("feld");
    QTest::addColumn<int>("zeile");
    QTest::addColumn<int>("spalte");
    QTest::addColumn<QString>("gewaehlt");
    // Row 2, column 1 is the first Monday of September 2024, the 2nd.
    QTest::newRow("Datum im Feld") << "15.09.2024" << 2 << 1 << "02.09.2024";
    const QDate heute = QDate::currentDate();
    // The first of a month is in row 1, in the column of its weekday (Monday 1 to Sunday 7). That
    // makes the row work whatever day the test runs on.
    const QDate erster(heute.year(), heute.month(), 1);
    QTest::newRow("leeres Feld oeffnet heute")
        << "  .  .    " << 1 << erster.dayOfWeek() << erster.toString(QStringLiteral("dd.MM.yyyy"));
}

void TestFormKalender2015::waehlenModal()
{
    QFETCH(QString, feld);
    QFETCH(int, zeile);
    QFETCH(int, spalte);
    QFETCH(QString, gewaehlt);
    TformKalender2015 form;
    // Waehlen() blocks in its own event loop, so the double click is queued beforehand and runs
    // once that loop starts. Without it the test would hang.
    QTimer::singleShot(0, &form, [&form, zeile, spalte] {
        QTest::mouseDClick(form.findChild<TKalenderGitter*>(QStringLiteral("gridKalender")), Qt::LeftButton,
                           {}, mitte(zeile, spalte));
    });
    QString text = feld;
    QVERIFY(form.Waehlen(text, QPoint(50, 60)));
    // The text was passed by reference and now holds the chosen date.
    QCOMPARE(text, gewaehlt);

    QDate datum;
    QTimer::singleShot(0, &form, [&form] { form.reject(); });
    // The overload for a QDate, cancelled this time: it returns false and leaves the invalid date
    // as it was, although the dialog opens with a usable day.
    QVERIFY(!form.Waehlen(datum, QPoint(50, 60)));
    QVERIFY(!datum.isValid());
}

// A day that doesn't exist is reported once as an error, and the date set before stays in force,
// on the OK button too.
void TestFormKalender2015::ungueltigesDatum()
{
    TformKalender2015 form;
    form.setDatum(QStringLiteral("15.09.2024"));
    form.setDatum(QStringLiteral("31.02.2024"));
    QCOMPARE(m_umgebung->Meldungen().GezeigteTexte(), QStringList{QString::fromUtf8("Datum ungültig!")});
    QCOMPARE(m_umgebung->Meldungen().Gezeigt().at(0).art, MeldungsArt::Fehler);
    QCOMPARE(form.Datum(), QStringLiteral("15.09.2024"));
    QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("btnOK"))->text(), QStringLiteral("15.09.2024  "));
}

// October 2024 begins on a Tuesday, so row 1 holds the 3rd in column 4 and the 6th in column 7,
// while column 1 is empty.
void TestFormKalender2015::mausUeberTag()
{
    TformKalender2015 form;
    form.setDatum(QStringLiteral("01.10.2024"));
    form.show();
    auto* grid = form.findChild<TKalenderGitter*>(QStringLiteral("gridKalender"));
    auto* feiertag = form.findChild<QLabel*>(QStringLiteral("lblFeiertag"));
    auto* sondertag = form.findChild<QLabel*>(QStringLiteral("lblSondertag"));
    QVERIFY(feiertag->text().isEmpty());
    mausBewegen(grid, mitte(1, 4)); // 03.10.2024
    // The holiday name arrives with the no-break space that THolidays appends to legal holidays.
    // Special days go to the other label and have none.
    QCOMPARE(feiertag->text(), QStringLiteral("Tag der deutschen Einheit") + QChar(0x00A0));
    QVERIFY(sondertag->text().isEmpty());
    mausBewegen(grid, mitte(1, 7)); // 06.10.2024
    // Moving on clears the label of the previous day as well as filling the new one, so a stale
    // holiday name does not remain.
    QVERIFY(feiertag->text().isEmpty());
    QCOMPARE(sondertag->text(), QStringLiteral("Erntedankfest"));
    mausBewegen(grid, mitte(1, 1)); // empty cell
    QVERIFY(sondertag->text().isEmpty());
}

void TestFormKalender2015::monatsliste()
{
    TformKalender2015 form;
    form.setDatum(QStringLiteral("31.01.2024"));
    auto* liste = form.findChild<QListWidget*>(QStringLiteral("lbMonat"));
    QCOMPARE(liste->count(), 12);
    QCOMPARE(liste->item(11)->text(), QStringLiteral("12"));
    form.show();
    // visualItemRect() is relative to the viewport, which is why the click goes there and not to
    // the list. Item 3 is April, as rows count from 0.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(3)).center());
    QCOMPARE(form.Datum(), QStringLiteral("30.04.2024"));
    liste->setCurrentRow(6);
    // July has 31 days, but the day stays 30: the step to April shortened the date itself and the
    // original 31 is not remembered.
    QCOMPARE(form.Datum(), QStringLiteral("30.07.2024"));
}

void TestFormKalender2015::jahrTippen()
{
    TformKalender2015 form;
    form.setDatum(QStringLiteral("29.02.2024"));
    form.show();
    auto* jahr = form.findChild<QSpinBox*>(QStringLiteral("editJahr"));
    // Focus and selection make the typed digits replace 2024 instead of being added to it.
    jahr->setFocus();
    jahr->selectAll();
    QTest::keyClicks(jahr, QStringLiteral("203"));
    // An unfinished year leaves the date alone. The fourth digit completes 2031, and as that is no
    // leap year, 29.02. becomes 28.02.
    QCOMPARE(form.Datum(), QStringLiteral("29.02.2024"));
    QTest::keyClicks(jahr, QStringLiteral("1"));
    QCOMPARE(form.Datum(), QStringLiteral("28.02.2031"));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("lblMonat"))->text(), QStringLiteral("Februar 2031"));
}

// Stepping stops at 2020 upwards and at 1950 downwards. Typing is not held to that upper limit, as
// jahrTippen() reaches 2031.
void TestFormKalender2015::jahrPfeile()
{
    TformKalender2015 form;
    form.setDatum(QStringLiteral("10.06.2019"));
    auto* jahr = form.findChild<QSpinBox*>(QStringLiteral("editJahr"));
    jahr->stepUp();
    QCOMPARE(form.Datum(), QStringLiteral("10.06.2020"));
    jahr->stepUp();
    QCOMPARE(form.Datum(), QStringLiteral("10.06.2020"));
    form.setDatum(QStringLiteral("10.06.1950"));
    jahr->stepDown();
    QCOMPARE(form.Datum(), QStringLiteral("10.06.1950"));
}

// Starts from a past year, so the jump to today is visible. One click on the button selects the
// day and accepts the dialog, with no OK needed.
void TestFormKalender2015::heute()
{
    TformKalender2015 form;
    form.setDatum(QStringLiteral("15.09.2014"));
    form.show();
    const QString heute = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    auto* knopf = form.findChild<QPushButton*>(QStringLiteral("btnHeute"));
    QCOMPARE(knopf->text(), "Heute (" + heute + ")");
    QTest::mouseClick(knopf, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.Datum(), heute);
}

void TestFormKalender2015::nation()
{
    TformKalender2015 form;
    QCOMPARE(form.Nation(), QStringLiteral("D"));
    form.setDatum(QStringLiteral("01.10.2024"));
    const KalenderZelle vorher = form.Blatt().Zelle(4, 6); // 26.10.2024, Saturday
    QCOMPARE(vorher.schrift, KalenderFarbe::Blau);         // a special day in Germany
    // Setting the nation recolours the sheet at once. 26 October is a legal holiday in Austria, so
    // the cell changes from the blue of a special day to Hellrot.
    form.setNation(QStringLiteral("A"));
    QCOMPARE(form.Nation(), QStringLiteral("A"));
    QCOMPARE(form.Blatt().Zelle(4, 6).schrift, KalenderFarbe::Hellrot);
    // An unknown code is ignored and the last valid nation stays.
    form.setNation(QStringLiteral("XY"));
    QCOMPARE(form.Nation(), QStringLiteral("A"));
}

void TestFormKalender2015::positionAmBildschirmrand()
{
    TformKalender2015 form;
    const QRect bildschirm = QGuiApplication::primaryScreen()->geometry();
    // Queued before the call for the same reason as in waehlenModal(); the result of Waehlen()
    // doesn't matter here, only where the window was placed.
    QTimer::singleShot(0, &form, [&form] { form.reject(); });
    QDate datum(2024, 9, 15);
    form.Waehlen(datum, bildschirm.bottomRight() - QPoint(5, 5));
    // Near the corner the window is moved back to leave 360 by 330 pixels up to the screen edge:
    // on a 1920 by 1080 screen at the origin its position is (1560, 750).
    QCOMPARE(form.pos(), bildschirm.topLeft() + QPoint(bildschirm.width() - 360, bildschirm.height() - 330));
    QTimer::singleShot(0, &form, [&form] { form.reject(); });
    form.Waehlen(datum, bildschirm.topLeft() + QPoint(20, 40));
    // With enough room the window opens 30 pixels below the given point, at the same x: (20, 40)
    // becomes (20, 70).
    QCOMPARE(form.pos(), bildschirm.topLeft() + QPoint(20, 70));
}

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TestFormKalender2015)
#include "tst_formkalender2015.moc"
