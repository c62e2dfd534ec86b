#pragma once
// Code loaded when it is first needed: a shared module in the program's own
// library folder, so that the libraries only it uses (the network's TLS,
// proxy and Kerberos stack; speech) cost a start nothing. A module is looked
// up in that folder only (<executable's folder>/../lib/lumetra, in the build
// tree as when installed): never on a search path, in the working folder or
// where the environment points. Only the very file built with this
// executable is loaded: its size and SHA-256 are recorded into the program
// at build time. The file is read once into sealed memory, checked there and
// loaded from there, so a cut or damaged file, or another version's module
// (after an upgrade while the program runs), is refused and never reaches
// the loader, and a file cut or rewritten in place after the check, or while
// the module is loaded, changes nothing of what runs. Once loaded it stays.
// Where the system lets no memory file hold code, the copy is a file in a
// folder made for it alone, removed before it is checked.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace ProgramModule {
// A module as the build made it.
struct Built {
  const char* file;
  qint64 size;
  // SHA-256 of the file, in lowercase hexadecimal.
  const char* sha256;
};

// What a user reads when the module `built`, `name` ("network module"), was
// refused: the installation is damaged or changed, and what to do; or, when
// its last load found no copy the system lets run, that.
QString RefusedInWords(const Built& built, const QString& name);

// Makes a memory file as memfd_create(2) does; tests give a system's
// refusal.
std::function<int(const char* name, unsigned int flags)>& MemoryFileMaker();
// Where, best first, a module is copied when no memory file may hold code:
// $XDG_RUNTIME_DIR, the user's cache folder, the temporary folder.
std::function<QStringList()>& CopyFolders();
// Runs as soon as a copy's folder is made, before it is held: tests sweep
// it there, as another copy's start may.
std::function<void(const QByteArray& made)>& CopyFolderMade();
// Whether a name in one of CopyFolders() is that of a folder made for a
// copy ("lumetra-module-" and six letters or digits). A folder is held
// (OwnFiles::Hold) while its copy is made.
bool IsCopyFolderName(QStringView name);

// The running executable's folder, from /proc/self/exe; empty when it
// cannot be read.
QString ExecutableFolder();
// The program's library folder, where its modules are: ../lib/lumetra from
// the executable's folder; empty when that is not known.
QString Folder();
// The function `entry` of the module `built` in `folder` (an absolute
// path), loaded at the first call when the file there is the built one;
// null with the reason in *why when the module is missing, is not the
// built file, cannot be loaded or lacks the function.
void* Entry(const QString& folder, const Built& built, const char* entry, QString* why);
// What the module's entry, a function Made* (), makes (the caller owns it);
// null with the reason in *why when the module cannot give one.
template <typename Made>
std::unique_ptr<Made> Make(const QString& folder, const Built& built, const char* entry,
                           QString* why) {
  const auto make = reinterpret_cast<Made* (*)()>(Entry(folder, built, entry, why));
  return std::unique_ptr<Made>(make ? make() : nullptr);
}
}  // namespace ProgramModule
