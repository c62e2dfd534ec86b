// A small X client that times a tray program from the outside: from the
// process start to its icon mapped in the tray, and from a button press on
// the icon to its menu mapped; then the program's resident size once idle
// after the openings. Prints the medians.
// Usage: lumetra_tray_clock [--smaps <file>] <window class> <openings> <program> [arguments…]
// With no openings, only the start is timed. --smaps copies the idle program's
// /proc/PID/smaps to the file, for a breakdown of where the resident size goes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr xcb_keycode_t kEscape = 9;  // the usual keycode of Escape under X.Org

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Finder {
  xcb_connection_t* c;
  xcb_window_t root;
  std::string wanted;

  bool HasClass(xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
    if (!reply) return false;
    const char* value = static_cast<const char*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    const bool found = length > 0 && std::string(value, strnlen(value, size_t(length))) == wanted;
    free(reply);
    return found;
  }

  // The first viewable window of the class whose height is in the range.
  xcb_window_t Find(xcb_window_t parent, int minHeight, int maxHeight) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (!tree) return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    xcb_window_t found = 0;
    for (int i = 0; i < count && !found; ++i) {
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
      const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      free(attributes);
      if (!viewable) continue;
      if (HasClass(children[i])) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        if (geometry && geometry->height >= minHeight && geometry->height <= maxHeight &&
            geometry->width > 1)
          found = children[i];
        free(geometry);
      }
      if (!found) found = Find(children[i], minHeight, maxHeight);
    }
    free(tree);
    return found;
  }

  xcb_window_t WaitFor(int minHeight, int maxHeight, double limitMs) {
    const auto start = Clock::now();
    while (Ms(Clock::now() - start) < limitMs) {
      if (xcb_window_t window = Find(root, minHeight, maxHeight)) return window;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return 0;
  }
};

// Real input through the XTEST extension, as a user's hand gives it.
void Fake(xcb_connection_t* c, uint8_t type, uint8_t detail) {
  xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(c);
}

// The pointer over the icon, some pixels in.
void PointAt(xcb_connection_t* c, xcb_window_t icon) {
  xcb_warp_pointer(c, XCB_NONE, icon, 0, 0, 0, 0, 4, 4);
  xcb_flush(c);
}

long RssKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* smaps = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "--smaps") == 0) {
    smaps = argv[2];
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s [--smaps <file>] <window class> <openings> <program> [arguments…]\n",
                 argv[0]);
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return std::fprintf(stderr, "no X display\n"), 1;
  Finder finder{c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, argv[1]};
  const int openings = std::atoi(argv[2]);

  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[3], argv + 3);
    _exit(127);
  }
  const xcb_window_t icon = finder.WaitFor(8, 64, 20000);
  const double iconMs = Ms(Clock::now() - start);
  if (!icon) {
    kill(pid, SIGTERM);
    return std::fprintf(stderr, "no tray icon\n"), 1;
  }
  // Let start-up's remaining work finish before the clicks.
  if (openings > 0) std::this_thread::sleep_for(std::chrono::seconds(2));

  std::vector<double> opens;
  for (int i = 0; i < openings; ++i) {
    PointAt(c, icon);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const auto pressed = Clock::now();
    Fake(c, XCB_BUTTON_PRESS, 1);
    Fake(c, XCB_BUTTON_RELEASE, 1);
    const xcb_window_t menu = finder.WaitFor(65, 100000, 5000);
    if (!menu) {
      std::fprintf(stderr, "opening %d: no menu\n", i + 1);
      break;
    }
    opens.push_back(Ms(Clock::now() - pressed));
    Fake(c, XCB_KEY_PRESS, kEscape);
    Fake(c, XCB_KEY_RELEASE, kEscape);
    const auto closing = Clock::now();
    while (finder.Find(finder.root, 65, 100000) && Ms(Clock::now() - closing) < 5000)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (finder.Find(finder.root, 65, 100000))
      std::fprintf(stderr, "opening %d: the menu stays\n", i + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }
  if (openings > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
  const long rss = RssKib(pid);
  if (smaps) {
    std::ifstream from("/proc/" + std::to_string(pid) + "/smaps");
    std::ofstream(smaps) << from.rdbuf();
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::printf(
      "start_to_icon_ms %.1f\nopenings %zu\nclick_to_menu_median_ms %.2f\nidle_rss_kib %ld\n",
      iconMs, opens.size(), Median(opens), rss);
  xcb_disconnect(c);
  return opens.size() == size_t(openings) ? 0 : 1;
}
