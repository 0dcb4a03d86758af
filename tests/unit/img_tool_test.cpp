/*
 * Runs the img command on archives in a temporary folder and judges it from outside, by exit
 * status, captured output and the bytes left on disk. A helper wraps one run, so that a test can
 * chain put, list, get and delete on one archive, each step relying on the one before. The failing
 * calls share one archive too, which must stay byte for byte the same.
 */
#include <gtest/gtest.h>

#include "img_archives.h"
#include "marvenko/commands.h"
#include "test_support.h"

namespace mv {
namespace {

using namespace mv::test;

struct Outcome {
    int status;
    std::string out, err;
};

// Both captures start before the command and end with their Get calls; GoogleTest allows one open
// capture per stream, so a leftover one would break the next run.
Outcome img(const tool::Args& args) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = tool::cmd_img(args);
    std::string out = ::testing::internal::GetCapturedStdout();
    return {status, out, ::testing::internal::GetCapturedStderr()};
}

TEST(ImgTool, ListsGetsPutsAndDeletes) {
    TempDir dir;
    const std::string a = dir.file("gta3.img"), in = dir.file("in.dff"), out = dir.file("out.dff");
    write_file(a, make_archive(row_of(2, 1)));
    const Bytes data = pattern(3000, 1);
    write_file(in, data);

    EXPECT_EQ(img({"put", a, "new.dff", in}).status, 0);
    Outcome listed = img({"list", a});
    EXPECT_EQ(listed.status, 0);
    // Start and length count 2048-byte sectors: 3000 bytes need two, and new.dff starts right
    // after e1.dff, at 2 + 1 = 3.
    EXPECT_EQ(listed.out, "e0.dff\t1\t1\ne1.dff\t2\t1\nnew.dff\t3\t2\n");
    EXPECT_EQ(img({"get", a, "NEW.DFF", out}).status, 0);
    EXPECT_EQ(read_file(out), padded(data));
    EXPECT_EQ(img({"delete", a, "e0.dff"}).status, 0);
    EXPECT_EQ(img({"list", a}).out, "e1.dff\t2\t1\nnew.dff\t3\t2\n");
}

TEST(ImgTool, ErrorsExitNonZeroWithAMessageAndChangeNothing) {
    TempDir dir;
    const std::string a = dir.file("gta3.img"), out = dir.file("out.dff");
    write_file(a, make_archive(row_of(2, 1)));
    const Bytes before = read_file(a);
    struct Case {
        tool::Args args;
        const char* message;
    };
    const Case cases[] = {
        {{"get", a, "missing.dff", out}, "no entry \"missing.dff\""},
        {{"delete", a, "missing.dff"}, "nothing changed"},
        {{"put", a, "x.dff", dir.file("absent.dff")}, "absent.dff"},
        {{"put", a, std::string(25, 'x'), a}, "1 to 24 characters"},
        {{"list", dir.file("absent.img")}, "absent.img"},
        {{"list", a, "--game", "4"}, "--game"},
        {{"rename", a}, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Outcome r = img(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(read_file(a), before);
    }
    EXPECT_FALSE(native_file_system().file_exists(out));
    EXPECT_FALSE(native_file_system().file_exists(out + ".part"));
}

}  // namespace
}  // namespace mv
