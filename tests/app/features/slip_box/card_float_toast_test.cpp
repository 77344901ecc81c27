// The toasts of the card window as the author sees them: the window may be see-through
// (the opacity setting), and the desktop behind it is then blended into all it draws.
#include "card_float_fixture.h"

#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/styled_toast.h"
#include "support/ui/looks_right.h"

#include <QImage>

namespace {

class CardFloatToastTest : public CardFloatFixture {};

// What the desktop shows of a colour drawn in a window of this opacity over `behind`.
QColor seenOver(QColor drawn, double opacity, QColor behind)
{
    const auto mix = [opacity](int front, int back) { return qRound(front * opacity + back * (1.0 - opacity)); };
    return QColor(mix(drawn.red(), behind.red()), mix(drawn.green(), behind.green()),
                  mix(drawn.blue(), behind.blue()));
}

TEST_F(CardFloatToastTest, TheWatcherToastStaysReadableOnASeeThroughWindow)
{
    const struct {
        const char *look;
        bool dark;
        int opacity;  // the setting, percent
    } cases[] = {
        {"light, the default opacity", false, 87}, {"dark, the default opacity", true, 87},
        {"light, nearly clear", false, 30},        {"dark, nearly clear", true, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.look);
        applyTheme(c.dark ? DefaultTheme().darkTheme() : DefaultTheme().lightTheme());
        DesktopSetting setting;
        setting.enableWindowOpacity = true;
        setting.windowOpacity = c.opacity;
        setProfile(setting);
        // As the card route applies it.
        windowManager->setOpacity(c.opacity / 100.0);
        open();

        screen->clipboardWatcherButton()->click();
        processEvents();
        auto *toast = qobject_cast<StyledToast *>(OverlayHost::installed()->currentToast());
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->message(), VeluLocalizations().clipboardWatcherOn());
        const QImage picture = window().grab().toImage();
        const QRect box = QRect(toast->mapTo(&window(), toast->boxRect().topLeft()), toast->boxRect().size());
        // The ground beside the text, and the ink: the pixel of the box furthest from it.
        const QColor ground = picture.pixelColor(box.left() + 6, box.center().y());
        QColor ink = ground;
        for (int y = box.top() + 4; y < box.bottom() - 4; ++y)
            for (int x = box.left() + 12; x < box.right() - 12; ++x)
                if (contrastRatio(picture.pixelColor(x, y), ground) > contrastRatio(ink, ground))
                    ink = picture.pixelColor(x, y);
        const double shown = windowManager->opacity();
        for (const QColor behind : {QColor(Qt::white), QColor(Qt::black), QColor(0xE8, 0xF0, 0xF8)}) {
            const double contrast = contrastRatio(seenOver(ink, shown, behind), seenOver(ground, shown, behind));
            EXPECT_GE(contrast, 4.5) << "over " << behind.name().toStdString() << " at opacity " << shown << ": ink "
                                     << ink.name().toStdString() << " on " << ground.name().toStdString();
        }

        // Once the toast is gone the window is as see-through as the author set it.
        shownToasts();
        EXPECT_EQ(OverlayHost::installed()->currentToast(), nullptr);
        EXPECT_DOUBLE_EQ(windowManager->opacity(), c.opacity / 100.0);
        setWatcher(false);
    }
    applyTheme(DefaultTheme().lightTheme());
}

}  // namespace
