// Help sentences of display and mode fields.
#include <gtest/gtest.h>

#include "foundation/QtPrinters.h"
#include "statusmenu/DisplayFieldHelp.h"

using namespace DisplayFieldHelp;

namespace {

// Pins the lookup that turns a display field's caption, or the alternate key beside it, into one
// help sentence. Description is run over tables of caption and alternate pairs: a known caption
// wins, then a known alternate, then a driver-style key quoted in a metadata sentence, and the
// generic sentence is what remains. NormalizedKey and DescriptionForKey are then checked on their
// own, because the direct lookup expects a key that is already normalized.
const QString kGeneric = QStringLiteral("Additional display information reported by the system.");
const QString kDisplayId =
    QStringLiteral("The display server's identifier for this connected display.");

// An unknown alternate that starts like a driver key is quoted with its outer blanks trimmed but
// its case and underscore kept: "  IOFBWeirdKey " appears as "(IOFBWeirdKey)". An alternate of
// blanks only counts as none.
TEST(DisplayFieldHelpTest, CaptionsAndKeysFindTheirSentences) {
  const struct {
    const char* caption;
    const char* alternate;
    const char* sentence;
  } cases[] = {
      {"Vendor ID:", "", "Manufacturer identifier; an unknown vendor may use a fallback."},
      {"Captured:", "", "Whether an app has exclusive control of this display."},
      {"Preferences key:", "", "System key used to distinguish this display configuration."},
      {"Mystery row:", "IODisplayEDID",
       "Raw manufacturer identification and display capability data."},
      {"Mystery row:", "  IOFBWeirdKey ", "Additional display-driver metadata (IOFBWeirdKey)."},
      {"Mystery row:", "kIO Odd_Key", "Additional display-driver metadata (kIO Odd_Key)."},
      {"Mystery row:", "", "Additional display information reported by the system."},
      {"Mystery row:", " \t ", "Additional display information reported by the system."},
      {"", "", "Additional display information reported by the system."},
      // The caption goes first when both are known.
      {"Serial number:", "IODisplayEDID",
       "Manufacturer serial identifier; zero may mean unreported."},
      {"Refresh rate:", "", "Updates per second; Automatic means no fixed rate was reported."},
      {"Not preset:", "", "Not a factory preset; display geometry may need adjustment."},
      {"", "DisplayRotationPolicy", "Driver policy for display rotation."},
      // The scaling flag under this system's name and the stored one.
      {"HiDPI scaling:", "", "Whether this mode renders more pixels than desktop units."},
      {"HiDPI", "", "Whether this mode renders more pixels than desktop units."},
      {"", "retina", "Whether this mode renders more pixels than desktop units."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Description(QString::fromUtf8(c.caption), QString::fromUtf8(c.alternate)),
              QString::fromUtf8(c.sentence))
        << c.caption << " / " << c.alternate;
}

TEST(DisplayFieldHelpTest, CaseSpacesColonsUnderscoresAndHyphensDoNotMatter) {
  for (const char* caption : {"Display ID:", "display id", "DISPLAY_ID",
                              "Display-Id:", "  displayid:  ", "Display ID", "d-i_s p:l:ayID"})
    EXPECT_EQ(Description(QString::fromUtf8(caption), ""), kDisplayId) << caption;
}

// Only the ignored characters may differ. A tab or line break inside the caption stays part of the
// key, and an accented letter is not folded to its plain form.
TEST(DisplayFieldHelpTest, OtherCharactersMatchNothing) {
  for (const char* caption :
       {"Display\tID:", "Display\nID", "Display.ID:", "(Display ID)", "Display ID 2", "Dísplay ID"})
    EXPECT_EQ(Description(QString::fromUtf8(caption), ""), kGeneric) << caption;
}

TEST(DisplayFieldHelpTest, NormalizedKeysAndDirectLookups) {
  EXPECT_EQ(NormalizedKey("Vendor ID:"), "vendorid");
  EXPECT_EQ(NormalizedKey("IODisplayEDID"), "iodisplayedid");
  // The tab goes because it stands at the end, the inner space and the colon because they are
  // ignored anywhere; brackets stay.
  EXPECT_EQ(NormalizedKey(" Frame (NS):\t"), "frame(ns)");
  EXPECT_EQ(DescriptionForKey("vendorid"),
            "Manufacturer identifier; an unknown vendor may use a fallback.");
  EXPECT_EQ(DescriptionForKey("notpresent"),
            "Not a factory preset; display geometry may need adjustment.");
  // The direct lookup neither normalizes its argument nor falls back to the generic sentence, so a
  // raw caption yields an empty string.
  EXPECT_EQ(DescriptionForKey("Vendor ID:"), "");
  EXPECT_EQ(DescriptionForKey("VENDORID"), "");
  EXPECT_EQ(DescriptionForKey(""), "");
}

}  // namespace
