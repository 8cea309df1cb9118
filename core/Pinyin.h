#pragma once
#include <QString>
#include <QStringList>

// Upper-case pinyin initials, one per Chinese character, each read in the phrase it belongs to
// (longest match over fcitx5's dictionary, then the character's most common reading, then ICU).
// ASCII letters and digits pass through (upper-cased), other characters with a Latin reading give
// their first letter, the rest is dropped. "长沙银行" → "CSYH", "IBM中国" → "IBMZG".
QString PinyinInitials(const QString& text);

// The same for a person's name (姓名): its first character, or a compound surname such as 欧阳 or
// 尉迟, is read as a surname ("曾" zeng, "单" shan, "万俟" mo qi), the given name as above.
QString PersonNameInitials(const QString& name);

// The reading of each Chinese character of `text` in lower-case ASCII ("徐国华" → xu, guo, hua), by
// ICU's usual reading; other characters give nothing.
QStringList PinyinSyllables(const QString& text);
