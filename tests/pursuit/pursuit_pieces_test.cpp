// The pursuit worlds' "PursuitPieces" groups are what scripts/make-pursuit-pieces
// writes: a hand edit of a world file, or a changed table not written out, fails here.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

TEST(PursuitPiecesTest, TheWorldFilesHoldWhatTheGeneratorWrites) {
    const std::string root = std::string(TOLVANE_TEST_DATA) + "/../..";
    const std::string cmd = "python3 " + root + "/scripts/make-pursuit-pieces --check 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    std::array<char, 4096> buf;
    while (std::fgets(buf.data(), buf.size(), p)) output += buf.data();
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
}

} // namespace
