/*
 * Finds the font family the profile asks for and builds the small title font from it, with
 * "system" standing for no family of its own.
 */
#include "app/features/markdown_render/dialogs/preview_text.h"

#include "app/core/di/injector.h"
#include "app/core/theme/theme_application.h"
#include "app/features/profile/bloc/profile_cubit.h"

QString profileFontFamily()
{
    // Without a registered cubit the answer is "system" too.
    if (injector.isRegistered<ProfileCubit>()) {
        const Profile &profile = injector.get<ProfileCubit>().state();
        if (profile.desktopSetting)
            return profile.desktopSetting->fontFamily;
    }
    return QStringLiteral("system");
}

QFont smallTitleFont(const QString &family, int weight)
{
    TextStyle style = currentTokens().text.titleSmall;
    style.fontFamily = family == QLatin1String("system") ? QString() : family;
    // A weight of 0 keeps the weight of titleSmall.
    if (weight > 0)
        style.fontWeight = weight;
    return style.toFont(defaultFont(), defaultFontFamilies());
}
