/*
 * Rewrites the menu the engine offers for a right click before it is shown. For each item, the
 * stock action is mapped to an action and a subject, the subject's address is read from the hit,
 * and features::context_route() picks the item's route from both. The item then stays, goes, or
 * gives way to one bound to a GSimpleAction that carries the address as its string target.
 * Activating such an item later calls a handler that has only that string to go by and passes it
 * to the page loads or the downloads.
 */
#include "shell/gtk/features/context_menu.hpp"

#include <optional>
#include <string>

#include "shell/features/context_menu.hpp"
#include "shell/gtk/glib/guard.hpp"
#include "shell/text/i18n.hpp"

namespace keluna::shell::gtk {
namespace {

using features::ContextAction;
using features::ContextRoute;

// Which of the hit's addresses an item acts on.
enum class Subject { none, link, image, media };

// What the rewriting needs to know about one engine item. A null label means there is no
// replacement: if such an item is routed away from the engine, it is removed and nothing takes its
// place.
struct StockItem {
    ContextAction action;
    Subject subject;
    const char* label;  // the label of the item that replaces the engine's, marked (N_)
};

// Labels are only marked for translation here; rewrite() translates them when it builds the
// replacement.
StockItem stock_item(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
            return {ContextAction::open_link, Subject::link, N_("_Open Link")};
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
            return {ContextAction::open_link_in_new_window, Subject::link,
                    N_("Open Link in New _Window")};
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
            return {ContextAction::download_link, Subject::link, N_("_Download Linked File")};
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
            return {ContextAction::copy_link_address, Subject::link, nullptr};
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
            return {ContextAction::open_image_in_new_window, Subject::image,
                    N_("Open _Image in New Window")};
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
            return {ContextAction::save_image, Subject::image, N_("Sa_ve Image")};
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
            return {ContextAction::copy_image, Subject::image, nullptr};
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
            return {ContextAction::copy_image_address, Subject::image, nullptr};
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
            return {ContextAction::open_media_in_new_window, Subject::media,
                    N_("Open _Video in New Window")};
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
            return {ContextAction::open_media_in_new_window, Subject::media,
                    N_("Open _Audio in New Window")};
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
            return {ContextAction::save_media, Subject::media, N_("_Download Video")};
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
            return {ContextAction::save_media, Subject::media, N_("_Download Audio")};
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
            return {ContextAction::copy_media_address, Subject::media, nullptr};
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
            // The engine names no frame's address to act on.
            return {ContextAction::open_frame_in_new_window, Subject::none, nullptr};
        // Separators and stock actions not named above end here: they have no address, and the
        // route is chosen on ContextAction::other alone.
        default:
            break;
    }
    return {ContextAction::other, Subject::none, nullptr};
}

// Empty when the item has no subject, when the hit has no such address, or when the address does
// not parse. The caller cannot tell these apart and treats them alike.
std::optional<url::Url> subject_address(WebKitHitTestResult* hit, Subject subject) {
    const char* uri = nullptr;
    switch (subject) {
        case Subject::link:
            uri = webkit_hit_test_result_get_link_uri(hit);
            break;
        case Subject::image:
            uri = webkit_hit_test_result_get_image_uri(hit);
            break;
        case Subject::media:
            uri = webkit_hit_test_result_get_media_uri(hit);
            break;
        case Subject::none:
            break;
    }
    if (uri == nullptr) {
        return std::nullopt;
    }
    auto parsed = url::parse(uri);
    return parsed ? std::optional<url::Url>(std::move(*parsed)) : std::nullopt;
}

// A position past the end yields no item and so counts as no separator, which lets callers look
// one ahead.
bool is_separator(WebKitContextMenu* menu, guint position) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, position);
    return item != nullptr && webkit_context_menu_item_is_separator(item);
}

// Separators that separate nothing once items went: at either end, or one after another.
void tidy_separators(WebKitContextMenu* menu) {
    guint position = 0;
    // The count is read again each round because removal shortens the menu. With S for a
    // separator, S A S S B S loses its first S, then one of the middle pair, then the last,
    // leaving A S B. A menu of separators alone ends up empty.
    while (position < webkit_context_menu_get_n_items(menu)) {
        const bool dangling =
            is_separator(menu, position) &&
            (position == 0 || position + 1 == webkit_context_menu_get_n_items(menu) ||
             is_separator(menu, position + 1));
        if (dangling) {
            // The position stays put: the next item has moved into it and must be examined too.
            webkit_context_menu_remove(menu,
                                       webkit_context_menu_get_item_at_position(menu, position));
        } else {
            ++position;
        }
    }
}

// The parameter type must match the string target given to the items in rewrite(), which the
// activate handlers read back as a string.
GObjectPtr<GSimpleAction> road(const char* name) {
    return adopt_object(g_simple_action_new(name, G_VARIANT_TYPE_STRING));
}

}  // namespace

PageContextMenu::PageContextMenu(WindowParts& parts, PageLoads& loads, DownloadRequests& downloads)
    : parts_(parts),
      loads_(loads),
      downloads_(downloads),
      open_in_window_(road("keluna-open-in-window")),
      open_elsewhere_(road("keluna-open-elsewhere")),
      download_(road("keluna-download")) {
    connections_.connect(parts.view, "context-menu", G_CALLBACK(&PageContextMenu::on_context_menu),
                         this);
    connections_.connect(open_in_window_.get(), "activate",
                         G_CALLBACK(&PageContextMenu::on_open_in_window), this);
    connections_.connect(open_elsewhere_.get(), "activate",
                         G_CALLBACK(&PageContextMenu::on_open_elsewhere), this);
    connections_.connect(download_.get(), "activate", G_CALLBACK(&PageContextMenu::on_download),
                         this);
}

// Walks the menu once, changing it on the way, so position always means the next item not yet
// examined.
bool PageContextMenu::rewrite(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
    guint position = 0;
    while (position < webkit_context_menu_get_n_items(menu)) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, position);
        const StockItem stock = stock_item(webkit_context_menu_item_get_stock_action(item));
        const auto address = subject_address(hit, stock.subject);
        // The route is asked for even without an address; a null pointer tells it so.
        const ContextRoute route = features::context_route(
            stock.action, address ? &*address : nullptr, parts_.home_origin);
        GSimpleAction* action = nullptr;
        switch (route) {
            case ContextRoute::engine:
                // This continue belongs to the while loop: the item is kept and the removal below
                // is skipped.
                ++position;
                continue;
            case ContextRoute::window:
                action = open_in_window_.get();
                break;
            case ContextRoute::system:
                action = open_elsewhere_.get();
                break;
            case ContextRoute::download:
                action = download_.get();
                break;
            // The action stays null, so the item is taken out without a replacement.
            case ContextRoute::removed:
                break;
        }
        // The stock action has been read by now, as the item may not outlive its removal. The
        // following item moves into this position.
        webkit_context_menu_remove(menu, item);
        // Every item with a road names its subject, and has a label of its own.
        if (action != nullptr && address && stock.label != nullptr) {
            // The target is the parsed address's href, not the engine's own text. Inserting at the
            // freed position keeps the menu's order, and stepping past it keeps the new item from
            // being examined as if it were the engine's.
            const std::string href(address->href());
            webkit_context_menu_insert(
                menu,
                webkit_context_menu_item_new_from_gaction(G_ACTION(action), _(stock.label),
                                                          g_variant_new_string(href.c_str())),
                static_cast<gint>(position));
            ++position;
        }
    }
    // Must come before the count, or a menu left with only separators would pass as having
    // something to show.
    tidy_separators(menu);
    return webkit_context_menu_get_n_items(menu) > 0;
}

gboolean PageContextMenu::on_context_menu(WebKitWebView*, WebKitContextMenu* menu,
                                          WebKitHitTestResult* hit, gpointer self) {
    // A menu that could not be checked is not shown: TRUE keeps the engine's from showing.
    return guarded("showing the page's menu", TRUE, [&] {
        // The sense is turned round: rewrite() says true when there is a menu to show, while the
        // signal wants FALSE for that.
        return static_cast<PageContextMenu*>(self)->rewrite(menu, hit) ? FALSE : TRUE;
    });
}

void PageContextMenu::on_open_in_window(GSimpleAction*, GVariant* target, gpointer self) {
    guarded("opening a link in the window", [&] {
        static_cast<PageContextMenu*>(self)->loads_.load_for_user(
            g_variant_get_string(target, nullptr));
    });
}

void PageContextMenu::on_open_elsewhere(GSimpleAction*, GVariant* target, gpointer self) {
    guarded("opening a link outside the window", [&] {
        // The target carries text only, so it is parsed again for open_in_browser(), which takes a
        // parsed address. If that fails, nothing is opened.
        if (auto page = url::parse(g_variant_get_string(target, nullptr))) {
            static_cast<PageContextMenu*>(self)->loads_.open_in_browser(std::move(*page));
        }
    });
}

void PageContextMenu::on_download(GSimpleAction*, GVariant* target, gpointer self) {
    guarded("downloading a linked file", [&] {
        auto* menu = static_cast<PageContextMenu*>(self);
        const std::string uri = g_variant_get_string(target, nullptr);
        // A download takes two calls with the same address, and the save request is made before
        // the load starts.
        menu->downloads_.save_for_user(uri);
        menu->loads_.load_for_user(uri);
    });
}

}  // namespace keluna::shell::gtk
