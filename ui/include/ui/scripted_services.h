#pragma once
// Test implementations of the interactive services: each answers from a script the test fills
// in beforehand and records every request, so a test asserts both what the code asked and how it
// reacted to the answer. When the script runs out, file dialogs answer "cancelled", message
// boxes their escape answer and the launcher "started"; the request is recorded all the same.

#include <deque>
#include <vector>

#include "ui/services.h"

namespace ui {

class ScriptedFileDialogs final : public FileDialogs {
public:
    std::optional<QString> choose(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<QStringList> chooseMany(QWidget* parent, const FileDialogRequest& request) override;

    // Single and multiple choices keep separate scripts so a test states which dialog it expects;
    // both record into `requests` in call order.
    std::deque<std::optional<QString>> answers;
    std::deque<std::optional<QStringList>> manyAnswers;
    std::vector<FileDialogRequest> requests;
};

class ScriptedMessageBoxes final : public MessageBoxes {
public:
    MessageAnswer ask(QWidget* parent, const MessageRequest& request) override;

    std::deque<MessageAnswer> answers;
    std::vector<MessageRequest> requests;
};

class ScriptedLauncher final : public CommandLauncher {
public:
    bool start(const QString& commandLine) override;

    std::deque<bool> answers;
    std::vector<QString> commandLines;
};

// The three together, for code that takes Services.
struct ScriptedServices {
    ScriptedFileDialogs files;
    ScriptedMessageBoxes messages;
    ScriptedLauncher launcher;

    Services services() { return Services{files, messages, launcher}; }
};

} // namespace ui
