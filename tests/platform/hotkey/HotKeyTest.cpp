/*
 * Checks the path of a global shortcut from a key object down to the X server, in two halves. The
 * first puts a simulated service into Platform, builds hot keys on it and plays presses and
 * releases by hand. The second skips the key objects: it registers callbacks directly with
 * X11HotKeyService on a private server and has a separate process type there. Callbacks run only
 * when a test asks for the waiting events, so typing comes first, then ProcessEventsNow, then the
 * comparison of the recorded "down" and "up" strings.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "base/RuntimeException.h"
#include "foundation/QtPrinters.h"
#include "platform/hotkey/HotKeyMBS.h"
#include "platform/hotkey/HotKeyService.h"
#include "platform/hotkey/X11HotKeyService.h"
#include "support/XorgDummyServer.h"

namespace {

// The code KeyCodeForText gives for both "K" and "k", so a press with this keysym meets a key
// built from either text.
constexpr quint32 kKeysymK = 0x6b;
constexpr int kCtrlAltShift = HotKeyService::Control | HotKeyService::Alt | HotKeyService::Shift;

// Records its events.
class RecordingHotKey : public HotKeyMBS {
 public:
  using HotKeyMBS::HotKeyMBS;
  QStringList events;

 protected:
  void KeyDown() override { events.append(QStringLiteral("down")); }
  void KeyUp() override { events.append(QStringLiteral("up")); }
};

class SimulatedHotKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto service = std::make_unique<SimulatedHotKeyService>();
    // Taken before the move empties the unique_ptr. Platform owns the service afterwards, so this
    // pointer is good only until TearDown puts another one in its place.
    sim = service.get();
    Platform::SetHotKeys(std::move(service));
  }
  // A fresh service keeps a refusal or registration of one test from reaching the next.
  void TearDown() override { Platform::SetHotKeys(std::make_unique<SimulatedHotKeyService>()); }
  SimulatedHotKeyService* sim = nullptr;
};

// Letter case is dropped, and text other than a single ASCII letter or digit gives 0: "KK" is too
// long, "é" is one letter but not ASCII.
TEST(HotKeyMBSTest, KeyCodesAreTheKeysymsOfLettersAndDigits) {
  const struct {
    const char* text;
    qint64 code;
  } rows[] = {{"K", 0x6b}, {"k", 0x6b}, {"a", 0x61}, {"7", 0x37},
              {"", 0},     {"KK", 0},   {",", 0},    {"é", 0}};
  for (const auto& row : rows)
    EXPECT_EQ(HotKeyMBS::KeyCodeForText(QString::fromUtf8(row.text)), row.code) << row.text;
}

TEST_F(SimulatedHotKeyTest, CommandOptionShiftIsCtrlAltShiftAndEventsFollowTheKeys) {
  RecordingHotKey key(HotKeyMBS::KeyCodeForText("K"), 0xB00, false);
  ASSERT_EQ(sim->registrations.size(), 1);
  EXPECT_EQ(sim->registrations[0].keysym, kKeysymK);
  EXPECT_EQ(sim->registrations[0].modifiers, kCtrlAltShift);

  // Alt is missing, so nothing matches; the event list below, with one "down" only, also shows
  // that this press left no trace.
  EXPECT_FALSE(sim->Press(kKeysymK, HotKeyService::Control | HotKeyService::Shift));
  EXPECT_TRUE(sim->Press(kKeysymK, kCtrlAltShift));
  EXPECT_TRUE(sim->Release(kKeysymK, kCtrlAltShift));
  EXPECT_EQ(key.events, (QStringList{"down", "up"}));

  // Closed: no more events, and closing again is harmless.
  key.Close();
  key.Close();
  EXPECT_TRUE(sim->registrations.isEmpty());
  EXPECT_FALSE(sim->Press(kKeysymK, kCtrlAltShift));
}

TEST_F(SimulatedHotKeyTest, RefusedRegistrationRaisesAndDestructionUnregisters) {
  sim->refusal = QStringLiteral("the shortcut is already taken by another program");
  // A try block rather than EXPECT_THROW, because the message must be compared too: the service's
  // refusal text has to arrive unchanged.
  try {
    RecordingHotKey key(HotKeyMBS::KeyCodeForText("K"), 0xB00, false);
    FAIL() << "registered";
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.Message(), sim->refusal);
  }
  // Code 0 is what KeyCodeForText returns for unusable text. The refusal is still set here, yet
  // the exception is the one for a bad argument.
  EXPECT_THROW(RecordingHotKey(0, 0xB00, false), InvalidArgumentException);

  sim->refusal.clear();
  { RecordingHotKey key(HotKeyMBS::KeyCodeForText("K"), 0xB00, false); }
  EXPECT_TRUE(sim->registrations.isEmpty());
}

// The real grab on a private X server, with keys typed by xdotool.
class X11HotKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { START_XVFB_WITHOUT_RANDR_OR_SKIP(server); }

  void Type(const QStringList& keys) { Xdotool(QStringList{QStringLiteral("key")} + keys); }

  void Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Sends the keys to the private server instead of the desktop the tests run on.
    environment.insert(QStringLiteral("DISPLAY"), server.DisplayName());
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    // A failed assertion leaves only this helper; the calling test goes on and then fails on its
    // events.
    ASSERT_TRUE(xdotool.waitForFinished(10000)) << "xdotool did not run";
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
  }

  XorgDummyServer server;
};

TEST_F(X11HotKeyTest, GrabReportsPressAndReleaseWithAndWithoutLocks) {
  X11HotKeyService service(server.DisplayName().toUtf8());
  QStringList events;
  service.Register(kKeysymK, kCtrlAltShift,
                   [&](bool pressed) { events.append(pressed ? "down" : "up"); });

  Type({QStringLiteral("ctrl+alt+shift+k")});
  service.ProcessEventsNow();
  EXPECT_EQ(events, (QStringList{"down", "up"}));

  // Other modifiers, or the letter alone, are not the shortcut.
  events.clear();
  Type({QStringLiteral("ctrl+shift+k"), QStringLiteral("k")});
  service.ProcessEventsNow();
  EXPECT_TRUE(events.isEmpty());

  // NumLock and CapsLock on.
  Type({QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock"),
        QStringLiteral("ctrl+alt+shift+k")});
  // X reports locks as modifier bits and a grab matches modifiers exactly, so a grab of
  // Ctrl+Alt+Shift alone would miss this press.
  service.ProcessEventsNow();
  EXPECT_EQ(events, (QStringList{"down", "up"}));
}

// The server repeats a held key as releases and presses of one time each:
// the shortcut held for a while is still one press and one release.
TEST_F(X11HotKeyTest, AHeldShortcutIsOnePressAndOneRelease) {
  X11HotKeyService service(server.DisplayName().toUtf8());
  QStringList events;
  service.Register(kKeysymK, kCtrlAltShift,
                   [&](bool pressed) { events.append(pressed ? "down" : "up"); });
  // Longer than the server's delay before it repeats.
  Xdotool({"keydown", "ctrl+alt+shift+k", "sleep", "1.2", "keyup", "k", "keyup", "ctrl+alt+shift"});
  service.ProcessEventsNow();
  EXPECT_EQ(events, (QStringList{"down", "up"}));
}

TEST_F(X11HotKeyTest, ShortcutHeldByAnotherProgramIsRefusedAndFreedOnUnregister) {
  X11HotKeyService owner(server.DisplayName().toUtf8());
  const int id = owner.Register(kKeysymK, kCtrlAltShift, [](bool) {});
  // A second connection is needed: X refuses a key grab only when another client holds the same
  // combination.
  X11HotKeyService second(server.DisplayName().toUtf8());
  try {
    second.Register(kKeysymK, kCtrlAltShift, [](bool) {});
    FAIL() << "registered twice";
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("the shortcut is already taken by another program"));
  }
  owner.Unregister(id);
  // The two connections share no request order, so the release must have reached the server by the
  // time Unregister returns. It also shows that a refused service can register later.
  EXPECT_NO_THROW(second.Register(kKeysymK, kCtrlAltShift, [](bool) {}));
}

TEST(X11HotKeyServiceTest, NoServerRaises) {
  EXPECT_THROW(X11HotKeyService(":987654"), PlatformException);
}

}  // namespace
