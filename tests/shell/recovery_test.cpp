// The error page and the automatic retry: what the person sees and how often the portal is
// asked again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "shell/features/recovery.hpp"
#include "shell/text/markup.hpp"
#include "shell/text/message_text.hpp"
#include "url/url.hpp"

namespace keluna::shell {
namespace {

url::Url parsed(std::string_view text) {
    auto value = url::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(url::Url{});
}

// What a person reads: the HTML without its tags (and so without attribute values), nor the
// style sheet.
std::string shown_text(const std::string& html) {
    std::string text;
    bool in_tag = false;
    for (char c : html.substr(html.find("</style>"))) {
        if (c == '<') {
            in_tag = true;
        } else if (c == '>') {
            in_tag = false;
        } else if (!in_tag) {
            text += c;
        }
    }
    return text;
}

TEST(RetrySchedule, DoublesFromTwoSecondsAndStaysAtOneMinute) {
    const unsigned expected[] = {2, 4, 8, 16, 32, 60, 60, 60};
    for (unsigned attempt = 0; attempt < std::size(expected); ++attempt) {
        EXPECT_EQ(features::retry_delay(attempt).count(), expected[attempt])
            << "attempt " << attempt;
    }
    // Never overflows into a short delay, however long the portal stays away.
    EXPECT_EQ(features::retry_delay(1000).count(), 60);
    EXPECT_EQ(features::retry_delay(~0u).count(), 60);
}

TEST(RetrySchedule, WhatCouldOnlyFailAgainWaitsForThePersonAndItsPagePromisesNoRetry) {
    using features::LoadFailure;
    const url::Url address = parsed("https://portal.example/start");
    const struct {
        LoadFailure failure;
        bool retries;
    } cases[] = {
        {LoadFailure::no_network, true},
        {LoadFailure::host_not_found, true},
        {LoadFailure::connection_refused, true},
        {LoadFailure::timed_out, true},
        {LoadFailure::connection_closed, true},
        {LoadFailure::untrusted_certificate, true},
        {LoadFailure::other, true},
        {LoadFailure::engine_ended, false},
        {LoadFailure::unsupported_scheme, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(features::retries_by_itself(c.failure), c.retries) << static_cast<int>(c.failure);
        // Where the window will not try again, its page does not promise to.
        if (!c.retries) {
            EXPECT_EQ(features::error_page_html("KELUNA", c.failure, address).find("by itself"),
                      std::string::npos)
                << static_cast<int>(c.failure);
        }
    }
}

TEST(ErrorPage, ShowsTheAddressWithoutCredentialsQueryOrFragment) {
    const struct {
        const char* address;
        const char* shown;
    } cases[] = {
        {"https://portal.example/bookings", "https://portal.example/bookings"},
        {"https://user:secret@portal.example:8443/a?token=abc#code=1",
         "https://portal.example:8443/a"},
        {"https://portal.example/?", "https://portal.example/"},
        {"https://portal.example/#", "https://portal.example/"},
        {"http://127.0.0.1:38517/p%3Cq%3E?x=<y>", "http://127.0.0.1:38517/p%3Cq%3E"},
        {"https://portal.example/a\"b'c", "https://portal.example/a%22b'c"},
    };
    for (const auto& c : cases) {
        const url::Url address = parsed(c.address);
        EXPECT_EQ(text::url_for_message(address), c.shown) << c.address;
        const std::string html =
            features::error_page_html("KELUNA", features::LoadFailure::timed_out, address);
        const std::string text = shown_text(html);
        EXPECT_NE(text.find(text::escape_html(c.shown)), std::string::npos) << c.address;
        for (const char* secret : {"secret", "token", "code=1", "<y>", "user:"}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << c.address << " shows " << secret;
        }
        // Try again asks for the whole address again.
        EXPECT_NE(html.find("value=\"" + text::escape_html(address.href()) + "\""),
                  std::string::npos)
            << c.address;
        EXPECT_EQ(features::failure_message(features::LoadFailure::timed_out, address),
                  std::string("could not load ") + c.shown + ": timed out");
    }
}

TEST(ErrorPage, TheFailureLineNamesALongAddressInAtMostTheMessageLimit) {
    const url::Url address = parsed("https://portal.example/" + std::string(70000, 'p'));
    const std::string line = features::failure_message(features::LoadFailure::timed_out, address);
    const std::string shown = text::url_for_message(address);
    EXPECT_EQ(line, "could not load " + shown + ": timed out");
    EXPECT_TRUE(shown.ends_with("\xE2\x80\xA6")) << "cut with an ellipsis";
    const auto characters = std::count_if(shown.begin(), shown.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    EXPECT_EQ(static_cast<std::size_t>(characters), text::kMessageTextLimit);
}

TEST(ErrorPage, IsSelfContainedAndSaysWhatWentWrong) {
    const url::Url address = parsed("https://portal.example/start");
    const struct {
        features::LoadFailure failure;
        const char* words;
    } cases[] = {
        {features::LoadFailure::no_network, "not connected to a network"},
        {features::LoadFailure::host_not_found, "could not be found"},
        {features::LoadFailure::connection_refused, "refused the connection"},
        {features::LoadFailure::timed_out, "did not answer in time"},
        {features::LoadFailure::connection_closed, "closed unexpectedly"},
        {features::LoadFailure::untrusted_certificate, "certificate is not trusted"},
        {features::LoadFailure::engine_ended, "stopped working"},
        {features::LoadFailure::unsupported_scheme, "cannot be opened in the window"},
        {features::LoadFailure::other, "could not be loaded"},
    };
    for (const auto& c : cases) {
        const std::string html = features::error_page_html("KELUNA", c.failure, address);
        EXPECT_NE(html.find(c.words), std::string::npos) << c.words;
        EXPECT_NE(html.find(text::escape_html(features::failure_summary(c.failure))),
                  std::string::npos);
        EXPECT_NE(html.find("<title>KELUNA</title>"), std::string::npos);
        EXPECT_NE(html.find(">portal.example<"), std::string::npos);
        EXPECT_NE(html.find(">Try again</button>"), std::string::npos);
        // Nothing is fetched from anywhere: no links, sources or imports.
        for (const char* remote : {"src=", "href=", "url(", "@import", "<link", "<img"}) {
            EXPECT_EQ(html.find(remote), std::string::npos) << remote;
        }
    }
    // A certificate that is not trusted is never offered as a risk to take.
    const std::string certificate =
        features::error_page_html("KELUNA", features::LoadFailure::untrusted_certificate, address);
    for (const char* way_on : {"roceed", "ontinue", "nyway", "ccept"}) {
        EXPECT_EQ(certificate.find(way_on), std::string::npos) << way_on;
    }
}

TEST(ErrorPage, EscapesWhatItShows) {
    EXPECT_EQ(text::escape_html(R"(<a href="x">'&'</a>)"),
              "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    const std::string html = features::error_page_html("A<b>&\"C", features::LoadFailure::other,
                                                       parsed("https://h.example/<x>"));
    EXPECT_NE(html.find("<title>A&lt;b&gt;&amp;&quot;C</title>"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_EQ(html.find("<x>"), std::string::npos);
}

}  // namespace
}  // namespace keluna::shell
