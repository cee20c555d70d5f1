/*
 * Lets another process operate the program's windows over a local socket, with one JSON object per
 * line in each direction; it is built only with ABLAVO_TEST_HOOKS. Received bytes collect in
 * m_puffer, abarbeiten cuts them into lines, and ausfuehren picks the command and finds its widget
 * through finden. Commands that act on a found widget are only scheduled and answered at once,
 * with m_ausstehend counting those still to run. That keeps the connection usable while an action
 * sits in a modal dialog.
 */
#include "app/teststeuerung.h"

#ifdef ABLAVO_TEST_HOOKS

#include "common/warten.h"
#include "scan/pdfmodul.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QMouseEvent>
#include <QDropEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include <functional>

namespace {

// Takes the object name or the exact class name. A base class does not match here, unlike the
// "class" filter in finden, which uses inherits.
bool passt(const QObject* o, const QString& name)
{
    return o->objectName() == name || QLatin1String(o->metaObject()->className()) == name;
}

bool unter(const QWidget* w, const QString& vorfahr)
{
    // Begins at the parent, so a widget never counts as lying inside itself.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p->objectName() == vorfahr)
            return true;
    return false;
}

// Looks for the widget a command describes. Each key narrows the search and a missing one lets
// everything through, so a command without any key finds the first top-level widget. Without a
// match the error text carries the whole command, which shows the sender which filter set failed.
QWidget* finden(const QJsonObject& b, QString* fehler)
{
    const QString name = b.value(QLatin1String("name")).toString();
    const QString klasse = b.value(QLatin1String("class")).toString();
    const QString fenster = b.value(QLatin1String("window")).toString();
    const QString in = b.value(QLatin1String("in")).toString();
    const bool nurSichtbar = b.value(QLatin1String("visibleOnly")).toBool();
    // Counts matches from 0 across all windows searched, not per window: with "nth" 2 the first
    // two matches lower it to 0 and the third is returned.
    int index = b.value(QLatin1String("nth")).toInt(0);
    for (QWidget* oben : QApplication::topLevelWidgets()) {
        if (!fenster.isEmpty() && !passt(oben, fenster))
            continue;
        // The window itself is a candidate too, so a command can address a dialog directly and not
        // only its contents.
        QList<QWidget*> kandidaten{oben};
        kandidaten += oben->findChildren<QWidget*>();
        for (QWidget* w : kandidaten) {
            if (!name.isEmpty() && w->objectName() != name)
                continue;
            if (!klasse.isEmpty() && !w->inherits(klasse.toLatin1().constData()))
                continue;
            if (!in.isEmpty() && !unter(w, in))
                continue;
            if (nurSichtbar && !w->isVisible())
                continue;
            if (index-- == 0)
                return w;
        }
    }
    *fehler = QStringLiteral("kein Widget: ") + QString::fromUtf8(QJsonDocument(b).toJson(QJsonDocument::Compact));
    return nullptr;
}

// Describes a widget as JSON: common properties first, then those of the first matching type in
// the chain. A type the chain does not know still gets the common part, so a missing "text" key
// means the type has none to report here.
QJsonObject zustand(QWidget* w)
{
    QJsonObject z{{QStringLiteral("found"), true},
                  {QStringLiteral("class"), QLatin1String(w->metaObject()->className())},
                  {QStringLiteral("name"), w->objectName()},
                  {QStringLiteral("enabled"), w->isEnabled()},
                  {QStringLiteral("visible"), w->isVisible()},
                  {QStringLiteral("width"), w->width()},
                  {QStringLiteral("height"), w->height()}};
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        z.insert(QStringLiteral("text"), e->text());
        // Differs from the text where the field masks its input, as a password field does.
        z.insert(QStringLiteral("displayText"), e->displayText());
        z.insert(QStringLiteral("focus"), e->hasFocus());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        z.insert(QStringLiteral("text"), l->text());
    } else if (auto* k = qobject_cast<QAbstractButton*>(w)) {
        // Covers push buttons, check boxes and radio buttons alike; for a button that is not
        // checkable "checked" is false.
        z.insert(QStringLiteral("text"), k->text());
        z.insert(QStringLiteral("checked"), k->isChecked());
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        z.insert(QStringLiteral("text"), t->toPlainText());
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        z.insert(QStringLiteral("text"), p->toPlainText());
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        z.insert(QStringLiteral("text"), c->currentText());
        z.insert(QStringLiteral("currentIndex"), c->currentIndex());
        QJsonArray eintraege;
        for (int i = 0; i < c->count(); ++i)
            eintraege.append(c->itemText(i));
        z.insert(QStringLiteral("items"), eintraege);
    } else if (auto* tab = qobject_cast<QTabWidget*>(w)) {
        z.insert(QStringLiteral("text"), tab->tabText(tab->currentIndex()).trimmed());
        z.insert(QStringLiteral("currentIndex"), tab->currentIndex());
        // Hidden tabs are left out of "tabs" but still count in "currentIndex". With the middle
        // one of three tabs hidden, the last is the second entry here while its index stays 2.
        QJsonArray reiter;
        for (int i = 0; i < tab->count(); ++i)
            if (tab->isTabVisible(i))
                reiter.append(tab->tabText(i).trimmed());
        z.insert(QStringLiteral("tabs"), reiter);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        z.insert(QStringLiteral("text"), g->title());
        z.insert(QStringLiteral("checked"), g->isChecked());
    } else if (w->inherits("QPdfView")) {
        // A view of the PDF module, so the module is loaded.
        const pdfmodul::Modul& pdf = pdfmodul::Pdf();
        // The view is recognised by its class name and read through the module, so no type of Qt's
        // PDF widgets is needed here.
        z.insert(QStringLiteral("pdfStatus"), pdf.AnsichtStatus(w));
        z.insert(QStringLiteral("pageCount"), pdf.AnsichtSeitenzahl(w));
        z.insert(QStringLiteral("pdfTitle"), pdf.AnsichtTitel(w));
    }
    // Stands outside the chain because item views match none of its types. A view without a model
    // has nothing to count and gets none of these keys.
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
        const QAbstractItemModel* m = v->model();
        z.insert(QStringLiteral("rows"), m->rowCount(v->rootIndex()));
        z.insert(QStringLiteral("columns"), m->columnCount(v->rootIndex()));
        // -1 means that no row is current.
        z.insert(QStringLiteral("currentRow"), v->currentIndex().isValid() ? v->currentIndex().row() : -1);
        QJsonArray zeilen;
        // At most 100 rows are copied to keep the answer small, while "rows" holds the full
        // number: a table of 250 rows reports 250 and sends 100.
        for (int r = 0; r < qMin(m->rowCount(v->rootIndex()), 100); ++r) {
            QJsonArray zellen;
            for (int c = 0; c < m->columnCount(v->rootIndex()); ++c)
                zellen.append(m->index(r, c, v->rootIndex()).data().toString());
            zeilen.append(zellen);
        }
        z.insert(QStringLiteral("cells"), zeilen);
        QJsonArray koepfe;
        for (int c = 0; c < m->columnCount(v->rootIndex()); ++c)
            koepfe.append(m->headerData(c, Qt::Horizontal).toString());
        z.insert(QStringLiteral("headers"), koepfe);
    }
    return z;
}

QJsonArray fenster()
{
    QJsonArray liste;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            liste.append(QJsonObject{{QStringLiteral("name"), w->objectName()},
                                     {QStringLiteral("class"), QLatin1String(w->metaObject()->className())},
                                     {QStringLiteral("title"), w->windowTitle()},
                                     {QStringLiteral("modal"), w == QApplication::activeModalWidget()}});
    return liste;
}

// Delivers one left-button event directly to the widget, with the point in the widget's own
// coordinates. sendEvent returns after the event has been handled, so the event can live on the
// stack.
void maus(QWidget* ziel, QEvent::Type art, const QPoint& punkt)
{
    // The button that caused the event and the buttons still held are separate values: on a
    // release the left button is the cause but is no longer down.
    QMouseEvent e(art, punkt, ziel->mapToGlobal(punkt), Qt::LeftButton,
                  art == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ziel, &e);
}

} // namespace

// Needs the application object to exist, since it becomes the parent that owns the controller.
// Without a name in the environment variable no server is opened.
void Teststeuerung::StartenFallsGewuenscht()
{
    const QString name = qEnvironmentVariable("ABLAVO_TEST_STEUERUNG");
    if (name.isEmpty())
        return;
    auto* steuerung = new Teststeuerung(qApp);
    // A run that ended abruptly can leave its socket file behind on Unix, and listen would then
    // fail because the name is taken.
    QLocalServer::removeServer(name);
    // A server that cannot listen only causes a warning; the program goes on without remote
    // control.
    if (!steuerung->m_server->listen(name))
        qWarning("Teststeuerung: %s", qPrintable(steuerung->m_server->errorString()));
}

Teststeuerung::Teststeuerung(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &Teststeuerung::neueVerbindung);
}

// One sender is served at a time, and a new connection takes the place of the previous one.
void Teststeuerung::neueVerbindung()
{
    while (QLocalSocket* neu = m_server->nextPendingConnection()) {
        if (m_socket)
            m_socket->deleteLater();
        m_socket = neu;
        // Half a line from the previous sender must not run into the first command of the new one.
        m_puffer.clear();
        connect(neu, &QLocalSocket::readyRead, this, &Teststeuerung::lesen);
        connect(neu, &QLocalSocket::disconnected, neu, &QObject::deleteLater);
    }
}

void Teststeuerung::lesen()
{
    // Not handled inside the socket's signal: a modal window opened by a command must not stop further reading.
    m_puffer += m_socket->readAll();
    // Each arrival queues its own call. If an earlier call has already used up the buffer, the
    // later one finds no line end and does nothing.
    QMetaObject::invokeMethod(this, &Teststeuerung::abarbeiten, Qt::QueuedConnection);
}

// Handles the complete lines in the buffer. A piece without a line end stays there until the rest
// arrives, so a command may come in several parts.
void Teststeuerung::abarbeiten()
{
    if (m_ausstehend > 0) {
        // An action answered before has not run yet; it goes first.
        QTimer::singleShot(1, this, &Teststeuerung::abarbeiten);
        return;
    }
    qsizetype ende;
    while (m_socket && (ende = m_puffer.indexOf('\n')) >= 0) {
        const QByteArray zeile = m_puffer.left(ende);
        // The line leaves the buffer before it is carried out, so a call that comes in through a
        // nested event loop does not run it a second time.
        m_puffer.remove(0, ende + 1);
        QJsonParseError fehler;
        const QJsonDocument doc = QJsonDocument::fromJson(zeile, &fehler);
        QJsonObject antwort = doc.isObject()
                                  ? ausfuehren(doc.object())
                                  : QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), fehler.errorString()}};
        // Checked again because the connection may have changed while the command was being
        // carried out.
        if (m_socket) {
            m_socket->write(QJsonDocument(antwort).toJson(QJsonDocument::Compact) + '\n');
            m_socket->flush();
        }
    }
}

// Carries out one command and returns its answer. "wait", "state" and "drop" need no widget of
// their own and come first; the others share the lookup, the check whether the command suits the
// widget, and the delayed start at the end. Their "ok" therefore means that the action was
// accepted, not that it has finished.
QJsonObject Teststeuerung::ausfuehren(const QJsonObject& b)
{
    const QString cmd = b.value(QLatin1String("cmd")).toString();
    QJsonObject ok{{QStringLiteral("ok"), true}};
    auto fehlerAntwort = [](const QString& text) {
        return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}};
    };
    if (cmd == QLatin1String("wait")) {
        // The answer is built after the wait, so the sender can use it as the signal that the time
        // is over.
        Wait(b.value(QLatin1String("ms")).toInt(0));
        return ok;
    }
    if (cmd == QLatin1String("state")) {
        QJsonArray widgets;
        for (const QJsonValue& v : b.value(QLatin1String("widgets")).toArray()) {
            QString f;
            QWidget* w = finden(v.toObject(), &f);
            // A widget that is not found still gets an entry, so the answers stay in the order of
            // the request and can be matched by position.
            widgets.append(w ? zustand(w) : QJsonObject{{QStringLiteral("found"), false}});
        }
        ok.insert(QStringLiteral("widgets"), widgets);
        ok.insert(QStringLiteral("windows"), fenster());
        if (const QWidget* f = QApplication::focusWidget())
            ok.insert(QStringLiteral("focus"), QJsonObject{{QStringLiteral("name"), f->objectName()},
                                                           {QStringLiteral("class"), QLatin1String(f->metaObject()->className())}});
        return ok;
    }

    if (cmd == QLatin1String("drop")) {
        QWidget* ziel = nullptr;
        // The main window is found by class, so the command needs no widget description.
        for (QWidget* oben : QApplication::topLevelWidgets())
            if (oben->inherits("TformMain"))
                ziel = oben;
        if (!ziel)
            return fehlerAntwort(QStringLiteral("kein Hauptfenster"));
        // Made-up drag data: "urls" (paths or addresses) as text/uri-list, "data" as format -> Base64 bytes.
        auto* daten = new QMimeData;
        QList<QUrl> adressen;
        for (const QJsonValue& v : b.value(QLatin1String("urls")).toArray()) {
            const QString text = v.toString();
            // A text beginning with a slash is a local path; anything else is read as a finished
            // address.
            adressen << (text.startsWith(u'/') ? QUrl::fromLocalFile(text) : QUrl(text));
        }
        // Without addresses the data carries no address list at all, so the receiver sees only the
        // formats given under "data".
        if (!adressen.isEmpty())
            daten->setUrls(adressen);
        const QJsonObject formate = b.value(QLatin1String("data")).toObject();
        for (auto it = formate.begin(); it != formate.end(); ++it)
            daten->setData(it.key(), QByteArray::fromBase64(it.value().toString().toLatin1()));
        QPointer<QWidget> fenster = ziel;
        // Put off until the event loop runs again, so that a dialog opened by the drop does not
        // hold back the answer.
        QTimer::singleShot(0, ziel, [fenster, daten] {
            if (fenster) {
                const QPoint mitte = fenster->rect().center();
                QDragEnterEvent betreten(mitte, Qt::CopyAction, daten, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(fenster, &betreten);
                // Sent whether or not the window accepted the enter event, so its drop handling is
                // reached in either case.
                QDropEvent ablegen(QPointF(mitte), Qt::CopyAction, daten, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(fenster, &ablegen);
            }
            // The events only borrow the data, so it may go only after both have been handled.
            delete daten;
        });
        return ok;
    }

    QString fehler;
    // A guarded pointer, because the widget can be destroyed between this lookup and the delayed
    // action. An unknown command without a matching widget also ends here, with the message about
    // the widget.
    QPointer<QWidget> w = finden(b, &fehler);
    if (!w)
        return fehlerAntwort(fehler);
    // The action runs after the answer has gone out.
    std::function<void()> aktion;
    if (cmd == QLatin1String("setText")) {
        const QString text = b.value(QLatin1String("text")).toString();
        // Setting the text in code emits textChanged but not textEdited, so handlers tied to real
        // typing do not run; the "key" command sends key events instead.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            aktion = [e, text] { e->setText(text); };
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            aktion = [t, text] { t->setPlainText(text); };
        else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
            aktion = [c, text] { c->setEditText(text); };
    } else if (cmd == QLatin1String("click")) {
        if (auto* k = qobject_cast<QAbstractButton*>(w))
            aktion = [k] { k->click(); };
    } else if (cmd == QLatin1String("check")) {
        // Without "checked" the box is to be switched on.
        const bool an = b.value(QLatin1String("checked")).toBool(true);
        if (auto* k = qobject_cast<QAbstractButton*>(w))
            aktion = [k, an] {
                // Clicks only when the state differs, since a click on a box already in the wanted
                // state would switch it back. Going through click() also emits the clicked signal,
                // which setChecked would not.
                if (k->isChecked() != an)
                    k->click();
            };
    } else if (cmd == QLatin1String("selectRow")) {
        auto* v = qobject_cast<QAbstractItemView*>(w);
        const int zeile = b.value(QLatin1String("row")).toInt();
        // A row past the end is refused at once with an error, so the sender does not take an "ok"
        // for a selection that never happens.
        if (v && v->model() && zeile < v->model()->rowCount(v->rootIndex()))
            aktion = [v, zeile] {
                const QModelIndex i = v->model()->index(zeile, 0, v->rootIndex());
                v->setFocus();
                // Makes the first cell current and selects its whole row, dropping the earlier
                // selection.
                v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
                // As a user's click on the row.
                emit v->clicked(i);
            };
        else if (v)
            return fehlerAntwort(QStringLiteral("keine Zeile %1").arg(zeile));
    } else if (cmd == QLatin1String("setCurrentIndex")) {
        const int index = b.value(QLatin1String("index")).toInt();
        if (auto* c = qobject_cast<QComboBox*>(w))
            aktion = [c, index] {
                c->setCurrentIndex(index);
                // Qt emits activated only for a choice made by the user, so it is emitted by hand
                // to reach the handlers that listen for it.
                emit c->activated(index);
            };
        else if (auto* t = qobject_cast<QTabWidget*>(w))
            aktion = [t, index] { t->setCurrentIndex(index); };
    } else if (cmd == QLatin1String("setCurrentText")) {
        const QString text = b.value(QLatin1String("text")).toString();
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Compares the whole entry including its letter case.
            const int index = c->findText(text);
            if (index < 0 && !c->isEditable())
                return fehlerAntwort(QStringLiteral("kein Eintrag: ") + text);
            aktion = [c, index, text] {
                // An editable box accepts a text outside its list. It is entered as typed text,
                // and activated is not emitted because no entry was chosen.
                if (index < 0) {
                    c->setEditText(text);
                    return;
                }
                c->setCurrentIndex(index);
                emit c->activated(index);
            };
        }
    } else if (cmd == QLatin1String("doubleClick")) {
        QWidget* ziel = w;
        QPoint punkt = w->rect().center();
        // With "row" the click goes to the first cell of that row, otherwise to the middle of the
        // widget. An item view receives its mouse events through the viewport, and visualRect
        // counts in the viewport's coordinates, so target and point have to change together.
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && b.contains(QLatin1String("row"))) {
            const QModelIndex i = v->model()->index(b.value(QLatin1String("row")).toInt(), 0, v->rootIndex());
            ziel = v->viewport();
            punkt = v->visualRect(i).center();
        }
        QPointer<QWidget> z = ziel;
        aktion = [z, punkt] {
            // The order Qt delivers for a real double click: press, release, double click,
            // release. The target is tested before each event because handling the one before may
            // have closed its window.
            for (QEvent::Type art : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                     QEvent::MouseButtonRelease})
                if (z)
                    maus(z, art, punkt);
        };
    } else if (cmd == QLatin1String("trigger")) {
        // A menu or tool action of the window, by its text.
        const QString text = b.value(QLatin1String("text")).toString();
        // Compares the text as the action stores it, including the mark for the shortcut letter:
        // "&Datei" is not found as "Datei". The first match is used, and actions in submenus below
        // the widget are searched too.
        for (QAction* a : w->findChildren<QAction*>()) {
            if (a->text() == text) {
                QPointer<QAction> p = a;
                aktion = [p] {
                    if (p)
                        p->trigger();
                };
                break;
            }
        }
        if (!aktion)
            return fehlerAntwort(QStringLiteral("keine Aktion: ") + text);
    } else if (cmd == QLatin1String("key")) {
        const QKeySequence folge = QKeySequence::fromString(b.value(QLatin1String("key")).toString());
        if (folge.isEmpty())
            return fehlerAntwort(QStringLiteral("unbekannte Taste"));
        // Only the first combination of a sequence is sent: "Ctrl+K, Ctrl+C" gives Ctrl+K.
        const QKeyCombination taste = folge[0];
        // The event does not derive its text from the key. To type a letter into a field the
        // sender gives both "key" and "text"; without the text the field has nothing to insert.
        const QString text = b.value(QLatin1String("text")).toString();
        aktion = [w, taste, text] {
            for (QEvent::Type art : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent e(art, taste.key(), taste.keyboardModifiers(), text);
                if (w)
                    QApplication::sendEvent(w, &e);
            }
        };
    } else {
        return fehlerAntwort(QStringLiteral("unbekannter Befehl: ") + cmd);
    }
    // For example "click" on a label, or "setText" on a combo box that is not editable.
    if (!aktion)
        return fehlerAntwort(QStringLiteral("%1 passt nicht zu %2").arg(cmd, QLatin1String(w->metaObject()->className())));
    // Counted before the answer goes out, so a command arriving right after it finds the action
    // still pending.
    ++m_ausstehend;
    QTimer::singleShot(0, this, [this, w, aktion] {
        // Lowered before the action runs, not after it. An action that opens a modal dialog
        // returns only when the dialog closes, and the commands meant to operate that dialog would
        // otherwise wait for it forever.
        --m_ausstehend;
        // The actions hold plain pointers to this same widget, so this test also protects the
        // branches that do not check for themselves.
        if (w)
            aktion();
    });
    return ok;
}

#endif
