// The platform layer: everything the engine needs from the operating system, in one list.
//
// The engine was written against a desktop window system, a GL context API and an audio
// library that Linux does not have; this layer supplies the same services on SDL2. Nothing
// outside src/platform/ includes SDL. All functions are for the main thread unless a comment
// says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Clock: a monotonic tick counter and its frequency.
//
// The real clock counts from the first time it is read in this process, so seconds derived
// from it stay small and keep their precision when rounded to float. The stepping clock is
// virtual: it only moves when stepClock is called, which makes every frame time exact and
// repeatable for the capture tool and the tests.
int64_t clockFrequency();  // ticks per second, > 0
int64_t clockCounter();    // ticks since the clock's origin
void useRealClock();
void useSteppingClock(int64_t ticksPerSecond);  // starts at tick 0
void stepClock(int64_t ticks);                  // no effect on the real clock
bool isSteppingClock();

// ---------------------------------------------------------------------------------------------
// Messages: the one door through which every error of the engine reaches the user.
//
// ModalBox: a modal box with an OK button and a "title: text" line on stderr (the players).
// Stderr:   the stderr line only (headless tools).
// Recording: kept in memory for inspection, and also written to stderr when echo is on (tests).
enum class MessageSink { ModalBox, Stderr, Recording };

struct RecordedMessage {
    std::string text;
    std::string title;
    bool hasOwner = false;  // whether the box belonged to the demo window
};

void setMessageSink(MessageSink sink, bool echoToStderr = false);
MessageSink messageSink();
// title may be null or empty for an untitled box. ownedByWindow parents the box to the demo
// window when one exists.
void showMessage(const char* text, const char* title, bool ownedByWindow = false);
const std::vector<RecordedMessage>& recordedMessages();
void clearRecordedMessages();

// ---------------------------------------------------------------------------------------------
// Window and GL context. There is at most one window per process.
//
// Opaque handles; null means none.
struct Window;
using GLContext = void*;

// Video back ends. Windowed uses whatever display SDL finds (X11 or Wayland); Offscreen is
// SDL's display-less driver, which still gives a real Mesa GL context through EGL.
enum class VideoDriver { Default, Offscreen };
void selectVideoDriver(VideoDriver driver);  // before the first openVideo
VideoDriver selectedVideoDriver();

// Starts the video subsystem. False when no video driver can be started.
bool openVideo();
// Whether the open video subsystem shows windows on a display: false before openVideo, for
// VideoDriver::Offscreen, and when SDL fell back to a driver without one (offscreen, dummy)
// because neither X11 nor Wayland answered. SDL_VIDEODRIVER naming exactly the driver in use
// counts as a display: the user chose it.
bool videoHasDisplay();
void closeVideo();

// The pixel format every GL window of the process asks for.
struct PixelFormat {
    int colourBits = 32;
    int depthBits = 16;
    int stencilBits = 8;
    bool doubleBuffer = true;
};

// Reads the desktop's current display mode. False when it cannot be read.
bool queryDisplayMode(int& width, int& height, int& bitsPerPixel);

enum class WindowResult { Ok, ModeSwitchFailed, CreateFailed };
// Creates the process's window with a client area of width x height. With fullscreen the
// display is switched to width x height at bitsPerPixel and the cursor is hidden; a switched
// mode is not switched back by this layer. The window is created hidden and with GL support
// for `format` when the display can provide it; a window without GL support still counts as
// created (createGLContext then reports NoPixelFormat).
WindowResult createWindow(const char* title, int width, int height, int bitsPerPixel,
                          bool fullscreen, const PixelFormat& format, Window*& window);
void destroyWindow(Window* window);
void showWindow(Window* window);  // show, raise and give it the keyboard focus
// The window's title bar text (UTF-8); null window or title: nothing changes.
void setWindowTitle(Window* window, const char* title);
// The title of the process's window; empty without one.
std::string windowTitle();

enum class ContextResult { Ok, NoPixelFormat, PixelFormatRejected, CreateFailed, MakeCurrentFailed };
// Creates a GL (compatibility profile) context for the window and makes it current. It is
// rejected when the obtained depth or stencil precision is below the format's.
ContextResult createGLContext(Window* window, const PixelFormat& format, GLContext& context);
void releaseCurrentContext(Window* window);
void deleteGLContext(GLContext context);
void swapBuffers(Window* window);
// Number of swaps since the process started (lets tests see whether a frame was presented).
uint64_t swapCount();
// Called by swapBuffers just before each swap, with the finished frame still in the back
// buffer: the capture tool reads the frame and steps the clock here. Null removes it.
using PresentHook = void (*)(void* user);
void setPresentHook(PresentHook hook, void* user);

// ---------------------------------------------------------------------------------------------
// Events: one message at a time, taken without waiting.
enum class EventType { Quit, KeyDown, WindowClose, Other };

struct Event {
    EventType type = EventType::Other;
    // KeyDown: 27 for Escape, the character for a printable key ('a' for A, '[' , '=', '.'),
    // one of keys:: for the others. Shift does not change it: Shift and = arrive as '=' with
    // shift set.
    int keyCode = 0;
    bool shift = false;  // KeyDown: a Shift key was held when the key went down
    // KeyDown: the key's web browser key code (readKeysByBrowserCode), 0 for a key a browser
    // does not name. A press let go before the keys are next read is still seen through it.
    int browserCode = 0;
};

// Key codes of the keys that print nothing (SDL's key codes; Escape's is its ASCII code).
namespace keys {
constexpr int escape = 27;
constexpr int right = 0x4000004F;
constexpr int left = 0x40000050;
constexpr int down = 0x40000051;
constexpr int up = 0x40000052;
constexpr int home = 0x4000004A;
constexpr int pageUp = 0x4000004B;
constexpr int end = 0x4000004D;
constexpr int pageDown = 0x4000004E;
constexpr int f5 = 0x4000003E;
}  // namespace keys

// SIGINT and SIGTERM: unless told otherwise, starting video or audio lets SDL turn them into a
// quit message, so the players end as if the window were closed. A program that handles the
// two signals itself calls this before the first openVideo or startAudio; SDL then installs
// nothing for them, now or when it is started again.
void leaveSignalsToCaller();

bool pollEvent(Event& event);    // takes at most one event; false when the queue is empty
void postEvent(const Event& event);  // appends to the queue (tests and the window procedure)
void postQuit();

// ---------------------------------------------------------------------------------------------
// File watching: which files changed on disk, asked for once per frame without waiting.
//
// A watcher reports a path when a file is written and closed, created, moved in or out, or
// deleted. A path is reported as the watched path as given joined with the name relative to
// it: watchTree("show/data") and a change of show/data/x/y.png give "show/data/x/y.png". A
// folder created or moved into a tree is watched from then on and its files are reported
// with it; a folder moved out is reported as the folder's path only. When the kernel's event
// queue overflows, every watched root (each watched file, each tree's folder) is reported, so
// the caller reloads everything. Linux inotify; one thread per watcher.
struct FileWatcher;  // opaque

FileWatcher* openFileWatcher();  // null when inotify is unavailable
void closeFileWatcher(FileWatcher* watcher);  // null is fine
// One file, which need not exist yet. Its folder is watched and filtered by name, so a save
// that writes a new file and renames it over the old one, or deletes and creates it, is seen.
// False when the folder cannot be watched.
bool watchFile(FileWatcher* watcher, const std::string& path);
// The folder and every folder below it, also those created later; symbolic links to folders
// are not followed. False when the folder cannot be watched.
bool watchTree(FileWatcher* watcher, const std::string& folder);
// The paths changed since the last call, each once, sorted; empty for no watcher.
std::vector<std::string> takeChangedPaths(FileWatcher* watcher);

// ---------------------------------------------------------------------------------------------
// Keyboard: the state of the Escape key at this moment, without waiting for a message.
bool isEscapeDown();
// Holds Escape down (or releases it) on behalf of a tool or test that has no keyboard.
void setEscapeHeld(bool held);
// The keys held down at this moment, indexed by the key codes web browsers give (65 to 90
// the letters, 48 to 57 the digits, 32 Space, 13 Enter, 37 to 40 the arrows, 16 Shift, 17
// Ctrl, 18 Alt, 112 to 123 F1 to F12, ...); all false without a window.
void readKeysByBrowserCode(bool (&down)[256]);

// ---------------------------------------------------------------------------------------------
// Audio: one output of 16-bit stereo at 44100 Hz, file streams, and the spectrum of what is
// heard.
//
// A stream is decoded whole when it is opened (at load time) into 16-bit stereo at 44100 Hz,
// whatever the file's own rate and channel count, so playing it only copies memory. Stream
// positions are frames of that format; a byte position is 4 bytes per frame, 176400 per second.
//
// Device:      an SDL audio device. Its callback runs on SDL's audio thread and mixes the
//              playing streams; it never reads a file, allocates or waits on a lock.
// DummyDevice: the same on SDL's "dummy" driver (a real callback thread, no sound card).
// Offline:     no device. A playing stream's position follows the platform clock sample for
//              sample, so a stepping clock gives exact, repeatable positions and spectra.
// ClockedDevice: Offline, and an SDL audio device plays what the clock says: positions,
//              spectra and renderAudio are the Offline values, and syncAudioDevice keeps the
//              device's own position within a few buffers of them. When no device opens it is
//              Offline alone.
// The executable chooses the mode before the first startAudio; Device is the default.
enum class AudioMode { Device, DummyDevice, Offline, ClockedDevice };

constexpr int audioSampleRate = 44100;
constexpr int audioBytesPerFrame = 4;  // 16-bit stereo
constexpr int64_t audioBytesPerSecond = 176400;
constexpr int spectrumBandCount = 512;  // magnitudes per spectrum read

using AudioStream = uint32_t;  // 0 is no stream

void selectAudioMode(AudioMode mode);
// Opens the output (offline: nothing to open). True when audio runs, also when it already did.
bool startAudio();
// Why the last startAudio opened no output device, in plain words: "no audio driver could be
// started (reason)" or "no audio device could be opened (reason)"; empty when it opened one
// or needed none. A clocked start without a device returns true and says why here too.
std::string audioStartProblem();
// Closes the output and frees every stream; for tools and tests that start again.
void closeAudio();

// Decodes the whole file (Ogg Vorbis, FLAC, WAV, MP3 and the other formats libsndfile reads).
// 0 when audio is not started or the file cannot be opened or decoded. A stream starts stopped
// at frame 0. Files longer than maxAudioStreamSeconds keep their first maxAudioStreamSeconds.
// problem, when given, says in plain words what is wrong with the file: why it gave no stream
// ("cannot open (reason)", "empty", "not a sound file (reason)", "corrupt (reason)"), or that a
// stream was made from a file cut short ("truncated (...)"); it is left empty when the file is
// whole or audio is not started.
constexpr int maxAudioStreamSeconds = 600;
AudioStream openAudioStream(const char* path, std::string* problem = nullptr);
// openAudioStream without the wait, so that loading goes on while a long file decodes: the
// file is opened and its header checked now, and the stream is returned at once while its
// samples are decoded on a worker thread. problem then says only why no stream was made;
// what the decode finds is given by finishAudioStream. Every other call on the stream waits
// for the decode to end first, so it behaves as a stream from openAudioStream does; closing
// it cancels the decode.
AudioStream startAudioStream(const char* path, std::string* problem = nullptr);
// Whether the stream's decode has ended; never waits. False for no stream.
bool isAudioStreamDecoded(AudioStream stream);
// Waits for the stream's decode and says what it found. problem is as openAudioStream's for a
// stream it made, or for one it gave none ("corrupt (...)"): with Failed the stream holds no
// samples. NoStream, with problem empty, for no stream.
enum class AudioDecode { NoStream, Decoded, Failed };
AudioDecode finishAudioStream(AudioStream stream, std::string* problem = nullptr);
// The decoder of openAudioStream on a whole file held in memory: pcm gets the interleaved
// 16-bit stereo at 44100 Hz a stream of it would play, at most maxSeconds of it. Needs no
// started audio. False, with pcm empty, when the bytes cannot be opened or decoded.
bool decodeAudioBytes(const uint8_t* data, size_t size, std::vector<int16_t>& pcm,
                      int maxSeconds = maxAudioStreamSeconds);
// Stops the stream and frees its samples; the handle names no stream afterwards, and a stream
// opened later may get it again. No stream: nothing happens.
void closeAudioStream(AudioStream stream);
// Starts playing from the stream's position; a stream that plays already plays on. False for
// no stream.
bool playAudioStream(AudioStream stream);
// Moves the stream to bytePosition / 4. False (and nothing moves) for no stream or a position
// past the end of the stream.
bool setAudioStreamPosition(AudioStream stream, uint64_t bytePosition);
// Stops the stream where it is; playAudioStream goes on from there.
void stopAudioStream(AudioStream stream);
// Playing and not yet past its end.
bool isAudioStreamPlaying(AudioStream stream);
// The frame of the stream heard now, or -1 for no stream. Offline and ClockedDevice it is
// exact; with Device and DummyDevice it is estimated from the platform clock and kept within
// what the device has been given.
int64_t audioStreamPosition(AudioStream stream);
// The 512 magnitudes of a Hann-windowed 1024-point FFT of the mono mix (L + R) / 2 of the
// 1024 frames that end at the frame heard now; index 0 is the lowest band (DC), band k is
// centred on k * 44100 / 1024 Hz, and a full-scale sine gives about 1.0 in its band. A stream
// that is not playing gives silence. False, and nothing written, for no stream.
bool readAudioSpectrum(AudioStream stream, float* magnitudes);

// What a capture tool needs to mux the soundtrack.
struct AudioPcm {
    const int16_t* samples = nullptr;  // interleaved left, right; frames * 2 values
    int64_t frames = 0;
    const char* path = "";             // the file the stream was decoded from
};
// The decoded PCM of a stream; it stays valid until closeAudio. False for no stream.
bool audioStreamPcm(AudioStream stream, AudioPcm& pcm);
// The platform clock read as a frame count at 44100 Hz (floor of seconds * 44100).
int64_t clockAudioFrame();
// Mixes every stream as it played, frames [firstFrame, firstFrame + frameCount) of the clock's
// frame grid, into out (frameCount * 2 values, clipped to 16 bits). Every play, stop and move
// is recorded with the clock frame at which it happened, so with a stepping clock this is
// exactly what the offline spectrum heard.
void renderAudio(int64_t firstFrame, int64_t frameCount, int16_t* out);

// ClockedDevice: hands every stream's heard frame (as audioStreamPosition gives it) to the
// device, moving the device to it when the two are more than audioDeviceTolerance frames (or
// two device buffers, if larger) apart: a seek, a loop, the clock running ahead of or behind
// the sound card. Within that the device runs on undisturbed, so it does not click. Plays and
// stops reach the device at once. Once per frame, after the clock has moved; no effect in the
// other modes.
constexpr int64_t audioDeviceTolerance = 2048;
void syncAudioDevice();
// The device outputs silence (true) or the streams (false); positions are not affected. In
// ClockedDevice the device holds still while muted and syncAudioDevice moves it. closeAudio
// unmutes.
void setAudioMuted(bool muted);
// For tests: the next frame the device mixes of the stream (ClockedDevice: where
// syncAudioDevice put it, plus what the device consumed since), or -1 for no stream.
int64_t audioDeviceCursor(AudioStream stream);

}  // namespace platform
