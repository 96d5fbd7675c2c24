// Output files written whole or not at all. The bytes go to a temporary file in the target's
// folder, which is renamed over the target only once it is complete, so a failure (a full disk,
// bad input, Ctrl-C) leaves the old file, or none, and never half of a new one. Temporary
// files still open when SIGINT or SIGTERM arrives are removed before the process ends, and
// the process ends by that signal (a shell reads 130 or 143).
//
// An object is used by one thread at a time; different outputs may be made on different
// threads (capture writes its frames on a worker).
#pragma once

#include <cstddef>
#include <string>

namespace lamina {

class AtomicOutput {
public:
    // Creates the temporary file ("<folder>/.<name>.XXXXXX"). On failure ok() is false and
    // error() says why in one line that names `path`.
    explicit AtomicOutput(std::string path);
    // Removes the temporary file unless commit succeeded.
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    bool ok() const { return fd_ >= 0 || committed_; }
    const std::string& error() const { return error_; }
    // Where the writer writes; a writer that opens paths itself (a video muxer) opens this one.
    const std::string& temporaryPath() const { return temporary_; }
    // Appends bytes to the temporary file; false (with error()) when they cannot be written.
    bool write(const void* data, size_t size);
    // Flushes the bytes written so far to the disk (fsync), for a file that is read back later
    // and must not be found renamed into place but emptied by a power cut. False with error().
    bool sync();
    // Closes the file and renames it over the target. False with error() otherwise. (No fsync
    // unless sync() is called first: the guarantee is against a failing or interrupted
    // process, not a power cut.)
    bool commit();

private:
    std::string path_;
    std::string temporary_;
    std::string error_;
    int fd_ = -1;
    bool committed_ = false;
};

// Installs the handler for SIGINT and SIGTERM that removes the open temporary files and ends
// the process by the signal, once per process; the first AtomicOutput installs it too. A
// program calls it at its start so that no later handler (SDL's among them) takes the two
// signals, and one that wants another behaviour (live) installs its own afterwards, which
// this never replaces.
void removeTemporariesOnSignals();

// The whole file at once. False with `error` set to one line naming the path.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);

}  // namespace lamina
