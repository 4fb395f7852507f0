#pragma once

#include <gtest/gtest.h>
#include <string>

namespace glance::test {

// Names each case of a parameterised test after the Name field of its parameter.
struct TCaseName {
    template <class TParam> std::string operator()(const ::testing::TestParamInfo<TParam>& info) const {
        return info.param.Name;
    }
};

} // namespace glance::test
