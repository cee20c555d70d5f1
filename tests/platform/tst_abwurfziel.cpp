// The drop-target mode for any widget: which drags are taken, the effect shown, the events, the cleanup.
#include "platform/abwurfziel.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// The tests send Qt's drag events straight to the widget, so they need neither a real drag nor a
// visible window.
class TstAbwurfziel : public QObject
{
    Q_OBJECT
private slots:
    void betreten_data();
    void betreten();
    void ablegenUndAufraeumen();
    void controlGeht();
};

namespace {

// Offers all three actions at once, so the effect handed back through wirkung is the target's own
// choice.
bool betretenAngenommen(QWidget& w, QMimeData& daten, Qt::DropAction* wirkung)
{
    QDragEnterEvent e(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &daten, Qt::LeftButton,
                      Qt::NoModifier);
    // Cleared first, so that an accepted event can only come from the drop target.
    e.ignore();
    QCoreApplication::sendEvent(&w, &e);
    *wirkung = e.dropAction();
    return e.isAccepted();
}

} // namespace

void TstAbwurfziel::betreten_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("daten");
    // Carries a TDragCursor as a number; betreten casts it back.
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("angenommen");
    QTest::addColumn<int>("wirkung");
    QTest::newRow("Datei, Kopieren") << "text/uri-list" << QByteArray("file:///tmp/a.pdf\r\n") << int(TDragCursor::dgCopy)
                                     << true << int(Qt::CopyAction);
    QTest::newRow("Datei, Verschieben") << "text/uri-list" << QByteArray("file:///tmp/a.pdf\r\n")
                                        << int(TDragCursor::dgMove) << true << int(Qt::MoveAction);
    // A web address is linked although the cursor asks for a copy; only for the local files does
    // the cursor decide.
    QTest::newRow("Adresse: Verknüpfen") << "text/uri-list" << QByteArray("https://example.org/\r\n")
                                         << int(TDragCursor::dgCopy) << true << int(Qt::LinkAction);
    // For a refused drag the effect is not compared, so the last value has no bearing.
    QTest::newRow("Text: abgelehnt") << "text/plain" << QByteArray("x") << int(TDragCursor::dgCopy) << false
                                     << int(Qt::CopyAction);
}

void TstAbwurfziel::betreten()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, daten);
    QFETCH(int, cursor);
    QFETCH(bool, angenommen);
    QFETCH(int, wirkung);
    QWidget w;
    TShellDropZiel ziel;
    ziel.Dropper.DragCursor = static_cast<TDragCursor>(cursor);
    ziel.Registrieren(&w);
    // Registering has to switch this on, as Qt delivers no drag events to a widget without it.
    QVERIFY(w.acceptDrops());
    QMimeData m;
    m.setData(format, daten);
    // None of the rows expects this value, so an effect that was never set cannot pass.
    Qt::DropAction gezeigt = Qt::IgnoreAction;
    QCOMPARE(betretenAngenommen(w, m, &gezeigt), angenommen);
    if (angenommen)
        QCOMPARE(int(gezeigt), wirkung);
    // OnDragEnter may refuse.
    ziel.OnDragEnter = [](const TDropRec&, QWidget*) { return false; };
    QVERIFY(!betretenAngenommen(w, m, &gezeigt));
}

void TstAbwurfziel::ablegenUndAufraeumen()
{
    QTemporaryDir ordner;
    QWidget w;
    TShellDropZiel ziel;
    ziel.Dropper.Ordner = ordner.path() + u'/';
    ziel.Registrieren(&w);
    QStringList gesehen;
    bool warDa = false;
    ziel.OnDrop = [&](const TDropRec& rec, QWidget* control) {
        QCOMPARE(control, &w);
        gesehen = rec.Files;
        // Has to be looked up inside the callback, because the file is deleted once the event is
        // over.
        warDa = !rec.Files.isEmpty() && QFile::exists(rec.Files.first());
    };
    QMimeData m;
    // A dragged mail is data without a file on disk; one is written for the drop and named after
    // its subject, here Hallo.eml.
    m.setData(QStringLiteral("message/rfc822"), "Subject: Hallo\r\n\r\nx");
    Qt::DropAction gezeigt = Qt::IgnoreAction;
    QVERIFY(betretenAngenommen(w, m, &gezeigt));
    // Only named while the drag enters.
    QCOMPARE(QDir(ordner.path()).entryList(QDir::Files), QStringList());
    QDropEvent e(QPointF(3, 3), Qt::CopyAction, &m, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
    QVERIFY(e.isAccepted());
    QCOMPARE(gesehen, QStringList{ordner.filePath("Hallo.eml")});
    QVERIFY(warDa);
    // Cleared after the event: the virtual file is gone.
    QVERIFY(!QFile::exists(gesehen.first()));
}

void TstAbwurfziel::controlGeht()
{
    TShellDropZiel ziel;
    auto* w = new QWidget;
    ziel.Registrieren(w);
    // Registering the same widget again must not add a second entry.
    ziel.Registrieren(w);
    QCOMPARE(ziel.Controls().size(), 1);
    // The widget goes first here, while the target lives on and has to drop its pointer by itself.
    // In the other tests the target is declared later and so destroyed earlier.
    delete w;
    QVERIFY(ziel.Controls().isEmpty());
}

QTEST_MAIN(TstAbwurfziel)
#include "tst_abwurfziel.moc"
