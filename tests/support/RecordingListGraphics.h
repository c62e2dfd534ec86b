/*
 * Turns drawing calls into lines of text in the order they are made, so that a test can compare a
 * painter's work with expected strings. Colour and font come from the base class's current
 * settings at the moment of each call. A clipped surface writes to the same log as the surface it
 * came from, which keeps the order across both.
 */
#pragma once
// A list cell surface that draws nothing and writes down every drawing
// operation with its colour, for tests of the list's painters. Text measures
// are fixed: 7 points a character, 14 points a line, an ascent of 11.

#include <QStringList>
#include <memory>

#include "ui/controls/ListGraphics.h"

class RecordingListGraphics : public ListGraphics {
 public:
  // Without a log the surface starts its own; Clip passes one in to share it.
  RecordingListGraphics(double width, double height, std::shared_ptr<QStringList> log = nullptr)
      : mWidth(width), mHeight(height), mLog(log ? log : std::make_shared<QStringList>()) {}

  double Width() const override { return mWidth; }
  double Height() const override { return mHeight; }

  void FillRect(double x, double y, double w, double h) override {
    Add(QStringLiteral("rect %1 %2 %3 %4").arg(x).arg(y).arg(w).arg(h));
  }
  void FillRoundRect(double x, double y, double w, double h, double aw, double ah) override {
    Add(QStringLiteral("round %1 %2 %3 %4 %5 %6").arg(x).arg(y).arg(w).arg(h).arg(aw).arg(ah));
  }
  void DrawRoundRect(double x, double y, double w, double h, double aw, double ah) override {
    Add(QStringLiteral("outline %1 %2 %3 %4 %5 %6").arg(x).arg(y).arg(w).arg(h).arg(aw).arg(ah));
  }
  void FillOval(double x, double y, double w, double h) override {
    Add(QStringLiteral("oval %1 %2 %3 %4").arg(x).arg(y).arg(w).arg(h));
  }
  void DrawLine(double x1, double y1, double x2, double y2) override {
    Add(QStringLiteral("line %1 %2 %3 %4").arg(x1).arg(y1).arg(x2).arg(y2));
  }
  // The text "60 Hz" has 5 characters and so measures 35, whatever the font.
  double TextWidth(const QString& text) override { return 7.0 * text.size(); }
  double TextHeight() override { return 14; }
  // Ignores the text and the width offered, so text that would wrap still measures one line.
  double TextHeight(const QString&, double) override { return 14; }
  double FontAscent() override { return 11; }
  void DrawText(const QString& text, double x, double y, double maxWidth, bool) override {
    // The font stands in brackets after the position and width, as in "[Sans 12 bold]"; a style
    // that is off adds nothing. The last parameter is not recorded.
    const ListFontState& f = Font();
    Add(QStringLiteral("text '%1' %2 %3 %4 [%5 %6%7%8%9]")
            .arg(text)
            .arg(x)
            .arg(y)
            .arg(maxWidth)
            .arg(f.name)
            .arg(f.size)
            .arg(f.bold ? " bold" : "")
            .arg(f.italic ? " italic" : "")
            .arg(f.underline ? " underline" : ""));
  }
  void DrawImage(const QImage& image, double x, double y, double w, double h) override {
    Add(QStringLiteral("image %1x%2 at %3 %4 %5 %6")
            .arg(image.width())
            .arg(image.height())
            .arg(x)
            .arg(y)
            .arg(w)
            .arg(h));
  }
  std::unique_ptr<ListGraphics> Clip(double x, double y, double w, double h) override {
    // Appended directly rather than through Add, so a clip's entry carries no colour.
    mLog->append(QStringLiteral("clip %1 %2 %3 %4").arg(x).arg(y).arg(w).arg(h));
    // The new surface reports the clip's size as its own. Coordinates are logged as the painter
    // passes them, with no offset added for the clip's position.
    auto clipped = std::make_unique<RecordingListGraphics>(w, h, mLog);
    clipped->CopySettingsFrom(*this);
    return clipped;
  }

  // Every operation so far, each ending in its colour ("#rrggbb", with the
  // transparency first when there is one).
  const QStringList& Log() const { return *mLog; }
  // Empties the log for every surface that shares it.
  void Clear() { mLog->clear(); }

 private:
  // Opaque red gives "rect 0 0 10 20 #ff0000"; at an alpha of 128 the same call ends in
  // "#80ff0000".
  void Add(const QString& op) {
    const QColor c = DrawingColor();
    mLog->append(op + " " + c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
  }

  double mWidth;
  double mHeight;
  // Shared ownership keeps the log alive for a clipped surface that outlasts its parent.
  std::shared_ptr<QStringList> mLog;
};
