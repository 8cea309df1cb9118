#pragma once
// Contacts as vCard files: 2.1, 3.0 and 4.0 read (RFC 2426, RFC 6350 and the older 2.1 text with
// its quoted-printable values and character sets), 4.0 written.
//
// The mapping both ways: FN/N ↔ 姓名; TEL cell/home/work/fax ↔ 手机号码/家庭电话/办公电话/公司传真;
// EMAIL ↔ 电子信箱; ADR (home) ↔ 家庭住址, 城市, 邮政编码, 国家 (its region ↔ 地区 when the card has
// no area of ours); BDAY ↔ 生日; ORG ↔ 所属企业 and 部门; TITLE ↔ 职务; NOTE ↔ 备注; IMPP ↔ ＩＭ通讯;
// CATEGORIES ↔ 性质 ("/"-joined); GENDER ↔ 性别. 姓名首拼, 生日提醒, 爱好, 特长 and 地区 travel as
// X-TOBRIN-… properties. A property absent reads as Null, present and empty as "". 企业编号 is a
// number of one database only and is not written: the import finds the company by its name.
#include "interop/ImportRow.h"

#include <QByteArray>
#include <functional>

namespace Interop {

// Whether the bytes start like a vCard file (after a byte order mark and blank lines).
bool looksLikeVCard(const QByteArray& bytes);

// Every card of the file, in file order. A card that cannot be read (no END:VCARD, a line that is
// not a property, an unknown character set, no name) is left out with its line and reason; the
// others are read. `error` is set only when the bytes hold no card at all.
ReadResult readVCard(const QByteArray& bytes);
// The same one card at a time: `took` gets each card as it is read, `result` the problems and the
// error (its rows stay as they were).
void readVCard(const QByteArray& bytes, const std::function<void(ImportRow&&)>& took, ReadResult& result);

// One card, vCard 4.0: UTF-8, CRLF line ends, lines folded at 75 octets, values escaped. The UID
// is made from the key when the record has one.
QByteArray writeVCard(const Records::ContactRecord& contact);

// A content line folded as vCard wants it: at most 75 octets a line, never inside a UTF-8
// sequence, each continuation starting with a space; CRLF after every part.
QByteArray foldLine(const QByteArray& line);

} // namespace Interop
