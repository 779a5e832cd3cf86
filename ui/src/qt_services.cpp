// The services backed by Qt's own dialogs and process starting.
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>

#include "ui/services.h"

namespace ui {
namespace {

class QtFileDialogs final : public FileDialogs {
public:
    // Shows one dialog for both opening and saving, and waits for it. A cancelled dialog gives
    // nullopt, not an empty string.
    std::optional<QString> choose(QWidget* parent, const FileDialogRequest& request) override
    {
        QFileDialog dialog(parent, request.caption, request.directory, request.filter);
        const bool save = request.mode == FileDialogRequest::Mode::Save;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving has to accept a name that does not exist yet; opening takes existing files only.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // Qt adds this suffix to a typed name that has none.
        dialog.setDefaultSuffix(request.defaultSuffix);
        if (!request.confirmOverwrite)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        // The list is checked as well because front() needs at least one entry.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front();
    }

    // This dialog only opens files, so the request's mode, default suffix and overwrite setting
    // are not used.
    std::optional<QStringList> chooseMany(QWidget* parent, const FileDialogRequest& request) override
    {
        QFileDialog dialog(parent, request.caption, request.directory, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles();
    }
};

QMessageBox::StandardButtons standardButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    // Reached only by a value outside the cases above; the box then still has a button to close
    // it.
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

class QtMessageBoxes final : public MessageBoxes {
public:
    // Blocks until the box is answered, and answers only with a button that was on offer, even
    // when the box is closed another way.
    MessageAnswer ask(QWidget* parent, const MessageRequest& request) override
    {
        QMessageBox box(boxIcon(request.icon), request.caption, request.text,
                        standardButtons(request.buttons), parent);
        switch (box.exec()) {
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Retry:
            return MessageAnswer::Retry;
        // Cancel has no case of its own and lands here too. It passes both tests below, since
        // neither of those button sets contains it, and reaches the last return.
        default:
            break;
        }
        // Closed without a button: what the box's escape button stands for.
        if (request.buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        if (request.buttons == MessageButtons::YesNo)
            return MessageAnswer::No;
        return MessageAnswer::Cancel;
    }
};

class ProcessLauncher final : public CommandLauncher {
public:
    // True means that the process was started, not that it succeeded: it runs detached, can
    // outlive this program, and its exit code is not seen here. No shell takes part, so a pipe or
    // redirection sign is passed on as a plain argument.
    bool start(const QString& commandLine) override
    {
        QStringList parts = splitCommandLine(commandLine);
        // A blank command line has no parts, and takeFirst() must not be called on an empty list.
        if (parts.isEmpty())
            return false;
        const QString program = parts.takeFirst();
        return QProcess::startDetached(program, parts);
    }
};

} // namespace

QtServices::QtServices()
    : files_(std::make_unique<QtFileDialogs>()), messages_(std::make_unique<QtMessageBoxes>()),
      launcher_(std::make_unique<ProcessLauncher>())
{
}

QtServices::~QtServices() = default;

// The dialogs and the launcher stay owned by this QtServices.
Services QtServices::services()
{
    return Services{*files_, *messages_, *launcher_};
}

// Splits at spaces, except inside double quotes, which are removed: tool "a b" c gives the three
// parts tool, a b and c. The first part is what ProcessLauncher runs, so a program path with
// spaces needs quotes.
QStringList splitCommandLine(const QString& commandLine)
{
    return QProcess::splitCommand(commandLine);
}

} // namespace ui
