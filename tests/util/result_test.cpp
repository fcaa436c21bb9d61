/*
 * Exercises util::Result through two small functions, one giving a number or a message, the other
 * only success or a message. The tests read both outcomes, expect std::logic_error when the side
 * that is not held is read, and store a value that cannot be copied.
 */
#include "util/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace util {
namespace {

// A sign or a space is refused like any other non-digit. The digits must fit an int, since
// std::stoi throws std::out_of_range otherwise.
Result<int> parsePositive(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return Failure{"\"" + text + "\" is not a number"};
    }
    return std::stoi(text);
}

Result<void> requireEven(int n) {
    if (n % 2 != 0) {
        return Failure{std::to_string(n) + " is odd"};
    }
    // With no value to carry, an empty initialiser stands for success.
    return {};
}

TEST(ResultTest, HoldsTheValueOrTheMessage) {
    const auto good = parsePositive("42");
    ASSERT_TRUE(good);
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(*good, 42);
    EXPECT_EQ(good.value(), 42);

    const auto bad = parsePositive("4x2");
    EXPECT_FALSE(bad);
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "\"4x2\" is not a number");
}

TEST(ResultTest, MisuseIsAProgrammingErrorNotASilentDefault) {
    const auto bad = parsePositive("");
    EXPECT_THROW((void)bad.value(), std::logic_error);
    EXPECT_THROW((void)*bad, std::logic_error);
    const auto good = parsePositive("7");
    EXPECT_THROW((void)good.error(), std::logic_error);
    const Result<void> done = requireEven(2);
    EXPECT_THROW((void)done.error(), std::logic_error);
}

TEST(ResultTest, VoidResultsAndValuesThatOnlyMove) {
    EXPECT_TRUE(requireEven(4));
    const auto odd = requireEven(3);
    // Stops the test here on success, as error() would then throw.
    ASSERT_FALSE(odd);
    EXPECT_EQ(odd.error(), "3 is odd");

    Result<std::unique_ptr<int>> owned = std::make_unique<int>(5);
    ASSERT_TRUE(owned);
    // The first * reaches the unique_ptr inside the Result, the second the int it owns.
    EXPECT_EQ(**owned, 5);
    // std::move lets value() hand over the pointer, which cannot be copied out.
    std::unique_ptr<int> taken = std::move(owned).value();
    EXPECT_EQ(*taken, 5);
    Result<std::string> text = std::string("kept");
    EXPECT_EQ(text->size(), 4U);
}

}  // namespace
}  // namespace util
