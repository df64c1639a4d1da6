#pragma once

#include <stdexcept>
#include <string>

namespace kes {

// The one run-time error of the program: a number and a description.
// 8888 marks an expected failure whose description is meant for the user;
// 5 (invalid argument), 6 (overflow) and 11 (division by zero) come from checked arithmetic;
// 13 (type mismatch) from a text that had to be a number and is not.
class RuntimeError : public std::runtime_error {
public:
    static constexpr int kUserError = 8888;
    static constexpr int kInvalidArgument = 5;
    static constexpr int kOverflow = 6;
    static constexpr int kDivisionByZero = 11;
    static constexpr int kTypeMismatch = 13;

    RuntimeError(int number, std::string description)
        : std::runtime_error(description), number_(number), description_(std::move(description)) {}

    // The fixed description of a checked-arithmetic error (5, 6 or 11).
    static const char* arithmetic_description(int number) noexcept
    {
        switch (number) {
        case kInvalidArgument:
            return "Invalid argument";
        case kOverflow:
            return "Overflow";
        case kDivisionByZero:
            return "Division by zero";
        default:
            return "Run-time error";
        }
    }

    int number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }

private:
    int number_;
    std::string description_;
};

}  // namespace kes
