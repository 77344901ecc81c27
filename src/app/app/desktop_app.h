#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class DesktopWindow;
class LocalizationScope;
#include "app/widgets/overlay/overlay_host.h"
#include "app/core/localization/qt_translations.h"
class QKeyEvent;
class RouterDelegates;

// The root of the interface: owns the window, the overlay host and the localizations
// of the window's tree; applies the theme and the language; reacts to sign-in and
// sign-out, HTTP failures and returning connectivity; binds the application shortcuts;
// registers the system hot key of the quick-capture window and runs the update check
// once. Built after start-up, from the holders it registered.
class DesktopApp : public QObject {
    Q_OBJECT
public:
    explicit DesktopApp(QObject *parent = nullptr);
    ~DesktopApp() override;

    // Prepares the window, shows the first route (guarded) and opens the window; on the
    // first start also registers the hot key and runs the update check (neither awaited).
    QCoro::Task<void> start();

    DesktopWindow *window() const { return window_.get(); }
    OverlayHost *overlayHost() const { return host_; }
    LocalizationScope *localizationScope() const { return scope_; }

    // Restores a maximised window, else maximises it.
    static void maximizeOrRestore();

    // The identifier of the hot key registration ("" until registered).
    QString hotKeyIdentifier() const { return hotKeyId_; }
    // What the system hot key does (the tests' way in).
    void onHotKey();
    QCoro::Task<void> checkUpdate();
    QCoro::Task<void> initProfile();
    // The automatic login of the root listener: a refusal signs out; no answer from
    // the service keeps the session and tries again after a pause.
    QCoro::Task<void> autoLogin();
    // Whether an automatic login is waiting for its next try.
    bool autoLoginRetryPending() const { return autoLoginRetryPending_; }
    // Ends when the language of the latest locale state is loaded and announced.
    QCoro::Task<void> applyLocale();
    // The application shortcuts: true when the key was one of them and acted.
    bool handleShortcut(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listenToHolders();
    void registerSystemHotKey();
    void setWindowEffect(bool dark);
    void scheduleAutoLoginRetry();
    QCoro::Task<void> retryAutoLoginLater();
    void announceLanguage();

    std::unique_ptr<DesktopWindow> window_;
    QPointer<OverlayHost> host_;
    LocalizationScope *scope_ = nullptr;
    RouterDelegates *router_ = nullptr;
    QString hotKeyId_;
    QString languageCode_;
    QtTranslations qtTranslations_;
    std::optional<Locale> qtLocale_;
    bool announcing_ = false;
    bool firstRunDone_ = false;
    bool firstFrameShown_ = false;
    bool autoLoginRetryPending_ = false;
    int autoLoginRetries_ = 0;
    // While a retry of the automatic login runs, its "no answer" is not shown again.
    int quietAutoLogins_ = 0;
};
