// The program's X code on one connection, against a private Xorg server:
// each part still hears its own events through the one event loop, and a
// part's event selection adds to what the connection selected before.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "platform/display/RandRConnection.h"
#include "platform/hotkey/HotKeyService.h"
#include "platform/hotkey/X11HotKeyService.h"
#include "platform/statusbar/X11TrayAppearance.h"
#include "platform/x11/X11Connection.h"
#include "support/XorgDummyServer.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

namespace {

constexpr quint32 kKeysymK = 0x6b;

class X11ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    START_XORG_OR_SKIP(server);
    QString why;
    connection = X11Connection::Open(server.DisplayName().toUtf8(), &why);
    ASSERT_TRUE(connection) << why.toStdString();
    // Another client, playing the tray manager.
    other = xcb_connect(server.DisplayName().toUtf8().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
  }
  void TearDown() override {
    if (other) xcb_disconnect(other);
  }

  static xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
  }

  static quint32 EventMask(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const quint32 mask = reply ? reply->your_event_mask : 0;
    free(reply);
    return mask;
  }

  // A window of the other client takes the tray selection and says so.
  void BecomeTray() {
    const xcb_window_t root = connection->Root();
    const xcb_window_t tray = xcb_generate_id(other);
    xcb_create_window(other, XCB_COPY_FROM_PARENT, tray, root, 0, 0, 200, 32, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(other, tray, Atom(other, "_NET_SYSTEM_TRAY_S0"), XCB_CURRENT_TIME);
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = root;
    manager.type = Atom(other, "MANAGER");
    manager.data.data32[1] = Atom(other, "_NET_SYSTEM_TRAY_S0");
    manager.data.data32[2] = tray;
    xcb_send_event(other, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    xcb_flush(other);
  }

  void Type(const QString& keys) {
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.DisplayName());
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    ASSERT_TRUE(xdotool.waitForFinished(10000)) << "xdotool did not run";
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
  }

  XorgDummyServer server;
  std::shared_ptr<X11Connection> connection;
  xcb_connection_t* other = nullptr;
};

TEST_F(X11ConnectionTest, ShortcutsTrayAndRandREachHearTheirEventsOnOneConnection) {
  QString why;
  std::unique_ptr<RandRConnection> randr = RandRConnection::Open(connection, &why);
  ASSERT_TRUE(randr) << why.toStdString();
  int randrNotices = 0;
  randr->OnNotices([&] { ++randrNotices; });
  X11HotKeyService hotKeys(connection);
  QStringList keys;
  hotKeys.Register(kKeysymK, HotKeyService::Control | HotKeyService::Alt | HotKeyService::Shift,
                   [&](bool pressed) { keys.append(pressed ? "down" : "up"); });
  X11TrayAppearance tray(connection);
  int trayChanges = 0;
  tray.SetChangedHandler([&] { ++trayChanges; });

  // Heard through the event loop alone, in any order.
  Type(QStringLiteral("ctrl+alt+shift+k"));
  ASSERT_EQ(server.Xrandr({"--output", "DUMMY0", "--mode", "800x600"}), 0);
  BecomeTray();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return keys.size() == 2 && randrNotices > 0 && trayChanges > 0; }, 10000))
      << keys.join(',').toStdString() << " / " << randrNotices << " RandR notices / " << trayChanges
      << " tray changes";
  EXPECT_EQ(keys, (QStringList{"down", "up"}));
  EXPECT_FALSE(randr->TakeNotices().isEmpty());
}

// What the connection sends itself comes back to it alone, through the
// server, marked as sent by a client, as the 32 bytes sent: a change of the
// root window given back to Qt reaches no other client that listens to the
// root.
TEST_F(X11ConnectionTest, AnEventSentToItselfComesBackToThisClientAloneAsSent) {
  const xcb_window_t root = connection->Root();
  const quint32 structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  free(xcb_request_check(
      other, xcb_change_window_attributes_checked(other, root, XCB_CW_EVENT_MASK, &structure)));
  QList<X11Connection::WireEvent> heard;
  connection->Listen([&](const xcb_generic_event_t& event) {
    if ((event.response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
      X11Connection::WireEvent bytes;
      std::memcpy(bytes.data(), &event, bytes.size());
      heard.append(bytes);
    }
    return false;
  });
  X11Connection::WireEvent change;
  for (std::size_t i = 0; i < change.size(); ++i) change[i] = char(0xa0 + i);
  xcb_configure_notify_event_t fields{};
  fields.response_type = XCB_CONFIGURE_NOTIFY;
  fields.event = fields.window = root;
  std::memcpy(change.data(), &fields, 12);
  connection->SendToSelf(change);
  connection->Sync();
  ASSERT_EQ(heard.size(), 1);
  X11Connection::WireEvent expected = change;
  expected[0] = char(XCB_CONFIGURE_NOTIFY | 0x80);
  // The server numbers it.
  expected[2] = heard[0][2];
  expected[3] = heard[0][3];
  EXPECT_EQ(heard[0], expected);

  free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  while (xcb_generic_event_t* event = xcb_poll_for_event(other)) {
    EXPECT_NE(event->response_type & 0x7f, XCB_CONFIGURE_NOTIFY);
    free(event);
  }
}

// Qt's windows are on the same connection: the shortcut still comes while
// one of them has the focus and hears keys itself.
TEST_F(X11ConnectionTest, AShortcutIsHeardWhileAWindowOfTheConnectionHasTheFocus) {
  xcb_connection_t* c = connection->get();
  const xcb_window_t window = xcb_generate_id(c);
  const quint32 keys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection->Root(), 0, 0, 100, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &keys);
  xcb_map_window(c, window);
  connection->Sync();
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  X11HotKeyService hotKeys(connection);
  QStringList heard;
  hotKeys.Register(kKeysymK, HotKeyService::Control | HotKeyService::Alt | HotKeyService::Shift,
                   [&](bool pressed) { heard.append(pressed ? "down" : "up"); });

  Type(QStringLiteral("ctrl+alt+shift+k"));
  hotKeys.ProcessEventsNow();
  EXPECT_EQ(heard, (QStringList{"down", "up"}));
}

// Qt selects its own events on the root window through the same connection;
// the tray's watch must not take them away.
TEST_F(X11ConnectionTest, APartAddsItsEventsToThoseSelectedBefore) {
  const quint32 before = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_ENTER_WINDOW;
  xcb_change_window_attributes(connection->get(), connection->Root(), XCB_CW_EVENT_MASK, &before);
  X11TrayAppearance tray(connection);
  EXPECT_EQ(EventMask(connection->get(), connection->Root()),
            before | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

// Qt gives a window its title through Xlib on its own connection, whose
// events xcb reads. Xlib keeps a note of each request it sent until it
// hears back from the server, which nothing there asks it to: the notes
// piled up with every window opened. Settling lets it hear back from all.
TEST_F(X11ConnectionTest, SettlingXlibHearsBackFromEveryRequestQtSentThroughIt) {
  Display* display = XOpenDisplay(server.DisplayName().toUtf8().constData());
  ASSERT_TRUE(display);
  XSetEventQueueOwner(display, XCBOwnsEventQueue);
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  for (int i = 0; i < 20; ++i) XStoreName(display, window, "Detailed Information");
  XFlush(display);
  // Sent, never heard back from.
  EXPECT_LT(LastKnownRequestProcessed(display), NextRequest(display) - 1);

  X11Connection::SettleXlib(display);
  EXPECT_EQ(LastKnownRequestProcessed(display), NextRequest(display) - 1);
  // Without Qt's display nothing is settled, and nothing fails.
  X11Connection::SettleApplicationXlib();
  XCloseDisplay(display);
}

// Nothing on the connection is locked: a worker that takes it or listens on
// it ends the process at once instead of racing the main thread now and then.
TEST_F(X11ConnectionTest, TakingTheConnectionOrListeningOffTheMainThreadEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const QByteArray display = server.DisplayName().toUtf8();
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"ForApplication", [] { X11Connection::ForApplication(); }},
      {"Open", [&] { X11Connection::Open(display, nullptr); }},
      {"Listen", [&] { connection->Listen([](const xcb_generic_event_t&) { return false; }); }},
  };
  for (const auto& [call, run] : calls) {
    SCOPED_TRACE(call);
    EXPECT_DEATH(std::thread(run).join(), std::string(call) + " called off the main thread");
  }
  // The same calls on the main thread go through.
  EXPECT_TRUE(X11Connection::Open(display, nullptr));
  connection->Unlisten(connection->Listen([](const xcb_generic_event_t&) { return false; }));
}

}  // namespace
