// Parsed URLs for test tables: a text that must parse, or the test fails with it.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "url/url.hpp"

namespace keluna::testing_support {

inline url::Url must_parse(std::string_view text) {
    auto parsed = url::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : *url::parse("about:blank");
}

}  // namespace keluna::testing_support
