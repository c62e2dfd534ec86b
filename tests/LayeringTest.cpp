// Keeps the layers of src/ pointing one way: every `#include "..."` of a
// source file must name its own layer or a lower one. A lower part reaches a
// higher one through a listener or a hook instead.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>

namespace {

// A subfolder belongs to the row of its nearest listed parent, so new
// subfolders (platform/network, ui/windows/information) need no row.
struct Layer {
  const char* folder;    // under src/
  QStringList includes;  // the folders it may include
};

const QStringList kBase{"base"};
const QStringList kPlatform = kBase + QStringList{"platform"};
const QStringList kFoundation = kPlatform + QStringList{"foundation", "io"};
const QStringList kApp = kFoundation + QStringList{"app"};
const QStringList kDisplay = kApp + QStringList{"display"};
const QStringList kWindowing = kDisplay + QStringList{"ui/windowing"};
const QStringList kControls = kWindowing + QStringList{"ui/controls"};
const QStringList kStatusMenu = kControls + QStringList{"statusmenu"};
const QStringList kWindows = kStatusMenu + QStringList{"ui/windows"};
const QStringList kServices = kWindows + QStringList{"services"};

const Layer kLayers[] = {
    {"base", kBase},
    {"platform", kPlatform},
    {"foundation", kFoundation},
    {"io", kFoundation},
    {"app", kApp},
    {"display", kDisplay},
    {"ui/windowing", kWindowing},
    {"ui/controls", kControls},
    {"statusmenu", kStatusMenu},
    {"ui/windows", kWindows},
    {"services", kServices},
};

// The composition root: the program's entry and the application's start-up,
// which wire every layer together.
const QStringList kCompositionRoot{
    "main.cpp",
    "app/App.cpp",
    "app/Startup.cpp",
    "app/StartupHooks.cpp",
    "app/LocalPreferences.cpp",
};

// Headers that include nothing but Qt and the standard library, allowed from
// anywhere.
const QStringList kLeafHeaders{
    "base/DebugLog.h",         "base/Dictionary.h", "base/NumericText.h",
    "base/RuntimeException.h", "base/Scheduler.h",  "base/TextCompare.h",
    "app/ExtensionGraphics.h", "app/PictureTQR.h",  "ui/windowing/WindowPrefs.h",
    "ui/windows/MsgBoxTQR.h",
};

// Generated into the build folder; a leaf too.
const QStringList kGenerated{"BuildInfo.h"};

QString SourceRoot() { return QStringLiteral(LUMETRA_SOURCE_DIR "/src"); }

// The layer a path under src/ belongs to: the longest folder that holds it.
const Layer* LayerOf(const QString& path) {
  const Layer* found = nullptr;
  for (const Layer& layer : kLayers) {
    const QString folder = QString::fromLatin1(layer.folder) + u'/';
    if (path.startsWith(folder) && (!found || qstrlen(layer.folder) > qstrlen(found->folder)))
      found = &layer;
  }
  return found;
}

struct Include {
  QString file;  // relative to src/
  int line;
  QString target;
};

QList<Include> QuotedIncludes() {
  static const QRegularExpression kInclude(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
  QList<Include> found;
  const QDir root(SourceRoot());
  QDirIterator it(SourceRoot(), {"*.h", "*.cpp", "*.h.in"}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
      ADD_FAILURE() << "cannot read " << path.toStdString();
      continue;
    }
    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd()) {
      const QString text = in.readLine();
      ++number;
      const QRegularExpressionMatch match = kInclude.match(text);
      if (match.hasMatch()) found.append({root.relativeFilePath(path), number, match.captured(1)});
    }
  }
  std::sort(found.begin(), found.end(), [](const Include& a, const Include& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return found;
}

QString Edge(const Include& include) {
  return QStringLiteral("%1:%2 includes %3")
      .arg(include.file)
      .arg(include.line)
      .arg(include.target);
}

TEST(LayeringTest, EveryIncludeNamesItsOwnLayerOrALowerOne) {
  const QList<Include> includes = QuotedIncludes();
  ASSERT_FALSE(includes.isEmpty()) << "no sources under " << SourceRoot().toStdString();
  QStringList wrong;
  for (const Include& include : includes) {
    if (kCompositionRoot.contains(include.file)) continue;
    if (kLeafHeaders.contains(include.target) || kGenerated.contains(include.target)) continue;
    const Layer* from = LayerOf(include.file);
    const Layer* to = LayerOf(include.target);
    if (!from || !to || !from->includes.contains(QString::fromLatin1(to->folder)))
      wrong << Edge(include);
  }
  for (const QString& edge : wrong) ADD_FAILURE() << edge.toStdString();
}

TEST(LayeringTest, LeafHeadersIncludeOnlyQtAndTheStandardLibrary) {
  for (const Include& include : QuotedIncludes())
    if (kLeafHeaders.contains(include.file)) ADD_FAILURE() << Edge(include).toStdString();
  for (const QString& leaf : kLeafHeaders)
    EXPECT_TRUE(QFile::exists(SourceRoot() + u'/' + leaf)) << leaf.toStdString();
}

}  // namespace
