#include <gtest/gtest.h>

#include "base/RuntimeException.h"
#include "platform/display/RandRConnection.h"
#include "support/EdidBuilder.h"
#include "support/XorgDummyServer.h"

namespace {

const RandR::Output* OutputNamed(const RandR::ScreenState& s, const QString& name) {
  for (const RandR::Output& o : s.outputs)
    if (o.name == name) return &o;
  return nullptr;
}

TEST(RandRRefreshRateTest, FollowsTheScanRules) {
  struct Row {
    quint64 clock;
    quint32 hTotal, vTotal;
    bool interlaced, doubleScan;
    double hz;
  } rows[] = {
      {148500000, 2200, 1125, false, false, 60.0},
      {74250000, 2200, 1125, true, false, 60.0},  // two fields per frame
      {25175000, 800, 525, false, true, 29.97},   // each line drawn twice
      {25175000, 0, 525, false, false, 0},        // zero totals never divide
      {25175000, 800, 0, false, false, 0},
      {0, 800, 525, false, false, 0},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(RandR::RefreshRate(r.clock, r.hTotal, r.vTotal, r.interlaced, r.doubleScan), r.hz,
                0.01)
        << r.clock << " " << r.hTotal << " " << r.vTotal;
}

TEST(RandRConnectionTest, ReadsOutputsModesAndEdidFromTheServer) {
  XorgDummyServer server;
  START_XORG_OR_SKIP(server);
  const QByteArray edid = EdidBuilder{}.Build();
  ASSERT_TRUE(server.EnableOutput("DUMMY1", "1024x768", 2048, 0));
  ASSERT_TRUE(server.SetEdid("DUMMY1", edid));

  QString why;
  auto connection = RandRConnection::Open(server.DisplayName().toLatin1(), &why);
  ASSERT_TRUE(connection) << why.toStdString();
  const RandR::ScreenState first = connection->ReadState();
  const RandR::ScreenState second = connection->ReadState();
  EXPECT_EQ(RandRConnection::ProbeCount(), 1);

  EXPECT_EQ(second.outputs.size(), 16);
  const RandR::Output* primary = OutputNamed(second, "DUMMY0");
  const RandR::Output* other = OutputNamed(second, "DUMMY1");
  ASSERT_TRUE(primary && other);
  EXPECT_EQ(second.primary, primary->id);
  EXPECT_TRUE(primary->edid.isEmpty());
  EXPECT_EQ(other->edid, edid);
  ASSERT_NE(other->crtc, 0u);
  const RandR::Crtc* crtc = second.FindCrtc(other->crtc);
  ASSERT_TRUE(crtc);
  EXPECT_EQ(crtc->x, 2048);
  EXPECT_EQ(crtc->outputs, QList<quint32>{other->id});
  const RandR::Mode* mode = second.FindMode(crtc->mode);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->width, 1024);
  EXPECT_EQ(mode->height, 768);
  EXPECT_GT(mode->refreshHz, 40);
  EXPECT_EQ(second.width, 2048 + 1024);
  EXPECT_FALSE(OutputNamed(second, "DUMMY2")->connected);
}

TEST(RandRConnectionTest, RefusesAServerWithoutRandR) {
  XorgDummyServer server;
  START_XVFB_WITHOUT_RANDR_OR_SKIP(server);
  QString why;
  EXPECT_EQ(RandRConnection::Open(server.DisplayName().toLatin1(), &why), nullptr);
  EXPECT_TRUE(why.contains("RandR")) << why.toStdString();
}

TEST(RandRConnectionTest, SurvivesTheServerGoingAway) {
  XorgDummyServer server;
  START_XORG_OR_SKIP(server);
  QString why;
  auto connection = RandRConnection::Open(server.DisplayName().toLatin1(), &why);
  ASSERT_TRUE(connection) << why.toStdString();
  server.Stop();
  EXPECT_FALSE(connection->DrainNotices());
  EXPECT_THROW(connection->ReadState(), PlatformException);
  EXPECT_FALSE(connection->IsAlive());
  EXPECT_EQ(connection->Grab(), RandR::Error::kInvalidConnection);
}

TEST(RandRConnectionTest, ReportsRefusedRequestsAsErrorNumbers) {
  XorgDummyServer server;
  START_XORG_OR_SKIP(server);
  QString why;
  auto connection = RandRConnection::Open(server.DisplayName().toLatin1(), &why);
  ASSERT_TRUE(connection) << why.toStdString();
  const RandR::ScreenState state = connection->ReadState();
  EXPECT_EQ(connection->SetScreenSize(state.maxWidth + 1, 768, 300, 200),
            RandR::Error::kRangeCheck);
  const RandR::Output* primary = OutputNamed(state, "DUMMY0");
  ASSERT_TRUE(primary);
  const RandR::Crtc* crtc = state.FindCrtc(primary->crtc);
  ASSERT_TRUE(crtc);
  // A mode the output does not list.
  RandR::CrtcSetting setting{crtc->id, 0, 0, 0xFFFFFF, 1, {primary->id}};
  EXPECT_EQ(connection->SetCrtc(setting, state.configTimestamp), RandR::Error::kIllegalArgument);
  EXPECT_TRUE(connection->IsAlive());
}

}  // namespace
