#pragma once

#include "platform/dropdaten.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// The drop-target mode of TShellDropper for any widgets: registered controls accept drags of files, virtual files
// and addresses, show the effect DragCursor names (an address: "link") and report the drag through the events.
// After OnDrop the record is cleared, which deletes the virtual files written for it.
class TShellDropZiel final : public QObject
{
    Q_OBJECT
public:
    explicit TShellDropZiel(QObject* parent = nullptr);

    dropdaten::TShellDropper Dropper;
    // A control joins as an enabled TDropControl; a control that goes is removed by itself.
    void Registrieren(QWidget* control);
    void Entfernen(QWidget* control);
    QList<QWidget*> Controls() const;

    // OnDragEnter may refuse the drag (false).
    std::function<bool(const TDropRec&, QWidget*)> OnDragEnter;
    std::function<void(const TDropRec&, QWidget*)> OnDragOver;
    std::function<void(QWidget*)> OnDragLeave;
    std::function<void(QWidget*)> OnCancelDrag;
    std::function<void(const TDropRec&, QWidget*)> OnDrop;

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    Qt::DropAction wirkung(const TDropRec& rec) const;
    static bool verwendbar(const QMimeData& daten);
    void leeren(TDropRec& rec) const;

    QList<QPointer<QWidget>> m_controls;
    TDropRec m_rec;
};
