#pragma once
// The words that tell what a line of a business card is: firm endings, department and title words,
// address words, common surnames, and their English counterparts.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Scan::CardWords {

inline bool isHan(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xF900 && u <= 0xFAFF);
}

// How much `s` (Chinese, spaces removed) reads like an address: 2 or more is one (北京市朝阳区,
// 建国路88号), 1 a part of one (国贸大厦).
int addressScore(const QString& s);

// Where a firm's name in `s` ends (有限公司, 集团, 研究院, 银行 … with at least two characters before
// it), the last such place; 0 for none.
qsizetype companyEnd(const QString& s);

bool containsTitle(const QString& s);   // 经理, 总监, 工程师 …
bool isDepartment(const QString& s);    // 销售部, 研发中心, 财务处 …
qsizetype titleSplit(const QString& s); // 销售部经理 → 3 (the department's length), else 0

// A whole title: department words and modifiers before title words (高级工程师, 销售部总经理, 总经理助理),
// and nothing else (not 张伟经理).
bool isTitlePhrase(const QString& s);

enum class WordKind { Title, Department, Name, Other };
// One Chinese word alone: a title (with or without its department), a department, something that
// may be a person's name (2–4 characters, no common word), or other.
WordKind wordKind(const QString& s);

bool startsWithSurname(const QString& name); // a common surname, 欧阳 and the like included

bool isEnglishCompany(const QString& s); // ending in Co., Ltd., Inc., Group, GmbH …
bool isEnglishTitle(const QString& s);
bool isEnglishDepartment(const QString& s);
bool isEnglishAddress(const QString& s);
bool isLatinName(const QString& s); // "Zhang Wei", "David Chen": two or three capitalised words
// Where a Latin name at the start of `s` ends when a title or a wide gap follows it ("Wei Zhang
// Project Manager", "Wenbo Ma  CTO"); 0 when none.
qsizetype latinNameEnd(const QString& s);
QString withoutHonorific(const QString& name); // "Dr. Emily Watson" → "Emily Watson"

// Han text checked against the Latin on the same card, which is read far more surely: the mail and
// web domains and an English line spell the company's and the person's names in pinyin.
// The letter runs of four or more in `texts`, in lower case, each once; runs joined by a dot, dash,
// underscore or space also as one.
QStringList latinWords(const QStringList& texts);
// For each Han character of `text`, whether the words bear it out: it is in a run of two or more
// whose pinyin one word spells (杭州鼎盛 in "hangzhou", "dingsheng"; 易 in 杭州易盛 is not).
QList<bool> speltInLatin(const QString& text, const QStringList& words);
// Whether one word spells the pinyin of some Han character of `text` (of three letters or more).
bool sharesSyllable(const QString& text, const QStringList& words);

} // namespace Scan::CardWords
