#pragma once
// What the reading of a business card gives: the recognised lines with where they stand on the
// card, and the contact fields taken from them.
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace Scan {

struct TextLine {
    QString text;         // as recognised, one line of the card
    QRect box;            // on the upright image, in its pixels
    float confidence = 0; // 0 … 100, the recogniser's mean for the line's words
};

struct CardText {
    QImage image;          // the card upright, as it was read (grey, scaled); null on error
    int rotation = 0;      // 0, 90, 180 or 270: how far the input was turned to make it upright
    QList<TextLine> lines; // in reading order
    QString error;         // plain words when the input could not be read at all
};

enum class Field {
    Name,       // 姓名
    Company,    // 所属企业
    Department, // 部门
    Title,      // 职务
    Mobile,     // 手机号码
    Phone,      // 办公电话
    Fax,        // 公司传真
    Email,      // 电子信箱
    Web,        // kept in 备注 (联系人 has no web column)
    PostCode,   // 邮政编码
    Address,    // 家庭住址
    Im,         // ＩＭ通讯 (QQ / 微信)
    Note,       // 备注: a Latin name line and what else is worth keeping
};

struct FoundField {
    Field field = Field::Note;
    QString value;
    QRect box;           // where on the upright image it came from
    bool unsure = false; // the rule or the recogniser was not confident: the user should check
};

struct CardFields {
    QList<FoundField> fields;
    // The first value found for `f`, or an empty string. Only Note comes more than once: a second
    // mobile, phone or e-mail is noted there ("手机: …"); QQ and 微信 share one ＩＭ通讯 ("QQ:1; 微信:a").
    QString value(Field f) const;
    const FoundField* find(Field f) const;
    QStringList values(Field f) const; // every value of `f`, in reading order
};

// The fields of a card from its recognised lines. `companies` are the names of 企业 already
// stored: a line that matches one (allowing for a few misread characters) is that company.
CardFields extractFields(const QList<TextLine>& lines, const QStringList& companies = {});

} // namespace Scan
