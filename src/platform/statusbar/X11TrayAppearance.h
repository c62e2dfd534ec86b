#pragma once
// The XEmbed system tray's colours on X11, on the program's shared X
// connection: the icon colour the tray manager publishes in
// _NET_SYSTEM_TRAY_COLORS, and the colour the screen shows most right
// around our icon (the panel's), else most along the edge of the tray
// manager's window. Follows a new tray taking over the selection and the
// tray changing its colours.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <memory>

#include "platform/statusbar/TrayAppearance.h"
#include "platform/x11/X11Connection.h"

class X11TrayAppearance : public QObject, public TrayAppearance {
  Q_OBJECT

 public:
  explicit X11TrayAppearance(std::shared_ptr<X11Connection> connection);
  // On a connection of its own to the named X display (empty: the default
  // one). Raises PlatformException when there is no X server to talk to.
  explicit X11TrayAppearance(const QByteArray& displayName);
  ~X11TrayAppearance() override;

  // The tray of the X display the application shows on; null when the
  // application does not run on X11.
  static std::unique_ptr<X11TrayAppearance> ForApplication();

  TrayColors Colors(const QRect& icon) override;
  // Handles every event the server has sent so far.
  void ProcessEvents();

 private:
  bool Handle(const xcb_generic_event_t& event);
  quint32 TrayWindow();
  QColor MostCommonColour(quint32 window, const QList<QRect>& strips);

  std::shared_ptr<X11Connection> mConnection;
  int mListener = 0;
  quint32 mSelection = 0;
  quint32 mManager = 0;
  quint32 mColorsAtom = 0;
  quint32 mWatched = 0;  // the tray window whose changes we hear of
  bool mChangeQueued = false;
};
