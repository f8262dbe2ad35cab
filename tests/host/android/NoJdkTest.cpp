// Built when no JDK was found: the JVM test cannot run here.
#include <gtest/gtest.h>

TEST(JniHost, NeedsAJdk) { GTEST_SKIP() << "no JDK found (install openjdk-17-jdk-headless)"; }
