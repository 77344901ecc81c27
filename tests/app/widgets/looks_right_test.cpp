// The picture checks of the screenshot tests find what a person would: a cut label, a
// text painted shortened, a child past the window's edge, a text too faint for its
// surface; and pass a window that has none of these.
#include "support/ui/looks_right.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A chip that paints its text shortened to its width, as a narrow chip does.
class ShortenedChip final : public QWidget {
public:
    // The fixed 60 by 24 size keeps the longer text of the test from fitting, so the paint below
    // has to shorten it.
    explicit ShortenedChip(QString text) : text_(std::move(text)) { setFixedSize(60, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(Qt::black);
        // The string is shortened before it is drawn, so what reaches the painter already fits the
        // width and only its ellipsis tells that text is missing.
        p.drawText(rect(), Qt::AlignCenter, fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
};

// The failures `check` reports, caught instead of failing this test.
std::vector<std::string> looksRightFailures(QWidget *widget, const LooksRightOptions &options = {})
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // The check reports through gtest instead of returning a result, so the reporter in this
        // block has to be alive during the call.
        expectLooksRight(widget, QString(), options);
    }
    // The block has ended, so gtest's usual reporter is back and later failures count against the
    // running test again.
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

// An empty list gives false, so a test expecting a message fails when the check reported nothing.
bool anyContains(const std::vector<std::string> &messages, const std::string &part)
{
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string &m) { return m.find(part) != std::string::npos; });
}

class LooksRightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(320, 200);
        // The window fills itself with white and its children inherit the black text colour, which
        // gives each test a known surface.
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        window.setPalette(palette);
    }
    // Call it after the children are added: Qt leaves a child hidden when it is created under a
    // window already shown. The rounds of events deliver pending layout and paint work before the
    // check.
    void show()
    {
        window.show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QLabel *label(const QString &text, QRect geometry)
    {
        auto *l = new QLabel(text, &window);
        l->setGeometry(geometry);
        return l;
    }

    QWidget window;
};

} // namespace

TEST_F(LooksRightTest, AWindowWhoseTextsFitAndShowPasses)
{
    label(QStringLiteral("Thunderstorm"), QRect(10, 10, 200, 30));
    auto *button = new QPushButton(QStringLiteral("Save"), &window);
    button->setGeometry(10, 60, button->sizeHint().width() + 10, button->sizeHint().height());
    show();
    // Called directly, without the interceptor, so a reported failure fails this test.
    expectLooksRight(&window, QStringLiteral("fine"));
}

TEST_F(LooksRightTest, ALabelTooNarrowForItsTextIsCut)
{
    label(QStringLiteral("Thunderstorm"), QRect(10, 10, 40, 30));
    show();
    EXPECT_TRUE(anyContains(looksRightFailures(&window), "cuts \"Thunderstorm\""));
}

TEST_F(LooksRightTest, ATextPaintedShortenedIsFound)
{
    auto *chip = new ShortenedChip(QStringLiteral("Pure white noise"));
    chip->setParent(&window);
    chip->move(10, 10);
    show();
    EXPECT_TRUE(anyContains(looksRightFailures(&window), "shortened"));
    chip->setObjectName(QStringLiteral("longTitle"));
    LooksRightOptions options;
    // The exemption goes by object name, and the empty list also requires that the chip causes no
    // other failure.
    options.mayElide = {QStringLiteral("longTitle")};
    EXPECT_TRUE(looksRightFailures(&window, options).empty()) << "a text of the author's may be shortened";
}

TEST_F(LooksRightTest, AChildPastTheWindowsEdgeIsFound)
{
    auto *panel = new QWidget(&window);
    // The panel spans 280 + 100 = 380 by 150 + 100 = 250, beyond the 320 by 200 window on both
    // axes.
    panel->setGeometry(280, 150, 100, 100);
    show();
    EXPECT_TRUE(anyContains(looksRightFailures(&window), "lies outside the window"));
}

TEST_F(LooksRightTest, AFaintTextOnItsSurfaceIsFound)
{
    QLabel *faint = label(QStringLiteral("Hint"), QRect(10, 10, 200, 30));
    QPalette palette = faint->palette();
    palette.setColor(QPalette::WindowText, QColor(0xdd, 0xdd, 0xdd));
    faint->setPalette(palette);
    show();
    EXPECT_TRUE(anyContains(looksRightFailures(&window), "contrast"));
    // By the WCAG formula, white on black gives (1 + 0.05) / (0 + 0.05) = 21, the highest ratio
    // possible.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

TEST_F(LooksRightTest, AWrappedLabelShowingAShortenedTextIsFound)
{
    // The ellipsis is part of the label's own text, so the finding cannot depend on the label
    // being too small.
    QLabel *title = label(QStringLiteral("Travel notes from the long summer by th\u2026"), QRect(10, 10, 150, 60));
    title->setWordWrap(true);
    show();
    EXPECT_TRUE(anyContains(looksRightFailures(&window), "shortened"));
}
