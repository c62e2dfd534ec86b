/*
 * Finds the tray through the owner of its X selection, reads the colours it publishes and samples
 * screen pixels for what lies behind the icon. Colors asks the server afresh on each call and,
 * through TrayWindow, also subscribes to the tray's events. Handle turns those events into one
 * queued Changed call, which ProcessEvents can deliver early. The atoms fetched in the constructor
 * tie these parts together, since both the queries and the event tests compare against them.
 */
#include "platform/statusbar/X11TrayAppearance.h"

#include <QHash>
#include <QMetaObject>
#include <cstdlib>
#include <utility>

#include "base/RuntimeException.h"

namespace {
// Owns a reply, which xcb allocates with malloc and leaves to the caller to free. It has no guard
// against copying, and a copy would free the data twice.
template <typename T>
struct Reply {
  T* data;
  ~Reply() { free(data); }
  T* operator->() const { return data; }
  explicit operator bool() const { return data != nullptr; }
};

xcb_visualtype_t* FindVisual(xcb_connection_t* c, xcb_visualid_t id) {
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(c)); screens.rem;
       xcb_screen_next(&screens))
    for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
         xcb_depth_next(&depths))
      for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
           xcb_visualtype_next(&visuals))
        if (visuals.data->visual_id == id) return visuals.data;
  return nullptr;
}

// The value of one colour channel of a pixel under its mask, scaled to 0-255.
int ChannelOf(quint32 pixel, quint32 mask) {
  // Without a set bit in the mask the loop below would never find its shift.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // The mask moved down to bit 0 is also the channel's largest value. With mask 0xf800 the shift
  // is 11 and top is 31, so a field of 16 gives 16 * 255 / 31 = 131 and a full field gives 255.
  const quint32 top = mask >> shift;
  return int(((pixel & mask) >> shift) * 255 / top);
}

std::shared_ptr<X11Connection> OpenOrRaise(const QByteArray& displayName) {
  std::shared_ptr<X11Connection> connection = X11Connection::Open(displayName, nullptr);
  if (!connection) throw PlatformException(QStringLiteral("no X display to find the tray on"));
  return connection;
}
}  // namespace

X11TrayAppearance::X11TrayAppearance(std::shared_ptr<X11Connection> connection)
    : mConnection(std::move(connection)) {
  xcb_connection_t* c = mConnection->get();
  // The three in one round trip.
  const QByteArray selection =
      "_NET_SYSTEM_TRAY_S" + QByteArray::number(mConnection->ScreenNumber());
  // The first name points into selection, which has to live until the requests are made. On screen
  // 0 it is _NET_SYSTEM_TRAY_S0.
  const char* const names[] = {selection.constData(), "MANAGER", "_NET_SYSTEM_TRAY_COLORS"};
  xcb_intern_atom_cookie_t cookies[3];
  // All requests go out before the first reply is awaited; asking and waiting in turn would cost
  // three round trips.
  for (int i = 0; i < 3; ++i)
    cookies[i] = xcb_intern_atom(c, 0, uint16_t(strlen(names[i])), names[i]);
  quint32* const atoms[] = {&mSelection, &mManager, &mColorsAtom};
  for (int i = 0; i < 3; ++i) {
    Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(c, cookies[i], nullptr)};
    *atoms[i] = reply ? reply->atom : 0;
  }
  // The listener captures this, so the destructor has to remove it before the object goes away, as
  // the connection is shared and may live on.
  mListener =
      mConnection->Listen([this](const xcb_generic_event_t& event) { return Handle(event); });
  // A new tray announces itself to the root window's structure listeners.
  mConnection->SelectEvents(mConnection->Root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

X11TrayAppearance::X11TrayAppearance(const QByteArray& displayName)
    : X11TrayAppearance(OpenOrRaise(displayName)) {}

X11TrayAppearance::~X11TrayAppearance() { mConnection->Unlisten(mListener); }

std::unique_ptr<X11TrayAppearance> X11TrayAppearance::ForApplication() {
  std::shared_ptr<X11Connection> connection = X11Connection::ForApplication();
  return connection ? std::make_unique<X11TrayAppearance>(std::move(connection)) : nullptr;
}

quint32 X11TrayAppearance::TrayWindow() {
  xcb_connection_t* c = mConnection->get();
  Reply<xcb_get_selection_owner_reply_t> owner{
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, mSelection), nullptr)};
  const quint32 tray = owner ? owner->owner : 0;
  // Selects events once per tray window rather than on every call. As only Colors leads here, a
  // tray's property changes are not heard until Colors has been called with that tray in place.
  if (tray && tray != mWatched) {
    mConnection->SelectEvents(tray,
                              XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    mWatched = tray;
  }
  return tray;
}

TrayColors X11TrayAppearance::Colors(const QRect& icon) {
  xcb_connection_t* c = mConnection->get();
  TrayColors colors;
  const quint32 tray = TrayWindow();
  // Without a tray both colours stay invalid, even when the icon's place is known.
  if (!tray) return colors;
  Reply<xcb_get_property_reply_t> property{xcb_get_property_reply(
      c, xcb_get_property(c, 0, tray, mColorsAtom, XCB_ATOM_CARDINAL, 0, 12), nullptr)};
  // The length is in bytes: three 32-bit values, for red, green and blue, make 12. A shorter or
  // differently formatted property leaves the foreground invalid.
  if (property && property->format == 32 && xcb_get_property_value_length(property.data) >= 12) {
    const auto* values = static_cast<const quint32*>(xcb_get_property_value(property.data));
    colors.foreground =
        QColor::fromRgba64(quint16(values[0]), quint16(values[1]), quint16(values[2]));
  }
  // The one-pixel ring around the icon, where the panel shows.
  if (icon.isValid()) {
    // An icon 24 pixels wide at x = 100 covers 100 to 123, so the ring is 26 wide and its sides
    // lie at 99 and 124, just clear of the icon's own pixels. The corners belong to two strips and
    // count twice.
    const QRect ring = icon.adjusted(-1, -1, 1, 1);
    colors.background =
        MostCommonColour(mConnection->Root(), {QRect(ring.left(), ring.top(), ring.width(), 1),
                                               QRect(ring.left(), ring.bottom(), ring.width(), 1),
                                               QRect(ring.left(), ring.top(), 1, ring.height()),
                                               QRect(ring.right(), ring.top(), 1, ring.height())});
  }
  // Some trays draw their icons on the manager's own window.
  if (!colors.background.isValid()) {
    // Also reached when the icon is not embedded or its ring gave no pixels; the top row and left
    // column stand for the whole window.
    Reply<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(c, xcb_get_geometry(c, tray), nullptr)};
    if (geometry)
      colors.background = MostCommonColour(
          tray, {QRect(0, 0, geometry->width, 1), QRect(0, 0, 1, geometry->height)});
  }
  return colors;
}

// The colour most pixels of the strips of the window show; strips off the
// screen or an unviewable window give none.
QColor X11TrayAppearance::MostCommonColour(quint32 window, const QList<QRect>& strips) {
  xcb_connection_t* c = mConnection->get();
  Reply<xcb_get_window_attributes_reply_t> attributes{
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr)};
  Reply<xcb_get_geometry_reply_t> geometry{
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)};
  // The X server answers an image request on a window that is not viewable with an error.
  if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return {};
  const xcb_visualtype_t* visual = FindVisual(c, attributes->visual);
  // In a true-colour visual the masks cut the channel values straight out of a pixel; in others
  // the bits can be indexes into a colour map.
  if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) return {};
  const QRect bounds(0, 0, geometry->width, geometry->height);
  QHash<quint32, int> counts;
  for (const QRect& wanted : strips) {
    // An image request reaching outside the screen fails as a whole, so a ring at the screen's
    // edge is cut to the part that exists.
    const QRect strip = wanted.intersected(bounds);
    if (strip.isEmpty()) continue;
    Reply<xcb_get_image_reply_t> image{xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, qint16(strip.x()), qint16(strip.y()),
                      quint16(strip.width()), quint16(strip.height()), ~0u),
        nullptr)};
    // Only the usual 32 bits a pixel of 24- and 32-bit visuals.
    const int pixelCount = strip.width() * strip.height();
    // A strip of 26 pixels must bring 104 bytes; at 16 bits a pixel it brings 52 and is passed
    // over. Reading it as 32-bit values would run past its end. The other strips still count.
    if (!image || xcb_get_image_data_length(image.data) != pixelCount * 4) continue;
    const auto* pixels = reinterpret_cast<const quint32*>(xcb_get_image_data(image.data));
    for (int i = 0; i < pixelCount; ++i) ++counts[pixels[i]];
  }
  // The search below starts from the first entry, so there must be one.
  if (counts.isEmpty()) return {};
  quint32 common = counts.constBegin().key();
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
    if (it.value() > counts.value(common)) common = it.key();
  return QColor(ChannelOf(common, visual->red_mask), ChannelOf(common, visual->green_mask),
                ChannelOf(common, visual->blue_mask));
}

// The change is told once Qt has handled the event too: Qt's tray icon,
// told of a new tray by the same event, gives the tray's window an event
// mask of its own, and ours is added to it after that.
bool X11TrayAppearance::Handle(const xcb_generic_event_t& event) {
  bool changed = false;
  // The top bit marks events sent by another client, as a new tray's MANAGER message is; it is
  // masked off so that they match too.
  switch (event.response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
      const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
      // A MANAGER message carries the selection taken over in its second value, which tells this
      // screen's tray from other managers.
      changed = message.type == mManager && message.data.data32[1] == mSelection;
      break;
    }
    case XCB_PROPERTY_NOTIFY:
      changed = reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == mColorsAtom;
      break;
    case XCB_DESTROY_NOTIFY:
      if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == mWatched) {
        // Forgetting the window lets TrayWindow subscribe again even if the server reuses its id.
        mWatched = 0;
        changed = true;
      }
      break;
  }
  // A burst of events before the queued call runs is told as one change.
  if (changed && !mChangeQueued) {
    mChangeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // ProcessEvents may have told this change already and cleared the flag; the call still
          // in the queue then does nothing.
          if (!std::exchange(mChangeQueued, false)) return;
          Changed();
        },
        Qt::QueuedConnection);
  }
  return false;
}

void X11TrayAppearance::ProcessEvents() {
  mConnection->Sync();
  if (std::exchange(mChangeQueued, false)) Changed();
}
