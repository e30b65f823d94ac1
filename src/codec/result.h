#pragma once
// A result that is either a value or a failure carrying one text. Failures that the peer or the
// input can cause travel as values of this type; the caller decides how they surface.

#include <string>
#include <utility>
#include <variant>

namespace qm {

struct Failure {
    std::string text;
    bool operator==(const Failure&) const = default;
};

template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Failure failure) : v_(std::move(failure)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(v_); }
    T& value() & { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    const std::string& error() const { return std::get<1>(v_).text; }
    const Failure& failure() const { return std::get<1>(v_); }

    bool operator==(const Result&) const = default;

private:
    std::variant<T, Failure> v_;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

}  // namespace qm
