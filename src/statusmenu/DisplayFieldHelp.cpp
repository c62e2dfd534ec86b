/*
 * Turns the name of a display or mode field into one English sentence that explains it. A constant
 * list of sentences, each with its accepted spellings, is flattened on first use into a hash from
 * spelling to sentence, and later lookups only read that hash. Callers with a raw caption or
 * metadata key go through Description, which normalizes the text, tries the main key, then the
 * alternate, and finally builds a general sentence. DescriptionForKey is the bare lookup and
 * expects a key that has already been through NormalizedKey.
 */
#include "statusmenu/DisplayFieldHelp.h"

#include <QHash>
#include <initializer_list>

namespace DisplayFieldHelp {
namespace {

// One row of the help list, many keys to one sentence. Both members only point at constant data:
// an initializer_list doesn't own its elements, and their array lives as long as the list object
// it first initialized. The rows of the static array below therefore stay valid, whereas a HelpRow
// copied out of a local one would be left dangling.
struct HelpRow {
  // Returned to callers word for word and decoded as UTF-8. It must not be empty, because
  // Description takes an empty result as "key not found" and would move on to the alternate key or
  // a general sentence.
  const char* sentence;
  // Each key has to be written exactly as NormalizedKey would return it: lower case, without
  // spaces, colons, underscores or hyphens. An entry such as "Refresh-Rate" would compile but
  // never match through Description, which looks up "refreshrate". Keys are decoded as Latin-1, so
  // keep them to plain ASCII.
  std::initializer_list<const char*> keys;
};

// Each sentence with every normalized key that leads to it: the caption, the
// display property and the raw metadata key of a field.
const HelpRow kHelpRows[] = {
    {"The display server's identifier for this connected display.",
     {"displayid", "nsscreennumber", "cgdirectdisplayid"}},
    {"Whether this mode supports indexed-color palettes.", {"cansetpalette"}},
    {"Reported blue gamma response; zero may mean unreported.", {"bluegamma", "displaybluegamma"}},
    {"CIE x chromaticity of the reported blue color point.", {"bluepointx", "displaybluepointx"}},
    {"CIE y chromaticity of the reported blue color point.", {"bluepointy", "displaybluepointy"}},
    {"Reported green gamma response; zero may mean unreported.",
     {"greengamma", "displaygreengamma"}},
    {"CIE x chromaticity of the reported green color point.",
     {"greenpointx", "displaygreenpointx"}},
    {"CIE y chromaticity of the reported green color point.",
     {"greenpointy", "displaygreenpointy"}},
    {"Reported red gamma response; zero may mean unreported.", {"redgamma", "displayredgamma"}},
    {"CIE x chromaticity of the reported red color point.", {"redpointx", "displayredpointx"}},
    {"CIE y chromaticity of the reported red color point.", {"redpointy", "displayredpointy"}},
    {"Reported white gamma response; zero may mean unreported.",
     {"whitegamma", "displaywhitegamma"}},
    {"CIE x chromaticity of the reported white color point.",
     {"whitepointx", "displaywhitepointx"}},
    {"CIE y chromaticity of the reported white color point.",
     {"whitepointy", "displaywhitepointy"}},
    {"System display bundle containing display-specific resources.",
     {"displaybundle", "displaybundleurl", "displaybundlekey"}},
    {"Whether the display uses a fixed pixel format.",
     {"fixedpixelformat", "displayfixedpixelformat"}},
    {"Reported number of color channels in the gamma table.",
     {"gammachannels", "displaygammachannels"}},
    {"Reported number of entries per gamma-table channel.",
     {"gammaentrycount", "displaygammaentrycount"}},
    {"Reported storage size of each gamma-table entry.",
     {"gammaentrysize", "displaygammaentrysize"}},
    {"Driver-provided lookup table for the display tone response.",
     {"gammatable", "displaygammatable"}},
    {"Reported image width in millimeters; zero may mean unknown.",
     {"horizontalimagesize", "displayhorizontalimagesize"}},
    {"Reported image height in millimeters; zero may mean unknown.",
     {"verticalimagesize", "displayverticalimagesize"}},
    {"Manufacturer product identifier reported by the display.", {"productid", "displayproductid"}},
    {"Display model name reported by the system.", {"productname", "displayproductname"}},
    {"Arrangement of the panel color subpixels, such as RGB or BGR.",
     {"subpixellayout", "displaysubpixellayout"}},
    {"Reported geometry of the panel subpixel arrangement.",
     {"subpixelconfiguration", "displaysubpixelconfiguration"}},
    {"Reported shape of the panel subpixels.", {"subpixelshape", "displaysubpixelshape"}},
    {"Manufacturer identifier; an unknown vendor may use a fallback.",
     {"vendorid", "vendornumber", "displayvendorid"}},
    {"Whether the reported tone response varies with viewing angle.",
     {"viewangleaffectsgamma", "displayviewangleaffectsgamma"}},
    {"Whether brightness changes affect the reported tone response.",
     {"brightnessaffectsgamma", "displaybrightnessaffectsgamma"}},
    {"Reported manufacture week; zero may mean unknown.",
     {"manufacturedweek", "displayweekmanufacture", "displayweekofmanufacture"}},
    {"Reported manufacture year; zero may mean unknown.",
     {"manufacturedyear", "displayyearmanufacture", "displayyearofmanufacture"}},
    {"Display-driver graphics option flags.", {"graphicoptions"}},
    {"Whether the driver reports a display backlight.", {"hasbacklight", "iodisplayhasbacklight"}},
    {"Whether the driver reports a digital display connection.",
     {"digitalconnection", "iodisplayisdigital"}},
    {"Connector the display is attached to, such as HDMI-1 or DP-2.",
     {"location", "iodisplaylocation"}},
    {"Reported model identifier; unavailable devices may use a fallback.", {"modelnumber"}},
    {"System key used to distinguish this display configuration.",
     {"preferenceskey", "iodisplayprefskey"}},
    {"Driver flags describing framebuffer rotation or reflection.",
     {"framebuffertransform", "iofbtransform"}},
    {"Graphics behavior flags reported by the display driver.", {"graphicsflags", "iogflags"}},
    {"Whether the display server currently draws desktop content on this display.",
     {"active", "isactive"}},
    {"Whether this display is always part of a mirroring set.",
     {"alwaysmirrored", "isalwaysinmirrorset"}},
    {"Whether the system reports that the display is asleep.", {"sleeping", "isasleep"}},
    {"Whether this display is built into this computer.", {"builtindisplay", "isbuiltin"}},
    {"System icon resource representing this display.", {"displayicon", "displayiconpath"}},
    {"Whether an app has exclusive control of this display.",
     {"captured", "capturedbylumetra", "iscaptured"}},
    {"Whether the graphics hardware mirrors this display.",
     {"hardwaremirroring", "isinhwmirrorset"}},
    {"Whether this display shares its image with another display.", {"mirroring", "isinmirrorset"}},
    {"Whether this is the primary display for the desktop.", {"maindisplay", "ismain"}},
    {"Whether the display server reports an available connected display.",
     {"connected", "isonline"}},
    {"Whether the current mode uses stereo image output.", {"stereographics", "isstereo"}},
    {"Clockwise rotation of the displayed image, in degrees.", {"rotation"}},
    {"Physical height in millimeters; the system may estimate it.",
     {"screenheight", "screensizeheightmilimeters", "screensizeheight"}},
    {"Physical width in millimeters; the system may estimate it.",
     {"screenwidth", "screensizewidthmilimeters", "screensizewidth"}},
    {"Manufacturer serial identifier; zero may mean unreported.",
     {"serialnumber", "displayserialnumber", "displayserialstring"}},
    {"Logical display connection number; it can change with hardware.", {"unitnumber"}},
    {"Legacy OpenGL compositor flag; it does not describe GPU acceleration.",
     {"openglacceleration", "usesopenglacceleration"}},
    {"Logical desktop dimensions used for sizing windows and text.",
     {"desktopsize", "desktopdimensions"}},
    {"Rendered pixel dimensions before any display scaling.",
     {"pixelsize", "pixeldimensions", "displaypixeldimensions"}},
    {"Whether this mode renders more pixels than desktop units.",
     {"hidpiscaling", "hidpi", "retinascaling", "retina"}},
    {"Updates per second; Automatic means no fixed rate was reported.", {"refreshrate"}},
    {"Color-depth format reported for this display mode.", {"colordepth", "bitdepth"}},
    {"Whether the display reports this mode as supported.", {"safemode", "safe"}},
    {"Whether the system considers this mode suitable for desktop use.",
     {"suitablefordesktop", "usablefordesktopgui"}},
    {"System identifier for this specific display mode.", {"displaymodeid", "iodisplaymodeid"}},
    {"Combined system flags describing this display mode.", {"systemflags", "ioflags"}},
    {"How bits in each pixel represent color channels.", {"pixelencoding", "newpixelencoding"}},
    {"Whether the system marks this mode as accelerator-backed.",
     {"graphicsacceleration", "acceleratorbacked"}},
    {"Whether the system marks this mode suitable for wireless display streaming.",
     {"supportsairplay", "airplaycapable"}},
    {"Whether the system marks this mode suitable for mirroring.",
     {"supportsmirroring", "allowmirroring"}},
    {"Whether the driver requests that this mode always be listed.",
     {"alwaysoffered", "alwaysshow"}},
    {"Whether the driver marks this as a built-in display mode.", {"builtin"}},
    {"Whether the driver marks this mode as a default.", {"default"}},
    {"Whether the system marks this mode suitable for HiDPI use.",
     {"supportshighresolution", "hiresolutioncapable"}},
    {"Whether alternating image lines are sent in separate fields.", {"interlaced"}},
    {"Whether the driver marks this mode as native to the display.", {"native"}},
    {"Whether the driver requests that this mode be hidden.", {"hiddenbysystem", "nevershow"}},
    {"Whether the driver marks this mode below graphics quality.",
     {"reducedgraphicsquality", "notgraphicsquality"}},
    {"Whether the system marks this mode as unavailable.", {"unavailable"}},
    {"Not a factory preset; display geometry may need adjustment.",
     {"nonpresetmode", "notfactorypreset", "notpreset", "notpresent"}},
    {"Whether the driver marks this mode as requiring desktop panning.",
     {"requirespanning", "requirespan"}},
    {"Whether any validity, safety or default flags are present.", {"safety"}},
    {"Whether this mode is available on multiple display connections.", {"simulscan"}},
    {"Whether the image is stretched to match the display shape.", {"stretched"}},
    {"Whether the driver marks this as a television display mode.", {"television"}},
    {"Whether the system marks this mode as valid.", {"valid"}},
    {"Whether the driver requires checking this mode with the display.",
     {"validatewithdisplay", "validateagainstdisplay"}},
    {"Current availability of this display or resolution.", {"status"}},
    {"Screen size reported by the toolkit for this display device.",
     {"devicesize", "nsdevicesize"}},
    {"Reported horizontal and vertical raster density, in dots per inch.",
     {"deviceresolution", "nsdeviceresolution"}},
    {"Reported number of bits used for each color sample.",
     {"bitspersample", "nsdevicebitspersample"}},
    {"Toolkit color-space name associated with this display device.",
     {"colorspace", "nsdevicecolorspacename"}},
    {"Whether the toolkit identifies this device as a screen.",
     {"screendevice", "nsdeviceisscreen"}},
    {"Whether the toolkit identifies this device as a printer.",
     {"printerdevice", "nsdeviceisprinter"}},
    {"Display location and size in desktop coordinates.", {"bounds", "frame"}},
    {"Desktop area available after panels and docks are excluded.", {"visibleframe"}},
    {"Number of device pixels per toolkit coordinate unit.", {"backingscalefactor"}},
    {"Display capabilities and device metadata supplied by the toolkit.", {"devicedescription"}},
    {"Display name provided by the system in the current language.", {"localizedname"}},
    {"Raw manufacturer identification and display capability data.",
     {"displayedid", "iodisplayedid"}},
    {"System-provided identifier for the display device.", {"displayguid", "iodisplayguid"}},
    {"Driver flags describing the display connection.",
     {"displayconnectflags", "iodisplayconnectflags"}},
    {"Driver identifier for the display controller.",
     {"displaycontrollerid", "iodisplaycontrollerid"}},
    {"Capability information supplied by the display driver.",
     {"displaycapabilitystring", "iodisplaycapabilitystring"}},
    {"Brightness value reported by the driver, when supported.",
     {"brightness", "displaybrightness", "iodisplaybrightness"}},
    {"Contrast value reported by the driver, when supported.", {"contrast", "iodisplaycontrast"}},
    {"Color profile information for the display.", {"displaycsprofile", "colorsyncprofile"}},
    {"Whether the driver identifies the connected display as a TV.", {"displayistv"}},
    {"Driver-provided scaled resolution definitions.", {"scaleresolutions"}},
    {"Driver-provided default resolution definition.", {"defaultresolution"}},
    {"Driver policy for selecting the display refresh rate.", {"displayrefreshratepolicy"}},
    {"Driver policy for display rotation.", {"displayrotationpolicy"}},
};

// Gives the flattened form of kHelpRows, one entry per key, so a lookup costs one hash probe
// instead of a walk over all rows and their keys. The reference points to a function-local static
// and stays valid until the program's static objects are destroyed.
const QHash<QString, QString>& HelpTable() {
  // The lambda runs once, on the first call, and C++ makes other threads that arrive meanwhile
  // wait for it. The const table isn't changed after that, so an edit to the rows needs no other
  // step to take effect.
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> byKey;
    // Rows are inserted in order and QHash::insert replaces an existing value, so a key listed in
    // two rows would silently get the later row's sentence. Keys carry no context either:
    // "builtin" explains a mode flag while "isbuiltin" explains the display itself, so fields with
    // different meanings need different keys.
    for (const HelpRow& row : kHelpRows)
      for (const char* key : row.keys)
        byKey.insert(QString::fromLatin1(key), QString::fromUtf8(row.sentence));
    return byKey;
  }();
  return table;
}

}  // namespace

// Reduces the different spellings of a field name to one lookup form: " Refresh Rate: " and
// "refresh_rate" both become "refreshrate", and "DisplayID" becomes "displayid". Text made up only
// of dropped characters, such as " - ", gives an empty key, which has no entry in the table.
QString NormalizedKey(const QString& text) {
  QString key = text.trimmed().toLower();
  // Removes these four characters wherever they stand, not just at the ends. Everything else
  // stays, including parentheses, dots and a tab inside the text, so "Size (mm)" becomes
  // "size(mm)" and would need a key in that form.
  for (const char16_t dropped : {u' ', u':', u'_', u'-'}) key.remove(QChar(dropped));
  return key;
}

// Doesn't normalize: "refreshrate" finds its sentence, "Refresh Rate" doesn't. An unknown key
// gives an empty string, since QHash::value returns a default-constructed value and adds no entry,
// which lets callers tell a miss from a hit.
QString DescriptionForKey(const QString& key) { return HelpTable().value(key); }

// Always returns a non-empty sentence. The main key wins when both keys are known, so ("Native",
// "Valid") explains "native". With an unknown main key, ("Foo", "IOFBTransform") is answered
// through "iofbtransform". If neither is known, the result depends on whether an alternate was
// given at all.
QString Description(const QString& key, const QString& alternateKey) {
  QString sentence = DescriptionForKey(NormalizedKey(key));
  // Trimmed here, although NormalizedKey trims again, because this copy also decides whether there
  // is an alternate and is shown to the reader below. An alternate of blanks alone counts as none.
  const QString alternate = alternateKey.trimmed();
  // The alternate is consulted only after the main key missed, so a caption's own sentence isn't
  // replaced by that of the raw key passed with it.
  if (sentence.isEmpty() && !alternate.isEmpty())
    sentence = DescriptionForKey(NormalizedKey(alternate));
  if (!sentence.isEmpty()) return sentence;
  // Shows the alternate with its original case and punctuation rather than its normalized form, so
  // the reader sees the metadata key as supplied: " Some-Key " yields "Additional display-driver
  // metadata (Some-Key)."
  if (!alternate.isEmpty()) return "Additional display-driver metadata (" + alternate + ").";
  // Reached when the main key is unknown and the alternate is empty or blank. The unknown main key
  // isn't mentioned in the text.
  return QStringLiteral("Additional display information reported by the system.");
}

}  // namespace DisplayFieldHelp
