#pragma once
// The file layer every other part uses: the support folder and folder walks,
// file names and paths, temporary items, sizes as text, reading text files
// whatever their encoding, saving text atomically, and the save and open
// panels.
//
// Failures are reported the way the caller asks: in the plain message box,
// in the debug log, or, for clean-up notes that never change a result, in
// the system log alone.

#include <QIODevice>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <concepts>

#include "foundation/EncodedText.h"
#include "io/FileType.h"
#include "io/FolderDialogOptionsTQR.h"
#include "io/FolderItem.h"

namespace FolderItemExtension {

// ---- Support folder and sub-folders

// Walks from base through the names without creating or testing anything on
// the way. The item reached, when its parent folder exists; else none.
FolderItem GetSubFolderItemTQR(const FolderItem& base, const QStringList& names);
// With create, makes every missing folder before the last name (never base
// and never the last item) and logs why a walk stops. Without, as above.
FolderItem GetSubFolderItemTQR(bool create, const FolderItem& base, const QStringList& names);
// userLevel: inside the support folder (the application-data folder, then the
// bundle identifier); else among the installed resources, then beside the
// executable. Asking to create among the resources raises
// UnsupportedOperationException.
FolderItem GetLocalSupportFileTQR(bool create, bool userLevel, const QStringList& names);

template <typename... Names>
requires(std::convertible_to<Names, QString>&&...) FolderItem
    GetSubFolderItemTQR(const FolderItem& base, const Names&... names) {
  return GetSubFolderItemTQR(base, QStringList{QString(names)...});
}
template <typename... Names>
requires(std::convertible_to<Names, QString>&&...) FolderItem
    GetSubFolderItemTQR(bool create, const FolderItem& base, const Names&... names) {
  return GetSubFolderItemTQR(create, base, QStringList{QString(names)...});
}
template <typename... Names>
requires(std::convertible_to<Names, QString>&&...) FolderItem
    GetLocalSupportFileTQR(bool create, bool userLevel, const Names&... names) {
  return GetLocalSupportFileTQR(create, userLevel, QStringList{QString(names)...});
}

// ---- File names, paths and temporary items

// "txt" of "report.final.txt" (".txt" withDot); empty for "README" and ".profile".
QString FileExtension(const QString& name, bool withDot);
QString FileNameWithoutExtension(const QString& name);
// The new extension, dot included, after at most 255 minus its length characters.
QString FileNameWithNewExtension(const QString& name, const QString& newExtension);
// Each of : / \ * < > | ? and the double quote becomes "_".
QString CleanFileName(const QString& name);

// The native path; with tilde a path inside the home folder reads "~/…".
// Raises NilObjectException for none.
QString PathTQR(const FolderItem& file, bool tilde);
// Expands a leading "~" to the home folder's path. Raises NilObjectException
// when there is no home folder.
QString UNIXPathToAbsoluteTQR(const QString& path);
FolderItem UNIXPathToFolderItemTQR(const QString& path);

// The desktop's icon for an existing item, size × size pixels; null otherwise.
QPixmap IconTQR(const FolderItem& file, int size);
// Shows the item in a file-manager window; beeps when it is none or missing.
void RevealTQR(const FolderItem& file);

// A fresh item named "TQRTemp-" + 20 characters of a–z and 0–9 (+ extension)
// in parent, or in the temporary folder when parent is none. It does not
// exist unless reserve asks for it to be created as an empty file. None for
// an unusable folder or a failed reservation.
FolderItem GetTempFolderItemTQR(bool reserve, const QString& extension, const FolderItem& parent);

// unit 0: automatic by 1,000; -1: automatic by 1,024; 1: bytes; 2–9: KB, KiB,
// MB, MiB, GB, GiB, TB, TiB. The number follows the user's locale.
QString FormatFileSize(double bytes, int unit, bool keepDecimal);

// ---- Text files and encodings

// Writes the byte-order mark of the text's encoding (none for UTF-8 or
// unlabelled text) at the stream's position. Raises IOException when the
// stream refuses the bytes.
void WriteEncodingBitsTQR(QIODevice& stream, const EncodedText& text);
// The encoding of a mark at the start, leaving the stream after it; or of
// UTF-16 recognised by its zero bytes, leaving it at 0. None otherwise.
TextEncoding ReadEncodingBitsTQR(QIODevice* stream);
// The bytes from the position to the end, labelled with the encoding.
EncodedText ReadRemainderTQR(QIODevice* stream, TextEncoding encoding);
// The mark's encoding when there is one; UTF-8 for empty or valid UTF-8
// bytes; else the system default, which accepts every byte.
TextEncoding DetectTextEncodingTQR(const QByteArray& bytes, TextEncoding bomEncoding);
// Reads the whole file into text. encoding None detects it. False when the
// file cannot be read (logged, and shown with showErrors).
bool ReadContentsSmartTQR(const FolderItem& file, EncodedText& text, TextEncoding encoding,
                          bool showErrors, bool normaliseLineEndings, bool convertToUTF8, bool raw);

// ---- Atomic file save

// Writes the text's bytes unchanged (after its mark unless noBOM) so that the
// file ends up either fully replaced or as it was. True when it holds them.
bool SaveInfoToFileTQR(const FolderItem& file, const EncodedText& text, bool showErrors,
                       bool noBOM);
// Program text, saved as UTF-8.
bool SaveInfoToFileTQR(const FolderItem& file, const QString& text, bool showErrors, bool noBOM);
// Puts a finished file in the destination's place; the source is removed
// after success. quiet logs the failure instead of showing it.
bool ApplyTempFile(const FolderItem& source, const FolderItem& destination, bool quiet);
// The steps of ApplyTempFile.
FolderItem CreateSaveWorkFolder(const FolderItem& destination, QString& reason);
bool CommitSavePayload(const FolderItem& workFolder, const FolderItem& destination,
                       bool destinationExisted, const QString& destinationIdentity, QString& reason,
                       bool& keepWorkFolder);
bool FlushSavePayload(const QString& path, QString& reason);
// Equal for one file across renames; empty when unknown.
QString SaveFileIdentity(const FolderItem& file);
// Removes a file or an empty folder; failures go to the system log.
void DiscardSaveItem(const FolderItem& item);

// ---- File panels

// None when the user cancels.
FolderItem GetSaveFileTQR(const QString& title, const QString& prompt, const QString& suggestedName,
                          const FolderItem& startFolder, const QList<FileType>& fileTypes = {});
FolderItem GetSaveMasterDialogTQR(const FolderDialogOptionsTQR& options);
// The first chosen item; none when the user cancels.
FolderItem GetOpenFileTQR(const QString& title, const QString& prompt,
                          const FolderItem& startFolder, const QList<FileType>& fileTypes = {});
// Empty when the user cancels.
QList<FolderItem> GetOpenMasterDialogTQR(const FolderDialogOptionsTQR& options);

}  // namespace FolderItemExtension
