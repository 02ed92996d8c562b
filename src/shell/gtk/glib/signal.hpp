// Signal connections that end with their owner. A feature keeps its connections in a
// Connections member, declared last so that it is destroyed first: no handler of a feature
// can run once the feature is being torn down, whatever still holds the objects it listened
// to. Each connection holds a reference on its object, so the disconnection never reaches a
// freed one.
#pragma once

#include <glib-object.h>

#include <list>
#include <utility>

namespace keluna::shell::gtk {

class Connections {
public:
    Connections() = default;
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;
    ~Connections() { disconnect_all(); }

    // g_signal_connect_data on `instance` with `data`, `after` the default handler or before.
    void connect(gpointer instance, const char* signal, GCallback callback, gpointer data,
                 bool after = false) {
        const gulong id = g_signal_connect_data(instance, signal, callback, data, nullptr,
                                                after ? G_CONNECT_AFTER : G_CONNECT_DEFAULT);
        if (id != 0) {
            entries_.push_back({G_OBJECT(g_object_ref(instance)), id});
        }
    }

    // Ends the connections to `instance` only (an object whose work is done, such as a
    // finished download).
    void disconnect(gpointer instance) {
        entries_.remove_if([instance](Entry& entry) {
            if (entry.instance != instance) {
                return false;
            }
            entry.end();
            return true;
        });
    }

    void disconnect_all() {
        for (Entry& entry : entries_) {
            entry.end();
        }
        entries_.clear();
    }

private:
    struct Entry {
        GObject* instance;
        gulong id;

        void end() {
            if (instance == nullptr) {
                return;
            }
            if (g_signal_handler_is_connected(instance, id)) {
                g_signal_handler_disconnect(instance, id);
            }
            g_object_unref(std::exchange(instance, nullptr));
        }
    };
    std::list<Entry> entries_;
};

}  // namespace keluna::shell::gtk
