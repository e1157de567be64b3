/*
 * Table-driven tests of version parsing and ordering: the first table checks which strings parse
 * and how they print back, the second feeds parsed pairs to compare.
 */
#include "update/version.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(Version, ParsesDottedNumbersOnly) {
    struct Case {
        const char* text;
        const char* parsed;  // nullptr: not a version
    };
    const Case cases[] = {
        {"1", "1"},
        {"1.10.2", "1.10.2"},
        {" v2.0 ", "2.0"},
        {"V3", "3"},
        {"007.1", "7.1"},
        {"999999999", "999999999"},
        {"", nullptr},
        {"v", nullptr},
        {"1.", nullptr},
        {".1", nullptr},
        {"1..2", nullptr},
        {"1.2-beta", nullptr},
        {"1.2 3", nullptr},
        {"-1", nullptr},
        {"1,2", nullptr},
        {"1000000000", nullptr},  // more than nine digits
        {"1.2.3.4.5.6.7.8", "1.2.3.4.5.6.7.8"},
        {"1.2.3.4.5.6.7.8.9", nullptr},
        {"<script>", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = Version::parse(c.text);
        if (!c.parsed) {
            EXPECT_FALSE(v.has_value());
        } else {
            ASSERT_TRUE(v.has_value());
            // Checks the normalized text, not the input: " v2.0 " prints as "2.0" and "007.1" as
            // "7.1".
            EXPECT_EQ(v->toString(), c.parsed);
        }
    }
}

TEST(Version, ComparesNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        // Expected sign of compare(a, b); 0 also covers missing trailing numbers, so "1.2" equals
        // "1.2.0".
        int order;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1},  {"1.9", "1.10", -1},    {"1.2", "1.2.0", 0}, {"1.2.0.0", "1.2", 0},
        {"2", "1.99.99", 1}, {"0.1.0", "0.1.1", -1}, {"v1.0", "1.0", 0},  {"10.0", "9.9", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        // Both results are dereferenced unchecked, so every string in this table must parse.
        const int got = compare(*Version::parse(c.a), *Version::parse(c.b));
        // Reduces got to -1, 0 or 1, so compare may return any magnitude: 5 gives 1 - 0 = 1.
        EXPECT_EQ((got > 0) - (got < 0), c.order);
    }
}

}  // namespace
}  // namespace quillet
