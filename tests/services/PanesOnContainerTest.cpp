// The settings panes and the bug-report form stand on the container base:
// they open with their window even on a page not in front, the window's undo
// reset passes them over while their own reaches their fields, and a control
// on them asks no further than the pane whether it is enabled.
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "services/bugreport/BugReportTestSupport.h"
#include "ui/windowing/ContainerTQR.h"
#include "ui/windowing/WindowMenu.h"
#include "ui/windowing/WindowTQR.h"
#include "ui/windows/PrefsPanes.h"
#include "ui/windows/settings/ccDebugSettings.h"

namespace {

class PanesOnContainerTest : public BugReportTest {};

TEST_F(PanesOnContainerTest, EachPaneOpensWithItsWindowAndKeepsItsOwnUndoAndEnabledState) {
  struct Case {
    const char* name;
    std::function<ContainerTQR*(QWidget*)> make;
  };
  const Case cases[] = {
      {"Debug pane", [](QWidget* page) { return new ccDebugSettings(page); }},
      {"Updates pane", [](QWidget* page) { return new ccSoftwareUpdate(page); }},
      {"bug-report form", [](QWidget* page) { return new ccBugReporter(page); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPointer<WindowTQR> window = new WindowTQR();
    auto* pages = new QStackedWidget(window);
    (new QVBoxLayout(window))->addWidget(pages);
    pages->addWidget(new QWidget());
    auto* page = new QWidget();
    pages->addWidget(page);
    ContainerTQR* pane = c.make(page);
    auto* field = new TextFieldUndo(pane);
    auto* button = new QPushButton(pane);

    window->show();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_TRUE(pane->HasOpened());

    field->setText(QStringLiteral("one"));
    field->setText(QStringLiteral("two"));
    ASSERT_EQ(field->History().size(), 2);
    window->ResetUndo();
    EXPECT_EQ(field->History().size(), 2);
    pane->ResetUndo();
    EXPECT_EQ(field->History(), QStringList{QStringLiteral("two")});

    pane->setEnabled(false);
    EXPECT_TRUE(CoreBasicUI::ParentsEnabledTQR(button));
    button->setEnabled(false);
    EXPECT_FALSE(CoreBasicUI::ParentsEnabledTQR(button));
    delete window;
  }
}

}  // namespace
