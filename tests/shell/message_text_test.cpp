// What messages say about URLs and other outside text.
#include <gtest/gtest.h>

#include <string>

#include "shell/text/message_text.hpp"

namespace keluna::shell {
namespace {

std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

TEST(MessageText, UrlsLoseCredentialsQueryAndFragment) {
    const struct {
        std::string_view input;
        std::string_view text;
    } cases[] = {
        {"https://user:secret@Portal.example:8443/auth/v1/authorize?state=s&code_challenge=c#t",
         "https://portal.example:8443/auth/v1/authorize"},
        {"https://portal.example:443/a%20b/", "https://portal.example/a%20b/"},
        {"mailto:desk@solvanta.com?subject=Hi&attach=/etc/passwd", "mailto:desk@solvanta.com"},
        {"tel:+4930123#x", "tel:+4930123"},
        {"com.solvanta.keluna://auth/callback?code=secret#token",
         "com.solvanta.keluna://auth/callback"},
        {"file:///home/user/a.pdf?x", "file:///home/user/a.pdf"},
        {"web+x:/.//double", "web+x:/.//double"},
        {"blob:https://portal.example/0b5e?x", "blob:https://portal.example/0b5e"},
        {"data:text/plain;base64,c2VjcmV0", "data:text/plain;base64"},
        {"data:,secret", "data:"},
    };
    for (const auto& c : cases) {
        const auto parsed = url::parse(c.input);
        ASSERT_TRUE(parsed) << c.input;
        EXPECT_EQ(text::url_for_message(*parsed), c.text) << c.input;
    }
}

TEST(MessageText, SchemeHostAndPathKeepThePort) {
    const struct {
        std::string_view input;
        std::string_view text;
    } cases[] = {
        {"http://127.0.0.1:38600/x?code=1", "http://127.0.0.1:38600/x"},
        {"https://user:pw@[::1]:8443/a#t", "https://[::1]:8443/a"},
        // A scheme's default port is no part of the address.
        {"https://portal.example:443/a", "https://portal.example/a"},
        {"com.solvanta.keluna://auth:99/callback?code=1", "com.solvanta.keluna://auth:99/callback"},
        {"com.solvanta.keluna:///callback", "com.solvanta.keluna:///callback"},
        {"mailto:x@example.org?subject=s", "mailto://x@example.org"},
    };
    for (const auto& c : cases) {
        const auto parsed = url::parse(c.input);
        ASSERT_TRUE(parsed) << c.input;
        EXPECT_EQ(text::url_for_message(*parsed, text::UrlShape::scheme_host_path), c.text)
            << c.input;
    }
}

TEST(MessageText, LongTextIsCutToTheLimitWithAnEllipsis) {
    const auto parsed = url::parse("https://portal.example/" + std::string(2'000'000, 'a') + "?q");
    ASSERT_TRUE(parsed);
    const std::string text = text::url_for_message(*parsed);
    EXPECT_EQ(characters(text), text::kMessageTextLimit);
    EXPECT_TRUE(text.starts_with("https://portal.example/aaa"));
    EXPECT_TRUE(text.ends_with("a\xE2\x80\xA6"));

    // Exactly at the limit nothing is cut; one more character and the last becomes "…".
    const std::string exact(text::kMessageTextLimit, 'x');
    EXPECT_EQ(text::cut_for_message(exact), exact);
    const std::string over = std::string(text::kMessageTextLimit - 1, 'x') + "\xC3\xA9\xC3\xA9";
    EXPECT_EQ(text::cut_for_message(over),
              std::string(text::kMessageTextLimit - 1, 'x') + "\xE2\x80\xA6");
    EXPECT_EQ(text::cut_for_message(std::string(text::kMessageTextLimit - 1, 'x') + "\xC3\xA9"),
              std::string(text::kMessageTextLimit - 1, 'x') + "\xC3\xA9");
}

TEST(MessageText, OutsideTextStaysOneLineWithoutSecrets) {
    const struct {
        std::string_view input;
        std::string_view text;
    } cases[] = {
        {"--gapplication-service", "--gapplication-service"},
        {"invoice.pdf", "invoice.pdf"},
        {"https://user:pw@host.example/path?code=1#t", "https://host.example/path"},
        {"x://a@b/c@d", "x://b/c@d"},
        {"line\nbreak\x7F\xC2\x85",
         "line\xEF\xBF\xBD"
         "break\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"bad\xFF utf-8", "bad\xEF\xBF\xBD utf-8"},
        {"caf\xC3\xA9?secret", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::text_for_message(c.input), c.text) << c.input;
    }
}

}  // namespace
}  // namespace keluna::shell
