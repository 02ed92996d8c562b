// The page scripts as the shell hands them to the engine: each one is a script that
// JavaScriptCore parses (a syntax fault in a .js file fails here rather than silently in every
// page), the bridge's entry point treats as listener requests exactly those that the request
// table names so, and what the bridge's scripts send is what the shell reads.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <string>

#include "shell/bridge/arguments.hpp"
#include "shell/bridge/catalogue.hpp"
#include "shell/bridge/page_scripts.hpp"
#include "shell/features/notification_script.hpp"
#include "shell/features/notifications.hpp"
#include "shell/features/site_permissions.hpp"
#include "shell/links/link_opener_script.hpp"
#include "shell/links/schemes.hpp"
#include "url/url.hpp"
#include "window/bootstrap_script.hpp"

namespace keluna {
namespace {

// Empty when `source` parses as a script; otherwise where and why it does not.
std::string syntax_error(const std::string& source, const char* name) {
    g_autoptr(JSCContext) context = jsc_context_new();
    g_autoptr(JSCException) exception = nullptr;
    const JSCCheckSyntaxResult result =
        jsc_context_check_syntax(context, source.c_str(), static_cast<gssize>(source.size()),
                                 JSC_CHECK_SYNTAX_MODE_SCRIPT, name, 1, &exception);
    if (result == JSC_CHECK_SYNTAX_RESULT_SUCCESS) {
        return {};
    }
    if (exception == nullptr) {
        return "does not parse";
    }
    return "line " + std::to_string(jsc_exception_get_line_number(exception)) + ": " +
           jsc_exception_get_message(exception);
}

TEST(PageScripts, EveryScriptParses) {
    const url::Url portal = url::parse("https://keluna.solvanta.com/").value();
    const struct {
        const char* name;
        std::string source;
    } scripts[] = {
        {"bridge_world.js", std::string(shell::bridge::bridge_world_script())},
        {"page_entry.js", std::string(shell::bridge::page_entry_script())},
        {"link_opener.js",
         shell::links::link_opener_script(shell::links::new_window_link_protocols())},
        {"notification_errors.js", shell::features::notification_errors_script()},
        {"frame_origin.js", shell::features::frame_origin_script()},
        {"bootstrap.js", page_bootstrap_script("0.1.0", portal)},
    };
    for (const auto& script : scripts) {
        EXPECT_FALSE(script.source.empty()) << script.name;
        EXPECT_EQ(syntax_error(script.source, script.name), "") << script.name;
    }
    // The check itself tells a broken script.
    EXPECT_NE(syntax_error("(() => {", "broken.js"), "");
}

// Just enough of a document and of the engine's message handlers for the bridge's scripts:
// events dispatched to `document` reach its listeners; what is posted to the shell is kept in
// `posted` (the page's requests) and `named` (the documents the bridge's script names), and
// `replies` settles the requests with their values, as the engine does.
constexpr const char* kStandInDocument = R"js(
var window = globalThis;
class EventTarget {
  addEventListener(type, listener) { ((this.listeners ??= {})[type] ??= []).push(listener); }
  dispatchEvent(event) { for (const l of this.listeners?.[event.type] ?? []) l(event); return true; }
}
class CustomEvent {
  constructor(type, init) { this.type = type; this.detail = init?.detail ?? null; }
}
var document = new EventTarget();
var addEventListener = () => {};
var location = { href: "https://keluna.solvanta.com/bookings?day=1" };
var crypto = { getRandomValues: (bytes) => bytes.fill(171) };
var posted = [];
var named = [];
var replies = [];
var webkit = { messageHandlers: {
  kelunaBridge: { postMessage: (message) => {
    posted.push(message);
    return new Promise((resolve, reject) => replies.push({ resolve, reject }));
  } },
  kelunaBridgeDocument: { postMessage: (message) => { named.push(message); } },
} };
const deliver = (listener) => document.dispatchEvent(new CustomEvent("keluna-bridge-event",
    { detail: JSON.stringify({ listener, event: "e", payload: null }) }));
)js";

// Whether `name` keeps its handler as listener 7, and whether it ends listener 8, which
// `adder` registered; the answers come after the page has moved on, as the shell's do.
constexpr const char* kListenerProbe = R"js(
var heard = [];
async function probe(name, adder) {
  const invoke = window.__KELUNA_INVOKE__;
  const answer = async (call, value) => {
    replies[replies.length - 1].resolve(value);
    await call.catch(() => {});
  };
  await answer(invoke(name, { event: "e", handler: () => heard.push(7) }), 7);
  deliver(7);
  const adds = heard.includes(7);
  await answer(invoke(adder, { event: "e", handler: () => heard.push(8) }), 8);
  await answer(invoke(name, { id: 8 }), null);
  deliver(8);
  return JSON.stringify({ adds, removes: !heard.includes(8) });
}
var result;
function run(name, adder) { probe(name, adder).then((r) => { result = r; }); }
)js";

std::string evaluate(JSCContext* context, const std::string& code) {
    g_autoptr(JSCValue) value = jsc_context_evaluate(context, code.c_str(), -1);
    if (JSCException* exception = jsc_context_get_exception(context)) {
        return std::string("exception: ") + jsc_exception_get_message(exception);
    }
    g_autofree char* text = jsc_value_to_string(value);
    return text != nullptr ? text : "";
}

TEST(PageScripts, TheEntryPointKeepsAndDropsHandlersAsTheRequestTableSays) {
    using shell::bridge::PageRole;
    const auto catalogue = shell::bridge::request_catalogue();
    const auto adder = std::find_if(catalogue.begin(), catalogue.end(), [](const auto& request) {
        return request.page_role == PageRole::adds_listener;
    });
    ASSERT_NE(adder, catalogue.end());
    for (const shell::bridge::RequestInfo& request : catalogue) {
        g_autoptr(JSCContext) context = jsc_context_new();
        ASSERT_EQ(evaluate(context, kStandInDocument), "undefined");
        ASSERT_EQ(evaluate(context, kListenerProbe), "undefined");
        ASSERT_EQ(evaluate(context, shell::bridge::page_entry_script()), "undefined");
        const std::string expected =
            std::string(R"({"adds":)") +
            (request.page_role == PageRole::adds_listener ? "true" : "false") + R"(,"removes":)" +
            (request.page_role == PageRole::removes_listener ? "true" : "false") + "}";
        evaluate(context, "run(\"" + std::string(request.name) + "\", \"" +
                              std::string(adder->name) + "\")");
        // The context runs its promise jobs after each evaluation.
        EXPECT_EQ(evaluate(context, "result"), expected) << request.name;
    }
}

constexpr const char* kAsk = R"js(
var settled = [];
function ask(name, args) {
  __KELUNA_INVOKE__(name, args).then((value) => settled.push({ name, value }),
                                     (error) => settled.push({ name, error: error.message }));
}
)js";

// What the page asks reaches the shell with the token of the document that the bridge's script
// named (whichever script runs first), as the shell reads messages once it has put the
// document's address in, and each answer settles the request it answers.
TEST(PageScripts, ThePagesRequestsReachTheShellAsItReadsThemAndTheAnswersComeBack) {
    for (const bool bridge_first : {true, false}) {
        g_autoptr(JSCContext) context = jsc_context_new();
        ASSERT_EQ(evaluate(context, kStandInDocument), "undefined");
        ASSERT_EQ(evaluate(context, kAsk), "undefined");
        const std::string bridge(shell::bridge::bridge_world_script());
        const std::string entry = shell::bridge::page_entry_script();
        ASSERT_EQ(evaluate(context, bridge_first ? bridge : entry), "undefined");
        ASSERT_EQ(evaluate(context, bridge_first ? entry : bridge), "undefined");
        // The token of the document: 16 bytes, each 171 (0xab) from the stand-in's generator.
        const std::string token = "abababababababababababababababab";
        ASSERT_EQ(evaluate(context, "named.join('|')"),
                  token + "\nhttps://keluna.solvanta.com/bookings?day=1");
        // A page's own script that hands over another token changes nothing.
        evaluate(context, R"(document.dispatchEvent(new CustomEvent("keluna-bridge-document",
                                                                    { detail: "forged" }));)");
        evaluate(context, R"(ask("application.name");
                             ask("paths.join", { paths: ["a\nb", "\u2028c"] });
                             ask("odd\nname", null);
                             ask("events.listen", { event: "e", handler: () => {} });)");
        const struct {
            const char* name;
            const char* args;
        } expected[] = {
            {"application.name", "{}"},
            {"paths.join", R"({"paths":["a\nb","\u2028c"]})"},
            {"odd\nname", "{}"},
            {"events.listen", R"({"event":"e"})"},
        };
        ASSERT_EQ(evaluate(context, "posted.length"), "4");
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            const std::string text = evaluate(context, "posted[" + std::to_string(i) + "]");
            ASSERT_EQ(text.substr(0, token.size() + 1), token + "\n") << text;
            // The window puts the named document's address after the token.
            const auto message = shell::bridge::parse_message(
                token + "\nhttps://keluna.solvanta.com/\n" + text.substr(token.size() + 1));
            ASSERT_TRUE(message.ok()) << text;
            EXPECT_EQ(message->name, expected[i].name);
            EXPECT_EQ(message->args, nlohmann::json::parse(expected[i].args)) << expected[i].name;
            EXPECT_EQ(message->document, token);
        }
        // Answered out of order, as the shell may: each answer settles its own request.
        evaluate(context, R"(replies[1].resolve("a\nb/c");
                             replies[3].resolve(7);
                             replies[2].reject(new Error('request "odd\nname" does not exist'));
                             replies[0].resolve("KELUNA");)");
        EXPECT_EQ(
            evaluate(context, "JSON.stringify(settled.sort((a, b) => a.name < b.name ? -1 : 1))"),
            R"([{"name":"application.name","value":"KELUNA"},)"
            R"({"name":"events.listen","value":7},)"
            R"({"name":"odd\nname","error":"request \"odd\nname\" does not exist"},)"
            R"({"name":"paths.join","value":"a\nb/c"}])");
    }
}

// Just enough of a window for the link-opening script: its click listener, and the new windows
// it asks for in `opened`.
constexpr const char* kStandInWindow = R"js(
var listeners = [];
var opened = [];
var window = { addEventListener: (type, l) => listeners.push(l),
               open: function (...args) { opened.push(args); return null; } };
var document = { baseURI: "https://keluna.solvanta.com/page" };
// Absolute addresses only, which is all the cases use.
class URL {
  constructor(href) {
    const scheme = /^[a-z][a-z0-9+.-]*:/i.exec(href);
    if (scheme === null) throw new TypeError("not a URL");
    this.href = href;
    this.protocol = scheme[0].toLowerCase();
  }
}
function click(href, target, ctrlKey) {
  let prevented = false;
  const event = { button: 0, defaultPrevented: false, metaKey: false, altKey: false, shiftKey: false,
                  ctrlKey, preventDefault: () => { prevented = true; },
                  composedPath: () => [{ nodeName: "a", href, target }] };
  opened = [];
  for (const l of listeners) l(event);
  return JSON.stringify({ prevented, opened });
}
)js";

TEST(PageScripts, TheLinkOpenerSendsTheTablesProtocolsToANewWindow) {
    const std::vector<std::string> handled = shell::links::new_window_link_protocols();
    const struct {
        const char* protocol;
        const char* href;
    } links[] = {{"https:", "https://keluna.solvanta.com/terms"},
                 {"http:", "http://keluna.solvanta.com/invoice"},
                 {"mailto:", "mailto:desk@keluna.example"},
                 {"tel:", "tel:+49301"},
                 {"sms:", "sms:+49301"},
                 {"javascript:", "javascript:void 0"},
                 {"file:", "file:///etc/passwd"}};
    for (const auto& link : links) {
        g_autoptr(JSCContext) context = jsc_context_new();
        ASSERT_EQ(evaluate(context, kStandInWindow), "undefined");
        ASSERT_EQ(evaluate(context, shell::links::link_opener_script(handled)), "undefined");
        const bool sent = std::find(handled.begin(), handled.end(), link.protocol) != handled.end();
        const std::string opened = std::string(R"({"prevented":true,"opened":[[")") + link.href +
                                   R"(","_blank","noopener"]]})";
        const std::string left = R"({"prevented":false,"opened":[]})";
        const std::string href = std::string("\"") + link.href + "\"";
        EXPECT_EQ(evaluate(context, "click(" + href + ", \"_blank\", false)"), sent ? opened : left)
            << link.href;
        EXPECT_EQ(evaluate(context, "click(" + href + ", \"\", true)"), sent ? opened : left)
            << link.href;
        // A plain click on a link in the window is the web view's to follow.
        EXPECT_EQ(evaluate(context, "click(" + href + ", \"\", false)"), left) << link.href;
    }
}

// Just enough of the notifications of a page: a notification keeps its title, body and tag and
// hears "close" when closed; `failed` lists the notifications that heard "error", by label.
constexpr const char* kStandInNotifications = R"js(
var window = globalThis;
class EventTarget {
  addEventListener(type, listener) { ((this.listeners ??= {})[type] ??= []).push(listener); }
  dispatchEvent(event) { for (const l of this.listeners?.[event.type] ?? []) l(event); return true; }
}
class Event { constructor(type) { this.type = type; } }
class CustomEvent extends Event { constructor(type, init) { super(type); this.detail = init.detail; } }
var document = new EventTarget();
var Notification = class extends EventTarget {
  constructor(title, options = {}) {
    super();
    this.title = title;
    this.body = options.body ?? "";
    this.tag = options.tag ?? "";
    this.icon = options.icon ?? "";
    this.image = options.image ?? "";
    this.badge = options.badge ?? "";
  }
  close() { this.dispatchEvent(new Event("close")); }
  static get permission() { return "granted"; }
  static requestPermission() { return Promise.resolve("granted"); }
};
var setTimeout = (callback) => callback();
var failed = [];
var made = {};
function make(label, title, options) {
  const notification = new Notification(title, options);
  notification.addEventListener("error", () => failed.push(label));
  made[label] = notification;
  return notification instanceof Notification;
}
)js";

TEST(PageScripts, AFailedNotificationGetsItsErrorEventOnceOnTheOldestOfItsKind) {
    using shell::features::notification_error_call;
    g_autoptr(JSCContext) context = jsc_context_new();
    ASSERT_EQ(evaluate(context, kStandInNotifications), "undefined");
    ASSERT_EQ(evaluate(context, shell::features::notification_errors_script()), "undefined");
    // The page's own notifications, made through the shell's follower, are still its own.
    ASSERT_EQ(evaluate(context, R"(make("first", "Booking", { body: "Room 4", tag: "b" }) &&
                                   make("second", "Booking", { body: "Room 4", tag: "b" }) &&
                                   make("untagged", "Booking", { body: "Room 4" }) &&
                                   make("closed", "Reminder") &&
                                   make("odd", "Say \"hi\" </script>\u2028\\") &&
                                   Notification.permission)"),
              "granted");
    evaluate(context, "made.closed.close()");
    // What is not the JSON text of a notification changes nothing.
    for (const char* detail :
         {"{ title: 'Booking', body: 'Room 4', tag: 'b' }", "'Booking'", "'null'", "'{'"}) {
        evaluate(context, "document.dispatchEvent(new CustomEvent(\"" +
                              std::string(shell::features::kNotificationErrorEvent) +
                              "\", { detail: " + detail + " }))");
    }
    ASSERT_EQ(evaluate(context, "failed.join()"), "");
    const struct {
        std::string title, body, tag;
        const char* failed_after;
    } failures[] = {
        {"Booking", "Room 4", "b", "first"},
        {"Booking", "Room 4", "b", "first,second"},
        {"Booking", "Room 4", "b", "first,second"},  // none of that kind is left
        {"Booking", "Room 4", "", "first,second,untagged"},
        {"Reminder", "", "", "first,second,untagged"},  // closed before it failed
        // Text that would end a string or a script early, as the engine gives it.
        {"Say \"hi\" </script>\u2028\\", "", "", "first,second,untagged,odd"},
    };
    for (const auto& failure : failures) {
        evaluate(context, notification_error_call(failure.title, failure.body, failure.tag));
        EXPECT_EQ(evaluate(context, "failed.join()"), failure.failed_after) << failure.title;
    }
}

TEST(PageScripts, TheNotificationFollowerLetsGoOfTheOldestPastItsLimit) {
    g_autoptr(JSCContext) context = jsc_context_new();
    ASSERT_EQ(evaluate(context, kStandInNotifications), "undefined");
    ASSERT_EQ(evaluate(context, shell::features::notification_errors_script()), "undefined");
    const auto limit = shell::features::kNotificationsFollowedInPage;
    evaluate(context,
             "for (let i = 0; i <= " + std::to_string(limit) + "; ++i) make(String(i), 'Same')");
    for (int i = 0; i < 2; ++i) {
        evaluate(context, shell::features::notification_error_call("Same", "", ""));
    }
    EXPECT_EQ(evaluate(context, "failed.join()"), "1,2");
}

TEST(PageScripts, NotificationsLeaveTheirImagesOutAndHearWhenTheyAreTakenBack) {
    g_autoptr(JSCContext) context = jsc_context_new();
    ASSERT_EQ(evaluate(context, kStandInNotifications), "undefined");
    ASSERT_EQ(evaluate(context, shell::features::notification_errors_script()), "undefined");
    // Own and inherited members reach the engine, the images never, whatever the page added to
    // Object.prototype.
    evaluate(context, R"(
        Object.prototype.icon = "https://tracker.example/proto.png";
        const inherited = Object.create({ body: "Room 4", badge: "https://tracker.example/b" });
        inherited.icon = "https://tracker.example/i.png";
        inherited.image = "https://tracker.example/big.png";
        inherited.tag = "b";
        make("images", "Booking", inherited);
        delete Object.prototype.icon;
        make("plain", "Plain");)");
    EXPECT_EQ(evaluate(context,
                       "[made.images.body, made.images.tag, made.images.icon, "
                       "made.images.image, made.images.badge].join('|')"),
              "Room 4|b|||");
    EXPECT_EQ(evaluate(context, "made.plain.title"), "Plain");

    // Until the shell takes the permission back, the engine's answers stand.
    EXPECT_EQ(evaluate(context, "Notification.permission"), "granted");
    evaluate(context, shell::features::notification_denied_call());
    EXPECT_EQ(evaluate(context, "Notification.permission"), "denied");
    evaluate(context, R"(
        var answers = [];
        Notification.requestPermission((answer) => answers.push("callback " + answer))
            .then((answer) => answers.push("promise " + answer));)");
    evaluate(context, "void 0");  // lets the promise's reaction run
    EXPECT_EQ(evaluate(context, "answers.sort().join()"), "callback denied,promise denied");
    // A notification can still be made: the shell shows none, and it hears "error".
    EXPECT_EQ(evaluate(context, "make('late', 'Late') && made.late.title"), "Late");
}

}  // namespace
}  // namespace keluna
