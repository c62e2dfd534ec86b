"""Long pages of ordinary text, of the sizes the maker's notices and release
notes have (as tests/support/OrdinaryPages.h makes them for the unit tests).

Usage: long_pages.py notes   (the release notes of 30 versions in one table)
       long_pages.py notice  (a notice of 17,800 characters of kanji and kana,
                              under an English heading that OCR reads)
"""
import sys


def thirty_versions():
    rows = []
    for version in range(30, 0, -1):
        changes = "".join(
            "<li>Change %d: the menu lists the modes of every display sooner, and "
            "remembers the last one chosen.</li>" % change for change in range(1, 9))
        rows.append("<tr><td><b>Version 6.%d</b></td><td><ul>%s</ul></td></tr>"
                    % (version, changes))
    return "<div class='releasenotes'><table>%s</table></div>" % "".join(rows)


def japanese_notice():
    # In paragraphs of a few lines each, as a notice is written: also a slow
    # (sanitized) build lays out more of it than its box holds.
    sentences = ("新しい版では、画面の解像度とリフレッシュレートをメニューから素早く切り替えられます。"
                 "設定はディスプレイごとに保存され、次の起動でも使われます。")
    paragraphs = []
    total = 0
    while total < 17800:
        paragraphs.append(sentences * 4)
        total += len(sentences) * 4
    return "<h2>Notice</h2><h2>お知らせ</h2>%s<p>以上です。</p>" % "".join(
        "<p>%s</p>" % paragraph for paragraph in paragraphs)


sys.stdout.write({"notes": thirty_versions, "notice": japanese_notice}[sys.argv[1]]())
