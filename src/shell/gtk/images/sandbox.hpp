// The image decoder's confinement, which it puts on itself once its decoders are loaded and
// before it reads the data: from then on the process has a bounded amount of memory and CPU
// time, and no way to open a file, reach the network, start a program or touch another process.
//
// Why these mechanisms: they are the ones an unprivileged process has on every kernel Debian 12
// runs, in every session. Resource limits (setrlimit) and a seccomp filter (with no_new_privs)
// need no privilege and no configuration. Landlock would confine files too, but it is an LSM
// that a kernel may leave out of its boot list, and its network rules need a kernel newer than
// Debian 12's; user and network namespaces may be turned off by the system's settings, inside
// containers, or by an LSM policy. The seccomp filter lets through only the calls that decoding
// in memory needs (reading and writing the descriptors the process holds, memory, threads,
// signals to itself, time): open, socket, execve, fork, kill, ptrace and everything else
// fail with EPERM. So the decoder reads nothing but the data it was handed on its standard
// input; its descriptors are that pipe, the pipe of its reply, and standard error.
#pragma once

#include "shell/bridge/image_decoding.hpp"
#include "shell/result.hpp"

namespace keluna::shell::gtk {

// Bounds the process's address space to what it maps now plus `limits.memory_bytes`, its CPU
// time to what it used so far plus `limits.cpu_time` (SIGXCPU, then SIGKILL a second later),
// writes no core file, and installs the seccomp filter. Fails, changing
// what it changed so far, when a limit or the filter cannot be set: the decoder then decodes
// nothing.
[[nodiscard]] Status confine_decoder(const bridge::decoding::Limits& limits);

}  // namespace keluna::shell::gtk
