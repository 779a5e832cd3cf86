/*
 * Answers file dialogs, message boxes and launches from queues instead of a user: a call records
 * its request, then consumes the oldest queued answer. Answers must be queued before the call that
 * needs them. A queue that has run out is no error; the call falls back to cancelled, the escape
 * answer or a successful start.
 */
#include "ui/scripted_services.h"

namespace ui {
namespace {

template <class T> std::optional<T> takeFront(std::deque<T>& queue)
{
    if (queue.empty())
        return std::nullopt;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

MessageAnswer escapeAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    default:
        // Button sets other than the two above are taken to be cancellable.
        return MessageAnswer::Cancel;
    }
}

} // namespace

std::optional<QString> ScriptedFileDialogs::choose(QWidget*, const FileDialogRequest& request)
{
    requests.push_back(request);
    // The outer optional says an answer was queued, the inner one that a file was chosen; if
    // either is empty the result is cancelled.
    return takeFront(answers).value_or(std::nullopt);
}

std::optional<QStringList> ScriptedFileDialogs::chooseMany(QWidget*, const FileDialogRequest& request)
{
    requests.push_back(request);
    std::optional<QStringList> chosen = takeFront(manyAnswers).value_or(std::nullopt);
    // A real dialog cannot accept an empty selection; an empty scripted one means cancelled.
    if (chosen && chosen->isEmpty())
        return std::nullopt;
    return chosen;
}

MessageAnswer ScriptedMessageBoxes::ask(QWidget*, const MessageRequest& request)
{
    requests.push_back(request);
    return takeFront(answers).value_or(escapeAnswer(request.buttons));
}

bool ScriptedLauncher::start(const QString& commandLine)
{
    commandLines.push_back(commandLine);
    return takeFront(answers).value_or(true);
}

} // namespace ui
