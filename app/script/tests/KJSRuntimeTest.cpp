#include "KJSTestSupport.h"

TEST_F(KJSTest, EvaluatesArithmetic) { EXPECT_EQ(number("1+1"), 2); }
