// Owning pointers for GObject instances: one reference, dropped with g_object_unref.
#pragma once

#include <glib-object.h>

#include <memory>

namespace keluna::shell::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const noexcept {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference on `object` (which may be floating or borrowed).
template <class T>
GObjectPtr<T> ref_object(T* object) {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref_sink(object)));
}

// Adopts a reference the caller already owns (a constructor's result).
template <class T>
GObjectPtr<T> adopt_object(T* object) {
    return GObjectPtr<T>(object);
}

}  // namespace keluna::shell::gtk
