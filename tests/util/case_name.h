#pragma once

#include <gtest/gtest.h>

#include <string>

// Names each case of a parameterised suite after the `name` field of its
// parameter, so that a failure says which row of the table failed:
// INSTANTIATE_TEST_SUITE_P(Cases, Suite, testing::ValuesIn(rows), testing_support::CaseName()).

namespace testing_support {

struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace testing_support
