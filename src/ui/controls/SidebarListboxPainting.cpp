// The list's cell painting: the fixed order of a cell's layers, the
// background painter of each style, the text style and the text itself.

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/colors/SystemColors.h"
#include "ui/controls/ListGraphics.h"
#include "ui/controls/SidebarListbox.h"

namespace {

// Truncates towards zero, so 2.7 gives 2 and -0.5 gives 0. The centring sums below rely on this to
// land on whole points.
int Whole(double v) { return static_cast<int>(v); }

QColor Hex(unsigned rgb) { return QColor::fromRgb(rgb | 0xFF000000u); }

QColor System(SystemColor role) { return Platform::systemColors().Color(role); }

bool Dark() { return Platform::systemColors().DarkColors(); }

// Channels of top blended towards bottom by weight/total, truncated.
QColor Blend(const QColor& top, const QColor& bottom, double towardsBottom, double total) {
  // Both weights add up to total, so 0 gives top and total gives bottom. From 176 to 128 at weight
  // 1 of 4, the channel is 132 + 32 = 164. A zero total would divide by zero, so callers rule it
  // out before they get here.
  auto channel = [&](int t, int b) {
    return Whole(t * (total - towardsBottom) / total + b * towardsBottom / total);
  };
  return QColor(channel(top.red(), bottom.red()), channel(top.green(), bottom.green()),
                channel(top.blue(), bottom.blue()));
}

// One line per step from first to last, the colour running from top at step
// 0 to bottom at the last step.
void GradientSteps(ListGraphics& g, int first, int last, int y, const QColor& top,
                   const QColor& bottom, int x, int width) {
  // A width of -1 means up to the right edge of the surface. With width 1, right equals x and each
  // line is a single point, which turns the steps into a graded vertical line.
  const double right = width == -1 ? g.Width() : x + width - 1;
  for (int s = first; s <= last; ++s) {
    // A run whose last step is 0 has nothing to divide by and takes the top colour. Otherwise step
    // last is weighted last/last, so the bottom colour is reached exactly.
    g.SetDrawingColor(last > 0 ? Blend(top, bottom, s, last) : top);
    g.DrawLine(x, y + s, right, y + s);
  }
}

// One line per point of height from start, the colour running from top
// towards bottom.
void GradientRows(ListGraphics& g, int x, int y, int width, int height, const QColor& top,
                  const QColor& bottom, int start) {
  // The pen size is set before the height test, so it changes on the surface even when no row is
  // drawn.
  g.SetPenSize(1);
  if (height <= 0) return;
  const double right = width == -1 ? g.Width() : x + width - 1;
  for (int f = start; f <= height - 1; ++f) {
    // The weight is taken over height, not height - 1, so the last row stops just short of the
    // bottom colour: with height 4 it is blended 3/4 of the way. A start above 0 skips rows
    // without shifting the colours of the rest.
    g.SetDrawingColor(Blend(top, bottom, f, height));
    g.DrawLine(x, y + f, right, y + f);
  }
}

// The check boxes the list draws in its own cells: a flat one for the light
// styles and a dark one for the slate styles.
QImage CheckboxImage(bool dark, bool checked, int scale) {
  const int side = 14 * scale;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor rim = dark ? QColor(0x0E, 0x10, 0x14) : QColor(0x80, 0x80, 0x80);
  const QColor face = dark ? QColor(0x3A, 0x42, 0x4F) : QColor(Qt::white);
  const QColor on = dark ? QColor(0x31, 0x67, 0xC2) : QColor(0x30, 0x7A, 0xF6);
  painter.setPen(QPen(rim, scale));
  painter.setBrush(checked ? on : face);
  // The half-pen inset keeps the whole rim inside the image. At scale 2 the rectangle runs from 1
  // to 27 and its 2 pixel pen covers 0 to 28, the full side.
  painter.drawRoundedRect(QRectF(0.5 * scale, 0.5 * scale, side - scale, side - scale), 3 * scale,
                          3 * scale);
  if (checked) {
    painter.setPen(QPen(Qt::white, 2 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(3.5 * scale, 7 * scale), QPointF(6 * scale, 10 * scale),
                                    QPointF(10.5 * scale, 4 * scale)}));
  }
  return image;
}

const QImage& CachedCheckbox(bool dark, bool checked, int scale) {
  // The eight images are painted once, on the first call, and live until the program ends, so the
  // returned reference stays valid. The nesting of the initialiser must match the index order:
  // dark, checked, scale.
  static const QImage images[2][2][2] = {
      {{CheckboxImage(false, false, 1), CheckboxImage(false, false, 2)},
       {CheckboxImage(false, true, 1), CheckboxImage(false, true, 2)}},
      {{CheckboxImage(true, false, 1), CheckboxImage(true, false, 2)},
       {CheckboxImage(true, true, 1), CheckboxImage(true, true, 2)}}};
  // A scale other than 2 gets the single-size image.
  return images[dark][checked][scale == 2];
}

void DrawPicture(ListGraphics& g, const PictureTQRRef& pic, int x, int y, int scale) {
  if (!pic) return;
  // The caller truncates the scale factor to a whole number, so a factor below 1 arrives as 0 and
  // would divide by zero further down.
  if (scale <= 0) scale = 1;
  const PictureRef& representation = scale > 1 ? pic->Pic2x : pic->Pic;
  // There is no fallback to the other representation: if the one chosen for this scale is missing,
  // nothing is drawn.
  if (!representation || representation->isNull()) return;
  // The size in points is the pixel size over the scale, so a 28 pixel image at scale 2 covers 14
  // points.
  g.DrawImage(*representation, x, y, double(representation->width()) / scale,
              double(representation->height()) / scale);
}

// The text of a count badge: numbers in their shortest form.
QString BadgeText(const QVariant& value) {
  bool number = false;
  double n = 0;
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      n = value.toDouble();
      number = true;
      break;
    case QMetaType::QString:
      // Text that reads as a number is normalised like one, so " 007 " becomes "7". Text that does
      // not parse leaves number false and is returned unchanged, spaces included.
      n = value.toString().trimmed().toDouble(&number);
      break;
    default:
      break;
  }
  // Fifteen significant digits drop trailing zeros, so 3.0 shows as "3". Values of 1e15 and above
  // switch to exponent form.
  return number ? QString::number(n, 'g', 15) : value.toString();
}

}  // namespace

PictureTQRRef SidebarListbox::GetCheckboxImage(bool checked) const {
  // The background style decides between the dark and the light box. The system's dark mode plays
  // no part here.
  const bool dark = mBackgroundStyle == 4 || mBackgroundStyle == 5;
  return std::make_shared<PictureTQR>(CachedCheckbox(dark, checked, 1),
                                      CachedCheckbox(dark, checked, 2));
}

bool SidebarListbox::ListActive() const {
  return WindowActive() && ControlEnabled() && EnclosingControlsEnabled();
}

// Stricter than ListActive: the list must also hold the keyboard focus. An active list without
// focus therefore gets the inactive highlight from FocusHighlightColor.
bool SidebarListbox::ListFocused() const {
  return WindowActive() && ControlEnabled() && HasFocus && EnclosingControlsEnabled();
}

bool SidebarListbox::SelectedInList(int row) const {
  // The bounds test comes first so that RowSelectedAt is not asked about a row that does not
  // exist.
  return RowInBounds(row) && RowSelectedAt(row);
}

QColor SidebarListbox::FocusHighlightColor() const {
  return System(ListFocused() ? SystemColor::SelectionHighlight
                              : SystemColor::InactiveSelectionHighlight);
}

// The cell.

bool SidebarListbox::Event_CellBackgroundPaint(ListGraphics& g, int row, int column) {
  const double W = g.Width();
  const double H = g.Height();
  g.SetDrawingColor(System(SystemColor::TableBackground));
  g.FillRect(0, 0, W, H);
  // Tied to the first column of the top visible row, so the other cells of a repaint do not repeat
  // the scrollbar update.
  if (column == 0 && ScrollPosition() == row) UpdateScrollbar();
  // A drag target counts as highlighted even when it is not selected, while a header never does.
  // The value is used for the badge colours.
  const bool highlighted =
      !RowIsHeader(row) && RowInBounds(row) && (RowSelectedAt(row) || row == mDragHighlightRow);
  const int scale = Whole(ScaleFactor());
  // The style has to be set before the background painters run, because the rounded bar of style 5
  // takes its height from the current font.
  SetProperListTextStyle(g, row, column);
  switch (mBackgroundStyle) {
    case 4:
      PaintBackground_Zizuzoza(g, row, column, false);
      break;
    case 5:
      PaintBackground_Zizuzoza(g, row, column, true);
      break;
    case 3:
      PaintBackground_Dark(g, row, column);
      break;
    case 1:
      PaintBackground_Striped(g, row, column, false);
      break;
    case 6:
      PaintBackground_Striped(g, row, column, true);
      break;
    case 2:
      PaintBackground_SourcesList(g, row, column);
      break;
    case 7:
      PaintBackground_MessagesApp(g, row, column);
      break;
    case 8:
      if (Dark())
        PaintBackground_Dark(g, row, column);
      else
        PaintBackground_Minimal(g, row, column);
      break;
    case 9:
      PaintBackground_MinimalRounded(g, row, column);
      break;
    default:
      PaintBackground_Default(g, row, column);
      break;
  }
  if (mHasRightBorder && column == ColumnCount() - 1) {
    g.SetDrawingColor(Dark() ? System(SystemColor::ControlShadow) : Hex(0xC3C3C3));
    g.DrawLine(W - 1, 0, W - 1, H - 1);
  }
  // x and right are running insets. The check box pushes x to the right for the picture that
  // follows, and the badge increases right so that the text ends before it.
  int x = AbsoluteCellIndentTQR(row, column);
  int right = AbsoluteCellTextRightIndentTQR(row, column);
  const int D = DefaultRowHeight();
  if (CellInBounds(row, column)) {
    if (CellHasCheckboxTQR(row, column)) {
      const PictureTQRRef pic = GetCheckboxImage(CellCheckBoxValueBase(row, column));
      // Centring uses the default row height, not the height of the surface. A 14 point picture in
      // a 20 point row starts at 3, and in a 17 point row at 1, the half being dropped.
      DrawPicture(g, pic, x, Whole((D - pic->HeightTQR()) / 2.0), scale);
      x += static_cast<int>(pic->WidthTQR()) + 4;
    }
    if (RowShowCount(row) && column == ColumnCount() - 1)
      PaintCountBadge(g, row, highlighted, x, right);
  }
  // The badge leaves its own small bold font and colour on the surface, so the cell's style is
  // restored before the owner's handler draws.
  SetProperListTextStyle(g, row, column);
  if (Events.PaintCellBackground) Events.PaintCellBackground(g, row, column);
  // The handler may have changed the font, the colour or the pen, so the style is set once more.
  SetProperListTextStyle(g, row, column);
  if (RowInBounds(row) && ColumnInBounds(column)) {
    // The text has its own left inset and does not start from x, which has already moved past the
    // check box.
    const int t = AbsoluteCellTextIndentTQR(row, column);
    // PaintCellText aligns against the width of the surface it receives. Clipping first therefore
    // makes right-aligned and centred text respect the indent and the badge.
    const std::unique_ptr<ListGraphics> text = g.Clip(t, 0, W - t - right, H);
    // For a selected header the text event is suppressed, and the list draws the text itself.
    PaintCellText(*text, row, column, RowIsHeader(row) && RowSelectedAt(row));
  }
  if (CellInBounds(row, column)) {
    PictureTQRRef pic = RowPictureRetina(row);
    // A CustomRowPictureColumn of -1 stands for the first column.
    if (pic &&
        ((CustomRowPictureColumn == -1 && column == 0) || CustomRowPictureColumn == column)) {
      // Replaces the local pointer, so the picture drawn next is the one InvertTQR returned.
      if (Dark() && InvertRowPicturesInDarkMode) pic = pic->InvertTQR();
      DrawPicture(g, pic, x, Whole((D - pic->HeightTQR()) / 2.0), scale);
    }
  }
  return true;
}

// Draws the count at the right end of the cell and adds the space it took to right, which the
// caller then uses to narrow the text. The font is set before anything is measured, because the
// box is sized from the text.
void SidebarListbox::PaintCountBadge(ListGraphics& g, int row, bool highlighted, int x,
                                     int& right) {
  const double W = g.Width();
  const QString text = BadgeText(RowCountBoxValue(row));
  g.SetFontName(QStringLiteral("SmallSystem"));
  g.SetFontSize(0);
  g.SetBold(true);
  g.SetUnderline(false);
  const int tw = Whole(g.TextWidth(text));
  // The 14 points are 7 on either side, matching the left + 7 at which the text is drawn. With a
  // 20 point text the box is 34 wide and takes 38 with its gap.
  const int bw = tw + 14;
  const int bh = Whole(g.TextHeight() + 2);
  const int room = bw + 4;
  // In a cell too narrow for the badge it is dropped and right stays unchanged, so the text keeps
  // the full width.
  if (W - x - room <= 0) return;
  const int style = mBackgroundStyle;
  // The box: none for the slate styles' plain rows.
  bool box = true;
  QColor boxColor;
  if (style == 4 || style == 5) {
    box = highlighted;
    boxColor = Hex(0xFFFFFF);
  } else if (style == 8) {
    boxColor = highlighted ? Hex(0xFFFFFF) : Hex(0x444F5C);
  } else if (style == 2) {
    const bool active = ListActive();
    boxColor = highlighted ? (active ? Hex(0x424751) : Hex(0x3E3E3E))
                           : (active ? Hex(0x5C5F62) : Hex(0x646464));
  } else {
    boxColor = highlighted ? Hex(0xFFFFFF) : System(SystemColor::QuaternaryLabel);
  }
  const double left = W - room - right;
  const int R = DefaultRowHeight();
  if (box) {
    g.SetDrawingColor(boxColor);
    // The box is the text height plus 4. For a 14 point text in a 24 point row, bh is 16 and the
    // box is 18 high, starting at 3.
    g.FillRoundRect(left, (R - bh - 2) / 2.0, bw, bh + 2, bh, bh);
  }
  QColor textColor;
  if (style == 4 || style == 5)
    textColor = highlighted ? Hex(0x444F5C) : Hex(0xFFFFFF);
  else if (style == 8)
    textColor = Hex(0x4289D6);
  else if (style == 2)
    textColor = ListActive() ? Hex(0xD4DAD5) : Hex(0xC3C3C3);
  else
    textColor = highlighted ? Hex(0x4289D6) : (Dark() ? Hex(0x898989) : Hex(0x555555));
  g.SetDrawingColor(textColor);
  // Half the space left over by the text, added to the ascent, gives the baseline. With a row of
  // 24 and a text height of 14, q is 5.
  const int q = Whole(DefaultRowHeight() - g.TextHeight()) / 2;
  g.DrawText(text, left + 7, Whole(g.FontAscent() + q), 0, false);
  right += room;
}

// Text style.

void SidebarListbox::SetProperListTextStyle(ListGraphics& g, int row, int column) {
  TextShadowEnabled = false;
  g.SetFontName(mCellTextFont);
  g.SetFontSize(mCellFontSize);
  g.SetBold(false);
  g.SetItalic(false);
  g.SetUnderline(false);
  g.SetDrawingColor(System(SystemColor::StandardText));
  g.SetPenSize(1);
  const bool inBounds = RowInBounds(row);
  const bool header = RowIsHeader(row);
  const bool selected = inBounds && RowSelectedAt(row);
  const bool dark = Dark();
  // Dark mode headers skip the style switch altogether, so they keep the list's own font and size
  // whatever the style.
  if (dark && header) {
    g.SetDrawingColor(Hex(0xFFFFFF));
    g.SetBold(true);
  } else {
    switch (mBackgroundStyle) {
      case 4:
      case 5: {
        g.SetDrawingColor(Hex(0xD6E6FF));
        if (selected) {
          TextShadowEnabled = true;
          TextShadowColor = Hex(0x1C1F24);
        }
        // Must be read before the font name is replaced. A size of 0 carries no points of its own,
        // so it becomes 11 if the font was SmallSystem and 13 otherwise, while an explicit size is
        // kept.
        const bool small =
            g.Font().name.compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0;
        g.SetFontName(QStringLiteral("Helvetica Neue"));
        if (g.Font().size == 0) g.SetFontSize(small ? 11 : 13);
        break;
      }
      case 3:
        if (header) g.SetBold(true);
        g.SetDrawingColor(Hex(0xFFFFFF));
        break;
      case 1:
        if (header) {
          g.SetBold(true);
          g.SetDrawingColor(Hex(0xFFFFFF));
        } else if (selected && ControlEnabled() && EnclosingControlsEnabled() && WindowActive() &&
                   HasFocus) {
          g.SetDrawingColor(Hex(0xFFFFFF));
        } else {
          g.SetDrawingColor(dark ? Hex(0xFFFFFF) : Hex(0x000000));
        }
        break;
      case 2:
        // Rows outside the list keep the standard text colour set above.
        if (!inBounds) break;
        if (header) {
          g.SetFontName(QStringLiteral("SmallSystem"));
          g.SetFontSize(11);
          g.SetBold(true);
          g.SetDrawingColor(Hex(0x646464));
          break;
        }
        g.SetFontSize(static_cast<float>(FontSize()));
        // The drag target is tested before the selection, so a row that is both takes the drag
        // colour.
        if (mDragHighlightRow == row) {
          g.SetDrawingColor(dark ? System(SystemColor::Text) : Hex(0xFFFFFF));
        } else if (selected) {
          const bool live = WindowActive() && ControlEnabled();
          if (!dark)
            g.SetDrawingColor(Hex(0x2F3134));
          else
            g.SetDrawingColor(
                System(live ? SystemColor::Text : SystemColor::UnemphasizedSelectedText));
        }
        break;
      case 7: {
        if (!inBounds) break;
        const bool live = WindowActive() && ControlEnabled();
        if (dark) {
          g.SetDrawingColor(System(live ? SystemColor::Text : SystemColor::DisabledControlText));
        } else {
          g.SetDrawingColor(Hex(0x000000));
          TextShadowEnabled = true;
          // The shadow is lighter than the black text and is matched to the row: bluish on the
          // selected gradient, white on the plain one.
          TextShadowColor = selected ? Hex(0xE3EAF8) : Hex(0xFFFFFF);
        }
        g.SetFontName(QStringLiteral("Helvetica Neue"));
        g.SetFontSize(14);
        g.SetBold(true);
        SmallTextFontFont = QStringLiteral("Helvetica Neue");
        SmallTextFontSize = 12;
        if (!dark) {
          SmallTextColor = selected ? Hex(0x3E424A) : Hex(0x666666);
          SmallTextShadowColor = selected ? Hex(0xE1E7F5) : Hex(0xFFFFFF);
          SmallTextShadowEnabled = true;
        }
        break;
      }
      default:
        if (selected && WindowActive() && ControlEnabled() && EnclosingControlsEnabled() &&
            HasFocus)
          g.SetDrawingColor(Hex(0xFFFFFF));
        else
          g.SetDrawingColor(dark ? Hex(0xFFFFFF) : Hex(0x000000));
        break;
    }
  }
  // A row's own colour overrides the style's, headers included, but gives way on a selected row,
  // where the style's colour goes with the highlight.
  if (inBounds && UseAltRowTextColor(row) && !selected) g.SetDrawingColor(RowTextColor(row));
  if (inBounds && ColumnInBounds(column)) {
    // The flags are combined with "or", so a cell can add bold, italic or underline but cannot
    // remove what the style set. A bold header stays bold when CellBoldAt returns false.
    g.SetBold(g.Font().bold || CellBoldAt(row, column));
    g.SetItalic(g.Font().italic || CellItalicAt(row, column));
    g.SetUnderline(g.Font().underline || CellUnderlineAt(row, column));
  }
}

// Text.

void SidebarListbox::PaintCellText(ListGraphics& g, int row, int column, bool suppressEvent) {
  if (!RowInBounds(row)) return;
  const QString text = CellTextAt(row, column);
  int alignment = ColumnAlignment(column);
  // An alignment of 0 means the cell has none of its own and follows its column.
  if (CellAlignmentAt(row, column) != 0) alignment = CellAlignmentAt(row, column);
  // Style 5 centres the text of a selected row over any column or cell setting.
  if (mBackgroundStyle == 5 && RowSelectedAt(row)) alignment = AlignCenter;
  // The font must be in place before the width, ascent and height are measured.
  SetProperListTextStyle(g, row, column);
  const double W = g.Width();
  const double tw = g.TextWidth(text);
  int x = 0;
  int w = 0;
  switch (alignment) {
    case AlignRight:
      // Keeps 4 points free at the right edge: with W = 100 and a 30 point text, x is 66 and w is
      // 34.
      x = Whole(W - tw - 4);
      w = Whole(W - x);
      break;
    case AlignCenter:
      x = Whole((W - tw) / 2);
      w = Whole(W - x);
      break;
    // w stays 0, so the event still receives a position, but the list draws nothing if the handler
    // declines.
    case 4:  // decimal: the owner's to draw
      break;
    default:
      w = Whole(W);
      break;
  }
  const int H = DefaultRowHeight();
  const double A = g.FontAscent();
  // A baseline that needs no text height. It serves empty text, since the event is raised for that
  // too, and text taller than the row.
  int y = Whole(A + (H - A) / 2);
  if (!text.isEmpty()) {
    const int th = Whole(g.TextHeight(text, 1000000));
    // Centres the text block. With H = 20, A = 12 and th = 16 the baseline is 14, where the
    // fallback above gives 16.
    if (H >= th) y = Whole(A + (H - th) / 2.0);
  }
  // A handler that returns true has drawn the text itself, so neither shadow nor text follows.
  if (!suppressEvent && Events.PaintCellText && Events.PaintCellText(g, row, column, x, y)) return;
  if (w <= 0) return;
  if (TextShadowEnabled) {
    // Taken after the event, so a colour set by a handler that returned false is still used for
    // the text.
    const QColor remembered = g.DrawingColor();
    g.SetDrawingColor(TextShadowColor);
    g.DrawText(text, x, y + 1, w, true);
    g.SetDrawingColor(remembered);
  }
  g.DrawText(text, x, y, w, true);
}

// Striped.

void SidebarListbox::PaintBackground_Striped(ListGraphics& g, int row, int column,
                                             bool allRowsAsHeader) {
  const double W = g.Width();
  const double H = g.Height();
  const int R = DefaultRowHeight();
  const int D = DefaultRowHeight();
  // Saved because antialiasing is switched off below. The matching RestoreState is at the very
  // end, so an early return in between would leave the state unbalanced.
  g.SaveState();
  g.SetAntiAlias(false);
  const bool inBounds = RowInBounds(row);
  const bool dark = Dark();
  // Compared with 0 rather than 1 because the remainder of a negative odd row is -1.
  const bool odd = row % 2 != 0;
  if (inBounds && (allRowsAsHeader || RowIsHeader(row))) {
    g.SetDrawingColor(dark ? Hex(0x444444) : Hex(0x999999));
    g.FillRect(0, 0, W, H);
    g.SetDrawingColor(Hex(0x666666));
    if (row != 0) g.DrawLine(0, 0, W, 0);
    g.DrawLine(0, R - 1, W, R - 1);
  } else {
    const bool selected = SelectedInList(row);
    if (selected)
      g.SetDrawingColor(FocusHighlightColor());
    else
      g.SetDrawingColor(
          System(odd ? SystemColor::AlternatingRowOdd : SystemColor::AlternatingRowEven));
    // Rounded ends are used just when there is no grid. Otherwise the fill runs edge to edge and
    // meets the grid lines.
    if (mShowGridLines || !mRoundedRowCorners) {
      g.FillRect(0, 0, W, H);
    } else {
      // The radius is half the row height, capped at 12: a 20 point row gives 10 and a 30 point
      // row gives 12.
      const int r = Whole(std::min(R, 24) / 2.0);
      const int last = ColumnCount() - 1;
      if (ColumnCount() == 1)
        g.FillRoundRect(1, 0, W - 2, R, r, r);
      else if (column == 0)
        g.FillRoundRect(1, 0, W - 1 + r, R, r, r);
      else if (column == last)
        g.FillRoundRect(-r, 0, W - 1 + r, R, r, r);
      else if (column >= 0 && column < last)
        g.FillRect(0, 0, W, H);
    }
  }
  if (mShowGridLines && !(inBounds && RowSelectedAt(row)) && !RowIsHeader(row)) {
    // Dark mode draws single lines in one grid colour. Light mode pairs a light line with a darker
    // one, which gives an engraved look.
    const QColor grid = dark ? System(SystemColor::Grid) : QColor();
    const QColor top = dark ? grid : (odd ? Hex(0xF5F7FB) : Hex(0xFEFEFE));
    const QColor bottom = odd ? Hex(0xE2E5E9) : Hex(0xE8E9E8);
    g.SetDrawingColor(top);
    g.DrawLine(0, 0, W, 0);
    if (!dark) {
      g.SetDrawingColor(bottom);
      g.DrawLine(0, R - 1, W, R - 1);
    }
    // The last column gets no divider. For a column 100 wide, the light line is at 99 and the
    // darker one at 98.
    if (ColumnInBounds(column) && column < ColumnCount() - 1) {
      const int c = ColumnWidthActual(column);
      g.SetDrawingColor(top);
      g.DrawLine(c - 1, 0, c - 1, D - 1);
      if (!dark) {
        g.SetDrawingColor(bottom);
        g.DrawLine(c - 2, 0, c - 2, D - 1);
      }
    }
  }
  g.RestoreState();
}

// The light styles.

void SidebarListbox::PaintGradient(ListGraphics& g, const QColor& line, const QColor& top,
                                   const QColor& bottom) {
  const int n = Whole(g.Height());
  const double right = g.Width() + 1;
  for (int i = 0; i <= n; ++i) {
    // A surface under one point high has one line, in the top colour.
    g.SetDrawingColor(n > 0 ? Blend(top, bottom, i, n) : top);
    g.DrawLine(-1, i, right, i);
  }
  // Drawn last, because it replaces the first line of the gradient.
  g.SetDrawingColor(line);
  g.DrawLine(-1, 0, right, 0);
}

// Draws the drag frame or the selection gradient, and nothing for a plain row. It does not check
// the row itself, so callers first make sure that it is in the list and not a header.
void SidebarListbox::PaintSelectionBlock(ListGraphics& g, int row) {
  const double W = g.Width();
  const int R = DefaultRowHeight();
  if (row == mDragHighlightRow) {
    g.SetDrawingColor(Hex(0x4D73D4));
    g.FillRoundRect(1, 0, W - 2, R, 8, 8);
    // The lighter inner shape is inset by 2 points and leaves a blue ring around the row. A drag
    // target that is also selected skips it and stays solid blue.
    if (!RowSelectedAt(row)) {
      g.SetDrawingColor(Hex(0xCFDFF3));
      g.FillRoundRect(3, 2, W - 6, R - 4, 8, 8);
    }
    return;
  }
  if (!RowSelectedAt(row)) return;
  if (ListActive())
    PaintGradient(g, Hex(0xA1B1C9), Hex(0xB0BFD7), Hex(0x8096B6));
  else
    PaintGradient(g, Hex(0xA8A8A8), Hex(0xC1C1C1), Hex(0x9C9C9C));
}

void SidebarListbox::PaintBackground_Default(ListGraphics& g, int row, int) {
  // Headers and rows past the end keep the table background that the cell event has already filled
  // in.
  if (!RowInBounds(row) || RowIsHeader(row)) return;
  g.SetDrawingColor(RowSelectedAt(row) ? FocusHighlightColor() : Hex(0xFFFFFF));
  g.FillRect(0, 0, g.Width(), g.Height());
}

void SidebarListbox::PaintBackground_SourcesList(ListGraphics& g, int row, int) {
  const double W = g.Width();
  const double H = g.Height();
  const bool dark = Dark();
  if (dark)
    g.SetDrawingColor(System(SystemColor::ControlBackground));
  else
    g.SetDrawingColor(ListActive() ? Hex(0xEBEDF2) : Hex(0xF4F4F4));
  // Filled before the checks below, so headers and empty rows get the style's background too.
  g.FillRect(0, 0, W, H);
  if (!RowInBounds(row) || RowIsHeader(row)) return;
  // The drag colour wins over the selection, hence the return before the selection is looked at.
  if (row == mDragHighlightRow) {
    g.SetDrawingColor(dark ? System(SystemColor::SelectedContentBackground) : Hex(0x0076FF));
    g.FillRect(0, 0, W, H);
    return;
  }
  if (!RowSelectedAt(row)) return;
  if (ListActive())
    g.SetDrawingColor(dark ? System(SystemColor::SelectedContentBackground) : Hex(0xCBD0D9));
  else
    g.SetDrawingColor(dark ? System(SystemColor::UnemphasizedSelectedContentBackground)
                           : Hex(0xC3C3C3));
  g.FillRect(0, 0, W, H);
}

void SidebarListbox::PaintBackground_MessagesApp(ListGraphics& g, int row, int) {
  const double W = g.Width();
  const int R = DefaultRowHeight();
  const bool dark = Dark();
  // In dark mode an unselected row draws nothing here, and the base fill of the cell event shows
  // through.
  if (!dark) {
    g.SetDrawingColor(Hex(0xEFEFEF));
    g.FillRect(0, 0, W, g.Height());
  }
  if (RowInBounds(row) && RowSelectedAt(row)) {
    if (!dark) {
      g.SetDrawingColor(Hex(0xCFD6E5));
      g.DrawLine(-1, 0, W + 2, 0);
      g.SetDrawingColor(Hex(0x9295AD));
      g.DrawLine(-1, R - 1, W + 2, R - 1);
      // The gradient fills the space between the two edge lines. In a 40 point row the lines are
      // at 0 and 39 and the gradient covers 1 to 38.
      GradientRows(g, -1, 1, Whole(W + 2), R - 2, Hex(0xBEC6D7), Hex(0xA5AFC0), 0);
    } else {
      const int A = DefaultRowHeight();
      const double c = std::min(A, 24);
      g.SetDrawingColor(FocusHighlightColor());
      g.FillRoundRect(1, 0, W - 2, A, Whole(c / 2), Whole(c / 2));
    }
    return;
  }
  if (!dark) {
    g.SetDrawingColor(Hex(0xFBFBFB));
    g.DrawLine(-1, 0, W + 2, 0);
    g.SetDrawingColor(Hex(0xD3CECA));
    g.DrawLine(-1, R - 1, W + 2, R - 1);
  }
}

void SidebarListbox::PaintBackground_Minimal(ListGraphics& g, int row, int column) {
  const double W = g.Width();
  g.SetDrawingColor(Hex(0xFFFFFF));
  g.FillRect(0, 0, W, g.Height());
  if (mShowGridLines && row != 0 && RowInBounds(row)) {
    g.SetDrawingColor(Hex(0xCCCCCC));
    const int end = column == ColumnCount() - 1 ? Whole(W - 8) : Whole(W);
    // The line separates this row from the one above and starts at that row's indent. row - 1 is
    // valid because row 0 was excluded and the row is in bounds.
    const int start = column == 0 ? AbsoluteCellIndentTQR(row - 1, 0) : 0;
    g.DrawLine(start, 0, end, 0);
  }
  if (RowInBounds(row) && !RowIsHeader(row)) PaintSelectionBlock(g, row);
}

void SidebarListbox::PaintBackground_SourcesListLegacy(ListGraphics& g, int row, int) {
  g.SetDrawingColor(ListActive() ? Hex(0xCCD3DD) : Hex(0xE8E8E8));
  g.FillRect(0, 0, g.Width(), g.Height());
  if (RowInBounds(row) && !RowIsHeader(row)) PaintSelectionBlock(g, row);
}

// The dark styles.

void SidebarListbox::DrawColumnEdgeGrid(ListGraphics& g, int column, const QColor& light,
                                        const QColor& dark) {
  const double W = g.Width();
  const int R = DefaultRowHeight();
  // Past the last column there is no column width to ask for, so the surface width stands in.
  const int C = ColumnInBounds(column) ? ColumnWidthActual(column) : Whole(W);
  g.SetDrawingColor(light);
  g.DrawLine(0, 0, W, 0);
  g.SetDrawingColor(dark);
  g.DrawLine(0, R - 1, W, R - 1);
  g.SetDrawingColor(light);
  g.DrawLine(C - 1, 0, C - 1, R - 1);
  g.SetDrawingColor(dark);
  g.DrawLine(C - 2, 0, C - 2, R - 1);
}

void SidebarListbox::PaintBackground_Dark(ListGraphics& g, int row, int column) {
  const int R = DefaultRowHeight();
  const bool odd = row % 2 != 0;
  if (RowInBounds(row) && RowSelectedAt(row)) {
    PaintGradient(g, Hex(0x7E7E7E), Hex(0x979797), Hex(0x666666));
    if (mShowGridLines) {
      const int C = ColumnInBounds(column) ? ColumnWidthActual(column) : Whole(g.Width());
      // The divider lines are graded as well, so they darken along with the selected row instead
      // of crossing it in a flat colour.
      GradientSteps(g, 0, R - 1, 0, Hex(0x747474), Hex(0x424242), C - 2, 1);
      GradientSteps(g, 0, R - 1, 0, Hex(0xC8C8C8), Hex(0x848484), C - 1, 1);
    }
    return;
  }
  // The stripes depend on the row number alone, so they continue below the last row.
  g.SetDrawingColor(odd ? Hex(0x383838) : Hex(0x262626));
  g.FillRect(0, 0, g.Width(), g.Height());
  if (mShowGridLines) {
    if (odd)
      DrawColumnEdgeGrid(g, column, Hex(0x545454), Hex(0x282828));
    else
      DrawColumnEdgeGrid(g, column, Hex(0x454545), Hex(0x171717));
  }
}

void SidebarListbox::PaintBackground_MinimalRounded(ListGraphics& g, int row, int column) {
  const double W = g.Width();
  const int R = DefaultRowHeight();
  const bool odd = row % 2 != 0;
  g.SetDrawingColor(odd ? OddRowColor : EvenRowColor);
  g.FillRect(0, 0, W, R);
  const bool selected = SelectedInList(row);
  // The selection is a bar with round ends that spans the row. The first and last cells each draw
  // one end and the cells between fill completely, so the pieces join up. In a single column with
  // W = 100 and R = 20, the ovals cover 4 to 24 and 76 to 96, and the rectangle runs from 14 to 86
  // through their centres.
  if (selected && CellInBounds(row, column)) {
    g.SetDrawingColor(FocusHighlightColor());
    int leftInset = 0;
    int rightInset = 0;
    if (column == 0) {
      g.FillOval(4, 0, R, R);
      leftInset = Whole(R / 2.0 + 4);
    }
    if (column == ColumnCount() - 1) {
      g.FillOval(W - R - 4, 0, R, R);
      rightInset = Whole(R / 2.0 + 4);
    }
    const int w = Whole(W - leftInset - rightInset);
    // In a very narrow cell the insets can use up the whole width, leaving no rectangle to draw.
    if (w >= 1) g.FillRect(leftInset, 0, w, R);
  }
  if (mShowGridLines && !selected && !RowIsHeader(row)) {
    if (odd)
      DrawColumnEdgeGrid(g, column, Hex(0xFEFEFE), Hex(0xE8E9E8));
    else
      DrawColumnEdgeGrid(g, column, Hex(0xF5F7FB), Hex(0xE2E5E9));
  }
}

// Fills the slate background and its row divider, then highlights a selected or drag target row.
// The flat form is a gradient between two edge lines. The rounded form is a bar painted into an
// image, sized by the current font, so SetProperListTextStyle must have run before.
void SidebarListbox::PaintBackground_Zizuzoza(ListGraphics& g, int row, int, bool rounded) {
  const double W = g.Width();
  const int R = DefaultRowHeight();
  g.SetDrawingColor(Hex(0x202630));
  g.FillRect(0, 0, W, g.Height());
  if (mShowGridLines && row != 0 && RowInBounds(row)) {
    g.SetDrawingColor(Hex(0x0E1014));
    g.DrawLine(0, 0, W, 0);
    g.SetDrawingColor(Hex(0x2E3540));
    g.DrawLine(0, 1, W, 1);
  }
  if (RowIsHeader(row) || !RowInBounds(row)) return;
  if (!RowSelectedAt(row) && row != mDragHighlightRow) return;
  if (!rounded) {
    const bool active = ListActive();
    g.SetDrawingColor(active ? Hex(0x6290D9) : Hex(0x9A9A9A));
    g.DrawLine(0, 0, W - 1, 0);
    g.SetDrawingColor(active ? Hex(0x142B50) : Hex(0x2E2E2E));
    g.DrawLine(0, g.Height() - 1, W - 1, g.Height() - 1);
    // Starts at 1 and is R - 2 high, leaving the top and bottom lines visible.
    GradientRows(g, -1, 1, Whole(W + 2), R - 2, active ? Hex(0x3167C2) : Hex(0x737373),
                 active ? Hex(0x1C4284) : Hex(0x4B4B4B), 0);
    return;
  }
  // The glossy bar is drawn at twice its size and shown at half.
  const double t = g.TextHeight();
  // h is the height of the bar as shown, twice the text height, and the image is twice that. With
  // t = 16, h is 32 and the image 64 pixels high; the corner radius 2 * t is then 32, half the
  // image, which makes the ends fully round.
  const int h = Whole(2 * t);
  const int width = Whole((W - 4) * 2);
  const int height = 2 * h;
  // QImage cannot hold an empty size, and a cell 4 points wide or less leaves no width.
  if (width <= 0 || height <= 0) return;
  QImage bar(width, height, QImage::Format_ARGB32_Premultiplied);
  bar.fill(Qt::transparent);
  {
    // The block ends the painter before the image is drawn, since a QImage should not be in use by
    // an active painter at that point.
    QPainter painter(&bar);
    for (int f = 0; f < height; ++f) {
      painter.setPen(Blend(Hex(0x3167C2), Hex(0x1C4284), f, height));
      painter.drawLine(0, f, width - 1, f);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(0, 0, width, height), 2 * t, 2 * t);
    // Everything outside the rounded rectangle becomes transparent.
    QPainterPath outside;
    outside.addRect(QRectF(0, 0, width, height));
    // Clear mode erases whatever the path covers, here the four corners left over from the
    // full-width gradient lines.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(outside.subtracted(corners), Qt::transparent);
    // Without the return to normal composition, the rim below would cut a transparent line instead
    // of drawing a white one.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // An alpha of 67 makes the rim a faint gloss. Its 2 pixel pen shows as 1 point, and the 1
    // pixel inset of the rectangle keeps it inside the image.
    painter.setPen(QPen(QColor(255, 255, 255, 255 - 188), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), 2 * t, 2 * t);
  }
  // Halving the pixel size gives the size in points. The bar is centred in the row: with R = 40
  // and h = 32 it starts at 4.
  g.DrawImage(bar, 0, (R - h) / 2.0, width / 2.0, height / 2.0);
}
