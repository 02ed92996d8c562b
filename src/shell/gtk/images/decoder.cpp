#include "shell/gtk/images/decoder.hpp"

#include <dlfcn.h>
#include <gio/gio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "shell/gtk/glib/gobject_ptr.hpp"
#include "shell/gtk/glib/guard.hpp"

namespace keluna::shell::gtk {

namespace decoding = bridge::decoding;

namespace {

// The reply is read in pieces of this size, so the shell holds no more than the reply's bound
// (plus one piece) whatever a decoder writes.
constexpr gsize kReadPiece = 256 * 1024;

// The data as a file in memory, read from its start: the decoder's standard input. A pipe would
// need a writer that waits for the decoder to read, and one that ends early would send the
// shell SIGPIPE; a memory file is written at once and read at the decoder's pace.
Result<int> data_file(const std::vector<std::uint8_t>& data) {
    const int fd = ::memfd_create("keluna-image-data", MFD_CLOEXEC);
    if (fd < 0) {
        return Error{std::string("the image's data could not be handed to its decoder: ") +
                     std::strerror(errno)};
    }
    for (std::size_t at = 0; at < data.size();) {
        const ssize_t written = ::write(fd, data.data() + at, data.size() - at);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const int error = errno;
            ::close(fd);
            return Error{std::string("the image's data could not be handed to its decoder: ") +
                         std::strerror(error)};
        }
        at += static_cast<std::size_t>(written);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

}  // namespace

struct ImageDecoder::State : std::enable_shared_from_this<State> {
    struct Job {
        std::vector<std::uint8_t> data;  // until the decoder starts
        decoding::Decoded done;
        GObjectPtr<GSubprocess> process;
        GObjectPtr<GCancellable> cancellable = adopt_object(g_cancellable_new());
        std::vector<std::uint8_t> reply;
        bool read_all = false;  // the reply's end, a read error, or more than a reply may be
        bool too_long = false;  // more than a reply may be
        std::optional<int> wait_status;
        bool timed_out = false;
        guint timer = 0;
    };

    // What an asynchronous call of a job's carries back: the job is found again by its number,
    // and not at all once it ended or was abandoned.
    struct Ticket {
        std::weak_ptr<State> state;
        std::uint64_t job;
    };

    State(std::string program, decoding::Limits limits)
        : program(std::move(program)), limits(limits) {}

    ~State() {
        for (auto& [number, job] : jobs) {
            stop(*job);
        }
    }

    const std::string program;
    const decoding::Limits limits;
    decoding::Schedule schedule;
    std::map<std::uint64_t, std::unique_ptr<Job>> jobs;
    std::uint64_t next = 1;

    Ticket* ticket(std::uint64_t number) { return new Ticket{weak_from_this(), number}; }

    // The job a ticket names, if it is still on.
    static std::pair<std::shared_ptr<State>, Job*> find(const Ticket& ticket) {
        auto state = ticket.state.lock();
        if (!state) {
            return {nullptr, nullptr};
        }
        const auto found = state->jobs.find(ticket.job);
        if (found == state->jobs.end()) {
            return {nullptr, nullptr};
        }
        return {state, found->second.get()};
    }

    std::uint64_t add(std::vector<std::uint8_t> data, decoding::Decoded done) {
        const std::uint64_t number = next++;
        auto job = std::make_unique<Job>();
        job->data = std::move(data);
        job->done = std::move(done);
        jobs.emplace(number, std::move(job));
        switch (schedule.admit(number)) {
            case decoding::Schedule::Admission::run:
                start(number);
                break;
            case decoding::Schedule::Admission::wait:
                break;
            case decoding::Schedule::Admission::refuse:
                tell_soon(number, Error{std::string(decoding::kTooManyAtOnce)});
                break;
        }
        return number;
    }

    void start(std::uint64_t number) {
        Job& job = *jobs.at(number);
        auto input = data_file(job.data);
        job.data = {};
        if (!input) {
            tell_soon(number, input.error());
            return;
        }
        g_autoptr(GSubprocessLauncher) launcher =
            g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
                G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
        // Nothing of the shell's environment reaches the decoder: it reads no setting of the
        // user's, and its messages are in English, as the shell's answers to pages are.
        const char* const nothing[] = {nullptr};
        g_subprocess_launcher_set_environ(launcher, const_cast<char**>(nothing));
        g_subprocess_launcher_set_cwd(launcher, "/");
        g_subprocess_launcher_take_stdin_fd(launcher, input.value());
        const std::string cpu = std::to_string(limits.cpu_time.count());
        const std::string memory = std::to_string(limits.memory_bytes);
        const char* const argv[] = {program.c_str(), cpu.c_str(), memory.c_str(), nullptr};
        g_autoptr(GError) error = nullptr;
        job.process = adopt_object(g_subprocess_launcher_spawnv(launcher, argv, &error));
        if (!job.process) {
            tell_soon(number, Error{std::string("the image decoder could not be started: ") +
                                    (error != nullptr ? error->message : "")});
            return;
        }
        g_subprocess_wait_async(job.process.get(), job.cancellable.get(), &State::on_ended,
                                ticket(number));
        read_more(number, job);
        job.timer = g_timeout_add_full(
            G_PRIORITY_DEFAULT,
            static_cast<guint>(std::clamp<long long>(limits.wall_time.count(), 0, G_MAXINT)),
            &State::on_timeout, ticket(number),
            [](gpointer data) { delete static_cast<Ticket*>(data); });
    }

    void read_more(std::uint64_t number, Job& job) {
        g_input_stream_read_bytes_async(g_subprocess_get_stdout_pipe(job.process.get()), kReadPiece,
                                        G_PRIORITY_DEFAULT, job.cancellable.get(), &State::on_read,
                                        ticket(number));
    }

    static void on_read(GObject* stream, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
        guarded("reading an image decoder's reply", [&] {
            g_autoptr(GBytes) piece =
                g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, nullptr);
            auto [state, job] = find(*ticket);
            if (job == nullptr) {
                return;
            }
            gsize size = 0;
            const auto* bytes =
                piece != nullptr ? static_cast<const std::uint8_t*>(g_bytes_get_data(piece, &size))
                                 : nullptr;
            if (size == 0) {
                job->read_all = true;
            } else if (job->reply.size() + size > decoding::kMaxReplyBytes) {
                // More than any reply may be: nothing of it is taken, and the decoder ends.
                job->read_all = true;
                job->too_long = true;
                job->reply = {};
                g_subprocess_force_exit(job->process.get());
            } else {
                job->reply.insert(job->reply.end(), bytes, bytes + size);
                state->read_more(ticket->job, *job);
                return;
            }
            state->tell_if_over(ticket->job, *job);
        });
    }

    static void on_ended(GObject* process, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
        guarded("hearing an image decoder's end", [&] {
            const bool waited =
                g_subprocess_wait_finish(G_SUBPROCESS(process), result, nullptr) != FALSE;
            auto [state, job] = find(*ticket);
            if (job == nullptr || !waited) {
                return;
            }
            job->wait_status = g_subprocess_get_status(G_SUBPROCESS(process));
            state->tell_if_over(ticket->job, *job);
        });
    }

    static gboolean on_timeout(gpointer data) {
        const auto* ticket = static_cast<const Ticket*>(data);
        guarded("ending an image decoder that took too long", [&] {
            auto [state, job] = find(*ticket);
            if (job == nullptr) {
                return;
            }
            job->timer = 0;
            job->timed_out = true;
            g_subprocess_force_exit(job->process.get());
        });
        return G_SOURCE_REMOVE;
    }

    // Once the decoder has ended and its reply is read: its outcome.
    void tell_if_over(std::uint64_t number, Job& job) {
        if (!job.wait_status || !job.read_all) {
            return;
        }
        if (job.too_long && !job.timed_out) {
            tell(number, Error{std::string(decoding::kUnreadableReply)});
            return;
        }
        tell(number, decoding::outcome({job.timed_out, *job.wait_status}, job.reply));
    }

    // Ends the job, lets the next one run, and tells the outcome: last, for whoever hears it
    // may abandon other decodes or end this decoder's owner.
    void tell(std::uint64_t number, Result<bridge::Image> outcome) {
        const std::unique_ptr<Job> job = take_out(number);
        if (job && job->done) {
            job->done(std::move(outcome));
        }
    }

    // A refusal known at once is told from the main loop, as every outcome is.
    void tell_soon(std::uint64_t number, Error refusal) {
        struct Later {
            Ticket ticket;
            Error refusal;
        };
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* later = static_cast<Later*>(data);
                guarded("refusing an image", [&] {
                    if (auto [state, job] = find(later->ticket); job != nullptr) {
                        state->tell(later->ticket.job, later->refusal);
                    }
                });
                return G_SOURCE_REMOVE;
            },
            new Later{Ticket{weak_from_this(), number}, std::move(refusal)},
            [](gpointer data) { delete static_cast<Later*>(data); });
    }

    // The job is over or abandoned: its next waiting one runs.
    void make_room(std::uint64_t number) {
        if (const auto next = schedule.end(number)) {
            start(*next);
        }
    }

    void abandon(std::uint64_t number) { (void)take_out(number); }

    // The job leaves the list, its process is stopped and the next waiting one runs; null when
    // it had already ended.
    std::unique_ptr<Job> take_out(std::uint64_t number) {
        const auto found = jobs.find(number);
        if (found == jobs.end()) {
            return nullptr;
        }
        std::unique_ptr<Job> job = std::move(found->second);
        jobs.erase(found);
        stop(*job);
        make_room(number);
        return job;
    }

    // The decoder is killed (the child watch of its process reaps it) and whatever was asked of
    // it is called off.
    static void stop(Job& job) {
        g_cancellable_cancel(job.cancellable.get());
        if (job.timer != 0) {
            g_source_remove(job.timer);
            job.timer = 0;
        }
        if (job.process && !job.wait_status) {
            g_subprocess_force_exit(job.process.get());
        }
    }
};

namespace {

class Handle final : public decoding::Decoding {
public:
    Handle(std::weak_ptr<ImageDecoder::State> state, std::uint64_t job)
        : state_(std::move(state)), job_(job) {}
    ~Handle() override {
        if (auto state = state_.lock()) {
            state->abandon(job_);
        }
    }

private:
    std::weak_ptr<ImageDecoder::State> state_;
    std::uint64_t job_;
};

}  // namespace

ImageDecoder::ImageDecoder(std::string program, decoding::Limits limits)
    : state_(std::make_shared<State>(std::move(program), limits)) {}

ImageDecoder::~ImageDecoder() = default;

std::unique_ptr<decoding::Decoding> ImageDecoder::decode(std::vector<std::uint8_t> data,
                                                         decoding::Decoded done) {
    const std::uint64_t job = state_->add(std::move(data), std::move(done));
    return std::make_unique<Handle>(state_, job);
}

std::size_t ImageDecoder::running() const noexcept {
    return state_->schedule.running();
}

std::size_t ImageDecoder::waiting() const noexcept {
    return state_->schedule.waiting();
}

std::string decoder_beside_module() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&decoder_beside_module), &info) == 0 ||
        info.dli_fname == nullptr || info.dli_fname[0] != '/') {
        return {};  // no decoder starts: every decode is refused
    }
    return (std::filesystem::path(info.dli_fname).parent_path() / decoding::kDecoderFile).string();
}

}  // namespace keluna::shell::gtk
