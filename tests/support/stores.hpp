#pragma once
// Comparing dataset stores in tests.

#include <gtest/gtest.h>

#include "datasets/dataset.hpp"

namespace moricca::testing {

/// Expects the same datasets, in the same order, member by member.
inline void expect_same_store(const datasets::Store& a, const datasets::Store& b) {
    ASSERT_EQ(a.names(), b.names());
    for (const auto& [name, d] : a) {
        SCOPED_TRACE(name);
        const datasets::Dataset* e = b.find(name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(d->headers, e->headers);
        EXPECT_TRUE(d->data == e->data);
        EXPECT_EQ(d->created, e->created);
        EXPECT_EQ(d->hash, e->hash);
        EXPECT_EQ(d->extra, e->extra);
    }
}

}  // namespace moricca::testing
