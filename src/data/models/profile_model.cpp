/*
 * Translates the local profile between its stored JSON and the entity. Reading starts with the
 * mandatory user, then takes each setting with a fallback so that a profile lacking some keys
 * still loads. Writing is deliberately not the mirror of reading: credentials that were read are
 * replaced by empty texts, so a load followed by a save drops them from the JSON.
 */
#include "data/models/profile_model.h"

#include "data/core/json_reader.h"
#include "data/models/desktop_setting_model.h"
#include "data/models/json_utility.h"
#include "data/models/user_model.h"

namespace ProfileModel {

Profile fromJson(const QJsonObject &json)
{
    const JsonReader r(json, QStringLiteral("Profile"));
    // Checked before the conversion so that a missing or null user gets its own message. A value
    // that is present but no object is left to toObject, which reports it under the path from
    // r.where.
    const QJsonValue user = r.value("user");
    if (JsonReader::isAbsent(user))
        throw FormatError(QStringLiteral("Profile.user: the key is required"));
    // Holds the entity's defaults for the settings below. A key absent from the JSON takes its
    // value from here, so changing a default in Profile also changes how such profiles load.
    const Profile d;
    Profile p;
    p.user = UserModel::fromJson(JsonReader::toObject(user, r.where("user")));
    p.accessToken = r.text("accessToken");
    p.lastLoginName = r.text("lastLoginName");
    p.locale = r.text("locale", d.locale);
    p.appTheme = r.integer<int>("appTheme", d.appTheme);
    p.dimissUpdateVersion = r.text("dimissUpdateVersion");
    // Without the object, desktopSetting keeps its initial state, and toJson writes null for an
    // unset one.
    if (const auto setting = r.object("desktopSetting"))
        p.desktopSetting = DesktopSettingModel::fromJson(*setting);
    p.hasIntroduced = r.boolean("hasIntroduced", d.hasIntroduced);
    p.rememberPassword = r.boolean("rememberPassword", d.rememberPassword);
    p.lastLogined = r.date("lastLogined");
    p.localPassword = r.text("localPassword");
    p.showSideMenu = r.boolean("showSideMenu", d.showSideMenu);
    p.isFollowSystemTheme = r.boolean("isFollowSystemTheme", d.isFollowSystemTheme);
    p.authenticated = r.boolean("authenticated", d.authenticated);
    p.hasFirstSynced = r.boolean("hasFirstSynced", d.hasFirstSynced);
    p.cardFloatWindowHeight = r.real("cardFloatWindowHeight", d.cardFloatWindowHeight);
    p.cardFloatWindowWidth = r.real("cardFloatWindowWidth", d.cardFloatWindowWidth);
    return p;
}

// Credentials found by fromJson must be moved elsewhere before the result of this call replaces
// the stored JSON, as they exist there no longer.
OrderedJsonObject toJson(const Profile &p)
{
    // Works on a separate JSON object, so blanking the token leaves the profile in memory
    // untouched. The insert has to follow UserModel::toJson, whose output it overrides.
    OrderedJsonObject user = UserModel::toJson(p.user);
    user.insert(QStringLiteral("token"), QString());
    return {
        {QStringLiteral("user"), user},
        {QStringLiteral("accessToken"), QString()},
        {QStringLiteral("lastLoginName"), p.lastLoginName},
        {QStringLiteral("locale"), p.locale},
        {QStringLiteral("appTheme"), p.appTheme},
        {QStringLiteral("dimissUpdateVersion"), p.dimissUpdateVersion},
        {QStringLiteral("desktopSetting"),
         p.desktopSetting ? OrderedJson(DesktopSettingModel::toJson(*p.desktopSetting)) : OrderedJson()},
        {QStringLiteral("hasIntroduced"), p.hasIntroduced},
        {QStringLiteral("rememberPassword"), p.rememberPassword},
        {QStringLiteral("lastLogined"), JsonUtility::dateToJson(p.lastLogined)},
        {QStringLiteral("localPassword"), QString()},
        {QStringLiteral("showSideMenu"), p.showSideMenu},
        {QStringLiteral("isFollowSystemTheme"), p.isFollowSystemTheme},
        {QStringLiteral("authenticated"), p.authenticated},
        {QStringLiteral("hasFirstSynced"), p.hasFirstSynced},
        {QStringLiteral("cardFloatWindowHeight"), p.cardFloatWindowHeight},
        {QStringLiteral("cardFloatWindowWidth"), p.cardFloatWindowWidth},
    };
}

} // namespace ProfileModel
