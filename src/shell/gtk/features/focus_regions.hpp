// F6 and Shift+F6 in the window: the keyboard moves from the page to each bar shown above it
// (find, another host's bar, a permission question) and to the downloads entry over it, and
// round to the page again (shell/features/focus_regions.hpp). The keys are the window's before
// the page's. Tab past the page's last control (Shift+Tab past its first) goes on to the next
// region (the previous one) in the same order (focus_exit.hpp).
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <optional>
#include <vector>

namespace keluna::shell::gtk {

struct WindowParts;

class FocusRegions {
public:
    explicit FocusRegions(WindowParts& parts);
    ~FocusRegions();
    FocusRegions(const FocusRegions&) = delete;
    FocusRegions& operator=(const FocusRegions&) = delete;

private:
    // The page, then the bars and entries that are shown and hold something to focus.
    [[nodiscard]] std::vector<GtkWidget*> regions() const;
    [[nodiscard]] std::optional<std::size_t> region_of_focus(
        const std::vector<GtkWidget*>& found) const;
    void move(bool forward);
    // A Tab or Shift+Tab move of the focus: past the page's last or first control, or past a
    // bar's, on to the next region in F6's order.
    bool leave_page(bool forward);

    static gboolean on_key(GtkWidget* widget, GVariant* arguments, gpointer self);
    static gboolean on_tab(GtkEventControllerKey* keys, guint key, guint code,
                           GdkModifierType state, gpointer self);

    GtkWindow* window_;         // the window's, which outlives its features
    WebKitWebView* view_;       // likewise
    GtkBox* bars_;              // likewise
    GtkOverlay* overlay_;       // likewise
    guint32 last_tab_ = 0;      // the time of the last Tab press
    guint32 left_page_on_ = 0;  // the Tab press with which the focus left the page
};

}  // namespace keluna::shell::gtk
