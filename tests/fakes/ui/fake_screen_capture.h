#pragma once

#include "app/core/platform/screen_capture.h"

#include <QFile>
#include <QImage>
#include <QStringList>

// "Captures" by writing a small picture to the given path, or answers that the user
// cancelled or that the system offers no capture, as the test sets; remembers each path
// it was asked to fill.
class FakeScreenCapture final : public ScreenCapture {
public:
    QCoro::Task<Result> capture(QString path) override
    {
        paths.append(path);
        if (result == Result::captured) {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::black);
            picture.save(path, "JPG");
            existedWhileCaptured = QFile::exists(path);
        }
        co_return result;
    }
    Result result = Result::captured;
    QStringList paths;
    bool existedWhileCaptured = false;
};
