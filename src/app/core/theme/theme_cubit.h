#pragma once

#include "app/core/state/cubit.h"
#include "app/core/theme/app_themes.h"
#include "app/core/theme/markdown_style_sheet.h"
#include "app/core/theme/theme_data.h"

#include <memory>

class Injector;
class VelumarkTheme;

// The active look: which one, its UI theme and its markdown style sheet.
struct ThemeState {
    AppThemes theme = AppThemes::light;
    ThemeData themeData;
    MarkdownStyleSheet markdownStyleSheet;
    bool isDark() const { return theme == AppThemes::dark; }
    bool operator==(const ThemeState &) const = default;
};

// Holds the look and persists each change as the profile's `appTheme`, with the
// desktop settings sent to the server (the theme travels inside them).
class ThemeCubit : public Cubit<ThemeState> {
public:
    ThemeCubit(std::shared_ptr<VelumarkTheme> theme, AppThemes start, const QString &fontFamily,
               Injector &locator, QObject *parent = nullptr);

    // The pair of the look, its style sheet in the profile's editor font family ("" when
    // the profile has no desktop settings).
    ThemeState getThemeSatate(AppThemes theme) const;
    void toggle();
    void changeTheme(AppThemes theme);
    // Turns light into dark when the system is dark; never dark into light.
    void followSystemTheme();

protected:
    void onChange(const ThemeState &previous, const ThemeState &next) override;

private:
    static ThemeState stateWith(const VelumarkTheme &look, AppThemes theme, const QString &fontFamily);
    QString profileFontFamily() const;

    std::shared_ptr<VelumarkTheme> theme_;
    Injector &locator_;
};
