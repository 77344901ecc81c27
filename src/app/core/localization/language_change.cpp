/*
 * Attaches an event filter object to a widget, which runs the given callback whenever that widget
 * receives a language change.
 */
#include "app/core/localization/language_change.h"

#include <QEvent>
#include <QWidget>

namespace {
// Watches its parent widget: a child, so it goes with it.
class LanguageChangeWatch final : public QObject {
public:
    LanguageChangeWatch(QWidget *widget, std::function<void()> retranslate)
        : QObject(widget), retranslate_(std::move(retranslate))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::LanguageChange && retranslate_)
            retranslate_();
        // False lets the event go on to the widget, so its own handling still runs.
        return false;
    }

private:
    std::function<void()> retranslate_;
};
} // namespace

void onLanguageChange(QWidget *widget, std::function<void()> retranslate)
{
    // The widget owns the watch as its parent; a null widget gets none.
    if (widget)
        new LanguageChangeWatch(widget, std::move(retranslate));
}
