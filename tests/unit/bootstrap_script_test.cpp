// The page bootstrap script, composed and then run in JavaScriptCore against a stand-in page:
// what it defines, and what its click listener does with each kind of click.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "parsed.hpp"
#include "window/bootstrap_script.hpp"

namespace keluna {
namespace {

using testing_support::must_parse;

// A page as far as the script sees it. URL gives what the `urls` table says for an address,
// and throws for any other, so each case decides what the engine's parser would have said.
constexpr const char* kStandInPage = R"js(
var window = globalThis;
var listeners = [];
var document = { addEventListener(type, listener, capture) { listeners.push({type, listener, capture}); } };
class Element {
  constructor(localName, namespaceURI, attributes = {}) {
    Object.assign(this, { localName, namespaceURI, attributes, baseURI: "https://keluna.solvanta.com/svg/" });
  }
  hasAttribute(name) { return name in this.attributes; }
  getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; }
  getAttributeNS(ns, name) {
    const key = ns === "http://www.w3.org/1999/xlink" ? "xlink:" + name : name;
    return key in this.attributes ? this.attributes[key] : null;
  }
  get href() { return this.attributes.href; }
}
const html = "http://www.w3.org/1999/xhtml";
const svg = "http://www.w3.org/2000/svg";
var opened = [];
window.open = (...args) => { opened.push(args); return null; };
var urls = {};
var URL = class {
  constructor(href, base) {
    if (!(href in urls)) throw new TypeError("Invalid URL");
    Object.assign(this, urls[href]);
  }
};
window.location = { href: "https://keluna.solvanta.com/start" };
var globalsBefore = Object.getOwnPropertyNames(globalThis);
// The click's composed path: the element clicked, then the link of the given kind (left out
// without `anchor`), then the document; a text node alone without `element`.
function click({ href, protocol = "https:", host = "elsewhere.example", button = 0,
                 prevented = false, element = true, anchor = true, kind = "a" }) {
  urls = {};
  if (href !== undefined && protocol !== null) urls[href] = { href: href + "#parsed", protocol, host };
  opened = [];
  const link = {
    a: () => new Element("a", html, { href }),
    area: () => new Element("area", html, { href }),
    "a-without-href": () => new Element("a", html),
    svg: () => new Element("a", svg, { href }),
    "svg-xlink": () => new Element("a", svg, { "xlink:href": href }),
    "svg-both": () => new Element("a", svg, { href, "xlink:href": "https://other.example/" }),
    "svg-in-html-namespace-only-xlink": () => new Element("a", html, { "xlink:href": href }),
  }[kind]();
  const path = element
    ? [new Element("span", html), ...(anchor ? [link] : []), new Element("body", html), document]
    : [{ nodeType: 3 }, document];
  const event = {
    defaultPrevented: prevented, button,
    composedPath() { return path; },
    preventDefault() { this.defaultPrevented = true; },
  };
  for (const l of listeners) l.listener(event);
  return JSON.stringify({ prevented: event.defaultPrevented, opened });
}
)js";

class Page {
public:
    Page() : context_(jsc_context_new()) { evaluate(kStandInPage); }
    ~Page() { g_object_unref(context_); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Runs `code` and gives its value as text, or "exception: ..." when it threw.
    std::string evaluate(const std::string& code) {
        // An exception stays with the context until it is cleared. Without this, one call that
        // throws would make the successful calls after it report the same exception.
        jsc_context_clear_exception(context_);
        // With -1 the code is read up to its terminating NUL. The value is released on both ways
        // out of the method.
        g_autoptr(JSCValue) value = jsc_context_evaluate(context_, code.c_str(), -1);
        // The exception belongs to the context and is not released here; its message is copied
        // into the string returned.
        if (JSCException* exception = jsc_context_get_exception(context_)) {
            return std::string("exception: ") + jsc_exception_get_message(exception);
        }
        // The text is allocated for the caller, and freed after the copy is made. A script without
        // a result gives "undefined", which the tests take as the sign that it ran through without
        // throwing.
        g_autofree char* text = jsc_value_to_string(value);
        return text != nullptr ? text : "";
    }

private:
    JSCContext* context_;
};

TEST(PageBootstrapScript, WritesTheMarkerAsCompactJson) {
    const std::string script =
        page_bootstrap_script("0.1.0", must_parse("https://keluna.solvanta.com/"));
    // window/bootstrap.js applied to the marker, the home host and the web protocols.
    EXPECT_TRUE(script.starts_with("(" + std::string(page_bootstrap_function()) + ")("));
    // Exact down to the spacing: none inside the JSON values, one space between the arguments, and
    // a line feed at the end.
    EXPECT_TRUE(script.ends_with(
        R"(({"platform":"linux","version":"0.1.0"}, "keluna.solvanta.com", ["http:","https:"]);)"
        "\n"))
        << script;
}

TEST(PageBootstrapScript, HomeHostCarriesOnlyANonDefaultPort) {
    // The script compares this text with the host of a link's URL, so it has to take the form
    // JavaScript gives: lower case, brackets round an IPv6 address, and a port only where it is
    // not the scheme's own. Were ":443" kept, links to the home host over https would count as
    // foreign.
    EXPECT_EQ(home_host(must_parse("https://keluna.solvanta.com/")), "keluna.solvanta.com");
    EXPECT_EQ(home_host(must_parse("https://KELUNA.solvanta.com:443/")), "keluna.solvanta.com");
    EXPECT_EQ(home_host(must_parse("http://127.0.0.1:8080/")), "127.0.0.1:8080");
    EXPECT_EQ(home_host(must_parse("https://[::1]:9443/")), "[::1]:9443");
    // A URL's host holds such a name in its ASCII form, so the home host needs that form to match.
    EXPECT_EQ(home_host(must_parse("https://bücher.example/")), "xn--bcher-kva.example");
    EXPECT_EQ(home_host(must_parse("data:text/html,x")), "");
}

TEST(PageBootstrapScript, DefinesOnlyAFrozenReadOnlyMarker) {
    Page page;
    ASSERT_EQ(
        page.evaluate(page_bootstrap_script("0.1.0", must_parse("https://keluna.solvanta.com/"))),
        "undefined");
    EXPECT_EQ(page.evaluate("JSON.stringify(__KELUNA_DESKTOP__)"),
              R"({"platform":"linux","version":"0.1.0"})");
    // This lists names that are not enumerable as well; the marker is one of them, and a for-in
    // loop would miss it.
    EXPECT_EQ(page.evaluate("JSON.stringify(Object.getOwnPropertyNames(globalThis)"
                            ".filter(n => !globalsBefore.includes(n)))"),
              R"(["__KELUNA_DESKTOP__"])");
    // The first three flags belong to the window's property, the last to the object in it. Both
    // are needed: a property that cannot be reassigned may still hold an object whose fields can
    // be changed.
    EXPECT_EQ(page.evaluate(
                  "const d = Object.getOwnPropertyDescriptor(window, '__KELUNA_DESKTOP__');"
                  "[d.writable, d.enumerable, d.configurable, Object.isFrozen(d.value)].join()"),
              "false,false,false,true");
    // Strict mode is what makes the write throw; in sloppy code it would be ignored without a word
    // and there would be no exception to compare.
    EXPECT_EQ(page.evaluate("'use strict'; __KELUNA_DESKTOP__.version = '9';"),
              "exception: Attempted to assign to readonly property.");
    // A property that is not configurable cannot be defined anew with another value, so this
    // throws as well.
    EXPECT_EQ(page.evaluate("Object.defineProperty(window, '__KELUNA_DESKTOP__', {value: 1})")
                  .starts_with("exception:"),
              true);
    // For a name that does not exist typeof answers "undefined", where reading it would throw.
    EXPECT_EQ(page.evaluate("typeof homeHost"), "undefined");
    // Exactly one listener, in the capture phase; a second would show after a comma.
    EXPECT_EQ(page.evaluate("listeners.map(l => l.type + ':' + l.capture).join()"), "click:true");
}

TEST(PageBootstrapScript, HostileValuesStayData) {
    // Holds what could end a JavaScript string or the script around it: a quote followed by
    // closing brackets and a statement, a backslash, a control character, a line feed, the
    // separators U+2028 and U+2029, and a closing script tag. Had any of it run as code, pwned
    // would exist.
    const std::string version = "1.0.0\"});window.pwned=1;({\"x\":\"\\\x01\n\u2028\u2029</script>";
    Page page;
    ASSERT_EQ(page.evaluate(page_bootstrap_script(version, must_parse("https://a\"b'c/"))),
              "undefined");
    EXPECT_EQ(page.evaluate("typeof pwned"), "undefined");
    // The page reads back exactly the characters it was given.
    std::string code_points;
    // Walks the UTF-8 text by character and not by byte, so U+2028 counts once, as 8232. Numbers
    // also keep invisible characters readable when the test fails; the list starts 49,46,48 for
    // "1.0".
    for (const char* p = version.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
        code_points += (code_points.empty() ? "" : ",") + std::to_string(g_utf8_get_char(p));
    }
    // Array.from splits a string by code point, which matches the walk above.
    EXPECT_EQ(page.evaluate("Array.from(__KELUNA_DESKTOP__.version, c => c.codePointAt(0)).join()"),
              code_points);
    EXPECT_EQ(page.evaluate("JSON.stringify(Object.getOwnPropertyNames(globalThis)"
                            ".filter(n => !globalsBefore.includes(n)))"),
              R"(["__KELUNA_DESKTOP__"])");
    // The hostile home host is compared as the text it is.
    EXPECT_EQ(page.evaluate(R"(click({ href: "https://a\"b'c/x", host: "a\"b'c" }))"),
              R"({"prevented":false,"opened":[]})");
}

// One row of the table below. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores. The click is JavaScript source and not JSON, hence its bare
// keys.
struct ClickCase {
    const char* name;
    const char* click;     // the argument of click() in the stand-in page
    const char* expected;  // what the listener did
};

class BootstrapClicks : public testing::TestWithParam<ClickCase> {};

TEST_P(BootstrapClicks, SendsOnlyLinksToOtherHostsToANewWindow) {
    // A fresh page for each row, so exactly one bootstrap listener answers the click.
    Page page;
    ASSERT_EQ(
        page.evaluate(page_bootstrap_script("0.1.0", must_parse("https://keluna.solvanta.com/"))),
        "undefined");
    EXPECT_EQ(page.evaluate(std::string("click(") + GetParam().click + ")"), GetParam().expected);
}

// The listener kept out of it: the default action stands and window.open was not called.
constexpr const char* kLeft = R"({"prevented":false,"opened":[]})";
constexpr const char* kOpenedElsewhere =
    R"({"prevented":true,"opened":[["https://elsewhere.example/a#parsed","_blank","noopener"]]})";

INSTANTIATE_TEST_SUITE_P(
    Table, BootstrapClicks,
    testing::Values(
        ClickCase{"OtherHost", R"({ href: "https://elsewhere.example/a" })", kOpenedElsewhere},
        ClickCase{"OtherHostHttp", R"({ href: "https://elsewhere.example/a", protocol: "http:" })",
                  kOpenedElsewhere},
        ClickCase{"HomeHost",
                  R"({ href: "https://keluna.solvanta.com/x", host: "keluna.solvanta.com" })",
                  kLeft},
        ClickCase{
            "HomeHostOnOtherPort",
            R"({ href: "https://keluna.solvanta.com:8443/", host: "keluna.solvanta.com:8443" })",
            R"({"prevented":true,"opened":[["https://keluna.solvanta.com:8443/#parsed","_blank","noopener"]]})"},
        ClickCase{
            "Subdomain",
            R"({ href: "https://www.keluna.solvanta.com/", host: "www.keluna.solvanta.com" })",
            R"({"prevented":true,"opened":[["https://www.keluna.solvanta.com/#parsed","_blank","noopener"]]})"},
        ClickCase{"Mailto", R"({ href: "mailto:a@b.example", protocol: "mailto:", host: "" })",
                  kLeft},
        ClickCase{"Javascript",
                  R"({ href: "javascript:void 0", protocol: "javascript:", host: "" })", kLeft},
        ClickCase{"Unparsable", R"({ href: "https://bad", protocol: null })", kLeft},
        ClickCase{"AlreadyPrevented", R"({ href: "https://elsewhere.example/a", prevented: true })",
                  R"({"prevented":true,"opened":[]})"},
        ClickCase{"MiddleButton", R"({ href: "https://elsewhere.example/a", button: 1 })", kLeft},
        ClickCase{"NotAnElement", R"({ href: "https://elsewhere.example/a", element: false })",
                  kLeft},
        ClickCase{"NoAnchor", R"({ href: "https://elsewhere.example/a", anchor: false })", kLeft},
        // Links of every kind on the path, shadow roots included, since the path reaches in.
        ClickCase{"Area", R"({ href: "https://elsewhere.example/a", kind: "area" })",
                  kOpenedElsewhere},
        ClickCase{"SvgHref", R"({ href: "https://elsewhere.example/a", kind: "svg" })",
                  kOpenedElsewhere},
        ClickCase{"SvgXlinkHref", R"({ href: "https://elsewhere.example/a", kind: "svg-xlink" })",
                  kOpenedElsewhere},
        ClickCase{"SvgHrefBeforeXlink",
                  R"({ href: "https://elsewhere.example/a", kind: "svg-both" })", kOpenedElsewhere},
        ClickCase{"AnchorWithoutHref",
                  R"({ href: "https://elsewhere.example/a", kind: "a-without-href" })", kLeft},
        ClickCase{
            "XlinkOnAnHtmlAnchor",
            R"({ href: "https://elsewhere.example/a", kind: "svg-in-html-namespace-only-xlink" })",
            kLeft}),
    [](const testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

}  // namespace
}  // namespace keluna
