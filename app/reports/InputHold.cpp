/*
 * Drops user input throughout the application for as long as an InputHold object exists. The
 * constructor installs the object as an event filter on the application and the destructor takes
 * it off again. While processPending lets the event loop run, eventFilter sees events before their
 * receivers do, and its return value true means that the event goes no further.
 */
#include "InputHold.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace kiva {

namespace {

bool isEscape(const QEvent *event)
{
    // The cast is valid for key events alone; KeyPress, KeyRelease and ShortcutOverride, the types
    // it is called for, all arrive as QKeyEvent.
    return static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

} // namespace

InputHold::InputHold()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

InputHold::~InputHold()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void InputHold::processPending()
{
    QCoreApplication::processEvents();
}

bool InputHold::eventFilter(QObject *, QEvent *event)
{
    // Only what comes from the window system is the user's; events the
    // program sends itself pass.
    if (!event->spontaneous() || QGuiApplication::modalWindow() != nullptr)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return !isEscape(event);
    case QEvent::ShortcutOverride:
        // Escape goes to the window as a key, never to a shortcut.
        if (isEscape(event)) {
            event->accept();
            return false;
        }
        return true;
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    // A click on a window's close button is dropped too, so the window stays open under the
    // running loop.
    case QEvent::Close:
        return true;
    default:
        // Painting, resizing and the like pass, so windows keep redrawing.
        return false;
    }
}

} // namespace kiva
