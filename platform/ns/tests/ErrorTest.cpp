/*
 * Checks that an ns::Error gives back the parts it was built from, that a missing description is
 * taken from the user info and then made from domain and code, and that ns::fail returns false
 * with or without somewhere to put the error.
 */
#include "ns/Error.h"

#include <gtest/gtest.h>

TEST(Error, CarriesDomainCodeDescriptionAndUserInfo) {
    ns::Error e("KLDatabase", 5, "database is locked", {{"sql", "select 1"}});
    EXPECT_EQ(e.domain(), "KLDatabase");
    EXPECT_EQ(e.code(), 5);
    EXPECT_EQ(e.localizedDescription(), "database is locked");
    EXPECT_EQ(e.userInfo().value("sql").toString(), "select 1");
    EXPECT_EQ(e.userInfo().value(ns::Error::LocalizedDescriptionKey).toString(), "database is locked");
    EXPECT_FALSE(e.isNull());
    EXPECT_TRUE(ns::Error().isNull());
}

TEST(Error, DescriptionFromUserInfoOrFallback) {
    // An empty description counts as none, so the user info entry is used.
    ns::Error fromInfo("D", 1, {}, {{ns::Error::LocalizedDescriptionKey, "from info"}});
    EXPECT_EQ(fromInfo.localizedDescription(), "from info");
    EXPECT_EQ(ns::Error("D", 7).localizedDescription(), "D error 7");
}

TEST(Error, FailFillsOptionalOutParameter) {
    ns::Error out;
    EXPECT_FALSE(ns::fail(&out, ns::Error("D", 3, "x")));
    EXPECT_EQ(out.code(), 3);
    EXPECT_FALSE(ns::fail(nullptr, ns::Error("D", 3, "x")));
}
