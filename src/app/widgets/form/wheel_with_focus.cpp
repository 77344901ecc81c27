#include "app/widgets/form/wheel_with_focus.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

class WheelWithFocus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || !watched->isWidgetType() || static_cast<QWidget *>(watched)->hasFocus())
            return false;
        // Taken from the control and left unaccepted: the application hands it on to the
        // control's parents, up to the scrolling page.
        event->ignore();
        return true;
    }
};

}  // namespace

void takeWheelOnlyWithFocus(QWidget *control)
{
    control->installEventFilter(new WheelWithFocus(control));
}
