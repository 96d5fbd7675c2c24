#include "shader_check.h"

#include "platform/gl_api.h"
#include "platform/platform.h"
#include "shaders/program_check.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <new>
#include <string>
#include <vector>

extern char** environ;

namespace lamina {
namespace {

const char* const childCommand = "shader-check-child";

// The child's exit codes; a signal ends it otherwise.
constexpr int builtAndDrawn = 0;
constexpr int refusedByCompiler = 1;  // the parent compiles it again for the mapped messages
constexpr int outOfMemory = 3;
constexpr int noContext = 4;          // the check could not run; the parent builds unchecked

// What the child writes to its stdout, one letter before each step, so the parent knows how
// far it got: set up, vertex stage, fragment stage, link, draw.
constexpr char markSetUp = 's';
constexpr char markVertex = 'v';

constexpr size_t maxTextBytes = size_t(256) << 20;
constexpr size_t maxLogBytes = 64 << 10;

ShaderCheckLimits installedLimits;

// ---------------------------------------------------------------------------------------------
// Parent side.

struct ChildFiles {
    int in = -1, out = -1, err = -1;
    ~ChildFiles() {
        for (int fd : {in, out, err})
            if (fd >= 0) close(fd);
    }
};

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

std::string readFrom(int fd, size_t limit) {
    std::string bytes;
    if (lseek(fd, 0, SEEK_SET) != 0) return bytes;
    char buffer[4096];
    while (bytes.size() < limit) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

// Waits for pid until the deadline (none when seconds <= 0). False when the time ran out;
// the child is then still running.
bool waitUntil(pid_t pid, double seconds, int& status) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0 && errno != EINTR) {
            status = 0;
            break;
        }
        int waitMs = 2;  // without a pidfd (an old kernel): polled
        if (seconds > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now()).count();
            if (left <= 0) {
                if (pidfd >= 0) close(pidfd);
                return false;
            }
            waitMs = pidfd >= 0 ? int(std::min<long long>(left, 1000)) : std::min<int>(int(left), 2);
        } else if (pidfd >= 0) {
            waitMs = 1000;
        }
        if (pidfd >= 0) {
            pollfd ready{pidfd, POLLIN, 0};
            poll(&ready, 1, waitMs);
        } else {
            usleep(useconds_t(waitMs) * 1000);
        }
    }
    if (pidfd >= 0) close(pidfd);
    return true;
}

void warnUnchecked(const std::string& why) {
    static bool warned = false;
    if (warned) return;
    warned = true;
    std::fprintf(stderr, "lamina: the shader check did not run (%s); shaders are compiled "
                         "unchecked\n", why.c_str());
}

std::string trimmed(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// One check under way: the child and the memory files it reads and writes.
struct RunningCheck {
    pid_t pid = -1;
    ChildFiles files;
    std::chrono::steady_clock::time_point deadline;
    ShaderCheckLimits limits;
    std::string key;
    std::string vertexPath, fragmentPath;
};

// What a check found: problems that stop the build, or none (the program may be built here;
// also when the check could not run, which warnUnchecked has said).
using Verdict = std::vector<Demo::ShaderProblem>;

// Verdicts by the texts they were given, so a build after a check made in the background, or a
// program built again with the same texts, takes the verdict instead of a child.
std::string verdictKey(const std::string& vertexText, const std::string& fragmentText) {
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](const std::string& text) {
        for (const char c : text) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
        hash = (hash ^ 0xffu) * 1099511628211ull;
    };
    mix(vertexText);
    mix(fragmentText);
    return std::to_string(hash) + ":" + std::to_string(vertexText.size()) + ":" +
           std::to_string(fragmentText.size());
}

constexpr size_t maxVerdicts = 256;
std::map<std::string, Verdict> verdicts;

void keepVerdict(const std::string& key, Verdict verdict) {
    if (verdicts.size() >= maxVerdicts) verdicts.clear();
    verdicts[key] = std::move(verdict);
}

// Starts the child on the two texts; false (with the check skipped, said once) when it could
// not be started.
bool startCheck(const std::string& vertexText, const std::string& fragmentText,
                RunningCheck& check) {
    const ShaderCheckLimits& limits = check.limits;
    // The texts go in and the child's marks and log come back through memory files, so
    // neither side can block on the other and the parent reads them after the child is gone.
    ChildFiles& files = check.files;
    files.in = memfd_create("lamina-shader-texts", MFD_CLOEXEC);
    files.out = memfd_create("lamina-shader-marks", MFD_CLOEXEC);
    files.err = memfd_create("lamina-shader-log", MFD_CLOEXEC);
    if (files.in < 0 || files.out < 0 || files.err < 0) {
        warnUnchecked(std::string("memfd_create: ") + std::strerror(errno));
        return false;
    }
    const std::string header = std::to_string(vertexText.size()) + " " +
                               std::to_string(fragmentText.size()) + "\n";
    if (!writeAll(files.in, header) || !writeAll(files.in, vertexText) ||
        !writeAll(files.in, fragmentText) || lseek(files.in, 0, SEEK_SET) != 0) {
        warnUnchecked(std::string("writing the texts: ") + std::strerror(errno));
        return false;
    }

    // posix_spawn, not fork: this process has a GL context whose driver runs threads, and a
    // forked copy of it is not safe to use.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, files.in, 0);
    posix_spawn_file_actions_adddup2(&actions, files.out, 1);
    posix_spawn_file_actions_adddup2(&actions, files.err, 2);
    std::string memoryArgument = std::to_string(limits.megabytes);
    char* argv[] = {const_cast<char*>("lamina"), const_cast<char*>(childCommand),
                    const_cast<char*>("--memory"), memoryArgument.data(), nullptr};
    const int spawned = posix_spawn(&check.pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        check.pid = -1;
        warnUnchecked(std::string("posix_spawn: ") + std::strerror(spawned));
        return false;
    }
    using Clock = std::chrono::steady_clock;
    check.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(limits.seconds));
    return true;
}

// Stops a child that is still running and waits for it to be gone.
void killCheck(RunningCheck& check, int& status) {
    kill(check.pid, SIGKILL);
    while (waitpid(check.pid, &status, 0) < 0 && errno == EINTR) {
    }
    check.pid = -1;
}

// The verdict of a child that has ended (ended: by itself; otherwise it was stopped at the
// time limit).
Verdict verdictOf(RunningCheck& check, bool ended, int status) {
    const ShaderCheckLimits& limits = check.limits;
    const std::string marks = readFrom(check.files.out, 16);
    const std::string log = readFrom(check.files.err, maxLogBytes);
    if (marks.empty() || marks[0] != markSetUp) {
        warnUnchecked(ended ? "it could not make a GL context: " + log.substr(0, 200)
                            : "it could not make a GL context in time");
        return {};
    }
    const std::string& path = marks.back() == markVertex ? check.vertexPath : check.fragmentPath;
    const auto problem = [&](const std::string& message) {
        return Verdict{{path, 0, message}};
    };
    if (!ended)
        return problem("the shader compiler took longer than " + trimmed(limits.seconds) + " s");
    const bool memoryInLog = log.find("out of memory") != std::string::npos ||
                             log.find("bad_alloc") != std::string::npos;
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == builtAndDrawn || code == refusedByCompiler) return {};
        if (code == outOfMemory || memoryInLog)
            return problem("the shader compiler needed more than " +
                           std::to_string(limits.megabytes) + " MB");
        return problem("the shader compiler failed (exit status " + std::to_string(code) + ")");
    }
    if (WIFSIGNALED(status)) {
        if (memoryInLog && limits.megabytes > 0)
            return problem("the shader compiler needed more than " +
                           std::to_string(limits.megabytes) + " MB");
        return problem("the shader compiler crashed (signal " + std::to_string(WTERMSIG(status)) +
                       ")");
    }
    return {};
}

void prepareCheck(const Demo::ShaderSource& vertex, const Demo::ShaderSource& fragment,
                  RunningCheck& check) {
    check.limits = installedLimits;
    check.vertexPath = vertex.sources.path(0);
    check.fragmentPath = fragment.sources.path(0);
}

// The installed program check: a verdict known for these texts, or one a child gives now.
std::vector<Demo::ShaderProblem> checkInChild(const Demo::ShaderSource& vertex,
                                              const Demo::ShaderSource& fragment) {
    const std::string vertexText = vertex.text();
    const std::string fragmentText = fragment.text();
    const std::string key = verdictKey(vertexText, fragmentText);
    if (const auto known = verdicts.find(key); known != verdicts.end()) return known->second;

    RunningCheck check;
    prepareCheck(vertex, fragment, check);
    if (!startCheck(vertexText, fragmentText, check)) return {};
    int status = 0;
    const bool ended = waitUntil(check.pid, check.limits.seconds, status);
    if (ended)
        check.pid = -1;
    else
        killCheck(check, status);
    Verdict verdict = verdictOf(check, ended, status);
    keepVerdict(key, verdict);
    return verdict;
}

// ---------------------------------------------------------------------------------------------
// Child side.

size_t addressSpaceLimit = 0;  // bytes; 0: none
char alternateStack[64 << 10];

void mark(char step) { (void)!write(1, &step, 1); }

// A fatal signal is a memory failure when the last call that failed on this thread ran out
// of memory (errno is the interrupted thread's: Mesa dereferences the null that malloc gave
// it) or when less than a quarter of the address space is left (LLVM aborted on a failed
// allocation, which may have been large). Async-signal-safe calls only.
void onFatalSignal(int signalNumber) {
    if (errno == ENOMEM && addressSpaceLimit > 0) _exit(outOfMemory);
    if (addressSpaceLimit > 0) {
        const size_t quarter = addressSpaceLimit / 4;
        void* probe = mmap(nullptr, quarter, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (probe == MAP_FAILED) _exit(outOfMemory);
        munmap(probe, quarter);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// AddressSanitizer reserves terabytes of address space for its shadow memory at start, so a
// sanitised child under RLIMIT_AS could not start at all: there the memory limit is left off
// (the time limit still holds).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSpaceCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSpaceCanBeLimited = false;
#else
constexpr bool addressSpaceCanBeLimited = true;
#endif
#else
constexpr bool addressSpaceCanBeLimited = true;
#endif

void limitSelf(long megabytes) {
    // The limit is on address space, not on memory touched: every thread's malloc arena (64 MB
    // reserved each) and llvmpipe's rasteriser threads would take most of it before the
    // compiler starts. One arena and rasterising on the main thread leave it to the compiler;
    // neither changes what the compiler does.
    mallopt(M_ARENA_MAX, 1);
    setenv("LP_NUM_THREADS", "0", 1);
    const rlimit noCore{0, 0};  // a crashing compiler leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    if (megabytes > 0 && addressSpaceCanBeLimited) {
        addressSpaceLimit = size_t(megabytes) << 20;
        const rlimit space{rlim_t(addressSpaceLimit), rlim_t(addressSpaceLimit)};
        setrlimit(RLIMIT_AS, &space);
    }
    std::set_new_handler([] { _exit(outOfMemory); });
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);  // a stack overflow still reaches the handler
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int fatal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE}) sigaction(fatal, &action, nullptr);
}

bool readTexts(std::string& vertex, std::string& fragment) {
    std::string bytes;
    char buffer[1 << 16];
    while (bytes.size() <= 2 * maxTextBytes) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
    }
    unsigned long long vertexBytes = 0, fragmentBytes = 0;
    int used = 0;
    if (std::sscanf(bytes.c_str(), "%llu %llu\n%n", &vertexBytes, &fragmentBytes, &used) != 2 ||
        used <= 0 || vertexBytes > maxTextBytes || fragmentBytes > maxTextBytes ||
        bytes.size() - size_t(used) != vertexBytes + fragmentBytes)
        return false;
    vertex = bytes.substr(size_t(used), size_t(vertexBytes));
    fragment = bytes.substr(size_t(used) + size_t(vertexBytes));
    return true;
}

// The compiled stage, or 0 after writing its log to stderr.
GLuint compile(GLenum stage, const std::string& text) {
    const GLuint shader = glCreateShader(stage);
    const char* data = text.data();
    const GLint length = GLint(text.size());
    glShaderSource(shader, 1, &data, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) return shader;
    char log[4096] = {};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    std::fputs(log, stderr);
    return 0;
}

// Exits the process: the driver's teardown is of no use to a check and takes time.
[[noreturn]] void finish(int code) {
    std::fflush(stderr);
    _exit(code);
}

[[noreturn]] void runChild(long megabytes) {
    limitSelf(megabytes);
    std::string vertexText, fragmentText;
    if (!readTexts(vertexText, fragmentText)) {
        std::fputs("shader check: malformed input\n", stderr);
        finish(noContext);
    }
    platform::setMessageSink(platform::MessageSink::Stderr);
    platform::selectVideoDriver(platform::VideoDriver::Offscreen);
    platform::Window* window = nullptr;
    platform::GLContext context = nullptr;
    const platform::PixelFormat format;
    if (!platform::openVideo() ||
        platform::createWindow("lamina shader check", 64, 64, 32, false, format, window) !=
            platform::WindowResult::Ok ||
        platform::createGLContext(window, format, context) != platform::ContextResult::Ok) {
        std::fputs("shader check: no GL context\n", stderr);
        finish(noContext);
    }
    glewInit();  // an EGL context reports a missing GLX display here, yet every entry is loaded
    mark(markSetUp);

    mark(markVertex);
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexText);
    mark('f');
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentText);
    if (vertex == 0 || fragment == 0) finish(refusedByCompiler);
    mark('l');
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) finish(refusedByCompiler);
    // llvmpipe translates the program to machine code for the state of the first draw.
    mark('d');
    glViewport(0, 0, 64, 64);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    finish(builtAndDrawn);
}

}  // namespace

void addShaderCheckOptions(CLI::App& command, ShaderCheckLimits& limits) {
    command.add_option("--shader-time-limit", limits.seconds,
                       "Seconds the shader check lets the compiler take over one program "
                       "before it fails the shader; 0: no limit (default 20)")
        ->check(CLI::Range(0.0, 86400.0));
    command.add_option("--shader-memory-limit", limits.megabytes,
                       "Megabytes of address space the shader check lets the compiler take "
                       "for one program before it fails the shader; 0: no limit (default 2048)")
        ->check(CLI::Range(0L, 1L << 30));
    command.add_flag("!--no-shader-check", limits.enabled,
                     "Compile shaders in this process only, without first compiling and "
                     "drawing each in a child process that may crash or be stopped");
}

void installShaderCheck(const ShaderCheckLimits& limits) {
    installedLimits = limits;
    Demo::setProgramCheck(limits.enabled ? checkInChild : nullptr);
}

struct BackgroundShaderCheck::Child {
    RunningCheck check;
    bool finished = false;
};

BackgroundShaderCheck::BackgroundShaderCheck(const std::vector<Demo::ProgramTexts>& programs) {
    if (Demo::programCheck() != checkInChild) return;
    std::set<std::string> keys;
    for (const Demo::ProgramTexts& program : programs) {
        if (!program.ok()) continue;  // these never reach a compiler
        const std::string vertexText = program.vertex.text();
        const std::string fragmentText = program.fragment.text();
        const std::string key = verdictKey(vertexText, fragmentText);
        if (verdicts.count(key) != 0 || !keys.insert(key).second) continue;
        auto child = std::make_unique<Child>();
        prepareCheck(program.vertex, program.fragment, child->check);
        child->check.key = key;
        if (!startCheck(vertexText, fragmentText, child->check)) break;  // said once; built unchecked
        running_.push_back(std::move(child));
    }
}

BackgroundShaderCheck::~BackgroundShaderCheck() {
    for (const std::unique_ptr<Child>& child : running_) {
        if (child->finished || child->check.pid < 0) continue;
        int status = 0;
        killCheck(child->check, status);
    }
}

bool BackgroundShaderCheck::done() {
    bool all = true;
    for (const std::unique_ptr<Child>& child : running_) {
        if (child->finished) continue;
        RunningCheck& check = child->check;
        int status = 0;
        pid_t ended = waitpid(check.pid, &status, WNOHANG);
        while (ended < 0 && errno == EINTR) ended = waitpid(check.pid, &status, WNOHANG);
        bool byItself = ended == check.pid;
        if (ended < 0) {  // not our child any more: nothing to say about it
            status = 0;
            byItself = true;
        }
        if (byItself) {
            check.pid = -1;
        } else if (check.limits.seconds > 0 && std::chrono::steady_clock::now() >= check.deadline) {
            killCheck(check, status);
        } else {
            all = false;
            continue;
        }
        keepVerdict(check.key, verdictOf(check, byItself, status));
        child->finished = true;
    }
    return all;
}

void addShaderCheckChildCommand(CLI::App& lamina) {
    auto megabytes = std::make_shared<long>(0);
    CLI::App* child = lamina.add_subcommand(
        childCommand, "Compile and draw the GLSL program on stdin once (the shader check's child)");
    child->group("");  // not listed in --help
    child->add_option("--memory", *megabytes, "Address space limit in MB; 0: none");
    child->callback([megabytes] { runChild(*megabytes); });
}

}  // namespace lamina
