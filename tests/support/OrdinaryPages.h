#pragma once
// Long pages of ordinary text, of the sizes the maker's notices and release
// notes have: what the viewer shows whole.

#include <QString>

// The release notes of 30 versions in one table, 26 KB.
inline QString ThirtyVersionsInATable() {
  QString versions;
  for (int version = 30; version >= 1; --version) {
    versions += QString("<tr><td><b>Version 6.%1</b></td><td><ul>").arg(version);
    for (int change = 1; change <= 8; ++change)
      versions += QString(
                      "<li>Change %1: the menu lists the modes of every display sooner, and "
                      "remembers the last one chosen.</li>")
                      .arg(change);
    versions += "</ul></td></tr>";
  }
  return "<div class='releasenotes'><table>" + versions + "</table></div>";
}

// A notice of 17,800 characters of ordinary kanji and kana.
inline QString JapaneseNotice() {
  QString text;
  while (text.size() < 17'800)
    text += QString::fromUtf8(
        "新しい版では、画面の解像度とリフレッシュレートをメニューから素早く切り替えられます。"
        "設定はディスプレイごとに保存され、次の起動でも使われます。");
  return QString::fromUtf8("<h2>お知らせ</h2><p>") + text +
         QString::fromUtf8("</p><p>以上です。</p>");
}
