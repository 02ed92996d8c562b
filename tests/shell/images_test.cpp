// The images family served without a display: arguments, bounds, and pixels that come back as
// they went in. The recording presenter decodes "image:<width>x<height>".
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bridge_fixture.hpp"
#include "shell/text/base64.hpp"

namespace keluna::shell::bridge {
namespace {

// Views the text's characters as bytes without copying them, so a test can write an image as plain
// text and still send it in the form the requests take.
std::string base64(std::string_view text) {
    return text::encode_base64({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Googletest builds a new fixture object for each test, so the constructor and destructor give
// every test an empty folder. The process id keeps test programs running at the same time apart.
// Tests within one process reuse the same name, which is why the folder has to be gone again when
// each one ends.
class BridgeImages : public BridgeFixture {
protected:
    BridgeImages() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("keluna-images-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    ~BridgeImages() override { std::filesystem::remove_all(folder_); }

    // The stream is a temporary, flushed and closed at the end of its statement, so the content is
    // on disk before the path is returned. Binary mode keeps the bytes as given.
    std::string file(std::string_view name, std::string_view content) {
        const auto path = folder_ / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::filesystem::path folder_;
};

TEST_F(BridgeImages, RefusesWhatIsNoImageOrTooLarge) {
    const std::string logo = file("logo.png", "image:2x2");
    const std::string text = file("notes.txt", "not an image");
    const std::string large = file("large.png", "");
    // Grows the empty file to one byte over the limit, 4194305 bytes, without writing that much
    // data from the test.
    std::filesystem::resize_file(large, images::kMaxEncodedBytes + 1);
    const std::string pipe = (folder_ / "pipe").string();
    // Nothing ever opens this pipe for writing, so an ordinary blocking open for reading would
    // hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        std::string_view name;
        Json args;
        std::string refusal;  // after `request "<name>" failed: `
    };
    // The bounds cases send an empty "rgba", so a bad size must be told before a wrong length is.
    // 1025 × 1024 is 1049600 pixels: each side is below 4096, and only the limit on the whole area
    // refuses it. Twelve base64 characters stand for nine bytes, more than the four of a single
    // pixel.
    const Case cases[] = {
        {"images.from_rgba", {{"height", 1}, {"rgba", ""}}, R"(argument "width" is missing)"},
        {"images.from_rgba",
         {{"width", 0}, {"height", 1}, {"rgba", ""}},
         "an image has at least one pixel each way"},
        {"images.from_rgba",
         {{"width", 4097}, {"height", 1}, {"rgba", ""}},
         "an image has at most 4096 pixels each way"},
        {"images.from_rgba",
         {{"width", 1025}, {"height", 1024}, {"rgba", ""}},
         "an image has at most 1048576 pixels"},
        {"images.from_rgba",
         {{"width", 1}, {"height", 1}, {"rgba", {1, 2, 3}}},
         R"(argument "rgba" must hold width × height × 4 = 4 bytes, not 3)"},
        {"images.from_rgba",
         {{"width", 1}, {"height", 1}, {"rgba", {1, 2, 3, 256}}},
         R"(argument "rgba" must be base64 text or an array of numbers from 0 to 255)"},
        {"images.from_rgba",
         {{"width", 1}, {"height", 1}, {"rgba", "AAA*AA=="}},
         R"(argument "rgba" must be base64 text or an array of numbers from 0 to 255)"},
        {"images.from_rgba",
         {{"width", 1}, {"height", 1}, {"rgba", "AAAAAAAAAAAA"}},
         R"(argument "rgba" holds more than 4 bytes)"},
        {"images.from_bytes",
         {{"bytes", "data:image/png,AAAA"}},
         R"(argument "bytes" is a data: URL without base64 data)"},
        {"images.from_bytes",
         {{"bytes", base64("GIF89a")}},
         "the data is not an image this system reads"},
        {"images.from_bytes", {{"bytes", ""}}, "the data is empty"},
        {"images.from_path",
         {{"path", "logo.png"}},
         R"(argument "path" must be an absolute path (paths.resolve makes one))"},
        {"images.from_path",
         {{"path", folder_.string() + "/missing.png"}},
         "there is no file at \"" + folder_.string() + "/missing.png\""},
        {"images.from_path",
         {{"path", logo + "/inside"}},
         "there is no file at \"" + logo + "/inside\""},
        {"images.from_path",
         {{"path", folder_.string()}},
         "\"" + folder_.string() + "\" is a directory"},
        // Opened without waiting for a writer, and never read.
        {"images.from_path", {{"path", pipe}}, "\"" + pipe + "\" is not a regular file"},
        {"images.from_path", {{"path", large}}, "\"" + large + "\" has more than 4194304 bytes"},
        {"images.from_path",
         {{"path", text}},
         "\"" + text + "\": the data is not an image this system reads"},
        {"images.rgba", Json::object(), R"(argument "image" is missing)"},
        {"images.size", {{"image", 99}}, "this page holds no image 99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.name, c.args),
                  "request \"" + std::string(c.name) + "\" failed: " + c.refusal)
            << c.args.dump();
    }
    // Checked once after all cases: none of the refused requests may leave an image behind that
    // counts against the page.
    EXPECT_EQ(resources_.images_alive(), 0u);
}

TEST_F(BridgeImages, GiveBackTheirPixelsAndSize) {
    // Two pixels, as base64 and as an array of numbers.
    const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 128, 255, 64};
    const std::string encoded = text::encode_base64(pixels);
    const Json from_text =
        value("images.from_rgba", {{"width", 2}, {"height", 1}, {"rgba", encoded}});
    // The same eight bytes, now one pixel wide and two high: both shapes need 2 × 4 bytes, so only
    // the stated width and height tell them apart.
    const Json from_array =
        value("images.from_rgba", {{"width", 1}, {"height", 2}, {"rgba", pixels}});
    // The id is taken from the reply itself, so this pins the reply to exactly these three members
    // without fixing which number the id has.
    EXPECT_EQ(from_text, (Json{{"id", from_text["id"]}, {"width", 2}, {"height", 1}}));
    EXPECT_EQ(value("images.rgba", {{"image", from_text["id"]}}),
              (Json{{"width", 2}, {"height", 1}, {"rgba", encoded}}));
    // Pixels sent as an array come back as base64 too: the reply has one form, whichever form the
    // request used.
    EXPECT_EQ(value("images.rgba", {{"image", from_array["id"]}})["rgba"], encoded);
    EXPECT_EQ(value("images.size", {{"image", from_array["id"]}}),
              (Json{{"width", 1}, {"height", 2}}));

    // Encoded data as base64, as a canvas's data URL, and from a file.
    const Json from_bytes = value("images.from_bytes", {{"bytes", base64("image:3x2")}});
    EXPECT_EQ(value("images.size", {{"image", from_bytes["id"]}}),
              (Json{{"width", 3}, {"height", 2}}));
    const Json from_url =
        value("images.from_bytes", {{"bytes", "data:image/png;base64," + base64("image:1x1")}});
    // One pixel is four bytes, which base64 writes as eight characters, the last two of them
    // padding.
    EXPECT_EQ(value("images.rgba", {{"image", from_url["id"]}})["rgba"], "f39/fw==");
    const Json from_path = value("images.from_path", {{"path", file("logo.png", "image:16x16")}});
    EXPECT_EQ(value("images.size", {{"image", from_path["id"]}}),
              (Json{{"width", 16}, {"height", 16}}));

    EXPECT_EQ(value("resources.release", {{"id", from_text["id"]}}), nullptr);
    EXPECT_EQ(refusal("images.size", {{"image", from_text["id"]}}),
              "request \"images.size\" failed: this page holds no image " + from_text["id"].dump());
}

TEST_F(BridgeImages, APageHoldsBoundedImagesIconsIncluded) {
    // Returns the raw result instead of expecting success, because the calls below need both
    // outcomes.
    const auto make = [this](std::string_view size) {
        return send(
            message("images.from_bytes", {{"bytes", base64("image:" + std::string(size))}}));
    };
    // 32 MiB of pixels: eight images of 1024 × 1024.
    std::vector<Json> large;
    // Each image takes 1024 × 1024 × 4 = 4194304 bytes, and eight of them make exactly 33554432.
    // The eighth must still be accepted, so the limit itself is allowed and only going past it is
    // refused.
    for (int i = 0; i < 8; ++i) {
        large.push_back(Json::parse(make("1024x1024").value())["id"]);
    }
    // Even the four bytes of a single pixel are now too many.
    EXPECT_EQ(refusal(make("1x1")),
              "request \"images.from_bytes\" failed: the page's images (its own and its icons) "
              "would take more than 33554432 bytes of pixels");
    // An icon keeps its image alive after the page let it go.
    const Json item =
        value("menus.create", {{"kind", "normal"}, {"text", "Open"}, {"icon", large[0]}});
    value("resources.release", {{"id", large[0]}});
    EXPECT_FALSE(make("1x1").ok());
    // The menu item was the last to hold the first image. Only now are its 4 MiB free, and the
    // next image fits.
    value("resources.release", {{"id", item["id"]}});
    ASSERT_TRUE(make("1x1").ok());

    // The results are dropped on purpose: the first id was already released above.
    for (const Json& id : large) {
        (void)send(message("resources.release", {{"id", id}}));
    }
    // Counts from what is alive, since the 1x1 image made above is still held. The assertion
    // leaves the test on a failure, where the loop would otherwise never end.
    while (resources_.images_alive() < images::kMaxImagesPerPage) {
        ASSERT_TRUE(make("1x1").ok());
    }
    // 64 images of one pixel take only 256 bytes, so it is the number of images that refuses here
    // and not their size.
    EXPECT_EQ(refusal(make("1x1")),
              "request \"images.from_bytes\" failed: the page has 64 images (its own and its "
              "icons), the most it may; release one first");
}

// Decoding takes time: the request is answered once the decoder is done, and not at all when
// the page's document went first, whose decodes are abandoned.
TEST_F(BridgeImages, DecodedImagesAnswerLaterAndNeverAfterTheirPageWent) {
    // From here the presenter holds each decode back until finish_decodes() is called, so the test
    // chooses when the answers come.
    presenter_.decode_later = true;
    std::vector<std::string> answers;
    // Gives back what answer() returns at once, while the callback collects what is told through
    // it, success or refusal, in order of arrival. The callback keeps a reference to answers,
    // which therefore has to outlive every pending decode.
    const auto send_later = [&](std::string_view name, Json args) {
        // Built anew for each call and gone when it returns, while the decode goes on: pending
        // work must not refer to it.
        Services services{settings_, package_, bus_, resources_, engine_, &presenter_};
        return answer(services, EngineSender{kPortalPage, "main", "main"},
                      message(name, std::move(args)), [&answers](Result<std::string> answer) {
                          answers.push_back(answer ? answer.value() : answer.error().message);
                      });
    };
    const std::string logo = file("logo.png", "image:3x1");

    EXPECT_EQ(send_later("images.from_bytes", {{"bytes", base64("image:2x2")}}), std::nullopt);
    EXPECT_EQ(send_later("images.from_path", {{"path", logo}}), std::nullopt);
    // That this data is no image shows only in decoding, so the request waits like the two before
    // it.
    EXPECT_EQ(send_later("images.from_bytes", {{"bytes", base64("GIF89a")}}), std::nullopt);
    EXPECT_TRUE(answers.empty());
    // A refusal known before any decoding is told at once.
    EXPECT_EQ(send_later("images.from_bytes", {{"bytes", 7}}), std::nullopt);
    EXPECT_EQ(answers, std::vector<std::string>{"request \"images.from_bytes\" failed: argument "
                                                "\"bytes\" must be base64 text or an array of "
                                                "numbers from 0 to 255"});
    answers.clear();
    // The request refused at once never became a decode, so it is not counted.
    EXPECT_EQ(resources_.decodes_pending(), 3U);

    presenter_.finish_decodes();
    ASSERT_EQ(answers.size(), 3U);
    const Json first = Json::parse(answers[0]);
    EXPECT_EQ(first, (Json{{"id", first["id"]}, {"width", 2}, {"height", 2}}));
    EXPECT_EQ(Json::parse(answers[1])["width"], 3);
    EXPECT_EQ(answers[2],
              "request \"images.from_bytes\" failed: the data is not an image this system reads");
    // The failed decode added no image: three requests, two images.
    EXPECT_EQ(resources_.images_alive(), 2U);
    EXPECT_EQ(resources_.decodes_pending(), 0U);

    // The page goes while two decode: nothing is answered, nothing is added to the next page.
    EXPECT_EQ(send_later("images.from_bytes", {{"bytes", base64("image:1x1")}}), std::nullopt);
    EXPECT_EQ(send_later("images.from_path", {{"path", logo}}), std::nullopt);
    // Drops the page's two images as well as its pending decodes, so the final count of zero
    // covers both.
    resources_.clear(bus_);
    EXPECT_EQ(resources_.decodes_pending(), 0U);
    // Asserted because the next lines index the list. Two entries also show that the three
    // finished decodes are no longer in it.
    ASSERT_EQ(presenter_.decodes.size(), 2U);
    EXPECT_TRUE(presenter_.decodes[0]->abandoned);
    EXPECT_TRUE(presenter_.decodes[1]->abandoned);
    // Abandoned decodes may still finish in the presenter. The three answers counted next are
    // those of the first batch, so no callback ran for these.
    presenter_.finish_decodes();
    EXPECT_EQ(answers.size(), 3U);
    EXPECT_EQ(resources_.images_alive(), 0U);
}

TEST(Base64, ReadsWhatPagesWrite) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> bytes;
    };
    // Four characters carry three bytes. Two characters carry 12 bits, of which 8 are data and the
    // last 4 must be zero: "g" is 32 (100000) and passes, "h" is 33 (100001) and is refused. Three
    // characters leave 2 such bits: "8" is 60 (111100), "9" is 61 (111101).
    const Case cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zg", "f"},  // padding may be left out
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Z", std::nullopt},     // no encoding is one character longer than a group
        {"Zh==", std::nullopt},  // bits left over that an encoder would not set
        {"Zm9=", std::nullopt},
        {"Zg=a", std::nullopt},    // "=" inside
        {"Zm9v\n", std::nullopt},  // line breaks of MIME are not taken
        {"====", std::nullopt},
        {"Zm-_", std::nullopt},  // the URL-safe alphabet is another
    };
    for (const Case& c : cases) {
        const auto bytes = text::decode_base64(c.text);
        // Stops the test on a mismatch, so that the expected bytes are read below only where there
        // are some.
        ASSERT_EQ(bytes.has_value(), c.bytes.has_value()) << c.text;
        if (bytes) {
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *c.bytes) << c.text;
            // The encoder always pads, so its text is cut to the input's length: for "Zg" it
            // writes "Zg==", and the first two characters are compared.
            EXPECT_EQ(text::encode_base64(*bytes).substr(0, c.text.size()), c.text);
        }
    }
}

}  // namespace
}  // namespace keluna::shell::bridge
