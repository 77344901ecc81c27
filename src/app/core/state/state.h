#pragma once

// Everything a state holder or a widget bound to one needs.
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/state/bloc.h"
#include "app/core/state/busy_guard.h"
#include "app/core/state/cubit.h"
#include "app/core/state/lifetime.h"
#include "app/core/state/state_holder.h"
