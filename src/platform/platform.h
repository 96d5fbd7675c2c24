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
    int keyCode = 0;  // KeyDown: 27 for Escape, else the key's character code or SDL key code
};

bool pollEvent(Event& event);    // takes at most one event; false when the queue is empty
void postEvent(const Event& event);  // appends to the queue (tests and the window procedure)
void postQuit();

// ---------------------------------------------------------------------------------------------
// Keyboard: the state of the Escape key at this moment, without waiting for a message.
bool isEscapeDown();
// Holds Escape down (or releases it) on behalf of a tool or test that has no keyboard.
void setEscapeHeld(bool held);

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
// The executable chooses the mode before the first startAudio; Device is the default.
enum class AudioMode { Device, DummyDevice, Offline };

constexpr int audioSampleRate = 44100;
constexpr int audioBytesPerFrame = 4;  // 16-bit stereo
constexpr int64_t audioBytesPerSecond = 176400;
constexpr int spectrumBandCount = 512;  // magnitudes per spectrum read

using AudioStream = uint32_t;  // 0 is no stream

void selectAudioMode(AudioMode mode);
// Opens the output (offline: nothing to open). True when audio runs, also when it already did.
bool startAudio();
// Closes the output and frees every stream; for tools and tests that start again.
void closeAudio();

// Decodes the whole file (Ogg Vorbis, FLAC, WAV, MP3 and the other formats libsndfile reads).
// 0 when audio is not started or the file cannot be opened or decoded. A stream starts stopped
// at frame 0. Files longer than maxAudioStreamSeconds keep their first maxAudioStreamSeconds.
constexpr int maxAudioStreamSeconds = 600;
AudioStream openAudioStream(const char* path);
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
// The frame of the stream heard now, or -1 for no stream. Offline it is exact; with a device
// it is estimated from the platform clock and kept within what the device has been given.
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

}  // namespace platform
