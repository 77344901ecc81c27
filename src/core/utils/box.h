#pragma once

#include <memory>
#include <utility>

// A nullable value holder for recursive references (a page's parent, a card's root).
// Copies are deep and equality compares the held values, so records that hold
// a Box keep plain value semantics.
template <class T>
class Box {
public:
    Box() = default;
    Box(std::nullptr_t) {}
    Box(const T &value) : ptr_(std::make_unique<T>(value)) {}
    Box(T &&value) : ptr_(std::make_unique<T>(std::move(value))) {}
    Box(const Box &other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
    Box(Box &&other) noexcept = default;
    Box &operator=(const Box &other)
    {
        if (this != &other)
            ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
        return *this;
    }
    Box &operator=(Box &&other) noexcept = default;
    Box &operator=(const T &value) { ptr_ = std::make_unique<T>(value); return *this; }
    Box &operator=(std::nullptr_t) { ptr_.reset(); return *this; }

    bool has_value() const { return ptr_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    void reset() { ptr_.reset(); }

    const T &operator*() const { return *ptr_; }
    T &operator*() { return *ptr_; }
    const T *operator->() const { return ptr_.get(); }
    T *operator->() { return ptr_.get(); }
    const T &value() const { return *ptr_; }

    friend bool operator==(const Box &a, const Box &b)
    {
        if (!a.ptr_ || !b.ptr_)
            return !a.ptr_ && !b.ptr_;
        return *a.ptr_ == *b.ptr_;
    }

private:
    std::unique_ptr<T> ptr_;
};
