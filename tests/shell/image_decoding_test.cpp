// The image decoder's reply as the shell reads it, with the way the decoder's process ended:
// only a well-formed reply within the pages' bounds gives an image, and every other output is
// a refusal, never pixels. And which decodes run, wait or are refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/image_decoding.hpp"

namespace keluna::shell::bridge::decoding {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes joined(std::string_view line, std::size_t pixel_bytes) {
    Bytes reply = bytes(line);
    reply.resize(reply.size() + pixel_bytes, 7);
    return reply;
}

// A wait status as waitpid() gives it.
int exited(int code) {
    return code << 8;
}
int killed_by(int signal) {
    return signal;
}

std::string refusal(const Result<Image>& result) {
    EXPECT_FALSE(result.ok());
    return result ? std::string() : result.error().message;
}

TEST(ImageDecoderReply, AnImageWithinTheBoundsComesBackWhole) {
    const auto image = read_reply(joined("image 3 2\n", 3 * 2 * 4));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 3U);
    EXPECT_EQ(image->height, 2U);
    EXPECT_EQ(image->rgba, Bytes(24, 7));

    // The largest image a page may have.
    EXPECT_TRUE(read_reply(joined("image 1024 1024\n", 1024 * 1024 * 4)));
    EXPECT_TRUE(read_reply(joined("image 4096 256\n", 4096 * 256 * 4)));
    // The decoder's own lines read back as the refusals they stand for.
    EXPECT_EQ(image_reply_line(3, 2), "image 3 2\n");
    EXPECT_EQ(refusal(read_reply(bytes(too_large_reply(30000, 30000)))),
              "an image has at most 4096 pixels each way");
}

TEST(ImageDecoderReply, RefusalsTheDecoderSays) {
    const struct {
        std::string_view reply;
        std::string_view refusal;
    } cases[] = {
        {"out-of-memory\n", kNeedsTooMuchMemory},
        {"not-image \n",
         "the data is no image this system reads (PNG, JPEG, GIF, BMP, ICO or SVG)"},
        {"not-image Insufficient memory to load PNG file\n",
         "the data is no image this system reads: Insufficient memory to load PNG file"},
        {"too-large 5000 10\n", "an image has at most 4096 pixels each way"},
        {"too-large 2000 2000\n", "an image has at most 1048576 pixels"},
        {"too-large 0 10\n", "an image has at least one pixel each way"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(read_reply(bytes(c.reply))), c.refusal) << c.reply;
    }
}

// What a decoder that was taken over by its data could write: none of it is an image, and none
// of its text reaches the page but a short plain reason.
TEST(ImageDecoderReply, MalformedRepliesAreRefused) {
    const std::string long_reason(kMaxReasonBytes + 1, 'a');
    const Bytes cases[] = {
        {},
        bytes("image 2 2"),                           // no line's end
        joined("image 2 2\n", 15),                    // a byte short
        joined("image 2 2\n", 17),                    // a byte over
        joined("image 1 1\n\1\2\3\4image 1 1\n", 4),  // two replies
        joined("image 02 2\n", 16),                   // a leading zero
        joined("image +2 2\n", 16),                   // a sign
        joined("image 2  2\n", 16),                   // two spaces
        joined("image 2 2 \n", 16),                   // a space at the end
        joined("image 2\n", 8),                       // one number
        joined("image 12345678901 1\n", 4),           // past a side's digits
        joined("image 0 0\n", 0),                     // no pixels
        joined("image 5000 1\n", 5000 * 4),           // over the bounds, pixels and all
        joined("image 2000 2000\n", 2000 * 2000 * 4),
        bytes("IMAGE 1 1\n\1\2\3\4"),
        bytes("image\n"),
        bytes("too-large 10 10\n"),  // within the bounds: no refusal at all
        bytes("too-large 10\n"),
        bytes("too-large 5000 10\nx"),
        bytes("out-of-memory\n\n"),
        bytes("out-of-memory \n"),
        bytes("not-image\n"),  // the space is the line's
        bytes("not-image a\nb"),
        bytes("not-image line\rbreak\n"),        // a control character
        bytes("not-image \xc2\x85next line\n"),  // C1's next line
        bytes("not-image \xff\xfe\n"),           // not UTF-8
        bytes("not-image " + long_reason + "\n"),
        bytes("\nimage 1 1\n\1\2\3\4"),
        bytes("hello\n"),
    };
    for (const Bytes& reply : cases) {
        EXPECT_EQ(refusal(read_reply(reply)), kUnreadableReply)
            << std::string(reply.begin(), reply.begin() + std::min<std::size_t>(reply.size(), 40));
    }
}

TEST(ImageDecoderReply, TheDecodersReasonIsOnePlainLine) {
    EXPECT_EQ(not_image_reply("bad \"header\"\nat byte 3\x01"),
              "not-image bad \"header\"\xEF\xBF\xBD"
              "at byte 3\xEF\xBF\xBD\n");
    EXPECT_EQ(not_image_reply("\xff"), "not-image \xEF\xBF\xBD\n");
    const std::string cut = not_image_reply(std::string(600, 'x') + "\xE2\x80\xA6");
    EXPECT_EQ(cut, "not-image " + std::string(kMaxReasonBytes, 'x') + "\n");
    // What the decoder writes, the shell reads.
    EXPECT_EQ(refusal(read_reply(bytes(not_image_reply("é\tü")))),
              "the data is no image this system reads: é\xEF\xBF\xBDü");
}

TEST(ImageDecoderEnding, HowTheProcessEndedComesFirst) {
    const Bytes image = joined("image 1 1\n", 4);
    const struct {
        Ending ending;
        std::string_view refusal;  // empty: the image
    } cases[] = {
        {{false, exited(0)}, ""},
        {{true, exited(0)}, kTookTooLong},  // killed by the shell once its time was up
        {{true, killed_by(SIGKILL)}, kTookTooLong},
        {{false, killed_by(SIGXCPU)}, kTookTooLong},
        {{false, killed_by(SIGKILL)}, kTookTooLong},
        {{false, killed_by(SIGSEGV)}, kDecoderFailed},
        {{false, killed_by(SIGABRT)}, kDecoderFailed},
        {{false, killed_by(SIGSYS)}, kDecoderFailed},
        {{false, exited(1)}, kDecoderFailed},
        {{false, exited(3)}, kDecoderFailed},
    };
    for (const auto& c : cases) {
        const auto decoded = outcome(c.ending, image);
        if (c.refusal.empty()) {
            EXPECT_TRUE(decoded);
        } else {
            EXPECT_EQ(refusal(decoded), c.refusal) << c.ending.wait_status;
        }
    }
    EXPECT_EQ(refusal(outcome({false, exited(0)}, bytes(kOutOfMemoryReply))), kNeedsTooMuchMemory);
}

TEST(ImageDecodeSchedule, RunsTwoLetsEightWaitAndRefusesTheRest) {
    using Admission = Schedule::Admission;
    Schedule schedule;
    std::vector<Admission> admitted;
    for (std::uint64_t decode = 1; decode <= 12; ++decode) {
        admitted.push_back(schedule.admit(decode));
    }
    const std::vector<Admission> expected = {Admission::run,  Admission::run,    Admission::wait,
                                             Admission::wait, Admission::wait,   Admission::wait,
                                             Admission::wait, Admission::wait,   Admission::wait,
                                             Admission::wait, Admission::refuse, Admission::refuse};
    EXPECT_EQ(admitted, expected);
    EXPECT_EQ(schedule.running(), kMaxRunning);
    EXPECT_EQ(schedule.waiting(), kMaxWaiting);

    // A waiting decode that is abandoned makes room but starts nothing; a running one that ends
    // starts the oldest waiting.
    EXPECT_EQ(schedule.end(3), std::nullopt);
    EXPECT_EQ(schedule.end(2), 4U);
    EXPECT_EQ(schedule.end(1), 5U);
    EXPECT_EQ(schedule.end(99), std::nullopt);  // none of its own
    EXPECT_EQ(schedule.admit(13), Admission::wait);
    for (std::uint64_t decode : {6, 7, 8, 9, 10}) {
        EXPECT_EQ(schedule.end(decode), std::nullopt);  // waiting, abandoned
    }
    EXPECT_EQ(schedule.end(4), 13U);
    EXPECT_EQ(schedule.end(5), std::nullopt);
    EXPECT_EQ(schedule.end(13), std::nullopt);
    EXPECT_EQ(schedule.running(), 0U);
    EXPECT_EQ(schedule.admit(14), Admission::run);
}

}  // namespace
}  // namespace keluna::shell::bridge::decoding
