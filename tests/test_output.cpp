// Output files written whole or not at all: replacement, permissions, links, devices and pipes,
// refusals, and messages that stay on one line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "output/whole_file.hpp"
#include "support/test_support.hpp"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The names in a folder: a write leaves no temporary file behind, whether it worked or not.
std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WholeFile, NewAndExistingFilesGetTheWholeContentAndFittingPermissions) {
    TempDir dir;
    const std::string fresh = dir.File("fresh.json");
    ASSERT_EQ(WriteWholeFile(fresh, "{ \"frame\": 1 }\n"), "");
    EXPECT_EQ(test::ReadTextFile(fresh), "{ \"frame\": 1 }\n");
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(ModeOf(fresh), 0666 & ~mask);  // as if opened plainly, not a temporary file's 0600

    const std::string kept = dir.File("kept.json");
    test::WriteTextFile(kept, "an older and much longer content than the new one\n");
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    ASSERT_EQ(WriteWholeFile(kept, "new\n"), "");
    EXPECT_EQ(test::ReadTextFile(kept), "new\n");
    EXPECT_EQ(ModeOf(kept), 0640u);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"fresh.json", "kept.json"}));
}

// A link is followed: the file it leads to is replaced and the link stays a link.
TEST(WholeFile, WritesThroughALinkAndKeepsIt) {
    TempDir dir;
    test::WriteTextFile(dir.File("real.txt"), "old");
    fs::create_symlink(dir.File("real.txt"), dir.File("link.txt"));
    ASSERT_EQ(WriteWholeFile(dir.File("link.txt"), "new"), "");
    EXPECT_TRUE(fs::is_symlink(dir.File("link.txt")));
    EXPECT_EQ(test::ReadTextFile(dir.File("real.txt")), "new");
    fs::create_symlink(dir.File("nowhere.txt"), dir.File("dangling.txt"));
    EXPECT_NE(WriteWholeFile(dir.File("dangling.txt"), "x"), "");
    EXPECT_NE(CheckWritable(dir.File("dangling.txt")), "");
}

// A pipe cannot be replaced by renaming a file over it: it is written in place and stays a pipe.
TEST(WholeFile, PipesAreWrittenInPlace) {
    TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(CheckWritable(fifo), "");
    ASSERT_EQ(WriteWholeFile(fifo, "through the pipe"), "");
    char buffer[64] = {};
    const ssize_t got = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(WholeFile, FailuresNameTheFileAndLeaveNothingBehind) {
    TempDir dir;
    fs::create_directory(dir.File("folder"));
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {dir.File("folder"), "it is a folder"},
        {dir.File("no/such/folder/state.json"), "No such file or directory"},
        {"/dev/full", "No space left on device"},
        {"", "empty name"},
    };
    for (const Case& c : cases) {
        const std::string error = WriteWholeFile(c.path, "bytes");
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        if (c.path != "/dev/full") {
            EXPECT_NE(CheckWritable(c.path), "") << c.path;
        }
    }
    EXPECT_EQ(CheckWritable("/dev/full"), "");  // a device that takes writes; only writing tells
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"folder"}));
}

// Checking a path creates nothing and leaves an existing file as it was.
TEST(WholeFile, CheckingChangesNothing) {
    TempDir dir;
    test::WriteTextFile(dir.File("old.json"), "old");
    EXPECT_EQ(CheckWritable(dir.File("old.json")), "");
    EXPECT_EQ(CheckWritable(dir.File("new.json")), "");
    EXPECT_EQ(CheckWritable("-"), "");
    EXPECT_EQ(test::ReadTextFile(dir.File("old.json")), "old");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"old.json"}));
    if (geteuid() != 0) {  // root may write anything
        ASSERT_EQ(chmod(dir.File("old.json").c_str(), 0444), 0);
        EXPECT_NE(CheckWritable(dir.File("old.json")).find("Permission denied"), std::string::npos);
    }
}

TEST(WholeFile, SameFileUnderDifferentNames) {
    TempDir dir;
    test::WriteTextFile(dir.File("a.json"), "");
    fs::create_symlink(dir.File("a.json"), dir.File("b.json"));
    EXPECT_TRUE(SameOutputFile(dir.File("a.json"), dir.File("b.json")));
    EXPECT_TRUE(SameOutputFile(dir.File("new.json"), dir.Path().string() + "/./new.json"));
    EXPECT_TRUE(SameOutputFile("-", "-"));
    EXPECT_FALSE(SameOutputFile(dir.File("a.json"), dir.File("c.json")));
    EXPECT_FALSE(SameOutputFile("-", dir.File("a.json")));
}

// A file written in pieces is whole or not at all too: the target keeps its old bytes until
// Finish puts the new ones in place, and one never finished leaves the target and its folder as
// they were. A failure is said once, by Finish.
TEST(WholeFile, AFileStreamedInPiecesIsPutInPlaceWholeOrNotAtAll) {
    TempDir dir;
    const std::string target = dir.File("series.jsonl");
    test::WriteTextFile(target, "OLD");
    auto entries = [&dir] { return std::distance(fs::directory_iterator(dir.Path()), {}); };
    {
        StreamedFile file;
        file.Open(target);
        file.Append("one\n");
        file.Append("two\n");
        EXPECT_EQ(test::ReadTextFile(target), "OLD");
        EXPECT_EQ(entries(), 2) << "the target and its temporary file";
    }
    EXPECT_EQ(test::ReadTextFile(target), "OLD") << "dropped unfinished";
    EXPECT_EQ(entries(), 1) << "no temporary left";
    StreamedFile file;
    file.Open(target);
    for (int i = 0; i < 1000; ++i) file.Append("a line of the series\n");
    EXPECT_EQ(test::ReadTextFile(target), "OLD");
    EXPECT_EQ(file.Finish(), "");
    EXPECT_EQ(test::ReadTextFile(target).size(), 1000u * 21u);
    EXPECT_EQ(entries(), 1);
    StreamedFile refused;
    refused.Open(dir.Path().string());
    refused.Append("x");
    EXPECT_NE(refused.Finish().find("it is a folder"), std::string::npos);
}

TEST(WholeFile, MessagesStayOnOneLine) {
    EXPECT_EQ(OneLine("a\nb\tc\rd\x1b[0m\x7f"), "a\\nb\\tc\\rd\\x1b[0m\\x7f");
    EXPECT_EQ(OneLine("caf\xc3\xa9 plain"), "caf\xc3\xa9 plain");
    // Bytes that are no UTF-8 character, and C1 control characters, are shown by value as the C0
    // ones are; every well-formed character stays as it is.
    struct Case {
        const char* text;
        const char* shown;
    };
    for (const Case c : {Case{"bin\xff\xfe\x80", "bin\\xff\\xfe\\x80"},
                         Case{"latin-1 caf\xe9.tmj", "latin-1 caf\\xe9.tmj"},
                         Case{"csi \xc2\x9b"
                              "2J",
                              "csi \\xc2\\x9b2J"},
                         Case{"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
                         Case{"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
                         Case{"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF \\xf4\\x90\\x80\\x80"},
                         Case{"cut short \xe2\x82", "cut short \\xe2\\x82"},
                         Case{"\xe2\x82\xac \xf0\x9f\xa6\x91 \xc2\xa0", "\xe2\x82\xac \xf0\x9f\xa6\x91 \xc2\xa0"}}) {
        EXPECT_EQ(OneLine(c.text), c.shown) << c.text;
    }
    const std::string error = WriteWholeFile("/no/such\nfolder/x.json", "x");
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_NE(error.find("such\\nfolder"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvale
