#pragma once

#include "app/core/di/type_name.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <vector>

// The one service locator of the process: every long-lived service, repository,
// use case and state holder is registered at start-up as an eager singleton keyed
// by its type. Holders and widgets look their dependencies up once, at
// construction. Tests install a fresh, empty one with ScopedInjector.
//
// A type that lists interfaces of a lower layer it implements
// (`using RegisteredAs = std::tuple<Interface...>;`) is reachable under each of them
// too, so that layer looks up the interface and never names the type. The order lists
// it once, under its own name.
class Injector {
public:
    static Injector &instance();

    Injector(const Injector &) = delete;
    Injector &operator=(const Injector &) = delete;

    // Registers `object` under T. A second registration of T is a programming
    // error (std::logic_error): start-up registers each type once, in order.
    template <class T>
    std::shared_ptr<T> registerSingleton(std::shared_ptr<T> object, QString name = {})
    {
        if (!object)
            throw std::logic_error("registering an empty " + readableTypeName(typeid(T)).toStdString());
        Registry &r = *registry_;
        const std::type_index key(typeid(T));
        if (r.entries.contains(key))
            throw std::logic_error(readableTypeName(typeid(T)).toStdString() + " is already registered");
        if constexpr (requires { typename T::RegisteredAs; })
            registerInterfaces(object, static_cast<typename T::RegisteredAs *>(nullptr));
        r.entries.emplace(key, object);
        r.order.push_back(Registration{name.isEmpty() ? readableTypeName(typeid(T)) : std::move(name), object});
        return object;
    }

    template <class T>
    bool isRegistered() const
    {
        return registry_->entries.contains(std::type_index(typeid(T)));
    }

    // The object registered under T; a missing type is a std::logic_error.
    template <class T>
    T &get() const
    {
        return *shared<T>();
    }

    template <class T>
    std::shared_ptr<T> shared() const
    {
        const auto it = registry_->entries.find(std::type_index(typeid(T)));
        if (it == registry_->entries.end())
            throw std::logic_error(readableTypeName(typeid(T)).toStdString() + " is not registered");
        return std::static_pointer_cast<T>(it->second);
    }

    // The registered types' names, in the order of registration.
    QStringList registrationOrder() const;

    // Drops every registration, the latest first (later objects may use earlier ones).
    void reset();

private:
    friend class ScopedInjector;
    template <class T, class... Interfaces>
    void registerInterfaces(const std::shared_ptr<T> &object, std::tuple<Interfaces...> *)
    {
        Registry &r = *registry_;
        // All or nothing: a clash leaves no entry behind.
        ((r.entries.contains(std::type_index(typeid(Interfaces)))
              ? throw std::logic_error(readableTypeName(typeid(Interfaces)).toStdString() + " is already registered")
              : void()),
         ...);
        (r.entries.emplace(std::type_index(typeid(Interfaces)),
                           std::shared_ptr<void>(std::static_pointer_cast<Interfaces>(object))),
         ...);
    }

    struct Registration {
        QString name;
        std::shared_ptr<void> object;
    };
    struct Registry {
        std::unordered_map<std::type_index, std::shared_ptr<void>> entries;
        std::vector<Registration> order;
        ~Registry();
        void clear();
    };

    Injector();
    std::unique_ptr<Registry> registry_;
};

// The process's one service locator.
inline Injector &injector = Injector::instance();

// Installs an empty registry for its scope (a test) and restores the previous
// one afterwards; what was registered inside is released, the latest first.
class ScopedInjector {
public:
    ScopedInjector();
    ~ScopedInjector();
    ScopedInjector(const ScopedInjector &) = delete;
    ScopedInjector &operator=(const ScopedInjector &) = delete;

    Injector &operator*() const { return Injector::instance(); }
    Injector *operator->() const { return &Injector::instance(); }

private:
    std::unique_ptr<Injector::Registry> saved_;
};
