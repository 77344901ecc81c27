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
} // namespace
