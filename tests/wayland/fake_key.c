/* Presses keys on a KWin Wayland session through its fake-input protocol:
 *
 *   fake_key [-t] CODE...
 *
 * With -t it prints the wall-clock time (CLOCK_REALTIME, ns) at which the
 * presses go out, for the benchmarks.
 * CODEs are evdev key codes (Ctrl 29, Alt 56, K 37); each is pressed in
 * order and released in reverse order, like a person's chord. The session is
 * $WAYLAND_DISPLAY. KWin offers the protocol to trusted clients only (see
 * the tests' KWin start). */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input* fake_input;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

int main(int argc, char** argv)
{
    int first = 1;
    const int print_time = argc > 1 && strcmp(argv[1], "-t") == 0;
    if (print_time)
        first = 2;
    if (argc <= first) {
        fprintf(stderr, "usage: fake_key [-t] CODE...\n");
        return 2;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fake_key: cannot connect to the Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input) {
        fprintf(stderr, "fake_key: the compositor offers no fake input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "fake_key", "tests press keys");
    wl_display_roundtrip(display);
    for (int i = first; i < argc; ++i)
        org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)atoi(argv[i]), 1);
    for (int i = argc - 1; i >= first; --i)
        org_kde_kwin_fake_input_keyboard_key(fake_input, (uint32_t)atoi(argv[i]), 0);
    if (print_time) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        printf("%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        fflush(stdout);
    }
    wl_display_roundtrip(display);
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
