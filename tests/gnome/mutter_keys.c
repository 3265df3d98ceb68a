/* Presses keys in a GNOME Shell session through mutter's RemoteDesktop
 * interface. Its session lives only as long as the D-Bus connection that made
 * it, so this program keeps one: it prints "ready" once the session has
 * started, then reads lines "down KEYSYM" / "up KEYSYM" (decimal) from its
 * standard input and answers "ok" to each once mutter has taken it. */

#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

static GVariant *call(GDBusConnection *bus, const char *path, const char *interface,
                      const char *method, GVariant *args, const char *reply)
{
    GError *error = NULL;
    GVariant *result = g_dbus_connection_call_sync(
        bus, "org.gnome.Mutter.RemoteDesktop", path, interface, method, args,
        reply ? G_VARIANT_TYPE(reply) : NULL, G_DBUS_CALL_FLAGS_NONE, 10000, NULL, &error);
    if (!result) {
        fprintf(stderr, "mutter_keys: %s: %s\n", method, error->message);
        g_error_free(error);
    }
    return result;
}

int main(void)
{
    GError *error = NULL;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
    if (!bus) {
        fprintf(stderr, "mutter_keys: %s\n", error->message);
        return 1;
    }
    GVariant *created = call(bus, "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                             "CreateSession", NULL, "(o)");
    if (!created)
        return 1;
    const char *session = NULL;
    g_variant_get(created, "(&o)", &session);
    const char *session_interface = "org.gnome.Mutter.RemoteDesktop.Session";
    GVariant *started = call(bus, session, session_interface, "Start", NULL, NULL);
    if (!started)
        return 1;
    g_variant_unref(started);
    printf("ready\n");
    fflush(stdout);

    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        char state[16];
        unsigned keysym;
        if (sscanf(line, "%15s %u", state, &keysym) != 2)
            return 2;
        GVariant *done = call(bus, session, session_interface, "NotifyKeyboardKeysym",
                              g_variant_new("(ub)", keysym, strcmp(state, "down") == 0), NULL);
        if (!done)
            return 1;
        g_variant_unref(done);
        printf("ok\n");
        fflush(stdout);
    }
    g_variant_unref(created);
    g_object_unref(bus);
    return 0;
}
