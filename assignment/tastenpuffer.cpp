/*
 * Swallows waiting keyboard input by processing pending events under an application-wide filter;
 * other events are delivered as usual, so their handlers run inside this call.
 */
#include "assignment/tastenpuffer.h"

#include <QApplication>
#include <QEvent>

namespace {

class Tastenfresser final : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // Qt sends this ahead of a key press, so it is dropped as well.
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

void ClearKeyboardBuffer()
{
    Tastenfresser fresser;
    qApp->installEventFilter(&fresser);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&fresser);
}
