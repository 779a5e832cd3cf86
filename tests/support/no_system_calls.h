#pragma once
// Runs code the way an audio thread must run it, without a single system call: in a forked
// child, under a filter that kills the child on any call but its own exit. What the code needs
// must be set up before (the child shares it as the fork copied it; shared mappings stay shared,
// so a parent may go on writing into one the code reads).

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <iterator>
#include <string>

namespace testsupport {

class NoSystemCalls {
public:
    // Starts `body` in the child; it returns in the parent at once.
    template <typename Body> explicit NoSystemCalls(Body body) : child_(::fork())
    {
        if (child_ != 0)
            return;
        if (!onlyExitAllowed())
            ::_exit(2);
        body();
        ::syscall(SYS_exit_group, 0);
    }

    // Whether the child has ended; never blocks.
    bool ended()
    {
        if (child_ > 0 && !status_ && ::waitpid(child_, &waited_, WNOHANG) == child_)
            status_ = true;
        return child_ < 0 || status_;
    }

    // Waits for the child: empty when the body ran to its end, else what stopped it.
    std::string verdict()
    {
        if (child_ < 0)
            return "cannot fork";
        if (!status_ && ::waitpid(child_, &waited_, 0) != child_)
            return "cannot wait for the child";
        status_ = true;
        const int status = waited_;
        if (WIFSIGNALED(status))
            return "killed by signal " + std::to_string(WTERMSIG(status)) +
                   (WTERMSIG(status) == SIGSYS ? " (a system call)" : "");
        if (WEXITSTATUS(status) == 2)
            return "the filter could not be installed";
        return WEXITSTATUS(status) == 0 ? std::string()
                                        : "exit status " + std::to_string(WEXITSTATUS(status));
    }

private:
    static bool onlyExitAllowed()
    {
        sock_filter program[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
               ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
    }

    pid_t child_;
    bool status_ = false; // waited_ holds the child's status
    int waited_ = 0;
};

} // namespace testsupport
