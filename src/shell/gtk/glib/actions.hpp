// Actions that a feature adds to the window's "win" actions, removed again with the feature,
// so that no menu item or key can reach a feature that is gone.
#pragma once

#include <gio/gio.h>

#include <span>
#include <string>
#include <vector>

namespace keluna::shell::gtk {

class FeatureActions {
public:
    FeatureActions(GActionMap* map, std::span<const GActionEntry> entries, gpointer feature)
        : map_(map) {
        g_action_map_add_action_entries(map, entries.data(), static_cast<gint>(entries.size()),
                                        feature);
        for (const GActionEntry& entry : entries) {
            names_.emplace_back(entry.name);
        }
    }
    ~FeatureActions() {
        for (const std::string& name : names_) {
            g_action_map_remove_action(map_, name.c_str());
        }
    }
    FeatureActions(const FeatureActions&) = delete;
    FeatureActions& operator=(const FeatureActions&) = delete;

private:
    GActionMap* map_;  // the window's, which outlives its features
    std::vector<std::string> names_;
};

}  // namespace keluna::shell::gtk
