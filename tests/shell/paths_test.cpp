// The paths family's operations on path text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/bridge/paths.hpp"

namespace keluna::shell::bridge::paths {
namespace {

TEST(Paths, SingleSegmentOperations) {
    struct Case {
        std::string_view path;
        std::string_view normalised;
        std::string_view dirname;
        std::string_view basename;
        std::string_view extname;
        bool absolute;
    };
    const Case cases[] = {
        {"", ".", ".", "", "", false},
        {"/", "/", "/", "", "", true},
        {"//", "/", "/", "", "", true},
        {"a", "a", ".", "a", "", false},
        {"/a/b/c.txt", "/a/b/c.txt", "/a/b", "c.txt", ".txt", true},
        {"/a/b/", "/a/b/", "/a", "b", "", true},
        {"a//b/./c/", "a/b/c/", "a//b/.", "c", "", false},
        {"/a/../../b", "/b", "/a/../..", "b", "", true},
        {"../a/../../b", "../../b", "../a/../..", "b", "", false},
        {"a/..", ".", "a", "..", "", false},
        {"a/../", "./", "a", "..", "", false},
        {"/x/.profile", "/x/.profile", "/x", ".profile", "", true},
        {"archive.tar.gz", "archive.tar.gz", ".", "archive.tar.gz", ".gz", false},
        {"name.", "name.", ".", "name.", ".", false},
        {"/a", "/a", "/", "a", "", true},
        {"//a//b//", "/a/b/", "//a", "b", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalise(c.path), c.normalised) << c.path;
        EXPECT_EQ(dirname(c.path), c.dirname) << c.path;
        EXPECT_EQ(basename(c.path), c.basename) << c.path;
        EXPECT_EQ(extname(c.path), c.extname) << c.path;
        EXPECT_EQ(is_absolute(c.path), c.absolute) << c.path;
    }
}

TEST(Paths, BasenameCutsAMatchingExtensionOnly) {
    EXPECT_EQ(basename("/a/report.pdf", ".pdf"), "report");
    EXPECT_EQ(basename("/a/report.pdf", ".txt"), "report.pdf");
    EXPECT_EQ(basename("/a/.pdf", ".pdf"), ".pdf");  // never all of the name
    EXPECT_EQ(basename("/a/report.pdf/", "pdf"), "report.");
}

TEST(Paths, JoinAndResolve) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(join(Parts{}), ".");
    EXPECT_EQ(join(Parts{"", ""}), ".");
    EXPECT_EQ(join(Parts{"a", "", "b/", "../c"}), "a/c");
    EXPECT_EQ(join(Parts{"/a", "/b"}), "/a/b");  // a later absolute part is only a segment
    EXPECT_EQ(join(Parts{"a", "../.."}), "..");

    const std::string_view cwd = "/home/user/work";
    EXPECT_EQ(resolve(Parts{}, cwd), "/home/user/work");
    EXPECT_EQ(resolve(Parts{"docs", "a.txt"}, cwd), "/home/user/work/docs/a.txt");
    EXPECT_EQ(resolve(Parts{"/etc", "x", "/var", "log/"}, cwd), "/var/log");
    EXPECT_EQ(resolve(Parts{"../../../../.."}, cwd), "/");
    EXPECT_EQ(resolve(Parts{"/", ""}, cwd), "/");
}

}  // namespace
}  // namespace keluna::shell::bridge::paths
