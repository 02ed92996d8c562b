#include "shell/gtk/images/sandbox.hpp"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace keluna::shell::gtk {
namespace {

// The address space the process maps now, from /proc (read before the filter forbids opening).
Result<rlim_t> mapped_bytes() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages)) {
        return Error{"the process's size could not be read"};
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// CPU time used so far, whole seconds rounded up.
rlim_t used_cpu_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const rlim_t seconds = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
    return seconds + 1;
}

Status limit(int resource, rlim_t soft, rlim_t hard, const char* what) {
    const rlimit value{soft, hard};
    if (::setrlimit(resource, &value) != 0) {
        return Error{std::string("the decoder's ") + what +
                     " could not be bounded: " + std::strerror(errno)};
    }
    return {};
}

struct FilterDeleter {
    void operator()(void* filter) const { seccomp_release(filter); }
};

// The calls that decoding in memory makes: the data and the reply on the descriptors the
// process holds, memory, threads (the SVG decoder's filters run on a pool of threads), signals to
// itself (abort()), time and randomness. Anything else fails with EPERM.
constexpr int kAllowed[] = {
    SCMP_SYS(read),
    SCMP_SYS(readv),
    SCMP_SYS(pread64),
    SCMP_SYS(write),
    SCMP_SYS(writev),
    SCMP_SYS(close),
    SCMP_SYS(lseek),
    SCMP_SYS(fstat),
    SCMP_SYS(fcntl),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(mprotect),
    SCMP_SYS(madvise),
    SCMP_SYS(brk),
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(get_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(set_tid_address),
    SCMP_SYS(membarrier),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(getuid),
    SCMP_SYS(geteuid),
    SCMP_SYS(getgid),
    SCMP_SYS(getegid),
    SCMP_SYS(uname),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(sched_yield),
    SCMP_SYS(getrandom),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep),
    SCMP_SYS(getrusage),
    // Whether a file may be read, which the font library asks before it uses a font it has
    // open already (the decoder opens the fonts an SVG's text needs before it is confined).
    SCMP_SYS(access),
    SCMP_SYS(faccessat),
    SCMP_SYS(faccessat2),
};

Status add(scmp_filter_ctx filter, int call, unsigned count = 0,
           const scmp_arg_cmp* conditions = nullptr) {
    const int error = seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call, count, conditions);
    if (error != 0) {
        return Error{std::string("the decoder's system call filter could not be made: ") +
                     std::strerror(-error)};
    }
    return {};
}

Status install_filter() {
    const std::unique_ptr<void, FilterDeleter> filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
    if (!filter) {
        return Error{"the decoder's system call filter could not be made"};
    }
    for (const int call : kAllowed) {
        if (Status added = add(filter.get(), call); !added) {
            return added;
        }
    }
    // Threads, never new processes.
    const scmp_arg_cmp thread{0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD};
    // Signals to itself only (abort() raises SIGABRT with tgkill).
    const scmp_arg_cmp itself{0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid()), 0};
    // Its own limits, read and never set.
    const scmp_arg_cmp own[] = {{0, SCMP_CMP_EQ, 0, 0}, {2, SCMP_CMP_EQ, 0, 0}};
    // A thread's name, the one thing the thread pool sets.
    const scmp_arg_cmp name{0, SCMP_CMP_EQ, PR_SET_NAME, 0};
    // The facts of a descriptor it holds (fstat()), never of a file by its path.
    const scmp_arg_cmp held{3, SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH};
    const struct {
        int call;
        unsigned count;
        const scmp_arg_cmp* conditions;
    } conditional[] = {
        {SCMP_SYS(clone), 1, &thread},    {SCMP_SYS(tgkill), 1, &itself},
        {SCMP_SYS(prlimit64), 2, own},    {SCMP_SYS(prctl), 1, &name},
        {SCMP_SYS(newfstatat), 1, &held},
    };
    for (const auto& rule : conditional) {
        if (Status added = add(filter.get(), rule.call, rule.count, rule.conditions); !added) {
            return added;
        }
    }
    // clone3's flags are in memory the filter cannot read: the C library falls back to clone.
    if (int error = seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
        error != 0) {
        return Error{std::string("the decoder's system call filter could not be made: ") +
                     std::strerror(-error)};
    }
    // seccomp_load sets no_new_privs first (the library's default), which an unprivileged
    // process needs before it may install a filter.
    if (int error = seccomp_load(filter.get()); error != 0) {
        return Error{std::string("the decoder's system call filter could not be installed: ") +
                     std::strerror(-error)};
    }
    return {};
}

}  // namespace

Status confine_decoder(const bridge::decoding::Limits& limits) {
    auto mapped = mapped_bytes();
    if (!mapped) {
        return mapped.error();
    }
    const rlim_t memory = mapped.value() + static_cast<rlim_t>(limits.memory_bytes);
    const rlim_t cpu = used_cpu_seconds() + static_cast<rlim_t>(limits.cpu_time.count());
    const struct {
        int resource;
        rlim_t soft;
        rlim_t hard;
        const char* what;
    } bounds[] = {
        {RLIMIT_CORE, 0, 0, "core files"},
        {RLIMIT_AS, memory, memory, "memory"},
        {RLIMIT_CPU, cpu, cpu + 1, "CPU time"},
    };
    for (const auto& bound : bounds) {
        if (Status bounded = limit(bound.resource, bound.soft, bound.hard, bound.what); !bounded) {
            return bounded;
        }
    }
    return install_filter();
}

}  // namespace keluna::shell::gtk
