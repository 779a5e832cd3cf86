/*
 * Appends timestamped lines to a log file and moves the file aside once a line would push it past
 * the size limit. open() and write() take the mutex; reopen() and rotate() run with it already
 * held and must not lock it again. Until open() has succeeded, write() drops its message without
 * reporting anything.
 */
#include "sim/log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/safe_file.h"

namespace sim {
namespace {

std::string timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

LogFile::LogFile(std::filesystem::path file, std::size_t limit) : file_(std::move(file)), limit_(limit) {}

LogFile::~LogFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool LogFile::open(std::string& error)
{
    std::lock_guard lock(mutex_);
    return reopen(error);
}

bool LogFile::reopen(std::string& error)
{
    if (fd_ >= 0)
        ::close(fd_);
    std::error_code failure;
    fd_ = platform::openForAppend(file_, platform::kPrivateFileMode, failure);
    if (fd_ < 0) {
        error = "cannot open the log " + file_.string() + ": " + failure.message();
        return false;
    }
    // Lines already in the file count towards the limit, so it also holds across restarts.
    struct stat st {};
    size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    return true;
}

// Only one older file is kept, because rename replaces an existing ".1". Until reopen() runs, fd_
// still refers to the file that was moved.
void LogFile::rotate()
{
    std::filesystem::path previous = file_;
    previous += ".1";
    // rename never follows a link: a link at either name is moved or replaced as itself.
    if (::rename(file_.c_str(), previous.c_str()) != 0)
        return; // keep appending to the current file rather than lose lines
    std::string ignored;
    reopen(ignored);
}

void LogFile::write(std::string_view message)
{
    std::lock_guard lock(mutex_);
    if (fd_ < 0)
        return;
    std::string line = timestamp() + " nubrexd[" + std::to_string(::getpid()) + "]: ";
    line.append(message);
    line.push_back('\n');
    // An empty file is not rotated, so a line longer than the limit still gets written.
    if (size_ > 0 && size_ + line.size() > limit_) {
        rotate();
        if (fd_ < 0)
            return;
    }
    // The kernel may accept only part of the line, so size_ grows by what was actually written.
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        rest.remove_prefix(static_cast<std::size_t>(n));
        size_ += static_cast<std::size_t>(n);
    }
}

} // namespace sim
