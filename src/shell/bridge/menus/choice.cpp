/*
 * Checks that an item of the page's tree can be chosen, turns it over if it is a check item, and
 * builds the event's name and JSON from the state it then has.
 */
#include "shell/bridge/menus/choice.hpp"

#include <nlohmann/json.hpp>

#include "shell/bridge/arguments.hpp"
#include "shell/bridge/shell_events.hpp"

namespace keluna::shell::bridge::menus {

std::optional<ChoiceEvent> choose(Tree& tree, ResourceId item_id, ChoiceSource source,
                                  const std::optional<ChoiceTray>& tray) {
    using Json = nlohmann::json;
    Item* item = tree.item(item_id);
    // Released, or disabled, since the menu was shown.
    if (item == nullptr || !item->enabled) {
        return std::nullopt;
    }
    if (item->kind != ItemKind::normal && item->kind != ItemKind::check) {
        return std::nullopt;
    }
    Json payload = Json::object();
    std::string_view event = kMenuItemChosenEvent;
    if (source == ChoiceSource::tray) {
        if (!tray) {
            return std::nullopt;
        }
        event = kTrayItemChosenEvent;
        payload["tray"] = tray->id;
        payload["identifier"] = tray->identifier;
    }
    // Turned over only after the last refusal, so a choice that answers none changes nothing. The
    // payload below carries the new state: an item that was unchecked reports true.
    if (item->kind == ItemKind::check) {
        item->checked = !item->checked;
    }
    payload["item"] = item_id;
    payload["action"] = item->action ? Json(*item->action) : Json(nullptr);
    payload["checked"] = item->checked;
    // A tray's choice is told apart by its event name instead.
    if (source != ChoiceSource::tray) {
        payload["source"] = source == ChoiceSource::popup ? "popup" : "menu_bar";
    }
    return ChoiceEvent{event, to_json_text(payload)};
}

}  // namespace keluna::shell::bridge::menus
