/*
 * Keeps the process-wide registry and the way it is emptied or swapped for a scope.
 */
#include "app/core/di/injector.h"

Injector &Injector::instance()
{
    static Injector process;
    return process;
}

Injector::Injector() : registry_(std::make_unique<Registry>()) {}

Injector::Registry::~Registry()
{
    clear();
}

void Injector::Registry::clear()
{
    // The map goes first, so `order` holds the registry's last references; popping from the back
    // then releases A, B, C as C, B, A.
    entries.clear();
    while (!order.empty())
        order.pop_back();
}

QStringList Injector::registrationOrder() const
{
    QStringList names;
    for (const auto &r : registry_->order)
        names << r.name;
    return names;
}

void Injector::reset()
{
    registry_->clear();
}

ScopedInjector::ScopedInjector()
{
    Injector &i = Injector::instance();
    saved_ = std::exchange(i.registry_, std::make_unique<Injector::Registry>());
}

ScopedInjector::~ScopedInjector()
{
    Injector::instance().registry_ = std::move(saved_);
}
