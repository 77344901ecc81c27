#pragma once

#include <QString>
#include <QWidget>

#include <functional>

// For a test that builds a screen without a part another feature gives it (a button of
// its toolbar): a factory of a hidden, empty widget of the part's name, which takes no
// room in the screen's layout.
inline std::function<QWidget *(QWidget *)> standIn(const char *name)
{
    return [name](QWidget *parent) {
        auto *widget = new QWidget(parent);
        widget->setObjectName(QString::fromLatin1(name));
        widget->hide();
        return widget;
    };
}
