#include "app/core/platform/platform_layers.h"

#include "app/core/platform/platform_os.h"
#include "app/core/platform/process_exit.h"
#include "app/core/platform/system_appearance.h"
#include "app/core/platform/url_launcher.h"
#include "core/platform/platform_services.h"

#include <optional>

namespace {
std::optional<PlatformLayers> &installed()
{
    static std::optional<PlatformLayers> layers;
    return layers;
}
} // namespace

PlatformLayers PlatformLayers::system()
{
    return PlatformLayers{
        .os = std::make_shared<SystemPlatformOs>(),
        .appearance = std::make_shared<DesktopSystemAppearance>(),
        .urlLauncher = std::make_shared<DesktopUrlLauncher>(),
        .processExit = std::make_shared<QtProcessExit>(),
    };
}

const PlatformLayers &PlatformLayers::get()
{
    if (!installed())
        install(system());
    return *installed();
}

void PlatformLayers::install(PlatformLayers layers)
{
    if (!layers.os)
        layers.os = std::make_shared<SystemPlatformOs>();
    if (!layers.appearance)
        layers.appearance = std::make_shared<DesktopSystemAppearance>();
    if (!layers.urlLauncher)
        layers.urlLauncher = std::make_shared<DesktopUrlLauncher>();
    if (!layers.processExit)
        layers.processExit = std::make_shared<QtProcessExit>();
    PlatformOs::install(layers.os);
    std::weak_ptr<SystemAppearance> appearance = layers.appearance;
    PlatformServices::setDarkModeProbe([appearance] {
        const auto a = appearance.lock();
        return a && a->isDarkMode();
    });
    installed() = std::move(layers);
}

void PlatformLayers::reset()
{
    installed().reset();
    PlatformOs::install(nullptr);
    PlatformServices::setDarkModeProbe({});
}
