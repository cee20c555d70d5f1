/*
 * Checks the window that displays an image file with thumbnails beside it. A test puts the path
 * into sAktImage first and then calls FormShow or ChangeImage, which load it. From then on the
 * main view, the marked thumbnail and the page buttons must agree on one current page. Viewing
 * must leave the file alone, and an unreadable file must end in an error text instead of a
 * picture.
 */
#include "scan/formbeleganzeige.h"
#include "scan/seitenansicht.h"
#include "scan/seitenleiste.h"
#include "tiffvorlagen.h"

#include <QAction>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the file anew on each call, so two calls around an action show whether its content
// changed.
QByteArray pruefsumme(const QString& pfad)
{
    QFile f(pfad);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TstFormBeleganzeige : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_eine;
    // Shared by two tests, which rely on neither of them altering it.
    QString m_drei;

private slots:
    void initTestCase()
    {
        m_eine = m_dir.filePath(QStringLiteral("eine.tif"));
        tiffvorlagen::Schreiben(m_eine, {{tiffvorlagen::Art::G4, 200}});
        m_drei = m_dir.filePath(QStringLiteral("drei.tif"));
        tiffvorlagen::Schreiben(m_drei, {{tiffvorlagen::Art::G4, 200}, {tiffvorlagen::Art::LzwGrau, 200},
                                         {tiffvorlagen::Art::JpegFarbe, 200}});
    }

    void eineSeiteOhneSeitenknoepfe()
    {
        TformBeleganzeige fenster;
        fenster.show();
        fenster.sAktImage = m_eine;
        fenster.FormShow();
        QVERIFY(!fenster.actZurueck()->isVisible());
        QVERIFY(!fenster.actWeiter()->isVisible());
        QVERIFY(fenster.ImgEditBA()->PanModus());
    }

    void seitenknoepfeFolgenDerSeite()
    {
        TformBeleganzeige fenster;
        fenster.show();
        fenster.sAktImage = m_drei;
        fenster.ChangeImage();
        QVERIFY(!fenster.ImgEditBA()->PanModus());
        QVERIFY(fenster.actZurueck()->isVisible());
        // Page 1 of 3: there is nothing to go back to, so this button is visible but disabled.
        QVERIFY(!fenster.actZurueck()->isEnabled());
        QVERIFY(fenster.actWeiter()->isEnabled());
        QCOMPARE(fenster.ImgThumbnailBA()->Markiert(), QList<int>{1});
        // A click on thumbnail 3 from page 1.
        emit fenster.ImgThumbnailBA()->ThumbClick(3);
        // Emitting the signal by hand stands in for the mouse click; view, buttons and mark must
        // all follow to the last page.
        QCOMPARE(fenster.ImgEditBA()->Seite(), 3);
        QVERIFY(!fenster.actWeiter()->isEnabled());
        QVERIFY(fenster.actZurueck()->isEnabled());
        QCOMPARE(fenster.ImgThumbnailBA()->Markiert(), QList<int>{3});
        // Going back from page 3 leads to the middle page, where going forward is possible again.
        fenster.actZurueck()->trigger();
        QCOMPARE(fenster.ImgEditBA()->Seite(), 2);
        QVERIFY(fenster.actWeiter()->isEnabled());
    }

    // Rotating is a matter of the view: the file keeps its bytes and its time, and opening it again shows it
    // unrotated.
    void drehenAendertDieDateiNicht()
    {
        const QByteArray vorher = pruefsumme(m_drei);
        // Taken before the window opens the file, so that loading is covered as well as turning.
        const QDateTime zeit = QFileInfo(m_drei).lastModified();
        TformBeleganzeige fenster;
        fenster.show();
        fenster.sAktImage = m_drei;
        fenster.FormShow();
        const QSize hochkant = fenster.ImgEditBA()->Bild().size();
        fenster.ImgEditBA()->Drehen(1);
        // A quarter turn swaps width and height, which is visible because the page is not square.
        QCOMPARE(fenster.ImgEditBA()->Bild().size(), hochkant.transposed());
        // The spy has to exist before ChangeImage, or a signal sent during the call would be
        // missed. The check below accepts both cases, already sent or sent within five seconds, so
        // the file is compared after the thumbnails are done.
        QSignalSpy fertig(fenster.ImgThumbnailBA(), &Seitenleiste::AlleFertig);
        fenster.ChangeImage();
        QVERIFY(fertig.count() > 0 || fertig.wait(5000));
        QCOMPARE(fenster.ImgEditBA()->Bild().size(), hochkant);
        QCOMPARE(pruefsumme(m_drei), vorher);
        QCOMPARE(QFileInfo(m_drei).lastModified(), zeit);
    }

    void kaputteDateiZeigtFehlerOhneAbsturz()
    {
        const QString kaputt = m_dir.filePath(QStringLiteral("kaputt.tif"));
        QFile f(kaputt);
        f.open(QIODevice::WriteOnly);
        // The explicit length keeps the zero byte, which would otherwise end the string after
        // three characters. Four bytes are only half a TIFF header: the offset of the first
        // directory is missing.
        f.write(QByteArray("II*\0", 4));
        f.close();
        TformBeleganzeige fenster;
        fenster.sAktImage = kaputt;
        fenster.FormShow();
        QVERIFY(!fenster.ImgEditBA()->HatBild());
        QVERIFY(fenster.ImgEditBA()->Fehler().contains(QStringLiteral("kaputt.tif")));
        QCOMPARE(QFileInfo(kaputt).size(), 4);
    }
};

QTEST_MAIN(TstFormBeleganzeige)
#include "tst_formbeleganzeige.moc"
