// Errors as values: every fallible operation of the shell and of the program answers with a
// Result instead of throwing.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace keluna::shell {

struct Error {
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }

    [[nodiscard]] const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

// The result of an operation that yields nothing but may fail.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)), failed_(true) {}

    [[nodiscard]] bool ok() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return ok(); }
    [[nodiscard]] const Error& error() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

}  // namespace keluna::shell

// Going on with what an operation gave, or handing its failure up: inside a function that
// answers with a Result or a Status,
//
//     KELUNA_TRY(const ResourceId menu, menu_argument(call));
//
// declares `menu` with the value of the Result, or returns its error from the function; and
//
//     KELUNA_RETURN_IF_ERROR(resources.insert(menu, item, index));
//
// returns the error of a failed Status or Result. A macro, since only a macro can return from
// the function it stands in.
#define KELUNA_TRY(declaration, expression) \
    KELUNA_TRY_WITH(KELUNA_TRY_JOIN(keluna_try_, __LINE__), declaration, expression)
#define KELUNA_TRY_WITH(result, declaration, expression) \
    auto result = (expression);                          \
    if (!result) {                                       \
        return result.error();                           \
    }                                                    \
    declaration = std::move(result).value()
#define KELUNA_TRY_JOIN(a, b) KELUNA_TRY_JOIN_AGAIN(a, b)
#define KELUNA_TRY_JOIN_AGAIN(a, b) a##b

#define KELUNA_RETURN_IF_ERROR(expression)                       \
    do {                                                         \
        if (auto keluna_status = (expression); !keluna_status) { \
            return keluna_status.error();                        \
        }                                                        \
    } while (false)
