/*
 * Checks IstLeer against A4 greyscale pages drawn at 100 dpi. The data function paints one page
 * per row with the verdict it expects, and the test function compares, so a new case needs only a
 * new row. Dust, punch holes and faint grey text must count as empty, while a short black dash or
 * a pale ring must not.
 */
#include "scan/leereseiten.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

namespace {

constexpr int Dpi = 100;
// Cuts off the fraction: mm(210) is 826 pixels and mm(0.4) is 1.
int mm(double wert) { return int(wert * Dpi / 25.4); }

QImage blatt(int papier = 250)
{
    QImage bild(mm(210), mm(297), QImage::Format_Grayscale8);
    bild.fill(QColor(papier, papier, papier));
    return bild;
}

} // namespace

class TstLeereseiten : public QObject
{
    Q_OBJECT

private slots:
    void seiten_data()
    {
        QTest::addColumn<QImage>("seite");
        QTest::addColumn<bool>("leer");
        QTest::newRow("weiß") << blatt() << true;
        QTest::newRow("schwarz") << blatt(0) << false;
        {
            QImage b = blatt();
            // The fixed seed puts the specks in the same places on each run.
            QRandomGenerator zufall(7);
            for (int i = 0; i < 60; ++i)
                b.setPixelColor(mm(20) + int(zufall.bounded(mm(170))), mm(20) + int(zufall.bounded(mm(250))), Qt::black);
            QTest::newRow("Staub") << b << true;
        }
        {
            QImage b = blatt();
            QPainter p(&b);
            p.setBrush(Qt::black);
            for (double y : {100.0, 180.0})
                p.drawEllipse(QPoint(mm(12), mm(y)), mm(3), mm(3));
            QTest::newRow("Lochung") << b << true;
        }
        {
            QImage b = blatt();
            QPainter p(&b);
            QFont f = p.font();
            f.setPixelSize(mm(5));
            p.setFont(f);
            // Only 35 levels darker than the paper at 250; the ring drawn at 175 is 75 levels
            // darker and must count as content.
            p.setPen(QColor(215, 215, 215));
            for (int z = 0; z < 30; ++z)
                p.drawText(mm(25), mm(30 + z * 8), QStringLiteral("Durchscheinender Text der Rückseite %1").arg(z));
            QTest::newRow("Durchschlag grau") << b << true;
        }
        {
            QImage b = blatt();
            QPainter p(&b);
            p.fillRect(mm(60), mm(140), mm(20), qMax(1, mm(0.4)), Qt::black);
            QTest::newRow("kurzer Strich") << b << false;
        }
        {
            QImage b = blatt();
            QPainter p(&b);
            p.setPen(QPen(QColor(175, 175, 175), mm(0.8)));
            p.drawEllipse(QPoint(mm(140), mm(220)), mm(15), mm(10));
            QTest::newRow("blasser Stempel") << b << false;
        }
    }

    void seiten()
    {
        QFETCH(QImage, seite);
        QFETCH(bool, leer);
        QCOMPARE(leereseiten::IstLeer(seite, Dpi), leer);
    }
};

QTEST_MAIN(TstLeereseiten)
#include "tst_leereseiten.moc"
