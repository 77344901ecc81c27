#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// The product name typed out character by character behind a "," cursor, twice, each
// run followed by a pause of a second; then the whole name stays, cursor hidden.
class TypewriterTitle : public QWidget {
    Q_OBJECT
public:
    static constexpr int stepMs = 50;
    static constexpr int extraSteps = 8; // the cursor blinks during these
    static constexpr int pauseMs = 1000;
    static constexpr int runs = 2;

    struct Frame {
        int shown = 0;          // leading characters shown
        bool cursorVisible = false;
        bool operator==(const Frame &) const = default;
    };

    // One run's frame at progress p (clamped to 0..1) for a text of `characters`.
    static Frame frameAtProgress(double p, int characters);
    // The frame `elapsedMs` after the start of the first run.
    static Frame frameAt(qint64 elapsedMs, int characters);
    // User-perceived characters.
    static int characterCount(const QString &text);

    explicit TypewriterTitle(QString text = {}, QWidget *parent = nullptr);

    QString text() const { return text_; }
    Frame frame() const { return frame_; }
    // Stops the animation at one frame (a picture of one moment).
    void holdFrame(Frame frame);
    // Whether the animation has come to its final frame.
    bool isFinished() const { return !ticker_.isActive(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void tick();
    QFont titleFont() const;

    QString text_;
    QStringList graphemes_;
    Frame frame_;
    QElapsedTimer clock_;
    QTimer ticker_;
    bool started_ = false;
};
