#pragma once

#include "app/features/editor/rozedizeru/text_editing_controller.h"

#include <QPointer>

class QTextEdit;

// Zen mode's text controller: the flow-mode switch and how strongly the lines other
// than the caret's are dimmed (0.1, or 0 in flow mode: they disappear).
class ZenTextEditingController final : public TextEditingController {
    Q_OBJECT

public:
    explicit ZenTextEditingController(QString initialText, QObject *parent = nullptr,
                                      qreal lineHeight = lineHeightFactor * 16);

    bool isFlowMode() const { return flowMode_; }
    qreal dimOpacity() const { return flowMode_ ? 0.0 : 0.1; }
    void toggleFlowMode() override;

    // Dims the lines of `field` (which shows this controller's document) other than the
    // one holding the selection's base, following the caret, the text, flow mode and
    // the look. Only the caret's line and the two ranges around it are touched, so the
    // cost per key does not grow with the text.
    void attach(QTextEdit *field);

Q_SIGNALS:
    void flowModeChanged(bool on);

private:
    void applyDimming();

    bool flowMode_ = false;
    QPointer<QTextEdit> field_;
};
