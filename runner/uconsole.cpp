// Console interaction.
#include "uconsole.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <libnotify/notify.h>
#include <poll.h>
#include <unistd.h>

namespace {

void waitForEnter(int64_t timeoutMs) {
    // Without a terminal on standard input, nothing waits, so piped or scheduled runs never block.
    if (!isatty(STDIN_FILENO)) return;
    fputs("[press Enter]\n", stderr);
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // A timeout of 0 or below waits without limit; larger values are clamped to the int range poll
    // takes.
    int wait = timeoutMs > 0 ? int(std::min<int64_t>(timeoutMs, 0x7fffffff)) : -1;
    // A timeout or a poll error returns without reading anything.
    if (poll(&p, 1, wait) <= 0) return;
    char line[256];
    // Reads one line of at most 255 characters; at end of input the stream's flags are cleared.
    if (!fgets(line, sizeof line, stdin)) clearerr(stdin);
}

const char* iconWord(int icon) {
    static const char* const words[] = {"none", "information", "warning", "error"};
    // The icon is taken modulo 4, and 0 or a negative remainder gives "none": 6 gives "warning",
    // -1 gives "none".
    int i = icon % 4;
    return i > 0 ? words[i] : words[0];
}

// One notification at a time, as with the balloon it stands for.
void notifyDesktop(const std::string& caption, const std::string& text, int icon) {
    static NotifyNotification* shown = nullptr;
    static const char* const icons[] = {nullptr, "dialog-information", "dialog-warning", "dialog-error"};
    // Without a session bus there is no desktop notification, only the line on standard error.
    if (!getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    if (!notify_is_initted() && !notify_init("tarvik")) return;
    // The earlier notification is closed and released before the new one is made.
    if (shown) {
        notify_notification_close(shown, nullptr);
        g_object_unref(G_OBJECT(shown));
    }
    int i = icon % 4;
    shown = notify_notification_new(caption.c_str(), text.c_str(), i > 0 ? icons[i] : nullptr);
    notify_notification_show(shown, nullptr);
}

}  // namespace

void messageBox(const std::string& caption, const std::string& text, int64_t timeoutMs) {
    fflush(stdout);
    std::string box = "+-- " + caption + "\n";
    size_t from = 0;
    for (;;) {
        size_t nl = text.find('\n', from);
        // Each text line gets its own "| " line, so empty text still gives one line.
        box += "| " + text.substr(from, nl == std::string::npos ? std::string::npos : nl - from) + "\n";
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    box += "+-- OK\n";
    fputs(box.c_str(), stderr);
    fflush(stderr);
    waitForEnter(timeoutMs);
}

void balloon(const std::string& caption, const std::string& text, int icon) {
    std::string line = text;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    fflush(stdout);
    fprintf(stderr, "[%s] (%s) %s\n", caption.c_str(), iconWord(icon), line.c_str());
    fflush(stderr);
    notifyDesktop(caption, text, icon);
}

void detachConsole() {
    fflush(stdout);
    // Both streams are flushed first, so output written so far still reaches the old console.
    fflush(stderr);
    int null = open("/dev/null", O_WRONLY);
    // If /dev/null cannot be opened, the console stays as it was.
    if (null < 0) return;
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
}

// Only the pipe functions start a viewer; until one runs, every wait fails at once.
uint32_t waitForInputIdle(uint32_t pid, int timeoutMs) {
    (void)pid;
    (void)timeoutMs;
    return waitFailed;
}
