/*
 * Turns registered widgets into drop targets through an event filter, which consumes their drag
 * and drop events so that the widgets' own handlers do not see them. Drag enter evaluates the data
 * once and keeps the record in m_rec, which the moves update and report. The drop evaluates the
 * data anew into a record of its own, passes it to OnDrop and then clears it.
 */
#include "platform/abwurfziel.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>

TShellDropZiel::TShellDropZiel(QObject* parent) : QObject(parent) {}

void TShellDropZiel::Registrieren(QWidget* control)
{
    if (!control || Controls().contains(control))
        return;
    m_controls << control;
    control->setAcceptDrops(true);
    control->installEventFilter(this);
}

// A null pointer is useful too: it removes the entries whose widgets have been destroyed, as their
// QPointers have become null.
void TShellDropZiel::Entfernen(QWidget* control)
{
    m_controls.removeAll(control);
    if (control) {
        control->removeEventFilter(this);
        control->setAcceptDrops(false);
    }
}

QList<QWidget*> TShellDropZiel::Controls() const
{
    QList<QWidget*> liste;
    for (const QPointer<QWidget>& c : m_controls)
        if (c)
            liste << c;
    return liste;
}

bool TShellDropZiel::verwendbar(const QMimeData& daten)
{
    // Each format is looked for under its plain name and under the name Qt gives to native Windows
    // clipboard formats.
    for (const char* format : {"FileGroupDescriptor", "FileGroupDescriptorW"})
        if (daten.hasFormat(QString::fromLatin1(format)) ||
            daten.hasFormat(QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(QLatin1String(format))))
            return true;
    return daten.hasFormat(QStringLiteral("text/uri-list")) || daten.hasFormat(QStringLiteral("message/rfc822"));
}

Qt::DropAction TShellDropZiel::wirkung(const TDropRec& rec) const
{
    if (rec.DropSource == TDropSource::dsURL)
        return Qt::LinkAction;
    switch (Dropper.DragCursor) {
    case TDragCursor::dgMove:
        return Qt::MoveAction;
    case TDragCursor::dgLink:
        return Qt::LinkAction;
    case TDragCursor::dgCopy:
        break;
    }
    return Qt::CopyAction;
}

void TShellDropZiel::leeren(TDropRec& rec) const
{
    // Only files flagged ftTemporary are deleted, so dropped files that already existed stay.
    // value() yields 0 for a missing type, which keeps the file.
    if (rec.RemoveTemporary)
        for (qsizetype i = 0; i < rec.Files.size(); ++i)
            if (rec.FileTypes.value(i) & ftTemporary)
                QFile::remove(rec.Files.at(i));
    rec = TDropRec();
}

bool TShellDropZiel::eventFilter(QObject* objekt, QEvent* ereignis)
{
    auto* control = qobject_cast<QWidget*>(objekt);
    if (!control || !Controls().contains(control))
        return QObject::eventFilter(objekt, ereignis);
    switch (ereignis->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(ereignis);
        if (!verwendbar(*e->mimeData())) {
            e->ignore();
            return true;
        }
        m_rec = Dropper.ProcessDrop(*e->mimeData(), TDropState::dsEnter);
        m_rec.Pt = e->position().toPoint();
        m_rec.Button = (e->buttons() & Qt::RightButton) ? Qt::RightButton
                       : (e->buttons() & Qt::MiddleButton) ? Qt::MiddleButton
                                                            : Qt::LeftButton;
        m_rec.Shift = e->modifiers();
        if (OnDragEnter && !OnDragEnter(m_rec, control)) {
            m_rec = TDropRec();
            e->ignore();
            return true;
        }
        e->setDropAction(wirkung(m_rec));
        e->accept();
        return true;
    }
    // Only the position is updated here; button and modifier keys stay as they were at drag enter.
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(ereignis);
        m_rec.Pt = e->position().toPoint();
        if (OnDragOver)
            OnDragOver(m_rec, control);
        e->setDropAction(wirkung(m_rec));
        e->accept();
        return true;
    }
    case QEvent::DragLeave:
        // Leaving while the cursor is still over the control: the drag was cancelled.
        if (control->rect().contains(control->mapFromGlobal(QCursor::pos()))) {
            if (OnCancelDrag)
                OnCancelDrag(control);
            m_rec = TDropRec();
        } else if (OnDragLeave) {
            OnDragLeave(control);
        }
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(ereignis);
        TDropRec rec = Dropper.ProcessDrop(*e->mimeData(), TDropState::dsDrop);
        rec.Pt = e->position().toPoint();
        rec.Shift = e->modifiers();
        // The temporary files live only until OnDrop returns, so a handler that needs them longer
        // has to copy them.
        rec.RemoveTemporary = true;
        if (OnDrop)
            OnDrop(rec, control);
        // The effect has to be worked out before leeren, which resets the drop source it depends
        // on.
        e->setDropAction(wirkung(rec));
        e->accept();
        leeren(rec);
        m_rec = TDropRec();
        return true;
    }
    default:
        return QObject::eventFilter(objekt, ereignis);
    }
}
