#include "TestSandbox.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    glance::test::SandboxFolder(); // TMPDIR points at the private folder before any test runs
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
