/*
 * Demangles a type's name through the C++ ABI, and falls back to the raw name when that fails.
 */
#include "app/core/di/type_name.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

QString readableTypeName(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}
