#pragma once

// Files made outside the project live in ../shared/fixtures beside the checkout; a fresh
// clone has none, so tests that need them skip.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline std::string SharedFixture(const std::string& relative)
{
    return std::string(T7_SHARED_FIXTURES) + "/" + relative;
}

#define T7_REQUIRE_SHARED_FIXTURE(relative)                                                                            \
    do {                                                                                                               \
        if (!std::filesystem::exists(SharedFixture(relative)))                                                         \
            GTEST_SKIP() << "shared fixture " << (relative) << " is not available";                                    \
    } while (0)
