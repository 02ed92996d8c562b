// When the portal cannot be reached or the engine ends: the shell's own error page in place of
// a failed main-frame load, retries by themselves (when the network comes back, and with a
// growing delay), a time-out for a server that never answers, and one reload after the web
// process ended. Also the Reload action, which knows which address the error page stands for.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "shell/features/recovery.hpp"
#include "shell/gtk/features/recovery.hpp"

#include "shell/gtk/glib/actions.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/gtk/glib/signal.hpp"
#include "shell/text/output.hpp"

namespace keluna::shell::gtk {
namespace {

// A main-frame load that has had no response by then is stopped and shown as timed out.
constexpr guint kResponseTimeoutSeconds = 30;
// The web process ending again within this time shows the error page instead of reloading.
constexpr gint64 kCrashWindowMicroseconds = 60 * G_USEC_PER_SEC;

void report(const std::string& text) {
    text::write_shell_line(text);
}

void remove_source(guint& source) {
    if (source != 0) {
        g_source_remove(source);
        source = 0;
    }
}

}  // namespace

class LoadRecovery::State {
public:
    State(WebKitWebView* view, PageLoads& loads, std::string product_name, GActionMap* actions)
        : view_(view), loads_(loads), product_name_(std::move(product_name)) {
        connections_.connect(view_, "load-changed", G_CALLBACK(&State::on_load_changed), this);
        connections_.connect(view_, "load-failed", G_CALLBACK(&State::on_load_failed), this);
        connections_.connect(view_, "load-failed-with-tls-errors",
                             G_CALLBACK(&State::on_tls_errors), this);
        connections_.connect(view_, "web-process-terminated",
                             G_CALLBACK(&State::on_process_terminated), this);
        const GActionEntry entries[] = {
            {"reload", &State::on_reload, nullptr, nullptr, nullptr, {}}};
        actions_.emplace(actions, entries, this);
    }

    ~State() {
        actions_.reset();
        connections_.disconnect_all();
        remove_source(retry_source_);
        remove_source(timeout_source_);
    }

    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Reload: the failed address while the error page stands for it, else the page shown.
    void reload() {
        if (failed_) {
            retry();
        } else {
            loads_.reload();
        }
    }

private:
    void load_changed(WebKitLoadEvent event) {
        switch (event) {
            case WEBKIT_LOAD_STARTED:
                remove_source(timeout_source_);
                stopped_for_time_ = false;
                if (!showing_page_) {
                    timeout_source_ = g_timeout_add_seconds(kResponseTimeoutSeconds,
                                                            &State::on_response_timeout, this);
                }
                break;
            case WEBKIT_LOAD_REDIRECTED:
                break;
            case WEBKIT_LOAD_COMMITTED:
                remove_source(timeout_source_);
                if (showing_page_) {
                    // The error page is up: wait for the next try.
                    showing_page_ = false;
                    schedule_retry();
                } else {
                    // A real page answered: whatever failed before is over.
                    failed_.reset();
                    reported_.reset();
                    attempt_ = 0;
                    remove_source(retry_source_);
                }
                break;
            case WEBKIT_LOAD_FINISHED:
                remove_source(timeout_source_);
                break;
        }
    }

    bool load_failed(const char* uri, const GError* error) {
        remove_source(timeout_source_);
        if (showing_page_) {
            // The error page itself was replaced by another load before it showed.
            showing_page_ = false;
            return true;
        }
        const bool timed_out = std::exchange(stopped_for_time_, false);
        if (!timed_out && is_not_a_failure(error)) {
            // Cancelled, replaced by another load, or refused by the policy: nothing the
            // person needs to see, and the page shown stays.
            if (failed_) {
                schedule_retry();
            }
            return true;
        }
        show_failure(uri, timed_out ? features::LoadFailure::timed_out : failure_of(error));
        return true;
    }

    static bool is_not_a_failure(const GError* error) {
        return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
               g_error_matches(error, WEBKIT_POLICY_ERROR,
                               WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
               g_error_matches(error, WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD);
    }

    // The system's network monitor, first asked for when a load fails: setting it up may ask
    // the system bus, which start-up need not wait for.
    GNetworkMonitor* monitor() {
        if (monitor_ == nullptr) {
            monitor_ = g_network_monitor_get_default();
            connections_.connect(monitor_, "network-changed",
                                 G_CALLBACK(&State::on_network_changed), this);
        }
        return monitor_;
    }

    features::LoadFailure failure_of(const GError* error) {
        // Whatever the network: the engine has nothing that opens such an address.
        if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) ||
            g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL)) {
            return features::LoadFailure::unsupported_scheme;
        }
        if (!g_network_monitor_get_network_available(monitor())) {
            return features::LoadFailure::no_network;
        }
        if (error == nullptr) {
            return features::LoadFailure::other;
        }
        if (error->domain == G_RESOLVER_ERROR) {
            return features::LoadFailure::host_not_found;
        }
        if (error->domain == G_TLS_ERROR) {
            return error->code == G_TLS_ERROR_BAD_CERTIFICATE
                       ? features::LoadFailure::untrusted_certificate
                       : features::LoadFailure::connection_closed;
        }
        if (error->domain == G_IO_ERROR) {
            switch (error->code) {
                case G_IO_ERROR_CONNECTION_REFUSED:
                    return features::LoadFailure::connection_refused;
                case G_IO_ERROR_TIMED_OUT:
                    return features::LoadFailure::timed_out;
                case G_IO_ERROR_NETWORK_UNREACHABLE:
                case G_IO_ERROR_HOST_UNREACHABLE:
                    return features::LoadFailure::no_network;
                case G_IO_ERROR_CONNECTION_CLOSED:
                case G_IO_ERROR_PARTIAL_INPUT:
                    return features::LoadFailure::connection_closed;
                default:
                    break;
            }
        }
        return features::LoadFailure::other;
    }

    void show_failure(const char* uri, features::LoadFailure failure) {
        auto address = url::parse(uri != nullptr ? uri : "");
        if (!address) {
            return;
        }
        monitor();  // from now on, the network coming back brings the next try forward
        if (reported_ != failure) {
            report(features::failure_message(failure, *address));
            reported_ = failure;
        }
        if (failed_ && failed_->href() == address->href()) {
            ++attempt_;
        } else {
            attempt_ = 0;
        }
        failed_ = *address;
        failure_ = failure;
        remove_source(retry_source_);
        showing_page_ = true;
        const std::string html = features::error_page_html(product_name_, failure, *address);
        webkit_web_view_load_alternate_html(view_, html.c_str(), uri, nullptr);
    }

    void schedule_retry() {
        remove_source(retry_source_);
        if (!failed_ || !features::retries_by_itself(failure_)) {
            return;
        }
        const auto delay = features::retry_delay(attempt_);
        retry_source_ =
            g_timeout_add_seconds(static_cast<guint>(delay.count()), &State::on_retry_due, this);
    }

    void retry() {
        remove_source(retry_source_);
        if (failed_) {
            loads_.load(std::string(failed_->href()));
        }
    }

    void process_terminated(WebKitWebProcessTerminationReason reason) {
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
            return;
        }
        const gint64 now = g_get_monotonic_time();
        const bool again = last_end_ && now - *last_end_ < kCrashWindowMicroseconds;
        last_end_ = now;
        remove_source(timeout_source_);
        const char* uri = webkit_web_view_get_uri(view_);
        const std::string address = uri != nullptr ? uri : "";
        const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                              ? "the web process exceeded its memory limit"
                              : "the web process ended unexpectedly";
        if (again) {
            report(std::string(why) + " again within a minute; showing the error page");
            reported_ = features::LoadFailure::engine_ended;
            show_failure(address.c_str(), features::LoadFailure::engine_ended);
            return;
        }
        report(std::string(why) + "; reloading the page");
        reload();
    }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        guarded("following a load", [&] { static_cast<State*>(self)->load_changed(event); });
    }

    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error,
                                   gpointer self) {
        return guarded("showing a failed load", TRUE, [&] {
            return static_cast<State*>(self)->load_failed(uri, error) ? TRUE : FALSE;
        });
    }

    static gboolean on_tls_errors(WebKitWebView*, char* uri, GTlsCertificate*, GTlsCertificateFlags,
                                  gpointer self) {
        // The page is not loaded, and the error page offers no way to load it anyway.
        return guarded("showing a certificate error", TRUE, [&] {
            auto* recovery = static_cast<State*>(self);
            recovery->remove_timeout();
            recovery->show_failure(uri, features::LoadFailure::untrusted_certificate);
            return TRUE;
        });
    }

    static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                      gpointer self) {
        guarded("recovering from the end of the web process",
                [&] { static_cast<State*>(self)->process_terminated(reason); });
    }

    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self) {
        guarded("following the network", [&] {
            auto* recovery = static_cast<State*>(self);
            // Back on a network: the error page's address gets its try now.
            if (available && recovery->retry_source_ != 0) {
                recovery->retry();
            }
        });
    }

    static gboolean on_retry_due(gpointer self) {
        guarded("retrying a failed load", [&] {
            auto* recovery = static_cast<State*>(self);
            recovery->retry_source_ = 0;
            recovery->retry();
        });
        return G_SOURCE_REMOVE;
    }

    static gboolean on_response_timeout(gpointer self) {
        guarded("ending a load without answer", [&] {
            auto* recovery = static_cast<State*>(self);
            recovery->timeout_source_ = 0;
            recovery->stopped_for_time_ = true;
            // The engine reports the stopped load as cancelled, shown as timed out.
            webkit_web_view_stop_loading(recovery->view_);
        });
        return G_SOURCE_REMOVE;
    }

    void remove_timeout() { remove_source(timeout_source_); }

    static void on_reload(GSimpleAction*, GVariant*, gpointer self) {
        guarded("reloading", [&] { static_cast<State*>(self)->reload(); });
    }

    WebKitWebView* view_;  // the window's, which outlives its features
    PageLoads& loads_;     // likewise
    std::string product_name_;
    GNetworkMonitor* monitor_ = nullptr;  // the process's; not ours to release
    std::optional<url::Url> failed_;      // the address the error page stands for
    features::LoadFailure failure_ = features::LoadFailure::other;
    std::optional<features::LoadFailure>
        reported_;  // said once on standard error until a page loads
    unsigned attempt_ = 0;
    guint retry_source_ = 0;
    guint timeout_source_ = 0;
    bool showing_page_ = false;       // the error page's own load is under way
    bool stopped_for_time_ = false;   // the load under way was stopped by the time-out
    std::optional<gint64> last_end_;  // when the web process last ended
    std::optional<FeatureActions> actions_;
    Connections connections_;
};

LoadRecovery::LoadRecovery(WindowParts& parts, PageLoads& loads)
    : state_(
          std::make_unique<State>(parts.view, loads, parts.settings.product_name, parts.actions)) {}

LoadRecovery::~LoadRecovery() = default;

}  // namespace keluna::shell::gtk
