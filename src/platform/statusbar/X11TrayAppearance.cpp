#include "platform/statusbar/X11TrayAppearance.h"

#include <QGuiApplication>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>

#include "base/RuntimeException.h"

// X headers last: their macros clash with Qt's names.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {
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
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const quint32 top = mask >> shift;
  return int(((pixel & mask) >> shift) * 255 / top);
}
}  // namespace

X11TrayAppearance::X11TrayAppearance(const QByteArray& displayName) {
  int screenNumber = 0;
  mConnection =
      xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
  if (xcb_connection_has_error(mConnection)) {
    xcb_disconnect(mConnection);
    mConnection = nullptr;
    throw PlatformException(QStringLiteral("no X display to find the tray on"));
  }
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(mConnection));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  mRoot = screens.data->root;
  mSelection =
      Atom(QByteArray("_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber)).constData());
  mManager = Atom("MANAGER");
  mColorsAtom = Atom("_NET_SYSTEM_TRAY_COLORS");
  // A new tray announces itself to the root window's structure listeners.
  const quint32 rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(mConnection, mRoot, XCB_CW_EVENT_MASK, &rootEvents);
  xcb_flush(mConnection);
  mNotifier =
      new QSocketNotifier(xcb_get_file_descriptor(mConnection), QSocketNotifier::Read, this);
  connect(mNotifier, &QSocketNotifier::activated, this, [this] { ProcessEvents(); });
}

X11TrayAppearance::~X11TrayAppearance() {
  if (mConnection) xcb_disconnect(mConnection);
}

std::unique_ptr<X11TrayAppearance> X11TrayAppearance::ForApplication() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->display()) return nullptr;
  try {
    return std::make_unique<X11TrayAppearance>(QByteArray(DisplayString(x11->display())));
  } catch (const PlatformException&) {
    return nullptr;
  }
}

quint32 X11TrayAppearance::Atom(const char* name) {
  Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
      mConnection, xcb_intern_atom(mConnection, 0, uint16_t(strlen(name)), name), nullptr)};
  return reply ? reply->atom : 0;
}

quint32 X11TrayAppearance::TrayWindow() {
  Reply<xcb_get_selection_owner_reply_t> owner{xcb_get_selection_owner_reply(
      mConnection, xcb_get_selection_owner(mConnection, mSelection), nullptr)};
  const quint32 tray = owner ? owner->owner : 0;
  if (tray && tray != mWatched) {
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(mConnection, tray, XCB_CW_EVENT_MASK, &events);
    mWatched = tray;
  }
  return tray;
}

TrayColors X11TrayAppearance::Colors(const QRect& icon) {
  TrayColors colors;
  const quint32 tray = TrayWindow();
  if (!tray) return colors;
  Reply<xcb_get_property_reply_t> property{xcb_get_property_reply(
      mConnection, xcb_get_property(mConnection, 0, tray, mColorsAtom, XCB_ATOM_CARDINAL, 0, 12),
      nullptr)};
  if (property && property->format == 32 && xcb_get_property_value_length(property.data) >= 12) {
    const auto* values = static_cast<const quint32*>(xcb_get_property_value(property.data));
    colors.foreground =
        QColor::fromRgba64(quint16(values[0]), quint16(values[1]), quint16(values[2]));
  }
  // The one-pixel ring around the icon, where the panel shows.
  if (icon.isValid()) {
    const QRect ring = icon.adjusted(-1, -1, 1, 1);
    colors.background =
        MostCommonColour(mRoot, {QRect(ring.left(), ring.top(), ring.width(), 1),
                                 QRect(ring.left(), ring.bottom(), ring.width(), 1),
                                 QRect(ring.left(), ring.top(), 1, ring.height()),
                                 QRect(ring.right(), ring.top(), 1, ring.height())});
  }
  // Some trays draw their icons on the manager's own window.
  if (!colors.background.isValid()) {
    Reply<xcb_get_geometry_reply_t> geometry{
        xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, tray), nullptr)};
    if (geometry)
      colors.background = MostCommonColour(
          tray, {QRect(0, 0, geometry->width, 1), QRect(0, 0, 1, geometry->height)});
  }
  // Replies may have brought events along that the socket will not announce.
  QTimer::singleShot(0, this, [this] { ProcessEvents(); });
  return colors;
}

// The colour most pixels of the strips of the window show; strips off the
// screen or an unviewable window give none.
QColor X11TrayAppearance::MostCommonColour(quint32 window, const QList<QRect>& strips) {
  Reply<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
      mConnection, xcb_get_window_attributes(mConnection, window), nullptr)};
  Reply<xcb_get_geometry_reply_t> geometry{
      xcb_get_geometry_reply(mConnection, xcb_get_geometry(mConnection, window), nullptr)};
  if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return {};
  const xcb_visualtype_t* visual = FindVisual(mConnection, attributes->visual);
  if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) return {};
  const QRect bounds(0, 0, geometry->width, geometry->height);
  QHash<quint32, int> counts;
  for (const QRect& wanted : strips) {
    const QRect strip = wanted.intersected(bounds);
    if (strip.isEmpty()) continue;
    Reply<xcb_get_image_reply_t> image{xcb_get_image_reply(
        mConnection,
        xcb_get_image(mConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, qint16(strip.x()),
                      qint16(strip.y()), quint16(strip.width()), quint16(strip.height()), ~0u),
        nullptr)};
    // Only the usual 32 bits a pixel of 24- and 32-bit visuals.
    const int pixelCount = strip.width() * strip.height();
    if (!image || xcb_get_image_data_length(image.data) != pixelCount * 4) continue;
    const auto* pixels = reinterpret_cast<const quint32*>(xcb_get_image_data(image.data));
    for (int i = 0; i < pixelCount; ++i) ++counts[pixels[i]];
  }
  if (counts.isEmpty()) return {};
  quint32 common = counts.constBegin().key();
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
    if (it.value() > counts.value(common)) common = it.key();
  return QColor(ChannelOf(common, visual->red_mask), ChannelOf(common, visual->green_mask),
                ChannelOf(common, visual->blue_mask));
}

void X11TrayAppearance::ProcessEvents() {
  bool changed = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection)) {
    switch (event->response_type & 0x7f) {
      case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->type == mManager && message->data.data32[1] == mSelection) changed = true;
        break;
      }
      case XCB_PROPERTY_NOTIFY:
        if (reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == mColorsAtom)
          changed = true;
        break;
      case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == mWatched) {
          mWatched = 0;
          changed = true;
        }
        break;
    }
    free(event);
  }
  if (changed) Changed();
}
