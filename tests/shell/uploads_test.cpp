// The file chooser's filter for an upload, from the page's accept attribute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/features/uploads.hpp"

namespace keluna::shell {
namespace {

using Strings = std::vector<std::string>;

TEST(UploadFilter, ExtensionsAndMediaTypesAlike) {
    const struct {
        std::string_view accept;
        Strings engine;  // what the engine read of it: the media types
        Strings suffixes;
        Strings mime_types;
        std::string_view name;
    } cases[] = {
        {".pdf,image/png",
         {"image/png"},
         {"pdf"},
         {"image/png"},
         "Files the page accepts (.pdf, image/png)"},
        {".pdf, .JPG", {}, {"pdf", "jpg"}, {}, "Files the page accepts (.pdf, .jpg)"},
        {" image/* ,video/MP4,.tar.gz",
         {"image/*", "video/mp4"},
         {"tar.gz"},
         {"image/*", "video/mp4"},
         "Files the page accepts (.tar.gz, image/*, video/mp4)"},
        // Duplicates once; tokens that are neither are left out.
        {".pdf,.PDF,,pdf,*.txt,../x,text,/plain,image/,.,a/b c",
         {},
         {"pdf"},
         {},
         "Files the page accepts (.pdf)"},
        {"", {}, {}, {}, ""},
        // The attribute could not be read: the engine's media types alone.
        {"", {"image/png"}, {}, {"image/png"}, "Files the page accepts (image/png)"},
        // Another input's attribute (its media types are not the engine's): left out.
        {".doc,application/msword",
         {"image/png"},
         {},
         {"image/png"},
         "Files the page accepts (image/png)"},
        // What a line holds, then "…".
        {".a,.b,.c,.d,.e,.f,.g",
         {},
         {"a", "b", "c", "d", "e", "f", "g"},
         {},
         "Files the page accepts (.a, .b, .c, .d, .e, .f, \u2026)"},
    };
    for (const auto& c : cases) {
        const features::UploadFilter filter = features::upload_filter(c.accept, c.engine);
        EXPECT_EQ(filter.suffixes, c.suffixes) << c.accept;
        EXPECT_EQ(filter.mime_types, c.mime_types) << c.accept;
        EXPECT_EQ(filter.name, c.name) << c.accept;
        EXPECT_EQ(filter.empty(), c.suffixes.empty() && c.mime_types.empty()) << c.accept;
    }
}

TEST(UploadFilter, APagesAttributeIsReadWithinBounds) {
    std::string accept;
    for (int i = 0; i < 1000; ++i) {
        accept += ".e" + std::to_string(i) + ",";
    }
    EXPECT_EQ(features::upload_filter(accept, {}).suffixes.size(), features::kMostAcceptTokens);
    const std::string long_token = "." + std::string(features::kMostAcceptTokenLength, 'x');
    EXPECT_TRUE(features::upload_filter(long_token + ",.pdf", {}).suffixes == Strings{"pdf"});
}

}  // namespace
}  // namespace keluna::shell
