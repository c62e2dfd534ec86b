// Opening each of five windows the way the program opens them, until the
// window has painted, beside a plain Qt window of the same controls and rows:
// - the Debug Log with 10,000 lines logged (the plain window: a tree of
//   10,000 rows);
// - the resolution details of a mode of a 400-mode display;
// - the Detailed Information of that display, turned to its Available Modes
//   tab before it first paints, so its 400 rows are listed and drawn;
// - Settings, on each of its panes (General, Updates, Debug);
// - About.
// The plain window is a copy of what the program's window showed: a menu bar
// with the same menus, a toolbar with the same items, labels, buttons, fields
// and tabs with their texts, fonts and places, and a QTreeWidget with the
// rows and columns of each list. The two are timed round by round in turns
// (ours first in even rounds, the plain one first in odd rounds), so that a
// busy machine slows both alike; the medians and their ratio are printed as
// counters. Goal: each ratio at most 1.2.
//
// Offscreen by default; with QT_QPA_PLATFORM=xcb and DISPLAY set the windows
// open on that X server.

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "SixDisplays.h"
#include "app/App.h"
#include "base/DebugLog.h"
#include "display/CoreEngine.h"
#include "foundation/CorePreferences.h"
#include "foundation/GlobalMethods.h"
#include "platform/SimulatedPlatform.h"
#include "platform/preferences/FilePreferences.h"
#include "platform/statusbar/StatusBar.h"
#include "services/debuglog/wndDebugLog.h"
#include "ui/controls/SidebarListboxView.h"
#include "ui/windowing/WindowList.h"
#include "ui/windows/wndAbout.h"
#include "ui/windows/wndDetailedInformation.h"
#include "ui/windows/wndPreferences.h"
#include "ui/windows/wndResolutionDetails.h"

namespace {

// LUMETRA_BENCH_ROUNDS sets fewer, for a profiler.
const int kRounds = qEnvironmentVariableIsSet("LUMETRA_BENCH_ROUNDS")
                        ? std::max(1, qEnvironmentVariableIntValue("LUMETRA_BENCH_ROUNDS"))
                        : 21;
constexpr int kLoggedLines = 10000;
constexpr int kModes = 400;

// The program with its menu bar, its preferences in a folder of its own, one
// display of 400 modes and 10,000 lines in the debug log.
struct WindowMachine {
  QTemporaryDir folder;
  SimulatedPlatform platform;
  std::unique_ptr<App> app;
  WindowMachine() {
    Platform::SetPreferences(std::make_unique<FilePreferences>(folder.path()));
    CorePreferences::Load();
    Platform::SetStatusBar(std::make_unique<SimulatedStatusBar>());
    Platform::SetDisplayServices(ManyDisplays(1, kModes));
    CoreEngine::ResetState();
    CoreEngine::UpdateInternalDisplayDB(false);
    app = std::make_unique<App>();
    GlobalMethods::ClearDebugLog();
    for (int i = 0; i < kLoggedLines; ++i)
      CoreBasicUI::DebugLogTQR(
          QStringLiteral("Display %1: mode 2560 x 1440 at 59.95 Hz set").arg(i));
  }
  ~WindowMachine() {
    CloseAll();
    app.reset();
    GlobalMethods::ClearDebugLog();
    CoreEngine::ResetState();
    Platform::SetDisplayServices(std::make_unique<SimulatedDisplayServices>());
    Platform::SetPreferences(nullptr);
  }
  static void CloseAll() {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Whatever a window left queued is done before the next one is timed.
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  }
};

// Notes every window that has painted.
class PaintWatch : public QObject {
 public:
  PaintWatch() { qApp->installEventFilter(this); }
  ~PaintWatch() override { qApp->removeEventFilter(this); }
  bool Painted(const QWidget* window) const { return mPainted.contains(window); }
  void Forget() { mPainted.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType())
      mPainted.insert(static_cast<QWidget*>(watched)->window());
    return false;
  }

 private:
  QSet<const QWidget*> mPainted;
};

// Runs the event loop until the window has painted: a window paints all its
// dirty controls in one pass, so the pass is over when the loop returns.
void UntilPainted(PaintWatch& watch, const QWidget* window) {
  QElapsedTimer patience;
  patience.start();
  while (!watch.Painted(window) && patience.elapsed() < 10000)
    QApplication::processEvents(QEventLoop::AllEvents);
}

// What a control of the program's window is, for its plain copy.
struct Blueprint {
  enum class Kind {
    Widget,
    Frame,
    Label,
    PushButton,
    CheckBox,
    RadioButton,
    LineEdit,
    Tree,
    Tabs,
    ScrollArea,
    ToolBar,
    MenuBar
  };
  Kind kind = Kind::Widget;
  QRect geometry;
  bool hidden = false;
  QString text;
  QFont font;
  Qt::Alignment alignment;
  Qt::TextInteractionFlags interaction;
  bool wordWrap = false;
  int frameShape = 0;
  // A tree: its headings (none shown when empty) and rows; tabs: their
  // titles; a toolbar: its items (empty: a space); a menu bar: its menus'
  // titles and their items; a scroll area: its page, its one child.
  QStringList headings;
  int columns = 0;
  std::vector<QStringList> rows;
  QStringList titles;
  int shownTab = 0;
  std::vector<QStringList> menus;
  Qt::ToolButtonStyle toolButtonStyle = Qt::ToolButtonIconOnly;
  QSize iconSize;
  std::vector<Blueprint> children;
};

std::vector<Blueprint> ChildrenOf(const QWidget* parent);

Blueprint Describe(const QWidget* control) {
  Blueprint print;
  print.geometry = control->geometry();
  print.hidden = control->isHidden();
  print.font = control->font();
  if (const auto* bar = qobject_cast<const QMenuBar*>(control)) {
    print.kind = Blueprint::Kind::MenuBar;
    for (QAction* action : bar->actions()) {
      print.titles << action->text();
      QStringList items;
      if (QMenu* menu = action->menu())
        for (QAction* item : menu->actions()) items << item->text();
      print.menus.push_back(items);
    }
  } else if (const auto* bar = qobject_cast<const QToolBar*>(control)) {
    print.kind = Blueprint::Kind::ToolBar;
    for (QAction* action : bar->actions()) print.titles << action->text();
    print.toolButtonStyle = bar->toolButtonStyle();
    print.iconSize = bar->iconSize();
  } else if (const auto* tabs = qobject_cast<const QTabWidget*>(control)) {
    print.kind = Blueprint::Kind::Tabs;
    print.shownTab = tabs->currentIndex();
    for (int page = 0; page < tabs->count(); ++page) {
      print.titles << tabs->tabText(page);
      Blueprint content;
      content.children = ChildrenOf(tabs->widget(page));
      print.children.push_back(std::move(content));
    }
  } else if (auto* list = dynamic_cast<ListBoxView*>(const_cast<QWidget*>(control))) {
    print.kind = Blueprint::Kind::Tree;
    const ListBoxModel& model = list->Model();
    if (model.HasHeader())
      for (int column = 0; column < model.ColumnCount(); ++column)
        print.headings << model.HeaderAt(column);
    for (int row = 0; row < model.RowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < model.ColumnCount(); ++column)
        cells << model.CellTextRef(row, column);
      print.rows.push_back(cells);
    }
    print.columns = model.ColumnCount();
  } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
    print.kind = Blueprint::Kind::Label;
    print.text = label->text();
    print.alignment = label->alignment();
    print.interaction = label->textInteractionFlags();
    print.wordWrap = label->wordWrap();
  } else if (const auto* field = qobject_cast<const QLineEdit*>(control)) {
    print.kind = Blueprint::Kind::LineEdit;
    print.text = field->text();
  } else if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
    print.kind = Blueprint::Kind::CheckBox;
    print.text = box->text();
  } else if (const auto* radio = qobject_cast<const QRadioButton*>(control)) {
    print.kind = Blueprint::Kind::RadioButton;
    print.text = radio->text();
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
    print.kind = Blueprint::Kind::PushButton;
    print.text = button->text();
  } else if (const auto* area = qobject_cast<const QScrollArea*>(control); area && area->widget()) {
    print.kind = Blueprint::Kind::ScrollArea;
    print.children.push_back(Describe(area->widget()));
  } else if (const auto* frame = qobject_cast<const QFrame*>(control);
             frame && !qobject_cast<const QAbstractScrollArea*>(control)) {
    print.kind = Blueprint::Kind::Frame;
    print.frameShape = frame->frameShape();
    print.children = ChildrenOf(control);
  } else if (!qobject_cast<const QAbstractScrollArea*>(control)) {
    print.children = ChildrenOf(control);
  }
  return print;
}

std::vector<Blueprint> ChildrenOf(const QWidget* parent) {
  std::vector<Blueprint> prints;
  for (const QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) prints.push_back(Describe(child));
  return prints;
}

void Build(const Blueprint& print, QWidget* parent);

QWidget* Make(const Blueprint& print, QWidget* parent) {
  using Kind = Blueprint::Kind;
  switch (print.kind) {
    case Kind::MenuBar: {
      auto* bar = new QMenuBar(parent);
      for (qsizetype menu = 0; menu < print.titles.size(); ++menu) {
        QMenu* made = bar->addMenu(print.titles[menu]);
        for (const QString& item : print.menus[size_t(menu)])
          item.isEmpty() ? made->addSeparator() : made->addAction(item);
      }
      return bar;
    }
    case Kind::ToolBar: {
      auto* bar = new QToolBar(parent);
      bar->setToolButtonStyle(print.toolButtonStyle);
      bar->setIconSize(print.iconSize);
      for (const QString& item : print.titles) {
        if (item.isEmpty()) {
          auto* space = new QWidget(bar);
          space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
          bar->addWidget(space);
        } else {
          // A program keeps its icons once loaded.
          static const QIcon icon =
              QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton);
          bar->addAction(icon, item);
        }
      }
      return bar;
    }
    case Kind::Tabs: {
      auto* tabs = new QTabWidget(parent);
      for (qsizetype page = 0; page < print.titles.size(); ++page) {
        auto* content = new QWidget();
        tabs->addTab(content, print.titles[page]);
        Build(print.children[size_t(page)], content);
      }
      tabs->setCurrentIndex(print.shownTab);
      return tabs;
    }
    case Kind::ScrollArea: {
      auto* area = new QScrollArea(parent);
      area->setFrameShape(QFrame::NoFrame);
      area->setWidgetResizable(true);
      const Blueprint& page = print.children.front();
      auto* content = new QWidget();
      content->setGeometry(page.geometry);
      Build(page, content);
      area->setWidget(content);
      return area;
    }
    case Kind::Tree: {
      auto* tree = new QTreeWidget(parent);
      tree->setRootIsDecorated(false);
      tree->setUniformRowHeights(true);
      if (print.headings.isEmpty()) {
        tree->setColumnCount(print.columns);
        tree->setHeaderHidden(true);
      } else {
        tree->setHeaderLabels(print.headings);
      }
      // In one batch, as a plain program fills a tree.
      QList<QTreeWidgetItem*> items;
      items.reserve(qsizetype(print.rows.size()));
      for (const QStringList& row : print.rows) items.append(new QTreeWidgetItem(row));
      tree->addTopLevelItems(items);
      return tree;
    }
    case Kind::Label: {
      auto* label = new QLabel(print.text, parent);
      label->setAlignment(print.alignment);
      label->setTextInteractionFlags(print.interaction);
      label->setWordWrap(print.wordWrap);
      return label;
    }
    case Kind::LineEdit:
      return new QLineEdit(print.text, parent);
    case Kind::CheckBox:
      return new QCheckBox(print.text, parent);
    case Kind::RadioButton:
      return new QRadioButton(print.text, parent);
    case Kind::PushButton:
      return new QPushButton(print.text, parent);
    case Kind::Frame: {
      auto* frame = new QFrame(parent);
      frame->setFrameShape(QFrame::Shape(print.frameShape));
      return frame;
    }
    case Kind::Widget:
      break;
  }
  return new QWidget(parent);
}

void Build(const Blueprint& print, QWidget* parent) {
  for (const Blueprint& child : print.children) {
    QWidget* made = Make(child, parent);
    if (child.font != parent->font()) made->setFont(child.font);
    made->setGeometry(child.geometry);
    if (child.hidden) made->hide();
    if (child.kind != Blueprint::Kind::Tabs && child.kind != Blueprint::Kind::ScrollArea)
      Build(child, made);
  }
}

int WidgetCount(const QWidget* window) { return int(window->findChildren<QWidget*>().size()) + 1; }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Opens the program's window with open (which answers the window it opened)
// and its plain copy in turns, each timed until painted; prepare runs first,
// on the machine, untimed.
void TimeWindow(benchmark::State& state, const std::function<QWidget*()>& open,
                const std::function<void()>& prepare = {}) {
  // The offscreen platform's notes on raising windows say nothing here.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg && type != QtWarningMsg)
          fprintf(stderr, "%s\n", qPrintable(message));
      });
  WindowMachine machine;
  if (prepare) prepare();
  PaintWatch watch;
  // The copy is of the window as it first painted.
  QWidget* first = open();
  if (!first) return state.SkipWithError("the window did not open");
  UntilPainted(watch, first);
  Blueprint print;
  print.geometry = first->geometry();
  print.children = ChildrenOf(first);
  const QString title = first->windowTitle();
  const int widgets = WidgetCount(first);
  WindowMachine::CloseAll();

  int plainWidgets = 0;
  const auto openOurs = [&] {
    watch.Forget();
    QElapsedTimer clock;
    clock.start();
    QWidget* window = open();
    UntilPainted(watch, window);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    WindowMachine::CloseAll();
    return ms;
  };
  const auto openPlain = [&] {
    watch.Forget();
    QElapsedTimer clock;
    clock.start();
    auto* window = new QWidget();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    Build(print, window);
    window->setGeometry(print.geometry);
    window->show();
    UntilPainted(watch, window);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    plainWidgets = WidgetCount(window);
    WindowMachine::CloseAll();
    return ms;
  };

  std::vector<double> ours;
  std::vector<double> plain;
  for (auto _ : state) {
    if (ours.size() % 2 == 0) {
      ours.push_back(openOurs());
      plain.push_back(openPlain());
    } else {
      plain.push_back(openPlain());
      ours.push_back(openOurs());
    }
    state.SetIterationTime(ours.back() / 1000);
  }
  const double oursMedian = Median(ours);
  const double plainMedian = Median(plain);
  state.counters["ours_ms"] = oursMedian;
  state.counters["plain_ms"] = plainMedian;
  state.counters["ratio"] = plainMedian > 0 ? oursMedian / plainMedian : 0;
  state.counters["widgets"] = widgets;
  state.counters["plain_widgets"] = plainWidgets;
  qInstallMessageHandler(previous);
}

CGDisplayRef TheDisplay() { return CoreEngine::xConnectedDisplays.value(0); }

void BM_OpenDebugLog10000Lines(benchmark::State& state) {
  TimeWindow(state, [] {
    wndDebugLog::DebugLogShow();
    return Windowing::FirstOpenWindow<wndDebugLog>();
  });
}

void BM_OpenResolutionDetails(benchmark::State& state) {
  TimeWindow(state, []() -> QWidget* {
    const CGDisplayRef display = TheDisplay();
    if (!display) return nullptr;
    wndResolutionDetails::ShowForMode(display, display->AvailableModes.value(75));
    return WindowList::FirstOpenWindow<wndResolutionDetails>();
  });
}

void BM_OpenDetailedInformation400Modes(benchmark::State& state) {
  TimeWindow(state, []() -> QWidget* {
    const CGDisplayRef display = TheDisplay();
    if (!display) return nullptr;
    wndDetailedInformation::ShowForDisplay(display);
    auto* window = WindowList::FirstOpenWindow<wndDetailedInformation>();
    // As a click on the tab does, before the window has painted.
    if (window) window->panMain()->setCurrentIndex(1);
    return window;
  });
}

// Settings opens on the pane it showed last, which it keeps when it closes;
// the Debug pane is offered with the debug menu.
void BM_OpenSettings(benchmark::State& state) {
  const int pane = int(state.range(0));
  GlobalMethods::CachedDebugMode = pane == wndPreferences::kDebug;
  TimeWindow(
      state,
      [pane]() -> QWidget* {
        wndPreferences::ShowShared();
        auto* window = Windowing::FirstOpenWindow<wndPreferences>();
        return window && window->panMain->currentIndex() == pane ? window : nullptr;
      },
      [pane] {
        const DictionaryRef saved = NewDictionary();
        saved->SetValue(QStringLiteral("LastPanel"), pane);
        CorePreferences::SetPrefsDictionaryValue("WindowPreferences", saved);
      });
  GlobalMethods::CachedDebugMode = false;
}

void BM_OpenAbout(benchmark::State& state) {
  TimeWindow(state, []() -> QWidget* {
    wndAbout::ShowShared();
    return Windowing::FirstOpenWindow<wndAbout>();
  });
}

void Rounds(benchmark::internal::Benchmark* b) {
  b->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OpenDebugLog10000Lines)->Apply(Rounds);
BENCHMARK(BM_OpenResolutionDetails)->Apply(Rounds);
BENCHMARK(BM_OpenDetailedInformation400Modes)->Apply(Rounds);
BENCHMARK(BM_OpenSettings)
    ->Apply(Rounds)
    ->Arg(wndPreferences::kGeneral)
    ->Arg(wndPreferences::kUpdates)
    ->Arg(wndPreferences::kDebug);
BENCHMARK(BM_OpenAbout)->Apply(Rounds);

}  // namespace
