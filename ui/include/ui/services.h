#pragma once
// The interactive services pages and dialogs use that a test must be able to script: choosing a
// file, asking the user in a message box, and starting another program from a command line.
//
// Code takes these as references (usually bundled in Services) so a program passes the Qt
// implementations (makeQtServices) and a test passes the scripted ones (scripted_services.h).
// All calls run on the UI thread. The dialog calls block in a nested event loop until the user
// answers; the launcher returns as soon as the program has been started (or failed to start).

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace ui {

struct FileDialogRequest {
    // OpenMany is for chooseMany: the user may pick several existing files at once.
    enum class Mode { Open, Save, OpenMany };
    Mode mode = Mode::Open;
    QString caption;
    QString directory;            // where the dialog starts; empty: the current directory
    QString fileName;             // suggested name (Save) or pre-selected file
    QString filter;               // Qt filter form, e.g. "Playlists (*.pla);;All files (*)"
    QString defaultSuffix;        // appended to a typed name without one, e.g. "pla"
    bool confirmOverwrite = true; // Save: ask before replacing an existing file
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen path, or nullopt when the user cancelled.
    virtual std::optional<QString> choose(QWidget* parent, const FileDialogRequest& request) = 0;
    // The chosen existing files in the order the dialog gives them (never empty), or nullopt
    // when the user cancelled. The request's mode is ignored: this always opens.
    virtual std::optional<QStringList> chooseMany(QWidget* parent, const FileDialogRequest& request) = 0;
};

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry };

struct MessageRequest {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // The button the user pressed; closing the box counts as Cancel (Ok for an Ok-only box, No
    // for Yes/No).
    virtual MessageAnswer ask(QWidget* parent, const MessageRequest& request) = 0;
};

class CommandLauncher {
public:
    virtual ~CommandLauncher() = default;
    // Starts the program a command line names, with its arguments, without a shell: no
    // expansion, redirection or pipes; quoting follows the usual rules (double quotes group,
    // "" inside quotes is one quote). Does not wait for the program. False when the line is
    // empty or the program cannot be started (not found, not executable).
    virtual bool start(const QString& commandLine) = 0;
};

// What a dialog is given.
struct Services {
    FileDialogs& files;
    MessageBoxes& messages;
    CommandLauncher& launcher;
};

// The real services: QFileDialog, QMessageBox and QProcess::startDetached. Owns the three.
class QtServices {
public:
    QtServices();
    ~QtServices();
    Services services();

private:
    std::unique_ptr<FileDialogs> files_;
    std::unique_ptr<MessageBoxes> messages_;
    std::unique_ptr<CommandLauncher> launcher_;
};

// Splits a command line into program and arguments as CommandLauncher::start does.
QStringList splitCommandLine(const QString& commandLine);

} // namespace ui
