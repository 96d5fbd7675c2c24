// Output files written whole or not at all. The bytes go to a temporary file in the target's
// folder, which is renamed over the target only once it is complete, so a failure (a full disk,
// bad input, Ctrl-C) leaves the old file, or none, and never half of a new one. Temporary
// files still open when SIGINT or SIGTERM arrives are removed before the process ends, and
// the process ends by that signal (a shell reads 130 or 143).
//
// What is at the target decides how it is written; nothing that is not a regular file is ever
// replaced by one:
//   nothing, or a regular file      the temporary file is renamed over it
//   a symbolic link                 the file it points to (made if missing) is replaced as
//                                   above, in that file's folder; the link stays
//   a FIFO or a character device    the bytes are written straight into it, with no temporary
//                                   file and no rename (so `-o /dev/stdout` streams); a failure
//                                   can leave part of the output there. Opening a FIFO waits
//                                   for its reader, as a shell's `>` does
//   a folder, a block device or a   refused, with one line saying what is there
//   socket
//
// An object is used by one thread at a time; different outputs may be made on different
// threads (capture writes its frames on a worker).
#pragma once

#include <cstddef>
#include <string>

namespace lamina {

class AtomicOutput {
public:
    // Creates the temporary file ("<folder>/.<name>.XXXXXX") or opens the FIFO or device. On
    // failure ok() is false and error() says why in one line that names `path`. A writer that
    // needs a regular file (a video muxer seeks back into what it wrote) passes
    // `streamRefusal`, the reason a FIFO or a device will not do; such a target is then
    // refused with it instead of opened.
    explicit AtomicOutput(std::string path, const char* streamRefusal = nullptr);
    // Removes the temporary file unless commit succeeded.
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    bool ok() const { return fd_ >= 0 || committed_; }
    const std::string& error() const { return error_; }
    // True when the bytes go straight into a FIFO or a character device.
    bool streaming() const { return streaming_; }
    // Where the writer writes; a writer that opens paths itself (a video muxer, which refuses
    // streams) opens this one. Empty when streaming.
    const std::string& temporaryPath() const { return temporary_; }
    // Appends bytes to the temporary file or the stream; false (with error()) when they cannot
    // be written. A FIFO whose reader has gone gives an error, not SIGPIPE.
    bool write(const void* data, size_t size);
    // Flushes the bytes written so far to the disk (fsync), for a file that is read back later
    // and must not be found renamed into place but emptied by a power cut. False with error().
    // Nothing to do for a stream.
    bool sync();
    // Closes the file and renames it over the target (closes the stream). False with error()
    // otherwise. (No fsync unless sync() is called first: the guarantee is against a failing
    // or interrupted process, not a power cut.)
    bool commit();

private:
    std::string path_;       // as the caller named it: every message names this
    std::string target_;     // the regular file renamed over, symbolic links resolved
    std::string temporary_;
    std::string error_;
    int fd_ = -1;
    bool streaming_ = false;
    bool committed_ = false;
};

// Why AtomicOutput(path, streamRefusal) would refuse `path`, without opening or creating
// anything (so a FIFO is not opened): one line naming the path, or empty when it would be
// written. For a command that writes an output only at its end and should refuse it first.
std::string outputRefusal(const std::string& path, const char* streamRefusal = nullptr);

// Installs the handler for SIGINT and SIGTERM that removes the open temporary files and ends
// the process by the signal, once per process; the first AtomicOutput installs it too. A
// program calls it at its start so that no later handler (SDL's among them) takes the two
// signals, and one that wants another behaviour (live) installs its own afterwards, which
// this never replaces.
void removeTemporariesOnSignals();

// A line that handler writes to stderr before the process ends by the signal, such as
// "lamina capture: interrupted\n"; null for none. The text is kept by pointer (a literal).
void setInterruptNote(const char* line);
// Whether stderr now ends in an unfinished line (a progress bar redrawn in place), which that
// handler then ends before its note.
void setOpenLine(bool open);

// The whole file at once. False with `error` set to one line naming the path.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);

}  // namespace lamina
