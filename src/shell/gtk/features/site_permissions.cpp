/*
 * Answers the web view's permission requests and permission queries from the store's remembered
 * decisions, and asks the person where those leave the matter open. A request is classified by
 * kind_of, wrapped with the page's address at that moment and passed to decide, which allows,
 * denies or queues it. The front of waiting_ is the question in the bar, and a click on a button
 * leads to answer, which records the outcome and puts the rest of the queue through decide again.
 * A newly committed page empties the queue, and each showing of the bar restarts the timer that
 * holds its buttons.
 */
#include "shell/gtk/features/site_permissions.hpp"

#include <string>

#include "shell/gtk/close_button.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/permissions/page_origins.hpp"
#include "shell/gtk/permissions/store.hpp"
#include "shell/gtk/window_parts.hpp"
#include "shell/text/i18n.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

using features::PermissionKind;

// Tests the request's GObject type against WebKit's request classes one after another. A type that
// matches none of them ends as `other`, so a kind the engine adds later still gets a defined
// value.
PermissionKind kind_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        return PermissionKind::notifications;
    }
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // A capture of the screen asks for a video device too: it is told apart first.
        if (webkit_user_media_permission_is_for_display_device(media)) {
            return PermissionKind::screen_sharing;
        }
        const bool audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE;
        const bool video = webkit_user_media_permission_is_for_video_device(media) != FALSE;
        if (audio && video) {
            return PermissionKind::camera_and_microphone;
        }
        if (video) {
            return PermissionKind::camera;
        }
        // Without video only the audio flag is left to tell: audio alone is the microphone, and a
        // request naming neither device is `other`.
        return audio ? PermissionKind::microphone : PermissionKind::other;
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        return PermissionKind::location;
    }
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
        return PermissionKind::pointer_lock;
    }
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
        return PermissionKind::media_key_system;
    }
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        return PermissionKind::clipboard_read;
    }
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
        return PermissionKind::website_data_access;
    }
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        return PermissionKind::device_info;
    }
    return PermissionKind::other;
}

// Denied leaves the switch and reaches the last return, so a value outside the three cases would
// be reported as denied as well.
WebKitPermissionState engine_state(features::PermissionState state) {
    switch (state) {
        case features::PermissionState::granted:
            return WEBKIT_PERMISSION_STATE_GRANTED;
        case features::PermissionState::prompt:
            return WEBKIT_PERMISSION_STATE_PROMPT;
        case features::PermissionState::denied:
            break;
    }
    return WEBKIT_PERMISSION_STATE_DENIED;
}

}  // namespace

PermissionPrompts::PermissionPrompts(WindowParts& parts, SitePermissionStore& store,
                                     PageOrigins& origins)
    : view_(parts.view),
      store_(store),
      origins_(origins),
      product_name_(parts.settings.product_name),
      bar_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8)),
      message_(GTK_LABEL(gtk_label_new(""))),
      block_(GTK_BUTTON(gtk_button_new())),
      allow_(GTK_BUTTON(gtk_button_new())) {
    gtk_widget_add_css_class(bar_, "toolbar");
    gtk_widget_set_margin_start(bar_, 8);
    gtk_widget_set_margin_end(bar_, 8);
    // A message longer than the bar is shortened with an ellipsis instead of forcing the window
    // wider, and the expanding label pushes the buttons to the far end.
    gtk_label_set_ellipsize(message_, PANGO_ELLIPSIZE_END);
    gtk_label_set_xalign(message_, 0);
    gtk_widget_set_hexpand(GTK_WIDGET(message_), TRUE);
    // TRANSLATORS: the bar's × as a screen reader names it: closing the bar answers nothing.
    GtkWidget* not_now = close_button(_("Not now"));
    gtk_box_append(GTK_BOX(bar_), GTK_WIDGET(message_));
    gtk_box_append(GTK_BOX(bar_), GTK_WIDGET(block_));
    gtk_box_append(GTK_BOX(bar_), GTK_WIDGET(allow_));
    gtk_box_append(GTK_BOX(bar_), not_now);
    // The bar stays hidden until show_next has filled in the message and both labels, which are
    // empty here.
    gtk_widget_set_visible(bar_, FALSE);
    gtk_box_append(parts.bars, bar_);

    connections_.connect(block_, "clicked", G_CALLBACK(&PermissionPrompts::on_block), this);
    connections_.connect(allow_, "clicked", G_CALLBACK(&PermissionPrompts::on_allow), this);
    connections_.connect(not_now, "clicked", G_CALLBACK(&PermissionPrompts::on_not_now), this);
    // The signal fires on losing the front as well as on gaining it; on_window_active tells the
    // two apart.
    connections_.connect(parts.window, "notify::is-active",
                         G_CALLBACK(&PermissionPrompts::on_window_active), this);
    connections_.connect(view_, "permission-request",
                         G_CALLBACK(&PermissionPrompts::on_permission_request), this);
    connections_.connect(view_, "query-permission-state",
                         G_CALLBACK(&PermissionPrompts::on_query_permission_state), this);
    connections_.connect(view_, "load-changed", G_CALLBACK(&PermissionPrompts::on_load_changed),
                         this);
    // The callback captures `this`, so the handle is kept for the destructor to end the listening
    // before the object goes.
    listening_ = store_.listen(
        [this](const std::vector<features::RememberedKind>& withdrawn) { withdraw(withdrawn); });
}

// The window is going (its widgets may be gone already): what is still asked goes
// unanswered, which is "not now".
PermissionPrompts::~PermissionPrompts() {
    // Store callback, signal handlers and timer all hold a bare pointer to this object, so they
    // are cut off first. The bar is not touched here, and the queued requests are denied directly,
    // without recording an outcome in the store.
    store_.stop_listening(listening_);
    connections_.disconnect_all();
    if (hold_source_ != 0) {
        g_source_remove(hold_source_);
    }
    for (Pending& pending : waiting_) {
        webkit_permission_request_deny(pending.request.get());
    }
}

// Settles a request at once if the remembered decisions allow it, and otherwise queues it. It runs
// for new requests and again, from answer, for those that were waiting, so it reads the store's
// permissions afresh on each call.
void PermissionPrompts::decide(Pending pending) {
    // The engine names neither the requesting frame nor its origin. Frames of other origins
    // are refused by the engine unless the page gave them the kind; while one is in the page,
    // what the page can give is refused here (PageOrigins). What is left is the page's, or a
    // frame's of the page's own origin, which asks in the page's name.
    const features::PermissionRequest request{pending.kind, pending.origin, true,
                                              pending.other_origin_frames};
    switch (features::answer_request(request, store_.permissions(), store_.portal_origin())) {
        case features::PermissionAnswer::allow:
            webkit_permission_request_allow(pending.request.get());
            return;
        case features::PermissionAnswer::deny:
            // There may be no message for a refusal; the request is denied either way.
            if (auto line = features::refusal_message(request, store_.permissions(),
                                                      store_.portal_origin())) {
                text::write_line(stderr, *line);
            }
            webkit_permission_request_deny(pending.request.get());
            return;
        case features::PermissionAnswer::ask:
            break;
    }
    // The queue includes the question on show, so the limit of 8 counts only those behind it: with
    // 8 queued a ninth still gets in, and with 9 queued (one shown, eight behind) the next is
    // denied.
    if (waiting_.size() > kMostWaiting) {
        text::write_line(
            stderr, "refusing " + std::string(features::permission_kind_info(pending.kind).name) +
                        " for " + store_.portal_origin() +
                        ": too many requests are waiting for an answer");
        webkit_permission_request_deny(pending.request.get());
        return;
    }
    waiting_.push_back(std::move(pending));
    // A size of one means that this request is now the front and nothing else is on show. With
    // more, the bar already shows an earlier question, which must not be replaced under the
    // person's hand.
    if (waiting_.size() == 1) {
        show_next();
    }
}

// Puts the front request into the bar without removing it; answer takes it off the queue. The
// buttons are held before the bar becomes visible, so there is no moment at which a fresh question
// accepts a click.
void PermissionPrompts::show_next() {
    if (waiting_.empty()) {
        gtk_widget_set_visible(bar_, FALSE);
        return;
    }
    const auto prompt = features::prompt_for(waiting_.front().kind, product_name_);
    if (!prompt) {
        return;  // only prompted kinds wait
    }
    gtk_label_set_text(message_, prompt->message.c_str());
    gtk_button_set_label(block_, std::string(prompt->block_label).c_str());
    gtk_button_set_label(allow_, std::string(prompt->allow_label).c_str());
    hold_buttons();
    gtk_widget_set_visible(bar_, TRUE);
}

void PermissionPrompts::hold_buttons() {
    // Insensitive, as a person sees and a screen reader says: a click or a key meant for the
    // page that the bar pushed down lands on nothing.
    gtk_widget_set_sensitive(GTK_WIDGET(block_), FALSE);
    gtk_widget_set_sensitive(GTK_WIDGET(allow_), FALSE);
    // A hold still running is replaced, not added to: the old timer would otherwise release the
    // buttons too early for the new question. The delay counts from the latest call.
    if (hold_source_ != 0) {
        g_source_remove(hold_source_);
    }
    hold_source_ = g_timeout_add(static_cast<guint>(features::kPromptInputDelay.count()),
                                 &PermissionPrompts::on_hold_over, this);
}

// Called by the store with the kinds taken back. Just the camera and the microphone have a capture
// to stop here; other kinds pass through the loop without effect. A muted capture also differs
// from NONE and is ended too.
void PermissionPrompts::withdraw(const std::vector<features::RememberedKind>& withdrawn) {
    for (features::RememberedKind kind : withdrawn) {
        // Ends the capture, and with it the engine's grant to the page: its next request asks.
        if (kind == features::RememberedKind::camera &&
            webkit_web_view_get_camera_capture_state(view_) != WEBKIT_MEDIA_CAPTURE_STATE_NONE) {
            webkit_web_view_set_camera_capture_state(view_, WEBKIT_MEDIA_CAPTURE_STATE_NONE);
        }
        if (kind == features::RememberedKind::microphone &&
            webkit_web_view_get_microphone_capture_state(view_) !=
                WEBKIT_MEDIA_CAPTURE_STATE_NONE) {
            webkit_web_view_set_microphone_capture_state(view_, WEBKIT_MEDIA_CAPTURE_STATE_NONE);
        }
    }
}

// Closes the question on show with the person's outcome. The empty check covers a call that finds
// no question left, since front() on an empty deque is undefined.
void PermissionPrompts::answer(features::PromptOutcome outcome) {
    if (waiting_.empty()) {
        return;
    }
    Pending shown = std::move(waiting_.front());
    waiting_.pop_front();
    // Built from the values saved when the page asked, so the outcome is recorded for the same
    // origin and frame state that decide judged, even if the page has changed since.
    const features::PermissionRequest request{shown.kind, shown.origin, true,
                                              shown.other_origin_frames};
    // The store's result, not the button, settles the engine's request: it is allowed when the
    // record comes back as granted and denied otherwise.
    if (store_.record(request, outcome).granted) {
        webkit_permission_request_allow(shown.request.get());
    } else {
        webkit_permission_request_deny(shown.request.get());
    }
    // What waited is decided again: the answer may have settled it (a second request for the
    // camera once the camera is allowed).
    std::deque<Pending> rest = std::exchange(waiting_, {});
    gtk_widget_set_visible(bar_, FALSE);
    // The queue must be empty before this loop, because decide shows the bar only when its push
    // makes the size one. Say camera and location wait behind a camera request just allowed: if
    // the store now allows the camera, the second is allowed at once, and location becomes the
    // front and is shown. If nothing is left to ask, the bar stays hidden.
    for (Pending& pending : rest) {
        decide(std::move(pending));
    }
}

// Denies towards the engine without calling the store's record, so the person's remembered
// decisions stay as they were and the page may ask again later.
void PermissionPrompts::dismiss_all() {
    gtk_widget_set_visible(bar_, FALSE);
    for (Pending& pending : std::exchange(waiting_, {})) {
        webkit_permission_request_deny(pending.request.get());
    }
}

gboolean PermissionPrompts::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                                  gpointer self) {
    return guarded("answering a page's permission request", TRUE, [&] {
        auto* prompts = static_cast<PermissionPrompts*>(self);
        // The question can outlast this signal, so the request is held by a reference, and address
        // and frame state are read now instead of when the person answers.
        prompts->decide(Pending{ref_object(request), kind_of(request),
                                prompts->origins_.page_address(),
                                prompts->origins_.other_origin_frames()});
        // TRUE tells WebKit that the request is taken care of, also while it waits in the queue;
        // the engine's default handling does not run.
        return TRUE;
    });
}

gboolean PermissionPrompts::on_query_permission_state(WebKitWebView*,
                                                      WebKitPermissionStateQuery* query,
                                                      gpointer self) {
    // Answered whatever happens: an unanswered query leaves the page's promise pending.
    features::PermissionState state = features::PermissionState::denied;
    guarded("answering a page's permission query", [&] {
        auto* prompts = static_cast<PermissionPrompts*>(self);
        const char* name = webkit_permission_state_query_get_name(query);
        g_autofree char* origin = webkit_security_origin_to_string(
            webkit_permission_state_query_get_security_origin(query));
        // A missing name or origin is passed on as an empty string, since building a string from a
        // null pointer is undefined.
        state =
            features::query_state(name != nullptr ? name : "", origin != nullptr ? origin : "",
                                  prompts->store_.permissions(), prompts->store_.portal_origin());
    });
    // Outside the guarded block, so that the query is finished with the initial `denied` if
    // working out the state did not get as far as setting it.
    webkit_permission_state_query_finish(query, engine_state(state));
    return TRUE;
}

void PermissionPrompts::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    guarded("closing the permission bar", [&] {
        // Another page is shown: the one that asked is gone.
        if (event == WEBKIT_LOAD_COMMITTED) {
            static_cast<PermissionPrompts*>(self)->dismiss_all();
        }
    });
}

void PermissionPrompts::on_window_active(GtkWindow* window, GParamSpec*, gpointer self) {
    guarded("holding the permission bar", [&] {
        auto* prompts = static_cast<PermissionPrompts*>(self);
        // Back to the front, perhaps by a click that lands where the buttons are.
        if (gtk_window_is_active(window) && gtk_widget_get_visible(prompts->bar_)) {
            prompts->hold_buttons();
        }
    });
}

gboolean PermissionPrompts::on_hold_over(gpointer self) {
    guarded("releasing the permission bar", [&] {
        auto* prompts = static_cast<PermissionPrompts*>(self);
        // Returning G_SOURCE_REMOVE destroys this source, so its id is forgotten first;
        // hold_buttons or the destructor would otherwise try to remove a source that no longer
        // exists.
        prompts->hold_source_ = 0;
        gtk_widget_set_sensitive(GTK_WIDGET(prompts->block_), TRUE);
        gtk_widget_set_sensitive(GTK_WIDGET(prompts->allow_), TRUE);
    });
    return G_SOURCE_REMOVE;
}

void PermissionPrompts::on_allow(GtkButton*, gpointer self) {
    guarded("allowing a page's request",
            [&] { static_cast<PermissionPrompts*>(self)->answer(features::PromptOutcome::allow); });
}

void PermissionPrompts::on_block(GtkButton*, gpointer self) {
    guarded("blocking a page's request",
            [&] { static_cast<PermissionPrompts*>(self)->answer(features::PromptOutcome::block); });
}

// Answers the shown question alone, unlike dismiss_all: the requests behind it are decided again,
// and the next one may take its place in the bar.
void PermissionPrompts::on_not_now(GtkButton*, gpointer self) {
    guarded("closing the permission bar", [&] {
        static_cast<PermissionPrompts*>(self)->answer(features::PromptOutcome::not_now);
    });
}

}  // namespace keluna::shell::gtk
