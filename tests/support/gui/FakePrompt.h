#pragma once
// The scripted prompt service of window tests: messages and input boxes as MessagePrompt, and a
// modal dialog shown and handed to a queued handler instead of blocking in exec().
#include "tests/support/MessagePrompt.h"

#include <QCoreApplication>
#include <QDialog>
#include <deque>
#include <functional>

class FakePrompt final : public MessagePrompt {
public:
    // A handler acts on the open dialog (fill fields, click buttons). If the dialog is still
    // visible when the handler returns, it is rejected.
    using DialogHandler = std::function<void(QDialog&)>;

    void onDialog(DialogHandler h) { m_dialogs.push_back(std::move(h)); }
    bool allUsed() const override { return MessagePrompt::allUsed() && m_dialogs.empty(); }

    // Inline, so a program that links Qt Widgets through the windows it drives needs no more
    // than tobrin_test_support (the benchmarks do).
    int exec(QDialog& dialog) override {
        records.append({Record::Dialog, dialog.windowTitle(), {}, Prompt::Icon::None, Prompt::Buttons::Ok,
                        dialog.objectName()});
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        QCoreApplication::processEvents();
        if (!m_dialogs.empty()) {
            auto h = std::move(m_dialogs.front());
            m_dialogs.pop_front();
            h(dialog);
        }
        if (dialog.isVisible())
            dialog.reject();
        QCoreApplication::processEvents();
        return dialog.result();
    }

private:
    std::deque<DialogHandler> m_dialogs;
};
