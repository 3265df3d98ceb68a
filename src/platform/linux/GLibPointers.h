#pragma once
// Owners for GLib's objects and strings: each frees its pointer the way GLib
// asks, so that no early return leaks a reference.

#include <gio/gio.h>

#include <memory>

namespace vantroo {

template <auto Free>
struct GLibFree {
    template <typename T>
    void operator()(T* pointer) const { Free(pointer); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GLibFree<g_object_unref>>;
using GCharPtr = std::unique_ptr<gchar, GLibFree<g_free>>;
using GStrvPtr = std::unique_ptr<gchar*, GLibFree<g_strfreev>>;
using GVariantPtr = std::unique_ptr<GVariant, GLibFree<g_variant_unref>>;
using GErrorPtr = std::unique_ptr<GError, GLibFree<g_error_free>>;
using GSettingsSchemaPtr = std::unique_ptr<GSettingsSchema, GLibFree<g_settings_schema_unref>>;

}  // namespace vantroo
