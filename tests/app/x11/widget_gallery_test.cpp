// Pictures of the shared widgets on a real X server, in both looks and both languages,
// written to <build>/screenshots/ for a person to look at. Runs in the "x11" test group
// (tests/tests_x11.cmake) under Xvfb.
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/locale.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/context_menu/desktop_context_menu.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/form_text_field.h"
#include "app/widgets/menu/popup_menu.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/dialog_title.h"
#include "app/widgets/overlay/form_dialog.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/snack_button.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_loading.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/overlay/styled_tooltip.h"
#include "app/widgets/placeholder/empty_data_place_holder.h"
#include "app/widgets/placeholder/loading_indicator.h"
#include "app/widgets/placeholder/styled_shimmer.h"
#include "app/widgets/word_count/word_count_text.h"
#include "core/platform/platform_services.h"
#include "domain/entities/profile.h"
#include "fakes/manual_delay.h"
#include "support/async.h"
#include "screenshot_checks.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Look {
    const char *name;
    bool dark;
};
struct Language {
    const char *name;
    const char *locale;
};

class WidgetGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            if (!qEnvironmentVariableIsEmpty("CI")) FAIL() << "the x11 group needs an X server (xcb), got "
                                                            << QGuiApplication::platformName().toStdString();
            GTEST_SKIP() << "needs an X server; run through the x11 test group";
        }
        Motion::scale = 0;  // still spinners and shimmers: stable pictures
        PlatformServices::setDelay(std::make_shared<ManualDelay>());
        dir = QStringLiteral(VELUMARK_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
    }

    void TearDown() override
    {
        PlatformServices::reset();
        Motion::scale = 1;
    }

    void prepare(const Look &look, const Language &language)
    {
        awaitTask(VeluLocalizations::load(Locale::fromName(QString::fromLatin1(language.locale))));
        const DefaultTheme theme;
        applyTheme(look.dark ? theme.darkTheme() : theme.lightTheme());
        window = std::make_unique<QWidget>();
        window->setObjectName("galleryWindow");
        window->setAutoFillBackground(true);
        window->resize(1180, 760);
        window->move(0, 0);
        // The pointer rests outside the window, so nothing shows hovered by chance.
        QCursor::setPos(1275, 795);
    }

    void shoot(const QString &scene, const Look &look, const Language &language)
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        const QString path = QStringLiteral("%1/widgets-%2-%3-%4.png")
                                 .arg(dir, scene, QString::fromLatin1(look.name), QString::fromLatin1(language.name));
        const QImage picture = window->grab().toImage();
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
        // Something was drawn: more than the window background shows.
        EXPECT_GT(sampledPixelsUnlikeTheCorner(picture), 500) << path.toStdString();
        window.reset();
        QCoreApplication::processEvents();
    }

    static QLabel *caption(const QString &text)
    {
        auto *label = new QLabel(text);
        QFont f = label->font();
        f.setPixelSize(11);
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, currentTokens().neutralGrey);
        label->setPalette(pal);
        return label;
    }

    QString dir;
    std::unique_ptr<QWidget> window;
};

const Look looks[] = {{"light", false}, {"dark", true}};
const Language languages[] = {{"en", "en_US"}, {"zh", "zh_CN"}};

TEST_F(WidgetGallery, Widgets)
{
    for (const Look &look : looks) {
        for (const Language &language : languages) {
            prepare(look, language);
            const VeluLocalizations l10n;
            auto *content = new QWidget;
            auto *grid = new QGridLayout(content);
            grid->setContentsMargins(32, 24, 32, 24);
            grid->setHorizontalSpacing(28);
            grid->setVerticalSpacing(12);

            // Buttons.
            grid->addWidget(caption("LoadingElevatedButton / StyledElevatedButton / LoadingTextButton"), 0, 0, 1, 3);
            auto *buttons = new QHBoxLayout;
            buttons->setSpacing(20);
            buttons->addWidget(new LoadingElevatedButton([] {}, {.label = l10n.login()}));
            auto *busy = new LoadingElevatedButton([] {}, {.label = l10n.login()});
            busy->start();
            buttons->addWidget(busy);
            buttons->addWidget(new StyledElevatedButton([] {}, l10n.confirm(), 150, 40, Glyphs::check));
            buttons->addWidget(new StyledElevatedButton([] {}, l10n.search()));
            buttons->addWidget(LoadingTextButton::withText([] {}, l10n.confirm()));
            auto *spinning = LoadingTextButton::withText([] {}, l10n.confirm());
            spinning->loading();
            buttons->addWidget(spinning);
            buttons->addStretch(1);
            grid->addLayout(buttons, 1, 0, 1, 3);

            // Icon buttons, snack bar, pop-up trigger, title.
            grid->addWidget(caption("HoverIconButton / SnackButton / PopupMenu / DialogTitle"), 2, 0, 1, 3);
            auto *icons = new QHBoxLayout;
            icons->setSpacing(10);
            for (const QString &glyph : {Glyphs::close, Glyphs::search, Glyphs::settings, Glyphs::edit,
                                         Glyphs::delete_, Glyphs::copy, Glyphs::exportFile, Glyphs::sync}) {
                icons->addWidget(new HoverIconButton(glyph, [] {}, 16, std::nullopt, l10n.close()));
            }
            auto *hovered = new HoverIconButton(Glyphs::eye, [] {}, 16);
            icons->addWidget(hovered);
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(hovered, &enter);
            icons->addSpacing(24);
            auto *bar = new QHBoxLayout;
            bar->setSpacing(0);
            bar->addWidget(new SnackButton(true, false, Glyphs::close, [] {}, l10n.close()));
            bar->addWidget(new SnackButton(false, true, Glyphs::sync, [] {}, l10n.sync()));
            icons->addLayout(bar);
            icons->addSpacing(24);
            icons->addWidget(new PopupMenu({}, new HoverIconButton(Glyphs::more, [] {}, 18)));
            icons->addSpacing(24);
            icons->addWidget(new DialogTitle(l10n.setting()));
            icons->addStretch(1);
            grid->addLayout(icons, 3, 0, 1, 3);

            // Placeholders and the word count.
            grid->addWidget(caption("LoadingIndicator / StyledShimmer / WordCountText"), 4, 0);
            auto *small = new QHBoxLayout;
            small->setSpacing(16);
            small->addWidget(new LoadingIndicator);
            small->addWidget(StyledShimmer::round());
            small->addWidget(new StyledShimmer(120, 16, 4));
            auto *count = new WordCountText(QStringLiteral("写作就像马拉松 Writing is like a marathon"), 480, false);
            small->addWidget(count);
            small->addStretch(1);
            grid->addLayout(small, 5, 0);
            grid->addWidget(caption("ListShimmer"), 6, 0);
            grid->addWidget(new ListShimmer, 7, 0, Qt::AlignTop | Qt::AlignLeft);
            grid->addWidget(caption("EmptyDataPlaceHolder"), 4, 1);
            auto *empty = new EmptyDataPlaceHolder;
            empty->setMinimumSize(300, 300);
            grid->addWidget(empty, 5, 1, 3, 1);
            grid->addWidget(caption("DesktopContextMenu"), 4, 2);
            auto *rows = new QLabel(l10n.untitledPage());
            rows->setMinimumSize(240, 300);
            rows->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            grid->addWidget(new DesktopContextMenu(rows, {}), 5, 2, 3, 1);
            grid->setRowStretch(7, 1);
            grid->setColumnStretch(0, 1);

            auto *overlay = new DesktopContextMenuOverlay(content, window.get());
            overlay->setGeometry(window->rect());
            window->show();
            QCoreApplication::processEvents();
            // A right-click on the row region opens its menu where the pointer went down.
            const QPoint at = rows->mapTo(window.get(), QPoint(220, 40));
            QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, at);
            QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, at);
            overlay->showMenu({
                {Glyphs::edit, l10n.edit(), [] {}},
                {Glyphs::add, l10n.notebook(), [] {}},
                DesktopContextMenuItem::divider(),
                {Glyphs::exportFile, l10n.export_(), [] {}, QStringLiteral("Ctrl+Alt+E")},
                {Glyphs::delete_, l10n.delete_(), [] {}},
            });
            shoot("gallery", look, language);
        }
    }
}

TEST_F(WidgetGallery, DialogsAndToasts)
{
    for (const Look &look : looks) {
        for (const Language &language : languages) {
            prepare(look, language);
            const VeluLocalizations l10n;
            auto *page = new QLabel(l10n.writeSomething(), window.get());
            page->setGeometry(40, 40, 600, 40);
            new OverlayHost(window.get());
            auto *body = new QLabel(l10n.confirmRestore());
            body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            StyledDialog::show(new StyledDialog(l10n.setting(), body));
            StyledDialog::show(new ConfirmDialog(l10n.confirmDelete(), [] {}));
            StyledToast::success(l10n.restoreSuccess());
            shoot("dialogs", look, language);
        }
    }
}

TEST_F(WidgetGallery, FormsLoadingAndTooltips)
{
    for (const Look &look : looks) {
        for (const Language &language : languages) {
            prepare(look, language);
            const VeluLocalizations l10n;
            auto *anchor = new StyledElevatedButton([] {}, l10n.sync(), std::nullopt, std::nullopt, Glyphs::sync,
                                                    window.get());
            anchor->move(900, 40);
            new OverlayHost(window.get());
            window->show();
            QCoreApplication::processEvents();
            auto *form = new Form;
            auto *title = new FormTextField("title", Validators::required(l10n.requiredField()));
            title->lineEdit()->setPlaceholderText(l10n.title());
            form->addField(title);
            auto *name = new FormTextField("name", {}, l10n.untitledPage());
            form->addField(name);
            auto *dialog = new FormDialog(form, [](FormDialogKey) {}, FormDialogOptions{.title = l10n.notebook()});
            StyledDialog::show(dialog);
            form->validate();
            StyledTooltip::show(anchor, l10n.syncing(), Glyphs::sync);
            shoot("form", look, language);

            prepare(look, language);
            new OverlayHost(window.get());
            auto *under = new FormDialog(new Form, [](FormDialogKey) {}, FormDialogOptions{.title = l10n.story()});
            StyledDialog::show(under);
            under->key().loading();
            StyledLoading::show();
            shoot("loading", look, language);
            StyledLoading::dismiss();
        }
    }
}

}  // namespace
