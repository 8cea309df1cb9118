/*
 * Recomputes stored pinyin initials in two phases. planInitials reads the companies and contacts
 * and collects those whose initials differ. The user confirms the counts, and then applyInitials
 * writes the plan. Each phase runs under a busy cursor scoped to its own block, so the cursor is
 * restored before any message box opens.
 */
#include "ui/lists/RebuildInitials.h"

#include "core/Prompt.h"
#include "records/Initials.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
const QString kCaption = QStringLiteral("重新生成拼音首拼");

// A busy cursor while the file is read or written. Rewriting 100 000 companies and 100 000
// contacts takes about two seconds (bench/pinyin), too short for a progress box to be worth it.
class BusyCursor {
public:
    // The cursor is restored in the destructor, including on early exit. Each set is paired with
    // exactly one restore.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};
} // namespace

void RebuildInitials() {
    QString error;
    std::optional<Records::InitialsPlan> plan;
    {
        BusyCursor busy;
        plan = Records::planInitials(&error);
    }
    // On a failed read, nothing was written and the reason comes back in error.
    if (!plan) {
        Prompt::error(QStringLiteral("无法读取记录，拼音首拼没有改变：") + error);
        return;
    }
    // An empty plan asks nothing and writes nothing.
    if (plan->size() == 0) {
        Prompt::message(QStringLiteral("所有记录的拼音首拼都与名称相符，没有需要改变的记录。"), kCaption,
                        Prompt::Icon::Information);
        return;
    }
    const QString question =
        QStringLiteral("将有 %1 条记录的拼音首拼改变（企业 %2 条，联系人 %3 条），是否继续？")
            .arg(plan->size())
            .arg(plan->companies.size())
            .arg(plan->contacts.size());
    // Cancelling leaves every record as it was.
    if (Prompt::message(question, kCaption, Prompt::Icon::Question, Prompt::Buttons::OkCancel) !=
        Prompt::Answer::Ok)
        return;
    Records::BatchResult r;
    {
        BusyCursor busy;
        r = Records::applyInitials(*plan);
    }
    if (r.ok)
        Prompt::message(QStringLiteral("已重新生成 %1 条记录的拼音首拼。").arg(plan->size()), kCaption,
                        Prompt::Icon::Information);
    else
        Prompt::message(QStringLiteral("重新生成拼音首拼失败：%1\n数据库没有改动。").arg(r.message), kCaption,
                        Prompt::Icon::Warning);
}
