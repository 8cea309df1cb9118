#include "tests/support/MessagePrompt.h"

#include <QTest>

MessagePrompt::MessagePrompt() {
    Prompt::install(this);
}
MessagePrompt::~MessagePrompt() {
    Prompt::install(nullptr);
}

QStringList MessagePrompt::texts() const {
    QStringList out;
    for (const auto& r : records)
        if (r.kind == Record::Message)
            out << r.text;
    return out;
}

QList<MessagePrompt::Record> MessagePrompt::messages() const {
    QList<Record> out;
    for (const auto& r : records)
        if (r.kind == Record::Message)
            out << r;
    return out;
}

Prompt::Answer MessagePrompt::message(const QString& text, const QString& caption, Prompt::Icon icon,
                                      Prompt::Buttons buttons) {
    records.append({Record::Message, text, caption, icon, buttons, {}});
    if (!m_answers.empty()) {
        const auto a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    // Unscripted: the first button.
    return buttons == Prompt::Buttons::YesNo || buttons == Prompt::Buttons::YesNoCancel ? Prompt::Answer::Yes
                                                                                        : Prompt::Answer::Ok;
}

std::optional<QString> MessagePrompt::input(const QString& text, const QString& caption, const QString&,
                                            bool password) {
    records.append(
        {Record::Input, text, caption, Prompt::Icon::None, Prompt::Buttons::OkCancel, {}, password});
    // An empty queue and a queued nullopt both answer as a cancelled box; a queued string, even an
    // empty one, is returned as typed.
    if (m_inputs.empty())
        return std::nullopt;
    const bool given = m_inputs.front().has_value();
    const QString answer = given ? *m_inputs.front() : QString();
    m_inputs.pop_front();
    if (!given)
        return std::nullopt;
    return answer;
}

int MessagePrompt::exec(QDialog&) {
    records.append({Record::Dialog, {}, {}, Prompt::Icon::None, Prompt::Buttons::Ok, {}});
    // qFail marks the test failed and returns, so the caller still receives 0, a rejected dialog.
    QTest::qFail("a modal dialog was opened; window tests use FakePrompt from tests/support/gui", __FILE__,
                 __LINE__);
    return 0; // QDialog::Rejected
}
