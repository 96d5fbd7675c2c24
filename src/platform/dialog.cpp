// Message boxes, stderr lines and the recording sink.
#include "platform/platform.h"
#include "platform/window_state.h"

#include <SDL.h>

#include <cstdio>

namespace platform {
namespace {

MessageSink currentSink = MessageSink::ModalBox;
bool echoRecorded = false;
std::vector<RecordedMessage> recorded;

void writeLine(const char* text, const char* title) {
    if (title && *title)
        std::fprintf(stderr, "%s: %s\n", title, text);
    else
        std::fprintf(stderr, "%s\n", text);
}

}  // namespace

void setMessageSink(MessageSink sink, bool echoToStderr) {
    currentSink = sink;
    echoRecorded = echoToStderr;
}

MessageSink messageSink() { return currentSink; }

void showMessage(const char* text, const char* title, bool ownedByWindow) {
    if (!text) text = "";
    switch (currentSink) {
    case MessageSink::Recording:
        recorded.push_back({text, title ? title : "", ownedByWindow});
        if (echoRecorded) writeLine(text, title);
        break;
    case MessageSink::Stderr:
        writeLine(text, title);
        break;
    case MessageSink::ModalBox:
        writeLine(text, title);
        // Blocks until OK is pressed. Without a display the box cannot open; the stderr line
        // above is then all the user gets, and the run goes on.
        SDL_ShowSimpleMessageBox(0, title ? title : "", text,
                                 ownedByWindow ? currentWindow() : nullptr);
        break;
    }
}

const std::vector<RecordedMessage>& recordedMessages() { return recorded; }

void clearRecordedMessages() { recorded.clear(); }

}  // namespace platform
