#include <cstdio>

#include "app/app/application_info.h"

int main()
{
    std::printf("%s %s\n", qPrintable(ApplicationInfo::productName()),
                qPrintable(ApplicationInfo::version()));
    return 0;
}
