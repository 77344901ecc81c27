#pragma once

#include "app/core/state/cubit.h"
#include "domain/core/usecase.h"
#include "domain/entities/profile.h"

#include <QCoroTask>
#include <QString>
#include <memory>

struct NavigationState {
    QString location;

    // On the compact routes the scaffold uses its compact layout and the window is small.
    bool isCompact() const;
    bool operator==(const NavigationState &) const = default;
};

// The current location; each one sizes, places and configures the window for its route.
class NavigationCubit : public Cubit<NavigationState> {
public:
    using GetProfile = UseCase<Profile, NoParams>;

    NavigationCubit(QString location, std::shared_ptr<GetProfile> getProfileUseCase, QObject *parent = nullptr);

    // Nothing for ""; otherwise the new location, then the window geometry of its route.
    void changeNavigation(const QString &location);

    // Ends when the geometry of the latest navigation is applied (tests, benchmarks).
    QCoro::Task<void> resizeWindow();

private:
    QCoro::Task<void> applyGeometry(quint64 generation);

    std::shared_ptr<GetProfile> getProfileUseCase_;
    // Only the latest navigation applies its window calls: an earlier one still reading
    // the profile would otherwise leave its size or opacity behind.
    quint64 generation_ = 0;
};
