// The root-change gate on Qt's own connection, against the X server that
// $DISPLAY names: a program of its own, since the unit tests' application
// shows offscreen and a process has one application. QtXcbConnectionTest
// in the unit tests starts a private server and runs it there.
//
// What Qt handles is what reaches a native event filter installed before
// the gate's: the filters installed last run first.
#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <cstring>
#include <functional>

#include "base/Scheduler.h"
#include "platform/x11/RootChangeGate.h"
#include "platform/x11/X11Connection.h"
#include "support/EventLoopWait.h"

namespace {

constexpr quint8 kSent = 0x80;

bool IsRootChange(const xcb_generic_event_t& event, xcb_window_t root) {
  return (event.response_type & ~kSent) == XCB_CONFIGURE_NOTIFY &&
         reinterpret_cast<const xcb_configure_notify_event_t&>(event).event == root;
}

X11Connection::WireEvent BytesOf(const xcb_generic_event_t& event) {
  X11Connection::WireEvent bytes;
  std::memcpy(bytes.data(), &event, bytes.size());
  return bytes;
}

quint16 WidthOf(const X11Connection::WireEvent& bytes) {
  xcb_configure_notify_event_t event;
  std::memcpy(&event, bytes.data(), sizeof event);
  return event.width;
}

// The root's changes Qt handles.
class QtsRootChanges : public QAbstractNativeEventFilter {
 public:
  explicit QtsRootChanges(xcb_window_t root) : mRoot(root) {
    qGuiApp->installNativeEventFilter(this);
  }
  ~QtsRootChanges() override { qGuiApp->removeNativeEventFilter(this); }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    const auto& event = *static_cast<const xcb_generic_event_t*>(message);
    if (type == "xcb_generic_event_t" && IsRootChange(event, mRoot)) seen.append(BytesOf(event));
    return false;
  }
  QList<X11Connection::WireEvent> seen;

 private:
  xcb_window_t mRoot;
};

// Fills the stack below the caller with a pattern: bytes read past a
// variable there show it.
[[gnu::noinline]] void PoisonStack() {
  volatile unsigned char below[64 * 1024];
  for (auto& byte : below) byte = 0xa5;
}

class QtXcbConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection()) << "not on the xcb platform";
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data->root;
    qt = std::make_unique<QtsRootChanges>(root);
    connection = X11Connection::ForApplication();
    ASSERT_TRUE(connection);
    ASSERT_EQ(connection->Root(), root);
    clock = &Scheduler::UseManualClock();
    connection->Listen([this](const xcb_generic_event_t& event) {
      if (IsRootChange(event, connection->Root())) heard.append(BytesOf(event));
      return false;
    });
    other = xcb_connect(connection->DisplayName().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
  }
  void TearDown() override {
    connection.reset();
    qt.reset();
    Scheduler::UseSystemClock();
    if (other) xcb_disconnect(other);
  }

  // Another client's changes of the root, each to whoever listens there,
  // as the server's are, one at a time: Qt would drop all but the last of
  // those queued together. The last one has the width given.
  void Flood(int count, quint16 lastWidth) {
    for (int i = 0; i < count; ++i) {
      X11Connection::WireEvent bytes{};
      xcb_configure_notify_event_t change{};
      change.response_type = XCB_CONFIGURE_NOTIFY;
      change.event = change.window = connection->Root();
      change.width = i + 1 == count ? lastWidth : quint16(2000 + i);
      change.height = 768;
      // Marks of every kind.
      change.pad0 = quint8(i);
      change.pad1 = quint8(i * 7);
      std::memcpy(bytes.data(), &change, sizeof change);
      std::memset(bytes.data() + sizeof change, 0xee, bytes.size() - sizeof change);
      xcb_send_event(other, 0, connection->Root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY, bytes.data());
      xcb_flush(other);
      ASSERT_TRUE(WaitUntil([&] { return Heard(change.width); }))
          << "the other client's change " << i << " never came";
    }
  }
  bool Heard(quint16 width) const {
    for (const X11Connection::WireEvent& bytes : heard)
      if (WidthOf(bytes) == width) return true;
    return false;
  }
  // Every event the server sent Qt before now has been handled.
  void Settle() {
    bool answered = false;
    connection->SendToSelf(X11Connection::WireEvent{char(XCB_CLIENT_MESSAGE), 8});
    const int id = connection->Listen([&](const xcb_generic_event_t& event) {
      if ((event.response_type & ~kSent) == XCB_CLIENT_MESSAGE) answered = true;
      return false;
    });
    EXPECT_TRUE(WaitUntil([&] { return answered; }));
    connection->Unlisten(id);
  }
  QRect ScreenGeometry(const QString& name) const {
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->name() == name) return screen->geometry();
    return {};
  }
  int Xrandr(const QStringList& arguments) const {
    QProcess xrandr;
    xrandr.start(QStringLiteral("xrandr"), arguments);
    if (!xrandr.waitForFinished(10000)) return -1;
    return xrandr.exitCode();
  }

  std::unique_ptr<QtsRootChanges> qt;
  std::shared_ptr<X11Connection> connection;
  Scheduler::ManualClock* clock = nullptr;
  QList<X11Connection::WireEvent> heard;
  xcb_connection_t* other = nullptr;
};

// Another client sends the root ConfigureNotify after ConfigureNotify:
// Qt handles one a gap, and what it handles is the change as it came,
// with nothing after its fields but zeros.
TEST_F(QtXcbConnectionTest, AnotherClientsFloodOfRootChangesReachesQtOnceAGap) {
  Flood(100, 1111);
  Settle();
  EXPECT_EQ(qt->seen.size(), 0) << "of " << heard.size() << " heard";

  PoisonStack();
  clock->Advance(0);
  ASSERT_TRUE(WaitUntil([&] { return !qt->seen.isEmpty(); })) << "the gate gave nothing back";
  const X11Connection::WireEvent& copy = qt->seen[0];
  EXPECT_EQ(quint8(copy[0]), XCB_CONFIGURE_NOTIFY | kSent);
  EXPECT_EQ(WidthOf(copy), 1111);
  for (int i = 28; i < 32; ++i) EXPECT_EQ(int(quint8(copy[i])), 0) << "byte " << i;

  Flood(100, 2222);
  Settle();
  EXPECT_EQ(qt->seen.size(), 1);
  clock->Advance(RootChangeGate::kGapMs);
  ASSERT_TRUE(WaitUntil([&] { return qt->seen.size() == 2; })) << qt->seen.size() << " seen";
  EXPECT_EQ(WidthOf(qt->seen[1]), 2222);

  // Nothing more is kept.
  clock->Advance(3 * RootChangeGate::kGapMs);
  Settle();
  EXPECT_EQ(qt->seen.size(), 2);
}

// A real change of the screen's size, held from Qt, reaches QScreen once
// the gap ends: Qt reads the screens for the copy the gate gave back.
TEST_F(QtXcbConnectionTest, AHeldChangeOfTheScreenReachesQScreenOnceTheGapEnds) {
  ASSERT_EQ(Xrandr({"--output", "DUMMY0", "--mode", "800x600"}), 0);
  ASSERT_TRUE(WaitUntil([&] { return Heard(800); }));
  clock->Advance(0);
  ASSERT_TRUE(WaitUntil([&] { return ScreenGeometry("DUMMY0").size() == QSize(800, 600); }))
      << "DUMMY0 at " << ScreenGeometry("DUMMY0").width();

  ASSERT_EQ(Xrandr({"--output", "DUMMY0", "--mode", "1024x768"}), 0);
  ASSERT_TRUE(WaitUntil([&] { return Heard(1024); }));
  Settle();
  EXPECT_EQ(ScreenGeometry("DUMMY0").size(), QSize(800, 600)) << "the change was not held";
  clock->Advance(RootChangeGate::kGapMs);
  EXPECT_TRUE(WaitUntil([&] { return ScreenGeometry("DUMMY0").size() == QSize(1024, 768); }))
      << "DUMMY0 at " << ScreenGeometry("DUMMY0").width();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
