/*
 * Ending the lifetime also reaches tokens handed out earlier; repeated calls are harmless.
 */
#include "app/core/state/state_holder.h"

StateHolder::StateHolder(QObject *parent) : QObject(parent) {}

StateHolder::~StateHolder() = default;

void StateHolder::close()
{
    lifetime_.end();
}
