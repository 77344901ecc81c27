#pragma once

#include <memory>

// Whether the owner of a coroutine still exists. A coroutine copies the token
// before its first co_await and returns when it reports the owner gone, before
// touching any member: a holder that lives as long as one dialog must not be
// resumed after the dialog closed.
class LifetimeToken {
public:
    LifetimeToken() = default;
    bool alive() const { return flag_ && *flag_; }
    explicit operator bool() const { return alive(); }

private:
    friend class Lifetime;
    explicit LifetimeToken(std::shared_ptr<const bool> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<const bool> flag_;
};

// The owning side: ends on end() or destruction, whichever comes first.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;
    ~Lifetime() { end(); }

    LifetimeToken token() const { return LifetimeToken(flag_); }
    bool ended() const { return !*flag_; }
    void end() { *flag_ = false; }

private:
    std::shared_ptr<bool> flag_ = std::make_shared<bool>(true);
};
