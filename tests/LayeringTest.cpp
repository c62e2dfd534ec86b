// Keeps the layers of src/ pointing one way, for includes and for calls:
// every `#include "..."` of a source file names its own layer or a lower
// one, and every function or object a file's code uses from another file of
// the core library is defined on its own layer or a lower one. A lower part
// reaches a higher one through a listener or a hook instead.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>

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

// Generated into the build folder: the build's constants, and nothing that
// is implemented anywhere, so any layer may include them.
const QStringList kGenerated{"BuildInfo.h", "BuiltModules.h"};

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

// Whether code in `from` may use what `to` holds.
bool MayReach(const QString& from, const QString& to) {
  const Layer* a = LayerOf(from);
  const Layer* b = LayerOf(to);
  return a && b && a->includes.contains(QString::fromLatin1(b->folder));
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

TEST(LayeringTest, EveryIncludeNamesItsOwnLayerOrALowerOne) {
  const QList<Include> includes = QuotedIncludes();
  ASSERT_FALSE(includes.isEmpty()) << "no sources under " << SourceRoot().toStdString();
  for (const Include& include : includes) {
    if (kCompositionRoot.contains(include.file) || kGenerated.contains(include.target)) continue;
    if (!MayReach(include.file, include.target))
      ADD_FAILURE() << include.file.toStdString() << ':' << include.line << " includes "
                    << include.target.toStdString();
  }
}

// The linker's view: a header that includes nothing may still declare code
// that lives floors above the files that call it.

// The source file under src/ an object of the core library was compiled
// from; empty for generated code (moc, resources, the precompiled header).
QString SourceOf(const QString& listed) {
  static const QString kMarker = QStringLiteral("/lumetra_core.dir/src/");
  // CMake may list an object as ".../lumetra_core.dir/./src/...".
  const QString object = QString(listed).replace(QLatin1String("/./"), QLatin1String("/"));
  const qsizetype at = object.indexOf(kMarker);
  if (at < 0 || !object.endsWith(QLatin1String(".o"))) return {};
  return object.mid(at + kMarker.size()).chopped(2);
}

QString Demangled(const QByteArray& symbol) {
  int status = 0;
  char* name = abi::__cxa_demangle(symbol.constData(), nullptr, nullptr, &status);
  const QString text = status == 0 && name ? QString::fromUtf8(name) : QString::fromLatin1(symbol);
  std::free(name);
  return text;
}

TEST(LayeringTest, EveryCallReachesItsOwnLayerOrALowerOne) {
  QFile list(QStringLiteral(LUMETRA_CORE_OBJECTS));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text)) << LUMETRA_CORE_OBJECTS;
  QStringList objects;
  for (const QByteArray& line : list.readAll().split('\n'))
    if (!SourceOf(QString::fromLocal8Bit(line)).isEmpty()) objects << QString::fromLocal8Bit(line);
  ASSERT_GT(objects.size(), 100) << "the core library's objects are not listed";

  // One run for the whole library, in POSIX form: "object: symbol type ...".
  QProcess nm;
  nm.start(QStringLiteral("nm"), QStringList{"-P", "-A"} + objects);
  ASSERT_TRUE(nm.waitForFinished(120000)) << "nm did not run: " << nm.errorString().toStdString();
  ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();

  QHash<QByteArray, QString> definedIn;  // strong definitions only
  QList<std::pair<QString, QByteArray>> uses;
  for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
    const qsizetype colon = line.indexOf(": ");
    if (colon < 0) continue;
    const QList<QByteArray> fields = line.mid(colon + 2).split(' ');
    if (fields.size() < 2) continue;
    const QString source = SourceOf(QString::fromLocal8Bit(line.left(colon)));
    const QByteArray& type = fields[1];
    if (type == "U")
      uses.append({source, fields[0]});
    else if (type == "T" || type == "D" || type == "B" || type == "R")
      definedIn.insert(fields[0], source);
  }
  ASSERT_FALSE(definedIn.isEmpty());

  QStringList wrong;
  for (const auto& [source, symbol] : uses) {
    const auto at = definedIn.constFind(symbol);
    if (at == definedIn.cend() || kCompositionRoot.contains(source)) continue;
    if (!MayReach(source, *at))
      wrong << source + QStringLiteral(" uses ") + Demangled(symbol) + QStringLiteral(", in ") +
                   *at;
  }
  wrong.sort();
  for (const QString& call : wrong) ADD_FAILURE() << call.toStdString();
}

}  // namespace
