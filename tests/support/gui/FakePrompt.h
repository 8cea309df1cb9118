#pragma once
// The scripted prompt service of window tests: messages and input boxes as MessagePrompt, and a
// modal dialog shown and handed to a queued handler instead of blocking in exec().
#include "tests/support/MessagePrompt.h"

#include <deque>
#include <functional>

class FakePrompt final : public MessagePrompt {
public:
    // A handler acts on the open dialog (fill fields, click buttons). If the dialog is still
    // visible when the handler returns, it is rejected.
    using DialogHandler = std::function<void(QDialog&)>;

    void onDialog(DialogHandler h) { m_dialogs.push_back(std::move(h)); }
    bool allUsed() const override { return MessagePrompt::allUsed() && m_dialogs.empty(); }

    int exec(QDialog& dialog) override;

private:
    std::deque<DialogHandler> m_dialogs;
};
