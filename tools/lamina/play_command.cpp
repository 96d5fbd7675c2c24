// lamina play [DIR] [--fullscreen]: runs a player in a show folder without the user changing
// directory. The players read everything from their working directory, so the child changes
// into DIR before it executes the player.
//
// Where things are, relative to the directory of the running lamina executable:
//   installed:   ../share/lamina/show           the show       (lamina in PREFIX/bin)
//                demo_windowed, demo_fullscreen  the players, beside lamina
//   build tree:  ../../show                      the show       (lamina in build/tools/lamina)
//                ../../src/player/demo_*         the players
#include "commands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lamina {
namespace {

struct PlayOptions {
    std::string showDir;
    bool fullscreen = false;
};

// The directory holding the running executable, without a trailing slash; empty when
// /proc/self/exe cannot be read.
std::string executableDir() {
    std::string path(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
    if (length <= 0 || static_cast<size_t>(length) >= path.size()) return {};
    path.resize(static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isExecutableFile(const std::string& path) {
    return isRegularFile(path) && access(path.c_str(), X_OK) == 0;
}

bool holdsShow(const std::string& dir) { return isRegularFile(dir + "/demo.demo"); }

// The installed show if there is one, else the build tree's; empty if neither holds a show.
std::string defaultShowDir(const std::string& exeDir) {
    for (const char* relative : {"/../share/lamina/show", "/../../show"}) {
        std::string dir = exeDir + relative;
        char resolved[PATH_MAX];
        if (holdsShow(dir)) return realpath(dir.c_str(), resolved) ? std::string(resolved) : dir;
    }
    return {};
}

// The player beside lamina if installed, else in the build tree; empty if neither exists.
std::string findPlayer(const std::string& exeDir, const char* name) {
    for (const std::string& path :
         {exeDir + "/" + name, exeDir + "/../../src/player/" + name}) {
        if (isExecutableFile(path)) return path;
    }
    return {};
}

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}


// Starts the player with no arguments in showDir and waits for it. Returns its exit status,
// 128 + the signal number if a signal ended it, or 1 if it could not be started (reported).
int runPlayer(const std::string& player, const std::string& showDir) {
    // The child reports a failed chdir or exec through this pipe, which exec closes.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "lamina play: cannot start %s: %s\n", player.c_str(), std::strerror(errno));
        return 1;
    }
    pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "lamina play: cannot start %s: %s\n", player.c_str(), std::strerror(errno));
        close(report[0]);
        close(report[1]);
        return 1;
    }
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        close(report[0]);
        int failure[2] = {0, 0};  // step (1 chdir, 2 exec), errno
        if (chdir(showDir.c_str()) != 0) {
            failure[0] = 1;
        } else {
            char* const argv[] = {const_cast<char*>(player.c_str()), nullptr};
            execv(player.c_str(), argv);
            failure[0] = 2;
        }
        failure[1] = errno;
        ssize_t written = write(report[1], failure, sizeof failure);
        (void)written;
        _exit(127);
    }
    close(report[1]);
    // Ctrl-C in the terminal reaches the player too; lamina waits for it and passes on how it
    // ended rather than dying first.
    struct sigaction ignore = {}, oldInt = {}, oldQuit = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    int failure[2] = {0, 0};
    ssize_t got;
    do {
        got = read(report[0], failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);

    if (got == static_cast<ssize_t>(sizeof failure)) {
        if (failure[0] == 1)
            std::fprintf(stderr, "lamina play: cannot enter %s: %s\n", showDir.c_str(), std::strerror(failure[1]));
        else
            std::fprintf(stderr, "lamina play: cannot run %s: %s\n", player.c_str(), std::strerror(failure[1]));
        return 1;
    }
    if (waited < 0) {
        std::fprintf(stderr, "lamina play: lost the player: %s\n", std::strerror(errno));
        return 1;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

// How a suggested command names this program so that it runs as typed: "lamina" when the
// shell's search path finds this very file by that name, else the file's whole path.
std::string commandWord() {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", &self[0], self.size());
    if (length <= 0 || static_cast<size_t>(length) >= self.size()) return "lamina";
    self.resize(static_cast<size_t>(length));
    struct stat running {};
    if (stat(self.c_str(), &running) != 0) return shellWord(self);
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/lamina";
        struct stat found {};
        if (stat(candidate.c_str(), &found) == 0 && S_ISREG(found.st_mode) && access(candidate.c_str(), X_OK) == 0)
            // The first one found is the one the shell runs.
            return found.st_dev == running.st_dev && found.st_ino == running.st_ino ? "lamina" : shellWord(self);
        start = end + 1;
    }
    return shellWord(self);
}

int play(const PlayOptions& options) {
    const std::string exeDir = executableDir();
    std::string showDir = options.showDir;
    if (showDir.empty()) {
        showDir = exeDir.empty() ? std::string() : defaultShowDir(exeDir);
        if (showDir.empty()) {
            std::fprintf(stderr, "lamina play: no installed or built show found; name a show "
                                 "folder: lamina play DIR\n");
            return 1;
        }
    } else if (!holdsShow(showDir)) {
        std::fprintf(stderr, "lamina play: %s holds no demo.demo (a show folder holds demo.demo and data/)\n",
                     showDir.c_str());
        return 1;
    }

    if (!hasDisplay()) {
        std::fprintf(stderr, "lamina play: no display to open the player's window on; to render the show to a video instead: %s capture %s -o show.mp4\n",
                     commandWord().c_str(), shellWord(showDir).c_str());
        return 1;
    }

    const char* name = options.fullscreen ? "demo_fullscreen" : "demo_windowed";
    std::string player = exeDir.empty() ? std::string() : findPlayer(exeDir, name);
    if (player.empty()) {
        std::fprintf(stderr, "lamina play: cannot find %s beside lamina or in its build tree\n", name);
        return 1;
    }
    return runPlayer(player, showDir);
}

}  // namespace

void addPlayCommand(CLI::App& lamina) {
    auto options = std::make_shared<PlayOptions>();
    CLI::App* command = lamina.add_subcommand(
        "play", "Play a show in a window with the player, from any folder (default: the "
                "installed show, or the build tree's)");
    command->add_option("DIR", options->showDir, "Show folder holding demo.demo and data/");
    command->add_flag("--fullscreen", options->fullscreen,
                      "Play with demo_fullscreen, which switches the display to 800x600");
    command->callback([options] {
        int code = play(*options);
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace lamina
