#pragma once

#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/overlay/form_dialog.h"

#include <QCoroTask>
#include <QString>
#include <functional>

class SlipBoxCubit;

// Sets the title of the next quick-capture card: one title field, required, 1 to 100
// characters, and not the title of another card of the user (asked of the slip box;
// a lookup that fails counts as no such card). The unchanged title closes the dialog
// without asking.
class CardFloatTitleDialog : public FormDialog {
    Q_OBJECT

public:
    using OnSave = std::function<void(const QString &title)>;

    // An empty title shows the present local time as "yyyyMMddHHmmss".
    CardFloatTitleDialog(OnSave onSave, const QString &title, SlipBoxCubit *slipBox, QString userId,
                         QWidget *parent = nullptr);

    QString initialTitle() const { return initialTitle_; }
    // Validates and, when the title is new, looks it up (the confirm button and Enter).
    void save();

    // The time stamp of a card without a chosen title, at the clock's present local time.
    static QString timeStamp();

private:
    QCoro::Task<void> saveFlow();

    OnSave onSave_;
    QString initialTitle_;
    SlipBoxCubit *slipBox_;
    QString userId_;
    bool saving_ = false;
};
