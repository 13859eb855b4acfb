// The main of the suite's GoogleTest programs: GoogleTest's own, except that
// a run in which no case failed but some skipped themselves (GTEST_SKIP)
// exits with 77, which ctest reports as skipped (SKIP_RETURN_CODE, set by
// kelvaro_add_test), not passed. A failure still exits 1 and fails, whatever
// else skipped; a regular expression on the output, which ctest lets win
// over the exit status, could hide it.
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    constexpr int kSkipped = 77;
    return failed == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? kSkipped
                                                                                     : failed;
}
