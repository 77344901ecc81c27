#include "app/core/di/injector.h"

#include <gtest/gtest.h>

namespace {
struct First {
    int value = 1;
};
struct Second {};
struct Missing {};

TEST(InjectorTest, RegistersInOrderAndRefusesMissingOrDouble)
{
    ScopedInjector scope;
    injector.registerSingleton(std::make_shared<First>());
    injector.registerSingleton(std::make_shared<Second>(), QStringLiteral("Second"));
    EXPECT_EQ(injector.get<First>().value, 1);
    EXPECT_EQ(injector.registrationOrder(), (QStringList{"(anonymous namespace)::First", "Second"}));
    EXPECT_THROW(injector.get<Missing>(), std::logic_error);
    EXPECT_THROW(injector.registerSingleton(std::make_shared<First>()), std::logic_error);
    {
        ScopedInjector inner;
        EXPECT_FALSE(injector.isRegistered<First>());
    }
    EXPECT_TRUE(injector.isRegistered<First>());
}

// A holder of a higher layer reachable under the interface a lower layer looks up: the
// same object, listed once, and a second provider of the interface refused whole.
struct Reader {
    virtual ~Reader() = default;
    virtual int read() const = 0;
};
struct Base {
    virtual ~Base() = default;
    int padding = 7;  // the interface is not the object's first part
};
struct Provider : Base, Reader {
    using RegisteredAs = std::tuple<Reader>;
    int read() const override { return 42; }
};
struct OtherProvider : Reader {
    using RegisteredAs = std::tuple<Reader>;
    int read() const override { return 0; }
};

TEST(InjectorTest, ATypeIsAlsoRegisteredUnderTheInterfacesItNames)
{
    ScopedInjector scope;
    const auto provider = injector.registerSingleton(std::make_shared<Provider>(), QStringLiteral("Provider"));
    ASSERT_TRUE(injector.isRegistered<Reader>());
    EXPECT_EQ(&injector.get<Reader>(), static_cast<Reader *>(provider.get()));
    EXPECT_EQ(injector.get<Reader>().read(), 42);
    EXPECT_EQ(injector.registrationOrder(), QStringList{"Provider"});

    EXPECT_THROW(injector.registerSingleton(std::make_shared<OtherProvider>()), std::logic_error);
    EXPECT_FALSE(injector.isRegistered<OtherProvider>());
    EXPECT_EQ(injector.get<Reader>().read(), 42);
}

} // namespace
