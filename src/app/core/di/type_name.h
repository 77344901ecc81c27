#pragma once

#include <QString>
#include <typeinfo>

// The readable C++ name of a type ("ThemeCubit"), for logs and the registration list.
QString readableTypeName(const std::type_info &type);
