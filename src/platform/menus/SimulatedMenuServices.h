#pragma once
// The menu services of tests: symbols from a list the test can change, every
// call written down in order, and failures scripted per call.
//
// A call is written as its name and its arguments, for instance
// "SymbolImage display|Lumetra", "ConfiguredCopy star 16x16",
// "TintedCopy star 64x64", "SetItemImage Apply checkmark". A scripted failure
// applies to every later call whose line starts with the text given.

#include <QHash>
#include <QStringList>

#include "platform/menus/MenuServices.h"

class SimulatedMenuServices : public MenuServices {
 public:
  // Knows every symbol of the program's table, 16 × 16 points each.
  SimulatedMenuServices();

  void AddSymbol(const QString& name, const QSizeF& naturalSize = QSizeF(16, 16));
  void RemoveSymbol(const QString& name);
  void SetSystemMajorVersion(int version) { mMajorVersion = version; }
  void SetLabelColour(const QColor& colour) { mLabelColour = colour; }
  void SetMenuFont(std::optional<QFont> font) { mMenuFont = std::move(font); }

  // Calls that start with `call` raise PlatformException with the message.
  void FailCall(const QString& call, const QString& message = QStringLiteral("simulated failure"));
  // Calls that start with `call` give null (those that can).
  void NullCall(const QString& call);
  void ClearFailures();

  QStringList Calls() const { return mCalls; }
  qsizetype CountCalls(const QString& start) const;
  void ClearCalls() { mCalls.clear(); }

  NativeImageRef SymbolImage(const QString& name, const QString& description) override;
  NativeImageRef ConfiguredCopy(const NativeImageRef& image, double pointSize,
                                double weight) override;
  QColor LabelColour() override;
  NativeImageRef TintedCopy(const NativeImageRef& image, const QColor& colour) override;
  QImage PictureFrom(const NativeImageRef& image) override;
  NativeImageRef ImageFromPicture(const QImage& picture) override;
  std::optional<QFont> MenuFont(double size) override;
  QFont BoldFont(const QFont& font) override;
  StyledTextRef NewStyledText(const QString& text, const TextAttributes& attributes) override;
  int SystemMajorVersion() override;
  NativeMenuItemRef ItemForAction(QAction* action) override;
  void SetItemImage(NativeMenuItem& item, const NativeImageRef& image) override;
  void SetItemTitle(NativeMenuItem& item, const QString& title) override;
  void SetItemAttributedTitle(NativeMenuItem& item, const StyledTextRef& title) override;
  void SetItemToolTip(NativeMenuItem& item, const QString& toolTip) override;
  void SetItemPreferredImageVisibility(NativeMenuItem& item, qint64 visibility) override;

 private:
  // Writes the call down and raises a scripted failure; false when the call
  // is scripted to give null.
  bool Record(const QString& line);
  static QString Describe(const NativeImageRef& image);

  QHash<QString, QSizeF> mSymbols;
  QList<std::pair<QString, QString>> mFailures;  // start of the call, message
  QStringList mNulls;
  QStringList mCalls;
  int mMajorVersion = 14;
  QColor mLabelColour = QColor(0x1d, 0x1d, 0x1f);
  std::optional<QFont> mMenuFont = QFont(QStringLiteral("DejaVu Sans"), 13);
};
