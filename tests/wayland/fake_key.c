/* Presses keys on a KWin Wayland session through its fake-input protocol:
 *
 *   fake_key [-t] CODE...
 *   fake_key --hold
 *
 * With -t it prints the wall-clock time (CLOCK_REALTIME, ns) at which the
 * presses go out, for the benchmarks.
 * With --hold it keeps one fake keyboard for its whole run, as a real one
 * stays plugged in: it taps Shift (KWin adds the device to the seat at its
 * first key), prints "ready", then reads lines "[-t] CODE..." from its
 * standard input, presses each chord and answers "ok" (or the time) once
 * KWin has taken it. A short-lived fake_key is a keyboard plugged in and
 * pulled out again for each chord.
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

static long long now_ns(void)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* Presses codes[0..count) in order and releases them in reverse order; the
 * time the presses went out. */
static long long press_chord(struct wl_display* display, const uint32_t* codes, int count)
{
    for (int i = 0; i < count; ++i)
        org_kde_kwin_fake_input_keyboard_key(fake_input, codes[i], 1);
    const long long sent = now_ns();
    for (int i = count - 1; i >= 0; --i)
        org_kde_kwin_fake_input_keyboard_key(fake_input, codes[i], 0);
    wl_display_roundtrip(display);
    return sent;
}

static int hold(struct wl_display* display)
{
    const uint32_t shift = 42;
    press_chord(display, &shift, 1);
    printf("ready\n");
    fflush(stdout);
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        uint32_t codes[16];
        int count = 0, print_time = 0;
        for (char* word = strtok(line, " \t\n"); word; word = strtok(NULL, " \t\n")) {
            if (strcmp(word, "-t") == 0)
                print_time = 1;
            else if (count < 16)
                codes[count++] = (uint32_t)atoi(word);
        }
        const long long sent = press_chord(display, codes, count);
        if (print_time)
            printf("%lld\n", sent);
        else
            printf("ok\n");
        fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv)
{
    int first = 1;
    const int print_time = argc > 1 && strcmp(argv[1], "-t") == 0;
    const int holding = argc == 2 && strcmp(argv[1], "--hold") == 0;
    if (print_time)
        first = 2;
    if (argc <= first) {
        fprintf(stderr, "usage: fake_key [-t] CODE... | fake_key --hold\n");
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
    if (holding)
        return hold(display);
    uint32_t codes[64];
    int count = 0;
    for (int i = first; i < argc && count < 64; ++i)
        codes[count++] = (uint32_t)atoi(argv[i]);
    const long long sent = press_chord(display, codes, count);
    if (print_time) {
        printf("%lld\n", sent);
        fflush(stdout);
    }
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
