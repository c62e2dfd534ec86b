#pragma once
// The drawing surface of a list cell: the operations the list's painters use,
// in points with the origin at the cell's top left corner. The painters only
// ever see this interface, so a cell can be painted into a widget, an image or
// a recorder alike.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <memory>
#include <vector>

// Font settings of a surface. A name of "SmallSystem" names the system's small
// font; a size of 0 is the font's standard size.
struct ListFontState {
  QString name;
  double size = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

class ListGraphics {
 public:
  virtual ~ListGraphics() = default;

  virtual double Width() const = 0;
  virtual double Height() const = 0;

  QColor DrawingColor() const { return mColor; }
  virtual void SetDrawingColor(const QColor& color) { mColor = color; }
  double PenSize() const { return mPenSize; }
  virtual void SetPenSize(double size) { mPenSize = size; }
  bool AntiAlias() const { return mAntiAlias; }
  virtual void SetAntiAlias(bool on) { mAntiAlias = on; }
  // Drawing colour, pen size and anti-aliasing.
  virtual void SaveState();
  virtual void RestoreState();

  virtual void FillRect(double x, double y, double width, double height) = 0;
  virtual void FillRoundRect(double x, double y, double width, double height, double arcWidth,
                             double arcHeight) = 0;
  virtual void DrawRoundRect(double x, double y, double width, double height, double arcWidth,
                             double arcHeight) = 0;
  virtual void FillOval(double x, double y, double width, double height) = 0;
  virtual void DrawLine(double x1, double y1, double x2, double y2) = 0;

  const ListFontState& Font() const { return mFont; }
  void SetFont(const ListFontState& font) { mFont = font; }
  void SetFontName(const QString& name) { mFont.name = name; }
  void SetFontSize(double size) { mFont.size = size; }
  void SetBold(bool on) { mFont.bold = on; }
  void SetItalic(bool on) { mFont.italic = on; }
  void SetUnderline(bool on) { mFont.underline = on; }
  // Measures in the current font.
  virtual double TextWidth(const QString& text) = 0;
  virtual double TextHeight() = 0;
  // The height of the text laid out within wrapWidth.
  virtual double TextHeight(const QString& text, double wrapWidth) = 0;
  virtual double FontAscent() = 0;
  // The text on one line with its baseline at y; with condense, a text wider
  // than maxWidth is cut and ended with an ellipsis.
  virtual void DrawText(const QString& text, double x, double y, double maxWidth,
                        bool condense) = 0;
  // An image drawn into the destination rectangle, scaled to fit it.
  virtual void DrawImage(const QImage& image, double x, double y, double width, double height) = 0;
  // A new surface with its origin at (x, y) that draws only inside the
  // rectangle; it starts with this surface's colour and font.
  virtual std::unique_ptr<ListGraphics> Clip(double x, double y, double width, double height) = 0;

  // The QFont of a font state for the surface's device.
  static QFont QtFont(const ListFontState& state);

 protected:
  void CopySettingsFrom(const ListGraphics& other);

  QColor mColor = Qt::black;
  double mPenSize = 1;
  bool mAntiAlias = true;
  ListFontState mFont;

 private:
  struct Saved {
    QColor color;
    double penSize;
    bool antiAlias;
  };
  std::vector<Saved> mSaved;
};

// Draws through a QPainter, in the painter's coordinates shifted to the cell.
class PainterListGraphics : public ListGraphics {
 public:
  // The painter must outlive the surface and every clip of it.
  PainterListGraphics(QPainter& painter, const QRectF& cell);
  ~PainterListGraphics() override;

  double Width() const override { return mCell.width(); }
  double Height() const override { return mCell.height(); }

  void FillRect(double x, double y, double width, double height) override;
  void FillRoundRect(double x, double y, double width, double height, double arcWidth,
                     double arcHeight) override;
  void DrawRoundRect(double x, double y, double width, double height, double arcWidth,
                     double arcHeight) override;
  void FillOval(double x, double y, double width, double height) override;
  void DrawLine(double x1, double y1, double x2, double y2) override;
  double TextWidth(const QString& text) override;
  double TextHeight() override;
  double TextHeight(const QString& text, double wrapWidth) override;
  double FontAscent() override;
  void DrawText(const QString& text, double x, double y, double maxWidth, bool condense) override;
  void DrawImage(const QImage& image, double x, double y, double width, double height) override;
  std::unique_ptr<ListGraphics> Clip(double x, double y, double width, double height) override;

 private:
  // Sets up the painter for this cell: clip, antialiasing, and what is asked.
  void Begin(bool pen, bool brush);
  const QFont& CurrentFont();

  QPainter& mPainter;
  QRectF mCell;
  QRectF mClip;
  QFont mQtFont;
  ListFontState mQtFontOf;
  bool mHasQtFont = false;
  // The text measured last, its font and width: drawn next, it is cut only
  // when it is wider than its room.
  QString mMeasuredText;
  ListFontState mMeasuredFont;
  double mMeasuredWidth = -1;
};
