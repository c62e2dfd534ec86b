// A small X client that times a tray program from the outside: from the
// process start to its icon painted in the tray, and from a button press on
// the icon to its menu painted (the whole window drawn, as the X server's
// damage reports tell, not only mapped); then the program's memory once idle
// after the openings, from /proc/PID/smaps_rollup: its private memory
// (Anonymous, with Private_Dirty beside it), its
// proportional share (Pss) and its resident size (Rss). Prints the medians,
// the longest opening and each opening's time.
// Usage: lumetra_tray_clock [--smaps <file>] [--window <keys>] [--pause <ms>]
// [--every <openings>] [--idle <seconds>] <window class> <openings> <program> [arguments…]
// With no openings, only the start is timed. --smaps copies the idle program's
// /proc/PID/smaps to the file, for a breakdown of where the memory goes.
// --window types the keys (X keysym names, as "Down Right Return") into each
// menu that opens, waits for the window they open to be painted and closes
// it with Ctrl+W. --pause is the idle time after each opening (600 ms). The
// memory is also given once idle after the first opening (first_*), so that
// what later openings keep shows apart from what the first one builds.
// --every K gives it, with the program's thread count, once idle after the
// first opening and every K openings, to tell a growth that levels off.
// --idle S gives it once more (rested_*) after the program has been left
// alone S seconds past the last opening, as a user leaves a tray program:
// what is still held then is held for good. --run-at K COMMAND runs the
// command (through the shell, with the program's process id after it) once
// idle after the K-th opening, and waits for it: a profiler attaching there
// sees only what the later openings do. --before-end COMMAND runs the same
// way after the last read, before the program is asked to end.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr xcb_keycode_t kEscape = 9;  // the usual keycode of Escape under X.Org

// The keysyms --window and the closing use.
const std::map<std::string, xcb_keysym_t> kKeysyms = {
    {"Up", 0xff52},     {"Down", 0xff54},      {"Left", 0xff51}, {"Right", 0xff53},
    {"Return", 0xff0d}, {"Control_L", 0xffe3}, {"w", 0x77},      {"Tab", 0xff09}};

// The command through the shell, with the process id as its last word.
void RunWithPid(const std::string& command, pid_t pid) {
  std::fflush(stdout);
  if (std::system((command + " " + std::to_string(pid)).c_str()) != 0)
    std::fprintf(stderr, "%s failed\n", command.c_str());
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What the server has told of one window since it was made.
struct Seen {
  xcb_damage_damage_t damage = 0;
  bool mapped = false;
  Clock::time_point mappedAt;
  // The bounding box of everything drawn into it so far.
  int left = 0, top = 0, right = 0, bottom = 0;
  bool drawn = false;
  // When what was drawn first covered the whole window.
  bool painted = false;
  Clock::time_point paintedAt;
};

struct Watcher {
  xcb_connection_t* c;
  xcb_window_t root;
  std::string wanted;
  uint8_t damageEvent = 0;
  std::map<xcb_window_t, Seen> windows;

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

  bool Fits(xcb_window_t window, int minHeight, int maxHeight) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const bool fits = geometry && geometry->height >= minHeight && geometry->height <= maxHeight &&
                      geometry->width > 1;
    free(geometry);
    return fits;
  }

  // The first viewable window of the class whose height is in the range,
  // anywhere in the tree (the tray reparents the icon).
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
      if (HasClass(children[i]) && Fits(children[i], minHeight, maxHeight)) found = children[i];
      if (!found) found = Find(children[i], minHeight, maxHeight);
    }
    free(tree);
    return found;
  }

  // Every window made on the root (menus, the icon before the tray takes it)
  // reports what is drawn into it from the start.
  void Watch(xcb_window_t window) {
    Seen& seen = windows[window];
    if (seen.damage || !damageEvent) return;
    seen.damage = xcb_generate_id(c);
    xcb_damage_create(c, seen.damage, window, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
  }

  void Handle(xcb_generic_event_t* event) {
    const auto now = Clock::now();
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
      if (created->parent == root) Watch(created->window);
    } else if (type == XCB_MAP_NOTIFY) {
      const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
      Seen& seen = windows[mapped->window];
      seen.mapped = true;
      seen.mappedAt = now;
    } else if (type == XCB_UNMAP_NOTIFY) {
      windows[reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window].mapped = false;
    } else if (type == XCB_DESTROY_NOTIFY) {
      windows.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
    } else if (damageEvent && type == damageEvent + XCB_DAMAGE_NOTIFY) {
      const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
      auto found = windows.find(damage->drawable);
      if (found == windows.end()) return;
      Seen& seen = found->second;
      const xcb_rectangle_t& a = damage->area;
      if (!seen.drawn) {
        seen.left = a.x, seen.top = a.y, seen.right = a.x + a.width, seen.bottom = a.y + a.height;
        seen.drawn = true;
      } else {
        seen.left = std::min<int>(seen.left, a.x);
        seen.top = std::min<int>(seen.top, a.y);
        seen.right = std::max<int>(seen.right, a.x + a.width);
        seen.bottom = std::max<int>(seen.bottom, a.y + a.height);
      }
      const xcb_rectangle_t& g = damage->geometry;
      if (!seen.painted && seen.left <= 0 && seen.top <= 0 && seen.right >= g.width &&
          seen.bottom >= g.height) {
        seen.painted = true;
        seen.paintedAt = now;
      }
    }
  }

  // Reads what the server has sent, waiting up to the time for the first.
  void Pump(double waitMs) {
    xcb_flush(c);
    const auto until = Clock::now() + std::chrono::microseconds(long(waitMs * 1000));
    while (true) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        Handle(event);
        free(event);
      }
      if (Clock::now() >= until) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  bool BypassesManager(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool bypasses = attributes && attributes->override_redirect;
    free(attributes);
    return bypasses;
  }

  // A mapped menu of the program: a window of its class on the root, taller
  // than a tray, that bypasses the window manager.
  xcb_window_t MappedMenu() { return Mapped(true); }
  // A mapped window of the program that is not a menu.
  xcb_window_t MappedWindow() { return Mapped(false); }
  xcb_window_t Mapped(bool menu) {
    for (auto& [window, seen] : windows)
      if (seen.mapped && HasClass(window) && Fits(window, 65, 100000) &&
          BypassesManager(window) == menu)
        return window;
    return 0;
  }
};

// Real input through the XTEST extension, as a user's hand gives it.
void Fake(xcb_connection_t* c, uint8_t type, uint8_t detail) {
  xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(c);
}

// The keycode that types the keysym, 0 when none does.
xcb_keycode_t Keycode(xcb_connection_t* c, xcb_keysym_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
  if (!mapping) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
  xcb_keycode_t found = 0;
  for (int i = 0; i < count * mapping->keysyms_per_keycode && !found; ++i)
    if (syms[i] == keysym)
      found = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
  free(mapping);
  return found;
}

void Press(xcb_connection_t* c, xcb_keycode_t key) {
  Fake(c, XCB_KEY_PRESS, key);
  Fake(c, XCB_KEY_RELEASE, key);
}

// The pointer over the icon, some pixels in.
void PointAt(xcb_connection_t* c, xcb_window_t icon) {
  xcb_warp_pointer(c, XCB_NONE, icon, 0, 0, 0, 0, 4, 4);
  xcb_flush(c);
}

// The totals of /proc/PID/smaps_rollup, in KiB, by field name.
std::map<std::string, long> MemoryKib(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::map<std::string, long> fields;
  std::string line;
  while (std::getline(rollup, line)) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && line.find(" kB") != std::string::npos)
      fields[line.substr(0, colon)] = std::atol(line.c_str() + colon + 1);
  }
  return fields;
}

// The program's threads, from /proc/PID/status.
int Threads(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return 0;
}

// The processor time the process has used, user and system, in ms.
double CpuMs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name = text.rfind(')');
  if (name == std::string::npos) return -1;
  std::istringstream fields(text.substr(name + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  // Fields 3 … 13, then utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) fields >> field;
  fields >> user >> system;
  return double(user + system) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  const char* smaps = nullptr;
  std::vector<std::string> windowKeys;
  double pauseMs = 600;
  int every = 0;
  double idleSeconds = 0;
  int runAt = 0;
  std::string runAtCommand, beforeEndCommand;
  while (argc > 2 && std::strncmp(argv[1], "--", 2) == 0) {
    if (std::strcmp(argv[1], "--smaps") == 0) {
      smaps = argv[2];
    } else if (std::strcmp(argv[1], "--window") == 0) {
      std::istringstream keys(argv[2]);
      for (std::string key; keys >> key;) windowKeys.push_back(key);
    } else if (std::strcmp(argv[1], "--pause") == 0) {
      pauseMs = std::atof(argv[2]);
    } else if (std::strcmp(argv[1], "--every") == 0) {
      every = std::atoi(argv[2]);
    } else if (std::strcmp(argv[1], "--idle") == 0) {
      idleSeconds = std::atof(argv[2]);
    } else if (std::strcmp(argv[1], "--run-at") == 0 && argc > 3) {
      // One more word than the other options.
      runAt = std::atoi(argv[2]);
      runAtCommand = argv[3];
      argv[3] = argv[0];
      argc -= 3;
      argv += 3;
      continue;
    } else if (std::strcmp(argv[1], "--before-end") == 0) {
      beforeEndCommand = argv[2];
    } else {
      break;
    }
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: %s [--smaps <file>] [--window <keys>] [--pause <ms>] [--every <openings>] "
                 "[--idle <seconds>] [--run-at <opening> <command>] [--before-end <command>] "
                 "<window class> <openings> <program> [arguments…]\n",
                 argv[0]);
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return std::fprintf(stderr, "no X display\n"), 1;
  Watcher watcher{c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, argv[1]};
  if (const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
      damage && damage->present) {
    free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    watcher.damageEvent = damage->first_event;
  } else {
    return std::fprintf(stderr, "the X server has no DAMAGE extension\n"), 1;
  }
  const uint32_t substructure = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, watcher.root, XCB_CW_EVENT_MASK, &substructure);
  xcb_flush(c);
  const int openings = std::atoi(argv[2]);
  std::vector<xcb_keycode_t> windowCodes;
  for (const std::string& key : windowKeys) {
    const auto keysym = kKeysyms.find(key);
    const xcb_keycode_t code = keysym == kKeysyms.end() ? 0 : Keycode(c, keysym->second);
    if (!code) return std::fprintf(stderr, "no key types %s\n", key.c_str()), 2;
    windowCodes.push_back(code);
  }
  const xcb_keycode_t control = Keycode(c, kKeysyms.at("Control_L"));
  const xcb_keycode_t w = Keycode(c, kKeysyms.at("w"));

  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[3], argv + 3);
    _exit(127);
  }
  // The icon: mapped in the tray, then drawn whole.
  xcb_window_t icon = 0;
  Clock::time_point iconMapped;
  while (!icon && Ms(Clock::now() - start) < 20000) {
    watcher.Pump(0.5);
    icon = watcher.Find(watcher.root, 8, 64);
  }
  iconMapped = Clock::now();
  const double cpuAtIcon = CpuMs(pid);
  if (!icon) {
    kill(pid, SIGTERM);
    return std::fprintf(stderr, "no tray icon\n"), 1;
  }
  while (!watcher.windows[icon].painted && Ms(Clock::now() - iconMapped) < 5000) watcher.Pump(0.5);
  const Seen& iconSeen = watcher.windows[icon];
  const double iconMs =
      Ms((iconSeen.painted ? std::max(iconSeen.paintedAt, iconMapped) : iconMapped) - start);
  // Let start-up's remaining work finish before the clicks.
  if (openings > 0) watcher.Pump(2000);

  std::vector<double> painted, mapped;
  std::map<std::string, long> first;
  for (int i = 0; i < openings; ++i) {
    PointAt(c, icon);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    watcher.Pump(0);
    const auto pressed = Clock::now();
    Fake(c, XCB_BUTTON_PRESS, 1);
    Fake(c, XCB_BUTTON_RELEASE, 1);
    xcb_window_t menu = 0;
    while (Ms(Clock::now() - pressed) < 15000) {
      watcher.Pump(0.2);
      menu = watcher.MappedMenu();
      if (menu && watcher.windows[menu].painted) break;
    }
    if (!menu || !watcher.windows[menu].painted) {
      std::fprintf(stderr, "opening %d: %s\n", i + 1, menu ? "the menu is not painted" : "no menu");
      break;
    }
    const Seen& seen = watcher.windows[menu];
    mapped.push_back(Ms(seen.mappedAt - pressed));
    painted.push_back(Ms(std::max(seen.paintedAt, seen.mappedAt) - pressed));
    if (windowCodes.empty()) {
      Press(c, kEscape);
    } else {
      for (xcb_keycode_t key : windowCodes) {
        Press(c, key);
        watcher.Pump(150);
      }
    }
    const auto closing = Clock::now();
    while (watcher.windows.count(menu) && watcher.windows[menu].mapped &&
           Ms(Clock::now() - closing) < 5000)
      watcher.Pump(1);
    if (watcher.windows.count(menu) && watcher.windows[menu].mapped)
      std::fprintf(stderr, "opening %d: the menu stays\n", i + 1);
    if (!windowCodes.empty()) {
      // The window the keys chose: painted, then closed and gone.
      xcb_window_t window = 0;
      const auto chosen = Clock::now();
      while (Ms(Clock::now() - chosen) < 10000) {
        watcher.Pump(1);
        window = watcher.MappedWindow();
        if (window && watcher.windows[window].painted) break;
      }
      if (!window || !watcher.windows[window].painted) {
        std::fprintf(stderr, "opening %d: %s\n", i + 1,
                     window ? "the window is not painted" : "no window");
        break;
      }
      xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
      watcher.Pump(50);
      Fake(c, XCB_KEY_PRESS, control);
      Press(c, w);
      Fake(c, XCB_KEY_RELEASE, control);
      const auto closed = Clock::now();
      while (watcher.windows.count(window) && Ms(Clock::now() - closed) < 5000) watcher.Pump(1);
      if (watcher.windows.count(window)) {
        std::fprintf(stderr, "opening %d: the window stays\n", i + 1);
        break;
      }
    }
    watcher.Pump(pauseMs);
    // Past the program's own clean-up a second after its last work.
    if (i == 0) {
      watcher.Pump(1500);
      first = MemoryKib(pid);
    }
    if (every > 0 && (i == 0 || (i + 1) % every == 0)) {
      if (i != 0) watcher.Pump(1500);
      std::map<std::string, long> at = MemoryKib(pid);
      std::printf("at %d private_kib %ld threads %d\n", i + 1, at["Anonymous"], Threads(pid));
    }
    if (runAt == i + 1) RunWithPid(runAtCommand, pid);
  }
  if (openings > 0) watcher.Pump(1500);
  std::map<std::string, long> memory = MemoryKib(pid);
  std::map<std::string, long> rested;
  int restedThreads = 0;
  if (idleSeconds > 0) {
    watcher.Pump(idleSeconds * 1000);
    rested = MemoryKib(pid);
    restedThreads = Threads(pid);
  }
  if (smaps) {
    std::ifstream from("/proc/" + std::to_string(pid) + "/smaps");
    std::ofstream(smaps) << from.rdbuf();
  }
  if (!beforeEndCommand.empty()) RunWithPid(beforeEndCommand, pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::printf(
      "start_to_icon_ms %.1f\nstart_to_icon_mapped_ms %.1f\ncpu_to_icon_ms %.1f\nopenings %zu\n"
      "click_to_menu_median_ms %.2f\nclick_to_menu_first_ms %.2f\nclick_to_map_median_ms %.2f\n"
      "idle_private_kib %ld\nidle_private_dirty_kib %ld\nidle_anonymous_kib %ld\n"
      "idle_pss_kib %ld\nidle_rss_kib %ld\nclick_to_menu_max_ms %.2f\n",
      iconMs, Ms(iconMapped - start), cpuAtIcon, painted.size(), Median(painted),
      painted.empty() ? 0.0 : painted.front(), Median(mapped), memory["Anonymous"],
      memory["Private_Dirty"], memory["Anonymous"], memory["Pss"], memory["Rss"],
      painted.empty() ? 0.0 : *std::max_element(painted.begin(), painted.end()));
  // Each opening's, in order, for a figure over part of them.
  for (size_t i = 0; i < painted.size(); ++i)
    std::printf("click_to_menu_ms %zu %.2f\n", i + 1, painted[i]);
  if (!first.empty())
    std::printf("first_private_kib %ld\nfirst_pss_kib %ld\n", first["Anonymous"], first["Pss"]);
  if (!rested.empty())
    std::printf("rested_private_kib %ld\nrested_pss_kib %ld\nrested_threads %d\n",
                rested["Anonymous"], rested["Pss"], restedThreads);
  xcb_disconnect(c);
  return painted.size() == size_t(openings) ? 0 : 1;
}
