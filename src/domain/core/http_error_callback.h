#pragma once

#include "domain/core/failure.h"

#include <functional>

// Reports each HTTP failure as it happens (start-up feeds it to the error state
// holder). Must never fail and never block the request that reported.
using HttpErrorCallback = std::function<void(FailurePtr)>;
